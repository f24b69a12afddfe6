// Our own icon art: every picture is a short drawing on a 16 x 16 grid, rasterised by
// rasterise() into RGBA pixels with a transparent background.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn::icons {

struct Art {
  const char* name;
  // Drawing commands separated by ';'. A lower-case palette letter picks the colour ('.'
  // erases). Commands, coordinates in pixels from the top left (0..15):
  //   L x0 y0 x1 y1        line               R x y w h   rectangle outline
  //   F x y w h            filled rectangle   C cx cy r   circle outline
  //   D cx cy r            filled disc        T x0 y0 x1 y1 x2 y2  filled triangle
  //   Q x0 y0 ... x3 y3    filled quadrilateral
  //   G x y TEXT           letters of the 3 x 5 font (? ! i S T L), 4 pixels apart
  const char* drawing;
};

// The pictures of the icon library (variable S of "IconLibrary.mat"), by field name.
const std::vector<Art>& library_art();
// The window icons: file name (without ".ico") and the drawing.
const std::vector<Art>& window_art();

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;  // a = 0: transparent
};
using Picture = std::vector<Rgba>;  // size x size, row-major from the top

// Draws `drawing` on a transparent 16 x 16 picture; an unknown command raises
// std::invalid_argument naming it.
Picture rasterise(std::string_view drawing);
// Each pixel repeated `factor` times in both directions.
Picture enlarge(const Picture& p, int size, int factor);

// A 16 x 16 window icon file: one 32-bit image with its transparency mask.
std::vector<std::uint8_t> ico_file(const Picture& p);

// The icon library's struct S: one 16 x 16 x 3 picture per name, NaN where transparent.
rt::Value library_struct();
// Writes "IconLibrary.mat", every window icon "<name>.ico" and "dialogicons.mat" into `dir`.
void write_icon_folder(const std::filesystem::path& dir);

}  // namespace gn::icons
