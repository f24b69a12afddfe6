/*
 * Applies one edit to a measuring mesh, whose state is a record of named values on the plan object
 * h with a linked 3D patch. A move, turn or lift transforms the stored points directly. The other
 * edits change one key in a copy of the record and let the mesher work on that copy; the results
 * are stored and drawn afterwards, so a mesher that throws leaves the stored geometry as it was.
 * The operation name is looked at only after the map is dropped, so a call that returns false has
 * still cleared the map.
 */
#include "objectedit/measuringmeshedits.hpp"

#include <functional>
#include <vector>

#include "mesh/triangletables.hpp"
#include "objectedit/editgeometry.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;
using namespace edit;

// The map values dropped and the mesh shown as a plain wire frame.
void resetmap(hg::Handle h, hg::Handle hfig) {
  const auto c = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  // The old colours hold one value per point and would not fit a mesh with another number of
  // points, so they are emptied before any redraw.
  hg::set(getappdata1(h, "handle3D").scalar(), {{"FaceVertexCData", Value()},
                                                {"CData", Value()},
                                                {"FaceColor", "none"},
                                                {"EdgeColor", Value::row({c[0], c[1], c[2]})}});
  for (const char* k : {"cdata", "cdata1", "cdata2"}) store(h, k, Value());
}

// The record of the mesh with one key changed, meshed again by `mesher`: nothing of the mesh
// itself changes until the new mesh is made.
Value remeshed(hg::Handle h, const char* key, const Value& v, void (*mesher)(Value&)) {
  Value rec = hg::getappdata(h);
  rec.set_field(key, v);
  mesher(rec);
  return rec;
}

// Unpacks a meshed record for the shared drawing function. The call is qualified because an
// unqualified one would find this overload instead.
void redraw3d(hg::Handle h, const Value& rec) {
  edit::redraw3d(h, rec.field("tri"), rec.field("X").to_doubles(), rec.field("Y").to_doubles(),
                 rec.field("Z").to_doubles());
}

// Copies back just the listed keys; whatever else the mesher put in the record does not reach h.
void storekeys(hg::Handle h, const Value& rec, std::initializer_list<const char*> keys) {
  for (const char* k : keys) store(h, k, rec.field(k));
}

// "drawresize": the mesh made on the new outline P, then P stored and drawn by `plan`.
void reshaped(hg::Handle h, const Value& P, void (*mesher)(Value&),
              const std::function<void(const Matrix&)>& plan) {
  // Made before P is stored: if the mesher throws, the stored outline and the plan drawing still
  // belong together.
  const Value rec = remeshed(h, "polygone", P, mesher);
  store(h, "polygone", P);
  plan(Matrix::from_value(P));
  redraw3d(h, rec);
  storekeys(h, rec, {"tri", "X", "Y", "Z", "tabc"});
}

}  // namespace

bool UpdateSHmesh(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  resetmap(h, hfig);
  // level is the z at which the outline lies in the plan drawing, al the height of the mesh in the
  // scene; neither follows the other.
  const double level = planlevelof(hfig, "Hmesh");
  const double al = appnumber(h, "altitude");
  auto outline = [&](const Matrix& P) { planpolygon(h, P, level); };
  auto remesh = [&](const char* key, const Value& v) {
    const Value rec = remeshed(h, key, v, meshhorizontalmesh);
    if (std::string_view(key) != "polygone") store(h, key, v);
    outline(Matrix::from_value(rec.field("polygone")));
    redraw3d(h, rec);
    storekeys(h, rec, {"tri", "X", "Y", "Z", "tabc"});
  };
  if (prop == "move") {
    // The mesh is flat, so its heights are rebuilt as one altitude per point.
    placeinplan(h, prop, value, std::vector<double>(column(h, "X").size(), al), outline);
  } else if (prop == "rotate") {
    placeinplan(h, prop, value, column(h, "Z"), outline);
  } else if (prop == "lift") {
    // The value is the new altitude itself, not a step: lifting to 7 sets each z to 7, whatever it
    // was before. The points keep their plan places, so no new mesh is needed.
    const double v = value.scalar();
    const std::vector<double> Z(column(h, "X").size(), v);
    edit::redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(v));
  } else if (prop == "drawresize") {
    reshaped(h, value, meshhorizontalmesh, outline);
  } else if (prop == "retrait" || prop == "size") {
    remesh(prop.c_str(), value);
  } else {
    return false;
  }
  return true;
}

