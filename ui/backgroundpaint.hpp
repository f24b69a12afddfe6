// The common steps of a window's background colour: the window and an axes painted with the
// colour (axis lines included, so that they vanish), and the marks of the sun chart and of
// the plan redrawn in the contrasting colour. The main window and the separate plan and
// sky-chart windows compose them.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The objects a table of tagged objects (guihandles) names under `tag`; none when it names
// none.
std::vector<hg::Handle> namedobjects(const rt::Value& handles, const char* tag);

// The colour recorded as the window's `BackGroundColor`, window and axes painted with it;
// gives the contrasting colour.
rt::Value paintbackground(hg::Handle hfig, const rt::Value& colf, hg::Handle ax);
// Axes `ax` painted with the colour: its own colour and its three axis colours.
void paintaxes(hg::Handle ax, const rt::Value& colf);
// The sun chart's background square, sun paths, horizon, read-outs and cardinal marks.
void paintchartmarks(const rt::Value& handles, const rt::Value& colf, const rt::Value& colo);
// The plan's background square, grid (while `GridSize` of hfig is above 0), compass, values
// at points, measuring meshes and panel outlines (children of the plan axes ax).
void paintplanmarks(hg::Handle hfig, const rt::Value& handles, hg::Handle ax, const rt::Value& colf,
                    const rt::Value& colo);

}  // namespace gn
