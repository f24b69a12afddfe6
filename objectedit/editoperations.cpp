/*
 * Applies a named edit to one plan object and updates its stored record, its plan drawing and its
 * 3D patch. updateselectedobject finds the object's tag in kinds(), runs that kind's function, and
 * after a handled edit refreshes shadows and masks if the kind asks for it. A group is handled
 * apart and passes its move to its members through updatememberobject. The kind functions here
 * test the operation name branch by branch and return false for one they do not take. Moves and
 * turns reuse the stored mesh, while a new outline, height or opening list goes through the local
 * remesh lambdas.
 */
#include "objectedit/editoperations.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "mesh/prism.hpp"
#include "mesh/verticalpanel.hpp"
#include "objectedit/editgeometry.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;
using namespace edit;

// Turns the first two columns of the face normals.
Matrix turnednormals(hg::Handle h, const Turn& t) {
  // Normals are directions, so the turn leaves out the centre, and the third column stays because
  // the axis is vertical. The caller stores the result.
  Matrix n = matrix(h, "vnor");
  for (std::size_t i = 0; i < n.rows; ++i) t.direct(n(i, 0), n(i, 1));
  return n;
}

// The plan patch's vertices with the x and y of P, their level kept.
void planvertices(hg::Handle h, const Matrix& P) {
  Matrix V = Matrix::from_value(hg::get(h, "Vertices"));
  for (std::size_t i = 0; i < P.rows && i < V.rows; ++i) V(i, 0) = P(i, 0), V(i, 1) = P(i, 1);
  hg::set(h, "Vertices", std::move(V).to_value());
}
// Replaces the mesh entries together, because tri numbers the points in X, Y and Z and would not
// fit those of another meshing. Outline, height and openings are left to the callers.
void storemesh(hg::Handle h, const Value& tri, const std::vector<double>& X,
               const std::vector<double>& Y, const std::vector<double>& Z, const Matrix& vnor,
               const Matrix& tabc) {
  store(h, "tri", tri);
  store(h, "X", col(X));
  store(h, "Y", col(Y));
  store(h, "Z", col(Z));
  store(h, "vnor", vnor.empty() ? Value() : vnor.to_value());
  store(h, "tabc", tabc.empty() ? Value() : tabc.to_value());
}

// `plan` names the colour property of the plan object: "Color" for a wall's line, "FaceColor" for
// a patch.
void colour(hg::Handle h, const Value& c, std::string_view plan) {
  store(h, "couleur", c);
  hg::set(h, plan, c);
  hg::set(getappdata1(h, "handle3D").scalar(), "FaceColor", c);
}

double ratio(hg::Handle hfig) {
  return appnumber(hfig, "MeshAspectRatio");
}

// --- the kinds ---------------------------------------------------------------------------

bool hpanel(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  const double level = planlevelof(hfig, "Hobjects");
  const double al = appnumber(h, "altitude");
  Matrix P = matrix(h, "polygone");
  // P is captured by reference, so a branch that wants a new outline assigns P before calling
  // this. It writes the mesh entries but not polygone or windows, which the branch stores.
  auto remesh = [&](const Value& windows) {
    const HPanelMesh m = meshhpanel(P, appnumber(h, "alpha"), windows, ratio(hfig));
    const std::vector<double> Z(m.X.size(), al);
    const Value tri = m.tri.to_value();
    redraw3d(h, tri, m.X, m.Y, Z);
    planpolygon(h, P, level);
    storemesh(h, tri, m.X, m.Y, Z, m.vnor, m.tabc);
  };
  if (prop == "move" || prop == "rotate") {
    // The panel is flat, so a move can fill the heights from the altitude, while a turn passes the
    // stored Z through unchanged.
    placeinplan(h, prop, value,
                prop == "move" ? std::vector<double>(column(h, "X").size(), al) : column(h, "Z"),
                [&](const Matrix& Q) { planpolygon(h, Q, level); });
  } else if (prop == "lift") {
    const double v = value.scalar();
    const std::vector<double> Z(column(h, "X").size(), v);
    redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(v));
  } else if (prop == "drawresize") {
    P = Matrix::from_value(value);
    store(h, "polygone", value);
    remesh(getappdata1(h, "windows"));
  } else if (prop == "windows") {
    remesh(value);
    store(h, "polygone", P.to_value());
    store(h, "windows", value);
  } else if (prop == "color") {
    colour(h, value, "FaceColor");
  } else {
    return false;
  }
  return true;
}

// Vertical panels and prisms share every operation but the 2D object and the mesher.
struct Standing {
  bool wall;  // a Vpanel (plan line), else a Prism (plan patch)
};

