// The drawing tools of the plan view: a new object's outline clicked point by point
// (polygon) or its two end points (segment). Each tool is a small state machine driven by the
// main window's key and button callbacks: it returns at once, the window stays live while the
// user draws, and the result is handed to `done` when the drawing ends.
#pragma once

#include <functional>

#include "platform/runtime/value.hpp"

namespace gn {

// The drawn shape: a polygon n x 2 (cleaned, counter-clockwise, not closed by a repeated
// point) or a segment 2 x 2 (first click, then second); [] when the drawing was cancelled.
using DrawingDone = std::function<void(const rt::Value& shape)>;

// Starts drawing in the current figure (a main window). While it runs, `CurrentFunction`
// is "CreatePolygon" / "CreateSegment" and `temp` holds the scene's vertices as snap points;
// both are emptied at the end, and the window's pointer and callbacks are given back. A tool
// started while another one draws in the same window cancels that one first.
void createpolygon(DrawingDone done);
void createsegment(DrawingDone done);

}  // namespace gn
