// The editor of the openings (windows) of one horizontal or vertical panel: the panel's face in
// its own frame, one patch per opening holding its window record, a snapping grid, a tool bar
// of labels, and the drags that move, copy and resize openings. Nothing reaches the panel
// until "update" or the closing of the editor, which apply the whole list through the edit
// operation "windows".
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// "init" (for the main window's selected object, the current figure), "set", "end", "move",
// "endmove", "moveCP", "endmoveCP"; any other word does nothing.
void panelwindows(const std::string& action);

// The control defaults of the editor and its size dialog: left-aligned, pickable, arial 8
// light, black on [212 208 200]/255, not interruptible, events dropped while busy.
void setcontroldefaults(hg::Handle fig);

// The grid spacing of a panel that has none yet: the first of 0.1, 0.05, 0.025, 0.0125 below
// the face's smaller side, else a tenth of it.
double firstgridspacing(double Lp, double Hp);
// (x, y) on the grid of spacing g when g > 0 (halves away from zero), else unchanged.
std::array<double, 2> snaptogrid(double x, double y, double g);
// The record of a window moved to the outline X, Y (its points, in the outline's order) on a
// face Lp by Hp: it keeps the side it is anchored to, with the new distance.
rt::Value movedwindow(const rt::Value& record, const std::vector<double>& X,
                      const std::vector<double>& Y, double Lp, double Hp);
// The record of a rectangle whose side k (1 bottom, 2 right, 3 top, 4 left) follows the pointer
// to (x, y) after a displacement (dx, dy), on a face Lp by Hp; nothing when the width or the
// height would fall below the least size of an opening.
std::optional<rt::Value> sidedwindow(const rt::Value& record, int k, double x, double y, double dx,
                                     double dy, double Lp, double Hp);

}  // namespace gn