bool UpdateSVmesh(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  resetmap(h, hfig);
  auto line = [&](const Matrix& P) { planline(h, P); };
  // The changed key must be among `keys`, because its value too is stored back from the record.
  auto remesh = [&](const char* key, const Value& v, std::initializer_list<const char*> keys) {
    const Value rec = remeshed(h, key, v, meshverticalmesh);
    redraw3d(h, rec);
    for (const char* k : keys) store(h, k, rec.field(k));
  };
  if (prop == "move" || prop == "rotate") {
    placeinplan(h, prop, value, column(h, "Z"), line);
  } else if (prop == "lift") {
    const double v = value.scalar();
    std::vector<double> Z = column(h, "Z");
    // A vertical mesh has points at many heights, so all are shifted by the difference: from
    // altitude 1 to 3, a point at z 2.5 goes to 4.5. The old altitude has to be read before the
    // new one is stored below.
    shift(Z, v - appnumber(h, "altitude"));
    edit::redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(v));
  } else if (prop == "height") {
    remesh("height", value, {"tri", "X", "Y", "Z", "tabc", "height"});
  } else if (prop == "drawresize") {
    reshaped(h, value, meshverticalmesh, line);
  } else if (prop == "retrait" || prop == "size") {
    remesh(prop.c_str(), value, {prop.c_str(), "tri", "X", "Y", "Z", "tabc"});
  } else {
    return false;
  }
  return true;
}

// A surface mesh is made again from its source faces, so vertices0 and the normal must follow each
// move, turn and lift along with the points. If one were left behind, the next "size" or "retrait"
// would put the mesh back at an earlier place.
bool UpdateSSmesh(hg::Handle h, const std::string& prop, const Value& value, hg::Handle hfig) {
  resetmap(h, hfig);
  const double level = planlevelof(hfig, "Hmesh");
  // `outline` captures these by reference, so a branch changes xf and yf first and calls it
  // afterwards.
  std::vector<double> xf = column(h, "Xfr"), yf = column(h, "Yfr");
  // The plan outline [Xfr Yfr] drawn and stored, with the polygone over it.
  auto outline = [&] {
    Matrix V(xf.size(), 3), P(xf.size(), 2);
    for (std::size_t i = 0; i < xf.size(); ++i) {
      V(i, 0) = P(i, 0) = xf[i];
      V(i, 1) = P(i, 1) = yf[i];
      V(i, 2) = level;
    }
    hg::set(h, "Vertices", std::move(V).to_value());
    store(h, "Xfr", col(xf));
    store(h, "Yfr", col(yf));
    store(h, "polygone", P.to_value());
  };
  Matrix v0 = matrix(h, "vertices0");
  if (prop == "move") {
    const double dx = value[0], dy = value[1];
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    shift(X, dx), shift(Y, dy), shift(xf, dx), shift(yf, dy), shift(v0, dx, dy);
    const Value t = getappdata1(h, "translation");
    edit::redraw3d(h, X, Y, column(h, "Z"));
    store(h, "vertices0", v0.to_value());
    store(h, "X", col(X));
    store(h, "Y", col(Y));
    outline();
    // The translation adds up over moves: [3 1] followed by [1 0] gives [4 1].
    store(h, "translation", Value::row({t[0] + dx, t[1] + dy}));
  } else if (prop == "rotate") {
    const Turn t = turnabout(h, value);
    // The translation is turned as a point about the same centre: [3 1] turned a quarter
    // counter-clockwise about (1, 2) becomes [2 4].
    const Value tr = turnedpoint(h, "translation", t);
    std::vector<double> X = column(h, "X"), Y = column(h, "Y");
    turn(xf, yf, t), turn(X, Y, t), turn(v0, t);
    Value n = getappdata1(h, "norma");
    double nx = n[0], ny = n[1];
    // The normal is a direction, so it is turned without the centre: (1, 0) becomes (0, 1) for the
    // same quarter turn. Its z part stays, as the turn is in plan.
    t.direct(nx, ny);
    n = Value::row({nx, ny, n[2]});
    store(h, "translation", tr);
    edit::redraw3d(h, X, Y, column(h, "Z"));
    store(h, "vertices0", v0.to_value());
    store(h, "X", col(X));
    store(h, "Y", col(Y));
    outline();
    store(h, "norma", n);
  } else if (prop == "lift") {
    const double d = value.scalar() - appnumber(h, "altitude");
    std::vector<double> Z = column(h, "Z");
    shift(Z, d);
    // The source faces rise by the same step as the points, which keeps a later mesh at this
    // height.
    for (std::size_t i = 0; i < v0.rows; ++i) v0(i, 2) += d;
    edit::redraw3d(h, column(h, "X"), column(h, "Y"), Z);
    store(h, "Z", col(Z));
    store(h, "altitude", Value(value.scalar()));
    store(h, "vertices0", v0.to_value());
  } else if (prop == "size" || prop == "retrait") {
    // Both tables describe the source faces, which no operation changes.
    const Matrix E = prop == "size" ? mesh_edgetabletri(matrix(h, "tri0")) : matrix(h, "tabc");
    Value rec = hg::getappdata(h);
    rec.set_field(prop, value);
    // A normal of length zero makes the mesher throw here, before anything is stored or drawn.
    meshsurfacemesh(rec, E);
    redraw3d(h, rec);
    // tabc is not stored back, since for this kind it belongs to the source faces and is read
    // again by the next "retrait".
    storekeys(h, rec, {prop.c_str(), "tri", "X", "Y", "Z"});
  } else {
    return false;
  }
  return true;
}

}  // namespace gn
