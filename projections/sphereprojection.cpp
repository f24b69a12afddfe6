/*
 * Builds a window that shows the scene's outline edges as curves on a unit half sphere about the
 * view point, and answers its mouse callback. InitSPP drives the whole path: outlineedges gathers
 * coloured segments, cutedges trims them at the eye's height, spherecurves subdivides them through
 * RepartitionSPP and scales the directions to length 1, and drawspherecurves merges the result
 * into a few line objects. Edges and curves are tied by index alone, so row j of XR, YR, ZR and
 * C12 belongs to one edge. The cut has to come before the projection, which itself keeps points
 * under the horizon.
 */
#include "projections/sphereprojection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/triangletables.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "projections/projectionwindow.hpp"
#include "ui/appdata.hpp"
#include "view3d/viewdragstart.hpp"
#include "views/planoutlines.hpp"

namespace gn {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Point3 minus(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Point3& a, const Point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Point3& a) {
  return std::sqrt(dot(a, a));
}
// The angle between two directions; rounding may carry the cosine just past +-1.
double angle(double c) {
  return std::acos(std::clamp(c, -1.0, 1.0));
}

// The three arrays must grow together: cutedges, spherecurves and InitSPP read one edge from them
// with a single index.
void append(OutlineEdges& e, const Point3& a, const Point3& b, const Point3& colour) {
  e.P1.push_back(a);
  e.P2.push_back(b);
  e.C12.push_back(colour);
}

// Anything with fewer than three components falls back to black, so the indexing stays in range.
Point3 colourof(const rt::Value& c) {
  const std::vector<double> v = c.to_doubles();
  return v.size() >= 3 ? Point3{v[0], v[1], v[2]} : Point3{0, 0, 0};
}

hg::Handle hemisphere(hg::Handle ax) {
  hg::Grid g = hg::sphere(100);
  // A point under z = 0 becomes NaN in all three coordinates, which leaves a hole in the surface
  // there and so only the upper half.
  for (std::size_t i = 0; i < g.z.data.size(); ++i)
    if (g.z.data[i] < 0) g.x.data[i] = g.y.data[i] = g.z.data[i] = kNaN;
  return hg::surface(ax, {{"XData", g.x.to_value()},
                          {"YData", g.y.to_value()},
                          {"ZData", g.z.to_value()},
                          {"HitTest", "off"},
                          {"FaceAlpha", 0.3},
                          {"FaceColor", rt::Value::row({0.8, 0.8, 0.8})},
                          {"CData", rt::Value()},
                          {"EdgeColor", "none"},
                          {"FaceLighting", "flat"},
                          {"Tag", "hemisphere"}});
}

}  // namespace

void appendprismedges(OutlineEdges& e, const rt::Matrix& polygon, double altitude, double height,
                      const Point3& colour) {
  const std::size_t n = polygon.rows;
  const double top = altitude + height;
  for (std::size_t i = 0; i < n; ++i) {
    // The modulus closes the polygon: with 4 rows, i = 3 pairs with i2 = 0. The first vertex must
    // therefore not be repeated at the end, or it would add edges of no length.
    const std::size_t i2 = (i + 1) % n;
    const Point3 b1{polygon(i, 0), polygon(i, 1), altitude}, b2{polygon(i2, 0), polygon(i2, 1), altitude};
    const Point3 t1{b1[0], b1[1], top}, t2{b2[0], b2[1], top};
    append(e, b1, t1, colour);
    append(e, b1, b2, colour);
    append(e, t1, t2, colour);
  }
}

void appendfreeedges(OutlineEdges& e, const rt::Matrix& tri, const std::vector<double>& X,
                     const std::vector<double>& Y, const std::vector<double>& Z,
                     const Point3& colour) {
  if (tri.empty()) return;
  const rt::Matrix tabc = mesh_edgetabletri(tri);
  // Triangles number their vertices from 1, the coordinate vectors from 0. A number 0 wraps to a
  // huge index, which at() rejects like any other number out of range.
  const auto vertex = [&](double n) {
    const auto i = static_cast<std::size_t>(n) - 1;
    return Point3{X.at(i), Y.at(i), Z.at(i)};
  };
  // A zero in the fourth column marks an edge with no second triangle, so an edge shared inside
  // the mesh is skipped.
  for (std::size_t r = 0; r < tabc.rows; ++r)
    if (tabc(r, 3) == 0) append(e, vertex(tabc(r, 0)), vertex(tabc(r, 1)), colour);
}

