// Small view and export helpers of the STL window.
#pragma once

#include <string_view>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The eight corners of the limit box of `ha`, one per row: the bottom face (z0) around from
// (x0, y0), then the top face (z1) in the same order; rows 1 and 7 are opposite corners.
rt::Matrix getaxisboundingbox(hg::Handle ha);

// Orbits the camera of `ax` about its target, always about the z axis; on an axes that is not
// right-handed (an even number of "normal" directions) dtheta turns the other way.
void camorbit4(hg::Handle ax, double dtheta, double dphi, std::string_view coordsys);

// Per-vertex values laid out face by face: one column per face, one row per corner. With four
// columns a NaN fourth corner takes the value of the third.
rt::Matrix cdataopengl(const rt::Matrix& faces, const std::vector<double>& cdata);

// The same for the model surface, whose faces are drawn with their vertex order reversed: the
// rows of each column reversed too.
rt::Matrix cdatamodel(const rt::Matrix& faces, const std::vector<double>& cdata);

// The picture formats offered when a picture is saved: a 4 x 2 cell {pattern, description}.
rt::Value param_filtergraphicfiles();

// Models with more faces than this are large when handed to the scene.
double param_maxfacenumberstl();

}  // namespace gn
