// The pointer in the plan and its read-out in the bottom bar of the main window: the idle
// read-out relative to the user's origin, the read-out snapped to the scene's vertices while
// a polygon or segment is drawn, and the pieces the plan marker drags share with them.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The pointer in plan coordinates (first row of the axes' CurrentPoint) and the limits.
struct PlanPointer {
  double x = 0, y = 0;
  std::array<double, 2> xlim{}, ylim{};
  // On the border counts as inside.
  bool inside() const;
  // The pointer held within the limits.
  PlanPointer clamped() const;
  double width() const { return xlim[1] - xlim[0]; }
};
PlanPointer planpointer(hg::Handle ax);

// A plan coordinate (relative to the origin) as the read-outs show it for a visible width:
// "%i [m]" in whole metres above 1000 m, "%.1f [m]" above 100 m, else "%.2f [m]".
std::string planreadouttext(double v, double width);
// Writes x − Xorigin and y − Yorigin of main window hfig into its read-outs "Xposition" and
// "Yposition", in the format of the visible width.
void showplanposition(hg::Handle hfig, double x, double y, double width);

// Index of the first of the glue points (complex x + iy) nearest (x, y), when it lies within
// eps of it; nothing for an empty set or a farther point.
std::optional<std::size_t> nearestgluepoint(const rt::Value& points, double x, double y,
                                            double eps);

// Motion actions of the main window: the pointer read-out, and the same snapped to the glue
// points held in `temp`.
void pointerposition();
void pointerglue();

}  // namespace gn
