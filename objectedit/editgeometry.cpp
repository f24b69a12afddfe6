/*
 * Reads an object's record as numbers, moves or turns those numbers in plan, and refills the
 * object's plan and 3D graphics from them. The record is app data on the plan object's handle, and
 * the 3D patch is found through its handle3D entry. The shift and turn helpers change their
 * arguments in place and touch neither record nor graphics, so a caller must redraw and store
 * afterwards. placeinplan runs that whole sequence for an outline and its mesh points.
 */
#include "objectedit/editgeometry.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn::edit {

using rt::Matrix;
using rt::Value;

Matrix matrix(hg::Handle h, std::string_view key) {
  return Matrix::from_value(getappdata1(h, key));
}
std::vector<double> column(hg::Handle h, std::string_view key) {
  const Value v = getappdata1(h, key);
  std::vector<double> c(v.numel());
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = v[i];
  return c;
}
Value col(const std::vector<double>& v) {
  return v.empty() ? Value() : Value::column(v);
}
void store(hg::Handle h, std::string_view key, Value v) {
  hg::setappdata(h, key, std::move(v));
}

// The list is column by column, so it reads as the rows [c s; -s c]. For 90 degrees, Turn::apply
// about the origin takes (4, 0) to (4 * 0, 4 * 1) = (0, 4).
Value planturn(double degrees) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  return Value::matrix(2, 2, {c, -s, s, c});
}

Turn turnabout(hg::Handle h, const Value& M) {
  return Turn(M, matrix(h, "centreRotation"));
}

Value turnedpoint(hg::Handle h, std::string_view key, const Turn& t) {
  const Value p = getappdata1(h, key);
  double x = p[0], y = p[1];
  t.apply(x, y);
  return Value::row({x, y});
}

void shift(Matrix& P, double dx, double dy) {
  for (std::size_t i = 0; i < P.rows; ++i) P(i, 0) += dx, P(i, 1) += dy;
}
void shift(std::vector<double>& v, double d) {
  for (double& x : v) x += d;
}
void turn(Matrix& P, const Turn& t) {
  for (std::size_t i = 0; i < P.rows; ++i) t.apply(P(i, 0), P(i, 1));
}
// The length of X sets the loop, so Y must be at least as long.
void turn(std::vector<double>& X, std::vector<double>& Y, const Turn& t) {
  for (std::size_t i = 0; i < X.size(); ++i) t.apply(X[i], Y[i]);
}

void redraw3d(hg::Handle h, const Value& tri, const std::vector<double>& X,
              const std::vector<double>& Y, const std::vector<double>& Z) {
  const std::size_t nv = X.size();
  std::vector<double> v(nv * 3);
  // Vertices go in column by column: with nv = 4, point 0 fills slots 0, 4 and 8. Y and Z need at
  // least as many values as X.
  for (std::size_t i = 0; i < nv; ++i) v[i] = X[i], v[i + nv] = Y[i], v[i + 2 * nv] = Z[i];
  patchopengl(tri, Value::matrix(nv, 3, std::move(v)), getappdata1(h, "handle3D").scalar());
}
void redraw3d(hg::Handle h, const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z) {
  redraw3d(h, getappdata1(h, "tri"), X, Y, Z);
}

void planpolygon(hg::Handle h, const Matrix& P, double level) {
  const PlanFace f = planface(P, level);
  hg::set(h, {{"Faces", f.faces}, {"Vertices", f.vertices}});
}
void planline(hg::Handle h, const Matrix& P) {
  hg::set(h, {{"XData", Value::row(P.col(0))}, {"YData", Value::row(P.col(1))}});
}

void placeinplan(hg::Handle h, const std::string& prop, const Value& value,
                 const std::vector<double>& Z, const std::function<void(const Matrix&)>& plan) {
  // Any prop other than "move" is taken as a turn, so callers sort out the names first. The face
  // normals are left alone, which suits a flat panel whose normals stand upright.
  Matrix P = matrix(h, "polygone");
  std::vector<double> X = column(h, "X"), Y = column(h, "Y");
  if (prop == "move") {
    shift(P, value[0], value[1]);
    shift(X, value[0]), shift(Y, value[1]);
  } else {
    const Turn t = turnabout(h, value);
    turn(P, t), turn(X, Y, t);
  }
  redraw3d(h, X, Y, Z);
  plan(P);
  store(h, "polygone", P.to_value());
  store(h, "X", col(X));
  store(h, "Y", col(Y));
}

double planlevelof(hg::Handle hfig, std::string_view resting) {
  return planlevel(getappdata1(hfig, "SelectedObject").isempty() ? resting : "HSelectedobject");
}

}  // namespace gn::edit
