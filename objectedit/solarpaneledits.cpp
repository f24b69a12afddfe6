/*
 * Carries out one edit on a solar panel, keeping its plan polygon, its 3D patch and its stored
 * record in step. UpdateSSpanel picks the operation by name; each geometry operation works out new
 * corners and map mesh points, redraws and stores them, and control then reaches clearmap. The
 * corners run base edge first (rows 0 and 1), then the upper edge (rows 2 and 3), and the helpers
 * rely on that order. Turning, inclining and rebuilding do the work that can be refused before
 * they draw or store, so a thrown error leaves the panel as it was.
 */
#include "objectedit/solarpaneledits.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/measuringmeshes.hpp"
#include "mesh/meshsize.hpp"
#include "objectedit/editgeometry.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;
using namespace edit;

constexpr double kDeg = std::numbers::pi / 180;

// The map values dropped; the 3D patch shows the panel's plain colour.
void clearmap(hg::Handle h) {
  for (const char* k : {"cdata", "cdata1", "cdata2"}) store(h, k, Value());
  hg::set(
      getappdata1(h, "handle3D").scalar(),
      {{"FaceColor", getappdata1(h, "couleur")}, {"FaceVertexCData", Value()}, {"CData", Value()}});
}

void storemap(hg::Handle h, const SPanelMesh& m) {
  store(h, "trim", m.trim.empty() ? Value() : m.trim.to_value());
  store(h, "Xm", col(m.Xm));
  store(h, "Ym", col(m.Ym));
  store(h, "Zm", col(m.Zm));
}

// The unit normal of the panel; a panel without area has none.
Matrix normals(hg::Handle h, const std::vector<double>& X, const std::vector<double>& Y,
               const std::vector<double>& Z) {
  const Matrix n = computenormalspanel(matrix(h, "tri"), X, Y, Z);
  // A panel without area shows up here as a normal with non-finite components. Throwing now keeps
  // such values out of the record.
  if (!std::isfinite(n(0, 0)) || !std::isfinite(n(0, 1)) || !std::isfinite(n(0, 2)))
    throw rt::RuntimeError("Solar panel " + getappdata1(h, "nom").str() +
                           ": a panel of zero width or height has no orientation.");
  return n;
}

struct Corners {
  Matrix P;
  std::vector<double> X, Y, Z;
};

Corners corners(const Matrix& P, const std::vector<double>& Z) {
  return {P, P.col(0), P.col(1), Z};
}

// Stores the plan side only: Z is drawn here, but the caller has to store it, as tilted and
// rebuilt do.
void showcorners(hg::Handle h, const Corners& c, double level) {
  planpolygon(h, c.P, level);
  edit::redraw3d(h, c.X, c.Y, c.Z);
  store(h, "polygone", c.P.to_value());
  store(h, "X", col(c.X));
  store(h, "Y", col(c.Y));
}

void moved(hg::Handle h, double dx, double dy, double level) {
  Matrix P = matrix(h, "polygone");
  shift(P, dx, dy);
  // The midpoint of the base edge becomes both center and centreRotation, so a rotation centre set
  // elsewhere is lost on a move. A base from (-1,0) to (1,0) moved by (1,1) gives (1,1).
  const Value P0 = Value::row({(P(0, 0) + P(1, 0)) / 2, (P(0, 1) + P(1, 1)) / 2});
  std::vector<double> X = column(h, "X"), Y = column(h, "Y");
  shift(X, dx), shift(Y, dy);
  planpolygon(h, P, level);
  edit::redraw3d(h, X, Y, column(h, "Z"));
  store(h, "polygone", P.to_value());
  store(h, "center", P0);
  store(h, "centreRotation", P0);
  store(h, "X", col(X));
  store(h, "Y", col(Y));
  std::vector<double> Xm = column(h, "Xm"), Ym = column(h, "Ym");
  shift(Xm, dx), shift(Ym, dy);
  store(h, "Xm", col(Xm));
  store(h, "Ym", col(Ym));
}

// Plan coordinates turn about centreRotation, which itself stays put, while center goes along:
// center (0,0) given a half turn about (5,0) lands on (10,0). Z and Zm are unchanged by a turn in
// plan.
void turned(hg::Handle h, const Value& M, double level) {
  const Turn t = turnabout(h, M);
  Matrix P = matrix(h, "polygone");
  turn(P, t);
  std::vector<double> X = column(h, "X"), Y = column(h, "Y");
  turn(X, Y, t);
  const std::vector<double> Z = column(h, "Z");
  const Matrix vnor = normals(h, X, Y, Z);
  planpolygon(h, P, level);
  edit::redraw3d(h, X, Y, Z);
  store(h, "polygone", P.to_value());
  store(h, "X", col(X));
  store(h, "Y", col(Y));
  store(h, "vnor", vnor.to_value());
  store(h, "center", turnedpoint(h, "center", t));
  std::vector<double> Xm = column(h, "Xm"), Ym = column(h, "Ym");
  turn(Xm, Ym, t);
  store(h, "Xm", col(Xm));
  store(h, "Ym", col(Ym));
}

// The map mesh of the panel as the record describes it, with the given parameters.
struct Shape {
  double W, H, msize, retrait, al, alpha, phi;  // angles in radians
  std::array<double, 2> P0;
};
Shape shapeof(hg::Handle h) {
  const Value c = getappdata1(h, "center");
  return {appnumber(h, "width"),      appnumber(h, "height"),
          appnumber(h, "size"),       appnumber(h, "retrait"),
          appnumber(h, "altitude"),   appnumber(h, "alpha") * kDeg,
          appnumber(h, "phi") * kDeg, {c[0], c[1]}};
}
SPanelMesh mapmesh(const Shape& s) {
  return meshspanel(s.P0, s.W, s.H, s.al, s.msize, s.retrait, s.alpha, s.phi);
}