OutlineEdges outlineedges(hg::Handle hhel) {
  OutlineEdges e;
  for (const hg::Handle h : hg::handles_of(listrealobjects2d(hhel))) {
    const Point3 colour = colourof(hg::getappdata(h, "couleur"));
    // A prism is outlined from its base polygon and two heights, without reading a mesh; the other
    // kinds need their triangles and vertex coordinates.
    if (hg::getappdata(h, "type").str() == "Prism")
      appendprismedges(e, rt::Matrix::from_value(hg::getappdata(h, "polygone")),
                       hg::getappdata(h, "altitude").scalar(), hg::getappdata(h, "height").scalar(),
                       colour);
    else
      appendfreeedges(e, rt::Matrix::from_value(hg::getappdata(h, "tri")),
                      hg::getappdata(h, "X").to_doubles(), hg::getappdata(h, "Y").to_doubles(),
                      hg::getappdata(h, "Z").to_doubles(), colour);
  }
  return e;
}

void cutedges(OutlineEdges& e, double z0) {
  if (z0 == 0) return;
  OutlineEdges kept;
  for (std::size_t j = 0; j < e.P1.size(); ++j) {
    Point3 a = e.P1[j], b = e.P2[j];
    // The comparison is strict, so an edge whose higher end lies exactly at z0 stays.
    if (std::max(a[2], b[2]) < z0) continue;
    if ((a[2] - z0) * (b[2] - z0) < 0) {
      // The fraction of the way from a to b where the edge meets z0. With heights 1 and 3 and z0 =
      // 2, t = 0.5; the crossing then replaces whichever end is lower, so the edge keeps its
      // direction. Ends strictly on opposite sides keep the divisor from being zero.
      const double t = (z0 - a[2]) / (b[2] - a[2]);
      const Point3 cross{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
      (a[2] < z0 ? a : b) = cross;
    }
    append(kept, a, b, e.C12[j]);
  }
  e = std::move(kept);
}

Repartition RepartitionSPP(const Point3& P0, const Point3& P1, const Point3& P2, int nr) {
  const std::size_t n = static_cast<std::size_t>(nr) + 2;
  Repartition r{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  const Point3 P10 = minus(P1, P0), P20 = minus(P2, P0), P12 = minus(P2, P1);
  const double L10 = norm(P10), L20 = norm(P20), L12 = norm(P12);
  // An end at P0 makes a length zero and gamma NaN. The test below is then false, and the NaN runs
  // on into every point of this edge.
  const double gamma = angle(dot(P10, P20) / (L10 * L20));
  const auto put = [&](std::size_t k, double f) {
    r.xr[k] = P1[0] + f * P12[0];
    r.yr[k] = P1[1] + f * P12[1];
    r.zr[k] = P1[2] + f * P12[2];
  };
  // Seen nearly end on, the triangle is almost flat and the quotient below loses its precision, so
  // the points are spread by length instead. An edge of no length away from P0 also ends here,
  // before any division by L12.
  if (gamma < 0.001) {
    for (std::size_t k = 0; k < n; ++k) put(k, static_cast<double>(k) / (nr + 1));
    return r;
  }
  // The cosines of the triangle's angles at P1 and P2 are the same for every point.
  const double ca = std::cos(angle(-dot(P12, P10) / (L10 * L12)));
  const double cb = std::cos(angle(dot(P12, P20) / (L12 * L20)));
  // cos(omega) and sin(omega) by turning one step at a time, cos(gamma - omega) by the angle
  // difference: no trigonometric call per point.
  const double step = gamma / (nr + 1), cs = std::cos(step), ss = std::sin(step);
  // Start at omega = 0, the direction of P1.
  const double cg = std::cos(gamma), sg = std::sin(gamma);
  double co = 1, so = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double cd = cg * co + sg * so;
    // With d the distance from P0 to the point, L10 = d cos(omega) + t ca and L20 = d cos(gamma -
    // omega) + (L12 - t) cb. Eliminating d gives t, the length from P1 to the point: 0 at the
    // first step and L12 at the last.
    const double t = (L10 * cd - L20 * co + L12 * co * cb) / (co * cb + cd * ca);
    put(k, t / L12);
    // The old co is still needed for so, hence the temporary.
    const double c = co * cs - so * ss;
    so = so * cs + co * ss;
    co = c;
  }
  return r;
}

void drawspherecurves(hg::Handle ax, const SphereCurves& c, const std::vector<Point3>& colours) {
  // Distinct colours in order of first appearance, compared exactly; each becomes one pair of
  // lines.
  std::vector<Point3> seen;
  for (const Point3& colour : colours)
    if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
  const std::size_t np = c.XR.cols;
  for (const Point3& colour : seen) {
    std::vector<double> x, y, z, z0;
    for (std::size_t j = 0; j < colours.size(); ++j) {
      if (colours[j] != colour) continue;
      for (std::size_t k = 0; k < np; ++k) {
        x.push_back(c.XR(j, k));
        y.push_back(c.YR(j, k));
        z.push_back(c.ZR(j, k));
        // The trace is broken where its curve is, so both lines have the same gaps.
        z0.push_back(std::isnan(c.ZR(j, k)) ? kNaN : 0.0);
      }
      x.push_back(kNaN);
      y.push_back(kNaN);
      z.push_back(kNaN);
      z0.push_back(kNaN);
    }
    const rt::Value rgb = rt::Value::row({colour[0], colour[1], colour[2]});
    hg::line(ax, {{"XData", rt::Value::row(x)},
                  {"YData", rt::Value::row(y)},
                  {"ZData", rt::Value::row(z)},
                  {"Color", rgb},
                  {"Tag", "curves"},
                  {"HitTest", "off"}});
    hg::line(ax, {{"XData", rt::Value::row(x)},
                  {"YData", rt::Value::row(y)},
                  {"ZData", rt::Value::row(z0)},
                  {"Color", rgb},
                  {"LineStyle", ":"},
                  {"Tag", "traces"},
                  {"HitTest", "off"}});
  }
}

SphereCurves spherecurves(const Point3& P0, const OutlineEdges& e, int nr) {
  const std::size_t nbc = e.P1.size(), np = static_cast<std::size_t>(nr) + 2;
  SphereCurves c{rt::Matrix(nbc, np), rt::Matrix(nbc, np), rt::Matrix(nbc, np)};
  for (std::size_t j = 0; j < nbc; ++j) {
    const Repartition r = RepartitionSPP(P0, e.P1[j], e.P2[j], nr);
    for (std::size_t k = 0; k < np; ++k) {
      const Point3 d{r.xr[k] - P0[0], r.yr[k] - P0[1], r.zr[k] - P0[2]};
      const double l = norm(d);
      const double s = l > 0 ? 1 / l : kNaN;  // the view point itself has no direction
      c.XR(j, k) = d[0] * s;
      c.YR(j, k) = d[1] * s;
      c.ZR(j, k) = d[2] * s;
    }
  }
  return c;
}

void InitSPP(hg::Handle hhel) {
  // The selection is dropped even when no window follows.
  unselectobject(hhel);
  if (listrealobjects2d(hhel).isempty()) return;
  // The view point and the curves are worked out before the figure is made, so an exception here
  // leaves no half-built window behind.
  const std::vector<double> vp = getappdata1(hhel, "ViewPointPosition").to_doubles();
  const Point3 P0{vp.at(0), vp.at(1), vp.at(2)};
  OutlineEdges edges = outlineedges(hhel);
  cutedges(edges, P0[2]);
  const SphereCurves curves = spherecurves(P0, edges);

  const hg::Handle fig = navigationfigure(hhel, "Sphere projection", "SphereProjection", 640, 480,
                                          "sphereprojection('StartRZM')", false);
  const hg::Handle ax = projectionaxes(fig, "axes3D");
  hg::set(ax, {{"XLim", rt::Value::row({-1, 1})},
               {"YLim", rt::Value::row({-1, 1})},
               {"ZLim", rt::Value::row({0, 1})}});
  hg::view(ax, 3);
  navigationrecord(fig, hhel, ax, "OpenGL", true);
  // The curves are kept with the figure, one row per edge, as computed from the scene at this
  // moment.
  hg::setappdata(fig, "XR", curves.XR.to_value());
  hg::setappdata(fig, "YR", curves.YR.to_value());
  hg::setappdata(fig, "ZR", curves.ZR.to_value());
  rt::Matrix C12(edges.C12.size(), 3);
  for (std::size_t j = 0; j < edges.C12.size(); ++j)
    for (std::size_t i = 0; i < 3; ++i) C12(j, i) = edges.C12[j][i];
  hg::setappdata(fig, "C12", C12.to_value());

  const hg::Handle half = hemisphere(ax);
  hg::camlight(hg::light(ax, {{"Style", "infinite"}}), "left");
  drawspherecurves(ax, curves, edges.C12);
  // The half sphere is in the list even when the cut has removed every edge, so the camera has
  // something to frame.
  std::vector<hg::Handle> framed{half};
  for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("curves")}})) framed.push_back(h);
  hg::camlookat(ax, framed);
}

void sphereprojection(hg::Handle hhel) {
  InitSPP(hhel);
}

void sphereprojection(const std::string& action) {
  // Callback strings such as the one given to navigationfigure arrive here as their action word.
  if (action == "StartRZM") startrzm("3D");
}

void register_sphereprojection() {
  registerprojection("sphereprojection", InitSPP, sphereprojection);
}

}  // namespace gn