void standingplan(hg::Handle h, const Standing& k, const Matrix& P) {
  if (k.wall)
    planline(h, P);
  else
    planvertices(h, P);
}

bool standing(const Standing& k, hg::Handle h, const std::string& prop, const Value& value,
              hg::Handle hfig) {
  Matrix P = matrix(h, "polygone");
  const double al = appnumber(h, "altitude");
  // S is a parameter instead of P so that a new outline can be meshed before it replaces the old
  // one in the record. The base stays at the stored altitude.
  auto remesh = [&](const Matrix& S, double hp, const Value& windows) {
    if (k.wall) {
      const VPanelMesh m =
          meshvpanel(S, al, hp, ratio(hfig), wallopenings(windows, wallframe(S).L, hp));
      const Value tri = m.tri.to_value();
      redraw3d(h, tri, m.X, m.Y, m.Z);
      storemesh(h, tri, m.X, m.Y, m.Z, m.vnor, m.tabc);
    } else {
      const PrismMesh m = meshprism(S, al, hp);
      const Value tri = m.tri.to_value();
      redraw3d(h, tri, m.X, m.Y, m.Z);
      storemesh(h, tri, m.X, m.Y, m.Z, m.vnor, m.tabc);
    }
  };
  // The object moved or turned in plan: its 3D mesh, its plan outline and its record.
  auto placed = [&](const std::vector<double>& X, const std::vector<double>& Y) {
    // P must already hold the new outline, as it is captured by reference. The stored heights are
    // reused because a plan move or turn leaves them alone.
    redraw3d(h, X, Y, column(h, "Z"));
    if (k.wall)
      planline(h, P);
    else
      planpolygon(h, P, planlevel("HSelectedobject"));
    store(h, "polygone", P.to_value());
    store(h, "X", col(X));
    store(h, "Y", col(Y));
  };
  if (prop == "move") {
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    shift(P, value[0], value[1]);
    shift(X, value[0]), shift(Y, value[1]);
    placed(X, Y);
  } else if (prop == "rotate") {
    const Turn t = turnabout(h, value);
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    turn(P, t), turn(X, Y, t);
    // Needed here and not for a move, since a shift does not change directions but a turn does: at
    // 90 degrees a normal [0 -1 0] becomes [1 0 0].
    const Matrix vnor = turnednormals(h, t);
    placed(X, Y);
    store(h, "vnor", vnor.to_value());
  } else if (prop == "lift") {
    const double v = value.scalar();
    std::vector<double> Z = column(h, "Z");
    // Vertices lie at different heights, so they move by the difference: from altitude 2 to 5 each
    // Z gains 3. Z and altitude must be stored together, or the next lift would start from a wrong
    // difference.
    shift(Z, v - al);
    redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(v));
  } else if (prop == "height") {
    remesh(P, value.scalar(), k.wall ? getappdata1(h, "windows") : Value());
    store(h, "height", value);
  } else if (prop == "drawresize") {
    const Matrix S = Matrix::from_value(value);
    // Meshing comes before anything is drawn or stored: a wall whose two points coincide throws
    // here and leaves the object and its record as they were.
    remesh(S, appnumber(h, "height"), k.wall ? getappdata1(h, "windows") : Value());
    standingplan(h, k, S);
    store(h, "polygone", value);
  } else if (prop == "windows" && k.wall) {
    remesh(P, appnumber(h, "height"), value);
    planline(h, P);
    store(h, "polygone", P.to_value());
    store(h, "windows", value);
  } else if (prop == "color") {
    colour(h, value, k.wall ? "Color" : "FaceColor");
  } else {
    return false;
  }
  return true;
}

bool vpanel(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  return standing({true}, h, prop, value, hfig);
}
bool prism(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  return standing({false}, h, prop, value, hfig);
}

