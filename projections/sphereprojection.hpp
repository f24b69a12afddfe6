// The sphere projection window: the outlines of the real objects seen from the view point,
// projected onto the upper half of the unit sphere about it, each outline edge a curve whose
// points are spaced at equal angles, with its dotted trace on the horizontal plane. A snapshot
// of the scene, turned and zoomed like the 3D windows. Its key handler also serves the
// gnomonic window.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Builds the window of main window hhel (nothing without a real object).
void sphereprojection(hg::Handle hhel);
// The window's callbacks: "StartRZM" starts the 3D navigation; every other action, the keys
// ("keyboard") among them, does nothing.
void sphereprojection(const std::string& action);
void register_sphereprojection();
void InitSPP(hg::Handle hhel);

using Point3 = std::array<double, 3>;

// The outline edges of the real objects, in list order, with their objects' colours.
struct OutlineEdges {
  std::vector<Point3> P1, P2, C12;
};
// A prism: 3 nP edges (for each base vertex the vertical, the bottom and the top edge).
void appendprismedges(OutlineEdges& e, const rt::Matrix& polygon, double altitude, double height,
                      const Point3& colour);
// Any other kind: the free edges of its mesh, in edge-table order.
void appendfreeedges(OutlineEdges& e, const rt::Matrix& tri, const std::vector<double>& X,
                     const std::vector<double>& Y, const std::vector<double>& Z,
                     const Point3& colour);
OutlineEdges outlineedges(hg::Handle hhel);
// The cut at the view point's height z0 (none when z0 is 0): edges wholly below go, edges
// crossing it lose their part below.
void cutedges(OutlineEdges& e, double z0);

// nr + 2 points of segment P1P2 whose directions seen from P0 are equally spaced in angle
// (evenly spaced along the segment when it is seen under less than 0.001 rad).
struct Repartition {
  std::vector<double> xr, yr, zr;
};
Repartition RepartitionSPP(const Point3& P0, const Point3& P1, const Point3& P2, int nr);

// The curves on the unit sphere about P0: nbc x (nr + 2) each; a point at P0 is NaN.
struct SphereCurves {
  rt::Matrix XR, YR, ZR;
};
SphereCurves spherecurves(const Point3& P0, const OutlineEdges& e, int nr = 30);

// The curves in axes ax, one solid line (tag "curves") and one dotted trace at z = 0 (tag
// "traces") per colour, each curve's points followed by a NaN break: thousands of edges make
// a few objects. colours: one row per curve.
void drawspherecurves(hg::Handle ax, const SphereCurves& c, const std::vector<Point3>& colours);

}  // namespace gn
