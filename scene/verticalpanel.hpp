// Vertical panels ("Vpanel"): a wall standing on a plan segment, openings cut out.
#pragma once

#include <string>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Outlines of a wall's openings (list of window records) on a wall L long and hp high, in
// its own coordinates; an opening without an outline cuts nothing.
std::vector<PlanPolygon> wallopenings(const rt::Value& windows, double L, double hp);

// arg: a drawn segment (2 x 2, rows the end points), built with the main window's defaults
// and refreshing the shadows and masks; or a "Vpanel" record, checked and completed,
// refreshing nothing. A bad record raises rt::RuntimeError before anything is drawn.
void createverticalpanel(hg::Handle hfig, const rt::Value& arg);
// A segment with its altitude, height, colour and name given (the name as it is).
void createverticalpanel(hg::Handle hfig, const rt::Value& arg, double al0, double hp0,
                         const rt::Value& col0, const std::string& name0);

}  // namespace gn