// No mesher stands behind this kind: the stored vertices are shifted or turned as they are, and
// "height", "drawresize" and "windows" return false.
bool stl(hg::Handle h, const std::string& prop, const Value& value, hg::Handle) {
  const hg::Handle fr = getappdata1(h, "handleFR").scalar();
  auto outline = [&](const std::vector<double>& xf, const std::vector<double>& yf) {
    hg::set(fr, {{"XData", Value::row(xf)}, {"YData", Value::row(yf)}});
    store(h, "Xfr", col(xf));
    store(h, "Yfr", col(yf));
    Matrix F(xf.size(), 2);
    for (std::size_t i = 0; i < xf.size(); ++i) F(i, 0) = xf[i], F(i, 1) = yf[i];
    store(h, "polygone", F.to_value());
  };
  if (prop == "move") {
    const double dx = value[0], dy = value[1];
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    std::vector<double> xf = column(h, "Xfr"), yf = column(h, "Yfr");
    shift(X, dx), shift(Y, dy), shift(xf, dx), shift(yf, dy);
    const Value t = getappdata1(h, "translation");
    redraw3d(h, X, Y, column(h, "Z"));
    Matrix V = Matrix::from_value(hg::get(h, "Vertices"));
    for (std::size_t i = 0; i < V.rows; ++i) V(i, 0) += dx, V(i, 1) += dy;
    hg::set(h, "Vertices", std::move(V).to_value());
    store(h, "X", col(X));
    store(h, "Y", col(Y));
    outline(xf, yf);
    store(h, "translation", Value::row({t[0] + dx, t[1] + dy}));
  } else if (prop == "rotate") {
    const Turn t = turnabout(h, value);
    // The translation is turned as a point about the centre, not as a direction: (1, 2) about the
    // origin at 90 degrees gives (-2, 1).
    const Value tr = turnedpoint(h, "translation", t);
    std::vector<double> xf = column(h, "Xfr"), yf = column(h, "Yfr");
    turn(xf, yf, t);
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    turn(X, Y, t);
    const Matrix vnor = turnednormals(h, t);
    redraw3d(h, X, Y, column(h, "Z"));
    store(h, "translation", tr);
    Matrix V = Matrix::from_value(hg::get(h, "Vertices"));
    for (std::size_t i = 0; i < V.rows; ++i) t.apply(V(i, 0), V(i, 1));
    hg::set(h, "Vertices", std::move(V).to_value());
    store(h, "X", col(X));
    store(h, "Y", col(Y));
    outline(xf, yf);
    store(h, "vnor", vnor.to_value());
  } else if (prop == "lift") {
    const double v = value.scalar();
    std::vector<double> Z = column(h, "Z");
    shift(Z, v - appnumber(h, "altitude"));
    redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(v));
  } else if (prop == "color") {
    colour(h, value, "FaceColor");
  } else {
    return false;
  }
  return true;
}

// A picture's corner grids (2 x 2 x and y data) changed by f on each corner.
void corners(hg::Handle s, const std::function<void(double&, double&)>& f) {
  Matrix X = Matrix::from_value(hg::get(s, "XData")), Y = Matrix::from_value(hg::get(s, "YData"));
  // f gets references to the x and y of the same corner, because a turn needs both old values at
  // once. The grids are walked in storage order, so they must be laid out alike.
  for (std::size_t i = 0; i < X.numel() && i < Y.numel(); ++i) f(X[i], Y[i]);
  hg::set(s, {{"XData", std::move(X).to_value()}, {"YData", std::move(Y).to_value()}});
}

// The picture is drawn twice, by h in the plan and by handle3D in space, and a move or turn must
// change the corners of both. There are no mesh points or normals to update.
bool image(hg::Handle h, const std::string& prop, const Value& value, hg::Handle) {
  const hg::Handle h3 = getappdata1(h, "handle3D").scalar();
  Matrix P = matrix(h, "polygone");
  if (prop == "move") {
    const double dx = value[0], dy = value[1];
    shift(P, dx, dy);
    for (const hg::Handle s : {h, h3}) corners(s, [&](double& x, double& y) { x += dx, y += dy; });
    const Value p = getappdata1(h, "position");
    store(h, "polygone", P.to_value());
    store(h, "position", Value::row({p[0] + dx, p[1] + dy}));
  } else if (prop == "rotate") {
    const Turn t = turnabout(h, value);
    turn(P, t);
    for (const hg::Handle s : {h, h3}) corners(s, [&](double& x, double& y) { t.apply(x, y); });
    store(h, "polygone", P.to_value());
    // After a turn the position is read from the first corner of the turned outline, whereas a
    // move adds the shift to the stored one.
    store(h, "position", Value::row({P(0, 0), P(0, 1)}));
  } else if (prop == "lift") {
    const Value z = hg::get(h3, "ZData");
    hg::set(h3, "ZData",
            Value::matrix(z.rows(), z.cols(), std::vector<double>(z.numel(), value.scalar())));
    store(h, "altitude", Value(value.scalar()));
  } else {
    return false;
  }
  return true;
}

// The kinds that take part in shadows refresh them after each handled operation.
struct Kind {
  std::function<bool(hg::Handle, const std::string&, const Value&, hg::Handle)> apply;
  bool refresh;
};

