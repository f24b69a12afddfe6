// libFuzzer entry for the model file reader: any bytes must give the window keys and object
// records of a model, or be refused with rt::RuntimeError or rt::matfile::Error. A crash, a
// sanitizer report, another exception or memory out of proportion to the input is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/evolutionrecord.hpp"
#include "scene/modelopen.hpp"
#include "scene/skylineoutline.hpp"

namespace {

// The keys of a new window that the reader's checks look at, with their defaults.
rt::Value defaults() {
  rt::Value d = rt::Value::structure();
  d.set_field("Skyline", rt::Value::matrix(5, 2, {0, 90, 180, 270, 360, 20, 50, 35, 60, 20}));
  d.set_field("SavedViews", rt::Value());
  d.set_field("Latitude", rt::Value(45.0));
  d.set_field("OneDayPeriod", rt::Value(0.0));
  d.set_field("BackGroundColor", rt::Value::row({1, 1, 1}));
  d.set_field("ColorMap", rt::Value::zeros({256, 3}));
  d.set_field("Ville", rt::Value("Paris"));
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rt::Value defs = defaults();
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("gn_modelfuzz_" + std::to_string(::getpid()) + ".gnomara");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    const gn::ModelRestore m = gn::modelrestore(rt::matfile::load(file), defs);
    const rt::Value sky = m.keys.field_or("Skyline", rt::Value());
    if (sky.is_double() && !sky.is_complex() && sky.ndims() == 2 &&
        gn::skylineoutlinepoints(rt::Matrix::from_value(sky)) > gn::kSkylineMaxPoints)
      __builtin_trap();  // the reader lets no longer skyline through
    const rt::Value views = m.keys.field_or("SavedViews", rt::Value());
    if (views.is_cell())
      for (std::size_t i = 0; i < views.rows(); ++i)
        if (!views.cell_at(i).is_char()) __builtin_trap();  // every name is a text
    for (const rt::Value& rec : m.records)
      if (rec.has_field("eevol")) (void)gn::evolutionrecordproblem(rec.field("eevol"));
  } catch (const rt::RuntimeError&) {
  } catch (const rt::matfile::Error&) {
  }
  return 0;
}
