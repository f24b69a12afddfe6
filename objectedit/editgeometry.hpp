// The small geometry steps that the edit operations of every kind share: reading an object's
// record as numbers, plan shifts and turns, and refilling its plan and 3D patches.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::edit {

rt::Matrix matrix(hg::Handle h, std::string_view key);
std::vector<double> column(hg::Handle h, std::string_view key);
// A column value; [] for no values.
rt::Value col(const std::vector<double>& v);
void store(hg::Handle h, std::string_view key, rt::Value v);

// A plan point p turned about C by the rotation matrix M: (p - C) * M + C.
struct Turn {
  double m11, m12, m21, m22, cx, cy;
  Turn(const rt::Value& M, const rt::Matrix& C)
      : m11(M.at(0, 0)), m12(M.at(0, 1)), m21(M.at(1, 0)), m22(M.at(1, 1)), cx(C[0]), cy(C[1]) {}
  void apply(double& x, double& y) const {
    const double dx = x - cx, dy = y - cy;
    x = dx * m11 + dy * m21 + cx;
    y = dx * m12 + dy * m22 + cy;
  }
  // A direction (no centre).
  void direct(double& x, double& y) const {
    const double nx = x * m11 + y * m21;
    y = x * m12 + y * m22;
    x = nx;
  }
};
// The matrix M of the edit operation "rotate" that turns a plan row p by `degrees`
// counter-clockwise seen from above under the rule p * M: [cos a sin a; -sin a cos a].
rt::Value planturn(double degrees);
// The turn of an object about its centreRotation.
Turn turnabout(hg::Handle h, const rt::Value& M);
// The plan point stored under `key` (a row [x y]) turned by t, as a row.
rt::Value turnedpoint(hg::Handle h, std::string_view key, const Turn& t);

void shift(rt::Matrix& P, double dx, double dy);
void shift(std::vector<double>& v, double d);
void turn(rt::Matrix& P, const Turn& t);
void turn(std::vector<double>& X, std::vector<double>& Y, const Turn& t);

// The object's 3D patch refilled with the faces tri and the vertices [X Y Z].
void redraw3d(hg::Handle h, const rt::Value& tri, const std::vector<double>& X,
              const std::vector<double>& Y, const std::vector<double>& Z);
// The same with the faces of the record's `tri`.
void redraw3d(hg::Handle h, const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z);

// The plan patch as the polygon P at `level`, one face over all its points.
void planpolygon(hg::Handle h, const rt::Matrix& P, double level);
// The plan line through the rows of P.
void planline(hg::Handle h, const rt::Matrix& P);

// "move" [dx dy] or "rotate" M (about centreRotation) of an object's outline `polygone` and its
// mesh points X, Y: the 3D patch refilled with the heights Z, the plan object drawn by `plan`
// from the new outline, then polygone, X and Y stored.
void placeinplan(hg::Handle h, const std::string& prop, const rt::Value& value,
                 const std::vector<double>& Z, const std::function<void(const rt::Matrix&)>& plan);

// The plan level of an object of a main window: `selected` while the window has a selected
// object, else `resting`.
double planlevelof(hg::Handle hfig, std::string_view resting);

}  // namespace gn::edit
