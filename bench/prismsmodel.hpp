// A model file of many prisms for the benchmarks of opening and saving: one prism's record
// repeated, each with a name and a place of its own.
#pragma once

#include <malloc.h>

#include <filesystem>
#include <string>

#include "bench/benchwindow.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"

namespace gn::bench {

// A square of 4 m, 10 m from the next one, 100 to a row.
inline rt::Value square(std::size_t k) {
  const double x = 10.0 * double(k % 100), y = 10.0 * double(k / 100);
  return rt::Matrix({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}).to_value();
}

// The model file of n prisms written beside the window's configuration.
inline std::string prismsmodel(const MainWindowRun& run, std::size_t n) {
  const hg::Handle fig = run.fig;
  gn::createprism(fig, square(0));
  const hg::Handle made = gn::listobjects2d(fig).to_doubles().at(0);
  const rt::Value record = hg::getappdata(made);
  rt::Value objects = rt::Value::cell(1, n);
  for (std::size_t k = 0; k < n; ++k) {
    rt::Value r = record;
    r.set_field("nom", rt::Value("Prism" + std::to_string(k + 1)));
    r.set_field("polygone", square(k));
    objects.set_cell(k, r);
  }
  const std::string file =
      (std::filesystem::path(run.home.str()) / ("prisms" + std::to_string(n) + ".gnomara"))
          .string();
  rt::Value model = gn::modelcontent(fig, file);
  model.set_field("propOBJ", objects);
  gn::writemodel(file, model);
  settle_all();
  // What the making and writing freed goes back to the system: the step timed next starts
  // from a heap as a program's first opening finds it, whatever writer made the file (one
  // that left freed memory behind spared the next step the system's clearing of fresh pages,
  // four times the reading of 10^4 prisms).
  malloc_trim(0);
  return file;
}

}  // namespace gn::bench