const std::map<std::string, Kind, std::less<>>& kinds() {
  // Built on the first call and looked up by Tag. "Group" is left out, so updatememberobject
  // returns false for a group.
  static const std::map<std::string, Kind, std::less<>> t = {
      {"Hpanel", {hpanel, true}},       {"Vpanel", {vpanel, true}},
      {"Prism", {prism, true}},         {"STL", {stl, true}},
      {"Image", {image, false}},        {"Spanel", {UpdateSSpanel, true}},
      {"Hmesh", {UpdateSHmesh, false}}, {"Vmesh", {UpdateSVmesh, false}},
      {"Smesh", {UpdateSSmesh, false}},
  };
  return t;
}

// A group moves its members one by one, each with the scene vertices of its own row of the
// scene triangle set: members and rows are paired by the plan patch each row names.
void group(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  if (prop != "move") return;
  const double dx = value[0], dy = value[1];
  Matrix P = matrix(h, "polygone");
  shift(P, dx, dy);
  planpolygon(h, P, planlevel("HSelectedobject"));
  store(h, "polygone", P.to_value());
  const Value children = getappdata1(h, "children");
  const Value I = getappdata1(hfig, "Indices");
  Value X = getappdata1(hfig, "X"), Y = getappdata1(hfig, "Y");
  std::vector<double> x(X.numel()), y(Y.numel());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = X[i], y[i] = Y[i];
  for (std::size_t c = 0; c < children.numel(); ++c) {
    const hg::Handle child = children[c];
    if (!hg::ishandle(child)) continue;
    const std::string tag = hg::get_string(child, "Tag");
    if (tag != "Hpanel" && tag != "Vpanel" && tag != "Prism" && tag != "Hmesh" && tag != "Vmesh")
      continue;
    updatememberobject(child, "move", value, hfig);
    for (std::size_t r = 0; r < I.rows(); ++r) {
      // Counted from 0, column 9 holds the plan patch that owns the row, and columns 0 and 1 its
      // first and last vertex, numbered from 1. A row with 5 and 8 shifts x[4] to x[7]; the test
      // against x.size() stops a range that runs past the end.
      if (I.at(r, 9) != child) continue;
      for (auto v = static_cast<std::size_t>(I.at(r, 0));
           v <= static_cast<std::size_t>(I.at(r, 1)) && v <= x.size(); ++v)
        x[v - 1] += dx, y[v - 1] += dy;
    }
  }
  hg::setappdata(hfig, "X", col(x));
  hg::setappdata(hfig, "Y", col(y));
}

}  // namespace

bool updatememberobject(hg::Handle h, const std::string& prop, const Value& value,
                        hg::Handle hfig) {
  const auto k = kinds().find(hg::get_string(h, "Tag"));
  return k != kinds().end() && k->second.apply(h, prop, value, hfig);
}

void updateselectedobject(hg::Handle h, const std::string& prop, const Value& value,
                          hg::Handle hfig) {
  const EditServices& s = edit_services();
  const std::string tag = hg::get_string(h, "Tag");
  if (tag == "Group") {
    group(h, prop, value, hfig);
    // A group refreshes after any operation, even one it ignores, and the masks run in "fast" mode
    // with NAN in place of an object handle.
    s.updateshadows(hfig);
    s.updatemasks(hfig, "fast", NAN);
  } else if (const auto k = kinds().find(tag); k != kinds().end()) {
    // apply stands first in the condition so that the edit also runs for kinds that need no
    // refresh.
    if (k->second.apply(h, prop, value, hfig) && k->second.refresh) {
      s.updateshadows(hfig);
      s.updatemasks(hfig, getappdata1(hfig, "MaskInteractiveMode").str(), h);
    }
  }
  // Reached for unknown tags and untaken operations too, but not after an exception, which leaves
  // SaveStatus as it was.
  axistight(getappdata1(hfig, "axes3D").scalar());
  hg::setappdata(hfig, "SaveStatus", Value(0.0));
}

void updateselectedobject(hg::Handle h, const std::string& prop, const Value& value) {
  updateselectedobject(h, prop, value, hg::gcf());
}

void turnobject(hg::Handle h, double degrees, hg::Handle hfig) {
  // The geometry turns before the angle is added, so an exception leaves alpha unchanged. The sum
  // is not wrapped: 350 plus 20 is stored as 370.
  updateselectedobject(h, "rotate", edit::planturn(degrees), hfig);
  hg::setappdata(h, "alpha", Value(appnumber(h, "alpha") + degrees));
}

}  // namespace gn
