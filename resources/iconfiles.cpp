// The installed picture files made from the icon art.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/runtime/matfile.hpp"
#include "resources/iconart.hpp"

namespace gn::icons {

namespace {

// Turns the row-major picture into a column-major array with the three channels one after the
// other. Pixel (x, y) of channel k goes to y + 16 * x + 256 * k, so x = 2, y = 1 in green lands at
// 1 + 32 + 256 = 289.
rt::Value library_picture(const Picture& p) {
  rt::Value v = rt::Value::zeros({16, 16, 3});
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) {
      const Rgba& c = p[y * 16 + x];
      const double rgb[3] = {c.r / 255.0, c.g / 255.0, c.b / 255.0};
      for (std::size_t k = 0; k < 3; ++k) v.set(y + 16 * x + 256 * k, c.a == 0 ? NAN : rgb[k]);
    }
  return v;
}

// The question picture as colour indices into its own map; index 256 is left for the window
// colour, which the dialog puts there.
void write_dialog_icons(const std::filesystem::path& file) {
  const char* question = nullptr;
  for (const Art& a : window_art())
    if (std::string_view(a.name) == "question") question = a.drawing;
  if (!question) throw std::runtime_error("no question picture");
  const Picture big = enlarge(rasterise(question), 16, 2);
  std::map<unsigned, double> index;
  rt::Value map = rt::Value::zeros({256, 3});
  rt::Value data = rt::Value::zeros({32, 32});
  for (std::size_t y = 0; y < 32; ++y)
    for (std::size_t x = 0; x < 32; ++x) {
      const Rgba& c = big[y * 32 + x];
      double k = 256;
      if (c.a != 0) {
        const unsigned key = (c.r << 16) | (c.g << 8) | c.b;
        auto it = index.find(key);
        // A colour gets the next number when it is first met, counting from 1, while its row in
        // the map counts from 0. The question picture meets its blue first, so blue is index 1 in
        // row 0 and white is index 2 in row 1. The map has 256 rows, hence the steps of 256
        // between red, green and blue.
        if (it == index.end()) {
          const double next = static_cast<double>(index.size() + 1);
          it = index.emplace(key, next).first;
          const std::size_t row = static_cast<std::size_t>(next) - 1;
          map.set(row, c.r / 255.0), map.set(row + 256, c.g / 255.0),
              map.set(row + 512, c.b / 255.0);
        }
        k = it->second;
      }
      data.set(y + 32 * x, k);
    }
  rt::matfile::save(file, {{"questIconData", data}, {"questIconMap", map}});
}

}  // namespace

rt::Value library_struct() {
  rt::Value S = rt::Value::structure();
  for (const Art& a : library_art()) S.set_field(a.name, library_picture(rasterise(a.drawing)));
  return S;
}

void write_icon_folder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  rt::matfile::save(dir / "IconLibrary.mat", {{"S", library_struct()}});
  for (const Art& a : window_art()) {
    const std::vector<std::uint8_t> bytes = ico_file(rasterise(a.drawing));
    std::ofstream out(dir / (std::string(a.name) + ".ico"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps, since a file that failed to open leaves the stream in a failed
    // state and the write can't clear it. Icons written before the failure stay in the folder.
    if (!out) throw std::runtime_error("cannot write " + std::string(a.name) + ".ico");
  }
  write_dialog_icons(dir / "dialogicons.mat");
}

}  // namespace gn::icons
