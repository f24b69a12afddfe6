// Horizontal panels ("Hpanel"): a plan polygon at an altitude, openings cut out as holes.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The mesh of a horizontal panel of plan outline P (np x 2), its openings cut out, the outline
// refined to the aspect ratio `ratio`: vertices X, Y, faces, free edges [n1 n2] and the
// upward face normals.
struct HPanelMesh {
  std::vector<double> X, Y;
  rt::Matrix tri, tabc, vnor;
};
HPanelMesh meshhpanel(const rt::Matrix& P, double alpha, const rt::Value& windows, double ratio);

// arg: a drawn plan polygon (np x 2), built with the main window's defaults and refreshing
// the shadows and masks; or a "Hpanel" record (model file, copy), checked and completed,
// refreshing nothing. A bad record raises rt::RuntimeError before anything is drawn.
void createhorizontalpanel(hg::Handle hfig, const rt::Value& arg);
// A polygon with its orientation, altitude, colour and name given (the name as it is).
void createhorizontalpanel(hg::Handle hfig, const rt::Value& arg, double alpha0, double al0,
                           const rt::Value& col0, const std::string& name0);

}  // namespace gn
