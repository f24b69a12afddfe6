// Openings (windows) of horizontal and vertical panels: the window record, its outline on the
// panel's face, the plan outlines of a horizontal panel's openings, and the checks of a stored
// list.
//
// A window record is a structure: "type" ("rectangle" or "circle", any case), for a rectangle
// its width "L" and height "H", for a circle its "radius", the count "npoint" of its outline's
// points and the angle "start" (degrees) of its first point, and for both its "position"
// [xg xd yb yh]: the distances of the window's left, right, bottom and top edges to the face's
// edges. One element of each pair is a number (the side the window keeps its distance to) and
// the other NaN; when both are numbers, xg (yb) rules.
//
// The face frame: a vertical panel's face runs along its base from its first point (x) and up
// from its base (y); a horizontal panel's face is the bounding box of its plan polygon turned
// by minus its rotation angle, measured from its least corner.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The least width, height or diameter an opening keeps (metres): the editor refuses smaller
// sizes and a stored record with one is refused.
inline constexpr double kLeastWindowSize = 0.01;

// One window placed on a face Lp by Hp: its completed position (all four distances numbers)
// and its outline, counter-clockwise (a rectangle from its lower left corner: bottom, right,
// top and left sides in point order; a circle as the inscribed n-gon from angle "start").
struct WindowPlace {
  std::array<double, 4> posi{};
  PlanPolygon outline;
  // The outline as one polygon face over its points: 1 .. n.
  std::vector<double> faces() const;
};
// rt::RuntimeError for a type other than rectangle or circle, or a missing field of its kind.
WindowPlace windowposition(const rt::Value& w, double Lp, double Hp);

// The plan outlines of the openings of a horizontal panel of plan polygon P (np x 2) turned
// by alpha degrees, one per record of `windows`, in list order; none for an empty list.
std::vector<PlanPolygon> windowspolygon(const rt::Matrix& P, double alpha,
                                        const rt::Value& windows);

// The face of a horizontal panel: its polygon turned by -alpha about the plan origin, the
// least corner of the turned polygon and the face's extent.
struct PanelFace {
  rt::Matrix turned;
  double xmin = 0, ymin = 0, Lp = 0, Hp = 0;
};
PanelFace hpanelface(const rt::Matrix& P, double alpha);

// The window list as records: a cell row or a struct array; [] holds none.
std::size_t windowcount(const rt::Value& windows);
rt::Value windowrecord(const rt::Value& windows, std::size_t i);
// A window list of the records given (a cell row, since records of both kinds may mix).
rt::Value windowlist(const std::vector<rt::Value>& records);

bool iscirclewindow(const rt::Value& w);
// Width and height of the window's outline box: L, H for a rectangle, 2 radius for a circle.
std::array<double, 2> windowsize(const rt::Value& w);
// New records, in the field order the editor writes.
rt::Value rectanglewindow(double L, double H, const std::array<double, 4>& position);
rt::Value circlewindow(double radius, double npoint, double start,
                       const std::array<double, 4>& position);

// The checks of the window list of a stored panel record `rec` of kind `kind` (from a model
// file or a copy): every record of a known type, with the fields of its kind, finite positive
// sizes of at least kLeastWindowSize, a whole point count of 3 to kMostWindowPoints and a
// position with a number in each pair; and its grid spacing "gsize", empty or a finite non-zero
// number. rt::RuntimeError naming the panel and the window.
inline constexpr double kMostWindowPoints = 360;
void checkwindows(const rt::Value& rec, std::string_view kind);

}  // namespace gn
