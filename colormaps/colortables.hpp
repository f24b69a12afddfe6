// Colour tables: the 256-colour expansion of a map's key colours, the resampling of a map,
// and the fixed palettes several windows share.
#pragma once

#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The 256 x 3 continuous map of nP key colours (one per row, low end first), spread evenly
// over 0..1 and interpolated linearly at (i-1)/255; values are neither rounded nor clipped.
// One key colour gives that colour 256 times; none raises rt::RuntimeError.
rt::Matrix continuouscolormap(const rt::Matrix& cmap);

// The m x 3 map `col1` resampled to n colours spread from its first colour to its last
// (n = 1 gives the first colour). A one-row map gives its colour n times; n = 0 or an empty
// map raise rt::RuntimeError.
rt::Matrix colormapinterpolation(const rt::Matrix& col1, std::size_t n);

// The 12 colours of the colour circle, RGB from 0 to 255, one per row.
rt::Matrix itten();

// The eleven named material colours: an 11 x 2 cell, {name, [R G B] in 0..255} per row.
rt::Value param_predefinedcolors();

// The colours of the X, Y and Z axes, one per row, already in 0..1.
rt::Matrix param_defaultaxiscolor();

// The blue-cyan-yellow-red ramp of 3*ceil(nc/3)-2 colours. Fewer than 4 colours asked give
// the shortest ramp, of 4 colours (blue, cyan, yellow, red).
rt::Matrix rgb(double nc);
// The same with as many colours as the current figure's colour map has rows.
rt::Matrix rgb();

// An m x n x 3 true-colour image with each pixel's three planes replaced by their mean.
// Anything but a numeric m x n x 3 array raises rt::RuntimeError.
rt::Value fade2gray(const rt::Value& A);

}  // namespace gn
