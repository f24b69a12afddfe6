// The standard colour maps of the graphics layer, m rows of [r g b] in 0..1, computed by
// their usual formulas for any length (m = 0 gives a 0x3 matrix).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/runtime/matrix.hpp"

namespace hg {

rt::Matrix gray(std::size_t m);
rt::Matrix hot(std::size_t m);     // black, red, yellow, white
rt::Matrix pink(std::size_t m);    // pastel shades: sqrt((2 gray + hot) / 3)
rt::Matrix copper(std::size_t m);  // black to light copper
rt::Matrix jet(std::size_t m);     // dark blue, blue, cyan, yellow, red, dark red
rt::Matrix hsv(std::size_t m);     // the hue circle, starting and nearly ending at red
rt::Matrix spring(std::size_t m);  // magenta to yellow
rt::Matrix summer(std::size_t m);  // green to yellow
rt::Matrix autumn(std::size_t m);  // red to yellow
rt::Matrix winter(std::size_t m);  // blue to green
rt::Matrix cool(std::size_t m);    // cyan to magenta
// The 16 colours of the VGA palette: white, light grey, the six full-intensity primaries and
// secondaries, black, grey, then the same six at half intensity.
rt::Matrix vga();

// The map of that name (lower case, as the colour-map menus spell them) with m rows; `vga`
// ignores m. Empty for an unknown name.
std::optional<rt::Matrix> colormap_by_name(std::string_view name, std::size_t m);

// One colour from hue, saturation and value, all in 0..1 (hue 0 and 1 are red).
void hsv_to_rgb(double h, double s, double v, double& r, double& g, double& b);
// Hue, saturation and value of a colour (the standard model: value is the largest
// component; grey has hue and saturation 0; hue in [0, 1)).
void rgb_to_hsv(double r, double g, double b, double& h, double& s, double& v);
// Each row [r g b] of a colour table as [h s v].
rt::Matrix rgb2hsv(const rt::Matrix& rgb);

}  // namespace hg
