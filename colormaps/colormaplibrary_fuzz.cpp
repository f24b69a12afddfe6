// libFuzzer entry for the colour-map library of a database file: any bytes must give maps that
// the chooser, the editor and the colour bar can expand and draw, or none. A crash, a
// sanitizer report or an exception escaping is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colortables.hpp"
#include "config/databasecheck.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matrix.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("gn_cmapfuzz_" + std::to_string(::getpid()) + ".db");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rt::Value db;
  try {
    db = rt::matfile::load(file);
  } catch (const rt::matfile::Error&) {
    return 0;
  }
  const rt::Value maps = db.field_or("ColorMaps", rt::Value());
  if (!gn::colormapsproblem(maps).empty()) return 0;
  for (const std::string& name : maps.field_names()) {
    const rt::Value& m = maps.field(name);
    if (!gn::colormapproblem(m).empty()) continue;
    // What the chooser and the colour bar do with a map the library lets through.
    const rt::Matrix keys = rt::Matrix::from_value(m);
    rt::Matrix rows(keys.cols, keys.rows);
    for (std::size_t r = 0; r < keys.rows; ++r)
      for (std::size_t c = 0; c < keys.cols; ++c) rows(c, r) = keys(r, c);
    const rt::Matrix expanded = gn::continuouscolormap(rows);
    (void)gn::interpolation1(16, 20, expanded);
  }
  return 0;
}
