// The colour bar of a view window: a frame control with the window's colour map as a
// column of colours, value labels, a title and a power-of-ten factor, all controls of the
// window itself. Every redraw also sets the colour limits of the window's 3D axes, its figure
// colour map and its renderer. Settings: the window's appdata `ColorBarProperties`; the map:
// its `ColorMap`; the axes: `axes3D`; the normal renderer: `Renderer`.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Creates the bar in window h when it has none, then redraws it.
void gnomaracolorbar(hg::Handle h);
// The same in the current figure.
void gnomaracolorbar();
// The actions: "refresh" (redraw; nothing without a bar), "delete" (the window's renderer
// back to its `Renderer`, the bar removed), and the drag of the bar: "preparemove",
// "move", "endmove" (the current figure's press, motion and release). Any other action does
// nothing. Without `h` the window is the current figure.
void gnomaracolorbar(const std::string& action);
void gnomaracolorbar(const std::string& action, hg::Handle h);

// The bar's frame in window h; NaN when the window has none.
hg::Handle colorbarframe(hg::Handle h);

// cm0 resampled to n colours from its first row to its last; n <= 1 or a one-row map give
// the first row twice.
rt::Matrix InterpolateColormap(const rt::Matrix& cm0, std::size_t n);

// The colour column's picture, Hc rows x width columns x 3, row 1 at the top: colm's rows
// interpolated over the rows (continuous), or one band of rows per colour of colm (banded).
// Values are clamped to 0..1.
rt::Value interpolation1(std::size_t Hc, std::size_t width, const rt::Matrix& colm);
rt::Value interpolation2(std::size_t Hc, std::size_t width, const rt::Matrix& colm);

}  // namespace gn
