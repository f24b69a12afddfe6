// Opening models that Octave saved compressed (its `save -v7`, MATLAB's default form): the
// program writes each model, Octave loads it and saves it again with -v7, and the reading of
// that file is timed beside Octave's own `load` of it. Models: n prisms; a town of STL
// triangles with a map of measuring points; a measuring mesh whose map values are all 0.
// Counters: the sizes of the program's file and Octave's (MB), the peak of heap bytes of the
// read (peak_MB) and Octave's load in seconds (octave_s).
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"). With "--write <folder>" the
// program writes the models and Octave's files there and runs no benchmark, for measuring
// both readers from outside (/usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "bench/heappeak.hpp"
#include "bench/prismsmodel.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/stlobject.hpp"

namespace {

namespace fs = std::filesystem;
using gn::bench::MainWindowRun;

// A horizontal measuring mesh of a side x side grid of points 1 m apart, its map values
// given by value(i) for point i.
rt::Value gridmesh(std::size_t side, const std::function<double(std::size_t)>& value) {
  const double s = double(side - 1);
  rt::Value rec = gn::newmeshrecord("Hmesh", "Hmesh1", rt::Matrix({{0, 0}, {s, 0}, {s, s}, {0, s}}),
                                    0, {"move"});
  std::vector<double> X, Y, Z(side * side, 0.0), v(side * side);
  for (std::size_t j = 0; j < side; ++j)
    for (std::size_t i = 0; i < side; ++i) X.push_back(double(i)), Y.push_back(double(j));
  rt::Matrix tri(2 * (side - 1) * (side - 1), 3);
  std::size_t f = 0;
  for (std::size_t j = 0; j + 1 < side; ++j)
    for (std::size_t i = 0; i + 1 < side; ++i) {
      const double a = double(j * side + i + 1), b = a + 1, c = a + double(side), d = c + 1;
      tri(f, 0) = a, tri(f, 1) = b, tri(f, 2) = d, ++f;
      tri(f, 0) = a, tri(f, 1) = d, tri(f, 2) = c, ++f;
    }
  gn::setmeshpoints(rec, X, Y, Z, tri);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = value(i);
  rec.set_field("cdata", rt::Value::column(v));
  return rec;
}

// The main window's model with `records` added to its objects, written to `file`.
void writewith(const MainWindowRun& run, const std::vector<rt::Value>& records,
               const fs::path& file) {
  rt::Value model = gn::modelcontent(run.fig, file.string());
  const rt::Value held = model.field("propOBJ");
  rt::Value objects = rt::Value::cell(1, held.numel() + records.size());
  for (std::size_t k = 0; k < held.numel(); ++k) objects.set_cell(k, held.cell_at(k));
  for (std::size_t k = 0; k < records.size(); ++k) objects.set_cell(held.numel() + k, records[k]);
  model.set_field("propOBJ", objects);
  gn::writemodel(file.string(), model);
}

// Writes the model `name` into `folder` as <name>.gnomara.
fs::path writemodel(const std::string& name, const fs::path& folder) {
  const fs::path file = folder / (name + ".gnomara");
  MainWindowRun run;
  if (name.rfind("prisms", 0) == 0) {
    fs::copy_file(gn::bench::prismsmodel(run, std::stoul(name.substr(6))), file,
                  fs::copy_options::overwrite_existing);
  } else if (name == "stltown") {  // 10^6 triangles, a map of 10^5 points (sun hours)
    gn::createstl(run.fig, gn::bench::townimport(1000000), "create");
    writewith(run, {gridmesh(317, [](std::size_t i) { return double((i * 7) % 49) / 4; })}, file);
  } else {  // "zeromesh": a mesh of 4 10^6 points whose map values are all 0
    writewith(run, {gridmesh(2000, [](std::size_t) { return 0.0; })}, file);
  }
  gn::bench::settle_all();
  return file;
}

fs::path octave() {
  return "/usr/bin/octave-cli";
}

// Octave loads `from` and saves its variables with -v7 into `to`; returns its load's seconds.
double octavecompressed(const fs::path& from, const fs::path& to) {
  const fs::path out = to.string() + ".txt";
  const std::string code = "s = load('" + from.string() + "'); save('-v7', '" + to.string() +
                           "', '-struct', 's'); t = tic; load('" + to.string() + "'); f = fopen('" +
                           out.string() +
                           "', 'w'); fprintf(f, '%g', toc(t)); "
                           "fclose(f);";
  rt::sys::run_program(octave(), {"--no-gui", "--norc", "--quiet", "--eval", code});
  std::ifstream in(out);
  double seconds = -1;
  in >> seconds;
  fs::remove(out);
  return seconds;
}

void BM_OpenOctaveCompressed(benchmark::State& state, const std::string& name) {
  if (!fs::exists(octave())) return state.SkipWithError("octave-cli is not installed");
  const fs::path dir = rt::sys::temp_name("octavemodels");
  fs::create_directories(dir);
  const fs::path ours = writemodel(name, dir), theirs = dir / (name + "_v7.mat");
  const double octave_s = octavecompressed(ours, theirs);
  std::int64_t peak = 0;
  std::size_t variables = 0;
  for (auto _ : state) {
    const gn::bench::HeapPeak heap;
    try {
      variables = rt::matfile::load(theirs).field_names().size();
    } catch (const rt::matfile::Error& e) {
      state.SkipWithError(e.what());
    }
    peak = std::max(peak, heap.bytes());
  }
  state.counters["file_MB"] = double(fs::file_size(ours)) / 1e6;
  state.counters["v7_MB"] = double(fs::file_size(theirs)) / 1e6;
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["octave_s"] = octave_s;
  state.counters["variables"] = double(variables);
  fs::remove_all(dir);
}

const char* const kModels[] = {"prisms5000", "prisms7000", "prisms10000", "stltown", "zeromesh"};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc == 3 && std::string(argv[1]) == "--write") {
    for (const char* name : kModels) {
      const fs::path file = writemodel(name, argv[2]);
      octavecompressed(file, fs::path(argv[2]) / (std::string(name) + "_v7.mat"));
    }
    return 0;
  }
  for (const char* name : kModels)
    benchmark::RegisterBenchmark((std::string("BM_OpenOctaveCompressed/") + name).c_str(),
                                 BM_OpenOctaveCompressed, std::string(name))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
