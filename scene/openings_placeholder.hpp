// Openings of panels: their outlines on a wall and in the plan of a horizontal panel. Not
// built yet: no opening has an outline for now, so panels are meshed whole.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Placeholder: will give the outline of the opening record w on a face Lp long and Hp high,
// in the face's own coordinates; gives no outline yet.
PlanPolygon windowposition(const rt::Value& w, double Lp, double Hp);
// Placeholder: will give one closed plan outline per opening of a horizontal panel of plan
// polygon P turned by alpha degrees; gives none yet.
std::vector<PlanPolygon> windowspolygon(const rt::Matrix& P, double alpha,
                                        const rt::Value& windows);

}  // namespace gn