// New inclination on the same base edge (P1, P2).
void tilted(hg::Handle h, double phideg, double level) {
  Shape s = shapeof(h);
  s.phi = phideg * kDeg;
  // Written as a negation so that a NaN width is refused as well; the width divides the base
  // vector below.
  if (!(s.W > 0))
    throw rt::RuntimeError("Solar panel " + getappdata1(h, "nom").str() +
                           ": a panel of width 0 cannot be inclined.");
  Matrix P = matrix(h, "polygone");
  // (ux, uy) is the unit vector from P1 to P2, provided the stored width matches the corners, and
  // (vx, vy) is the same vector turned a quarter counter-clockwise, towards the upper edge. With H
  // = 1 and 60 degrees, the upper edge lies d = 0.5 away in plan and z = 0.866 higher.
  const double ux = (P(1, 0) - P(0, 0)) / s.W, uy = (P(1, 1) - P(0, 1)) / s.W;
  const double vx = -uy, vy = ux, d = s.H * std::cos(s.phi), z = s.H * std::sin(s.phi);
  P(2, 0) = P(1, 0) + d * vx, P(2, 1) = P(1, 1) + d * vy;
  P(3, 0) = P(0, 0) + d * vx, P(3, 1) = P(0, 1) + d * vy;
  const Corners c = corners(P, {s.al, s.al, s.al + z, s.al + z});
  // The normal and the mesh can both be refused, so they are computed before showcorners changes
  // anything.
  const Matrix vnor = normals(h, c.X, c.Y, c.Z);
  const SPanelMesh m = mapmesh(s);
  showcorners(h, c, level);
  store(h, "Z", col(c.Z));
  store(h, "vnor", vnor.to_value());
  storemap(h, m);
}

void lifted(hg::Handle h, double al) {
  // Heights are shifted by the difference from the stored altitude: going from 1 to 2.5 adds 1.5
  // to corners and map points alike. The plan polygon needs no redraw, as x and y stay the same.
  const double d = al - appnumber(h, "altitude");
  std::vector<double> Z = column(h, "Z"), Zm = column(h, "Zm");
  shift(Z, d), shift(Zm, d);
  edit::redraw3d(h, column(h, "X"), column(h, "Y"), Z);
  store(h, "Z", col(Z));
  store(h, "altitude", Value(al));
  store(h, "Zm", col(Zm));
}

// The panel built again about its base midpoint with one of its dimensions changed.
void rebuilt(hg::Handle h, const std::string& prop, double v, double level) {
  Shape s = shapeof(h);
  if (prop == "height") s.H = v;
  if (prop == "width") s.W = v;
  if (prop == "size") s.msize = v;
  if (prop == "retrait") s.retrait = v;
  // A new size of the panel keeps an element size it allows, as the dialog shows it: a panel
  // made a thousand times wider keeps about as many cells, not a thousand times more.
  if (prop != "size") {
    // An explicit "size" edit skips this clamp and goes to the mesher as given.
    const MeshSize r = spanelmeshsize(s.W, s.H, s.retrait);
    s.msize = std::clamp(s.msize, r.smin, r.smax);
  }
  const SPanelMesh m = mapmesh(s);
  const double ca = std::cos(s.alpha), sa = std::sin(s.alpha);
  const double up = s.H * std::cos(s.phi), z = s.H * std::sin(s.phi);
  // Corners in the panel's own axes, origin at the base midpoint, then turned by alpha and carried
  // to P0. For W = 2, H = 1, phi = 30 and alpha = 90, the corner (1, 0.866) ends at (-0.866, 1)
  // relative to P0.
  const double lx[4] = {-s.W / 2, s.W / 2, s.W / 2, -s.W / 2}, ly[4] = {0, 0, up, up};
  Matrix P(4, 2);
  for (std::size_t i = 0; i < 4; ++i) {
    P(i, 0) = s.P0[0] + lx[i] * ca - ly[i] * sa;
    P(i, 1) = s.P0[1] + lx[i] * sa + ly[i] * ca;
  }
  const Corners c = corners(P, {s.al, s.al, s.al + z, s.al + z});
  showcorners(h, c, level);
  store(h, "Z", col(c.Z));
  store(h, "height", Value(s.H));
  store(h, "width", Value(s.W));
  store(h, "size", Value(s.msize));
  store(h, "retrait", Value(s.retrait));
  storemap(h, m);
}

}  // namespace

bool UpdateSSpanel(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  const double level = planlevelof(hfig, "Hobjects");
  if (prop == "move") {
    moved(h, value[0], value[1], level);
  } else if (prop == "rotate") {
    turned(h, value, level);
  } else if (prop == "rotatex") {
    tilted(h, value.scalar(), level);
  } else if (prop == "lift") {
    lifted(h, value.scalar());
  } else if (prop == "height" || prop == "width" || prop == "size" || prop == "retrait") {
    rebuilt(h, prop, value.scalar(), level);
  } else if (prop == "color") {
    store(h, "couleur", value);
    hg::set(h, "FaceColor", value);
    hg::set(getappdata1(h, "handle3D").scalar(),
            {{"FaceColor", value}, {"FaceVertexCData", Value()}, {"CData", Value()}});
    // Returning here skips clearmap, which is what keeps cdata, cdata1 and cdata2 for a colour
    // change.
    return true;
  } else {
    return false;
  }
  clearmap(h);
  return true;
}

}  // namespace gn
