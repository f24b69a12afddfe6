/*
 * Lays measuring meshes on the surfaces of panels, prisms and STL selections, and records each new
 * mesh on the object that carries it. Each function reads the object's record through key, which
 * refuses an object of the wrong kind, then checks the mesh name, creates the mesh and only then
 * ties it to the object. Panels carry a single mesh, a prism has one slot for its roof and one per
 * wall, and an STL model keeps the handle in the row of its selection.
 */
#include "scene/realobjectmeshes.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/verticalpanel.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/openings.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// The record key of a real object of kind `kind`; rt::RuntimeError for another kind.
rt::Value key(hg::Handle hs, std::string_view kind, std::string_view name) {
  // The handle is tested first, so the record of something that is not a handle is never read.
  if (!hg::ishandle(hs) || getappdata1(hs, "type") != rt::Value(kind))
    throw rt::RuntimeError("The object is not of kind " + std::string(kind) + ".");
  return getappdata1(hs, name);
}

// Refuses empty values, lists, NaN and infinities as well as text, so callers can calculate with
// the result without further tests.
double number(hg::Handle hs, std::string_view kind, std::string_view name) {
  const rt::Value v = key(hs, kind, name);
  if (!v.is_numeric() || v.numel() != 1 || !std::isfinite(v.scalar()))
    throw rt::RuntimeError("The object's " + std::string(name) + " is not a number.");
  return v.scalar();
}

std::string name(hg::Handle hs, std::string_view kind) {
  return key(hs, kind, "nom").str();
}

// Element i of the first list holds the first coordinates of opening i, of the second the
// second ones; [] when there is no opening.
std::pair<rt::Value, rt::Value> openinglists(const std::vector<PlanPolygon>& ps) {
  if (ps.empty()) return {rt::Value(), rt::Value()};
  std::vector<rt::Value> a, b;
  for (const PlanPolygon& p : ps) {
    a.push_back(rt::Value::column(p.x));
    b.push_back(rt::Value::column(p.y));
  }
  return {rt::Value::cell_row(a), rt::Value::cell_row(b)};
}

// Replaces whatever the two lists held, which suits an object with a single mesh; prisms fill
// their slots in createmeshonprism instead.
void tie(hg::Handle hs, hg::Handle h, const std::string& n) {
  hg::setappdata(hs, "mesh_handles", rt::Value(h));
  hg::setappdata(hs, "mesh_names", rt::Value::cell_row({rt::Value(n)}));
}

// Face 1 is the roof, and walls count from 1 after it: for an object named A, id 3 gives
// A_mesh_face2, the wall from vertex 2 to vertex 3.
std::string prismfacename(const std::string& nom, int id) {
  return id == 1 ? nom + "_mesh_roof" : nom + "_mesh_face" + std::to_string(id - 1);
}

}  // namespace

void createmeshonhpanel(hg::Handle hfig, hg::Handle hs) {
  const rt::Matrix P = rt::Matrix::from_value(key(hs, "Hpanel", "polygone"));
  const rt::Value windows = key(hs, "Hpanel", "windows");
  std::vector<PlanPolygon> holes;
  // alpha is needed only to place windows, so a panel without any is meshed without reading it.
  if (!windows.isempty()) holes = windowspolygon(P, number(hs, "Hpanel", "alpha"), windows);
  const auto [Xw, Yw] = openinglists(holes);
  const std::string n = name(hs, "Hpanel") + "_mesh";
  // The name is checked before the mesh is created, so a refusal leaves the panel and the scene as
  // they were.
  checktiename(hfig, n);
  const hg::Handle h = createhorizontalmesh(hfig, P.to_value(), rt::Value(hs), n,
                                            number(hs, "Hpanel", "altitude"), Xw, Yw);
  tie(hs, h, n);
}

void createmeshonvpanel(hg::Handle hfig, hg::Handle hs) {
  const rt::Matrix P = rt::Matrix::from_value(key(hs, "Vpanel", "polygone"));
  const double al = number(hs, "Vpanel", "altitude"), hp = number(hs, "Vpanel", "height");
  const rt::Value windows = key(hs, "Vpanel", "windows");
  std::vector<PlanPolygon> holes = wallopenings(windows, wallframe(P).L, hp);
  // Opening heights are measured from the foot of the wall, while the mesh works from its
  // altitude: in a wall at altitude 3, an opening from 1 to 2 becomes one from 4 to 5.
  for (PlanPolygon& o : holes)
    for (double& z : o.y) z += al;
  const auto [Xw, Zw] = openinglists(holes);
  const std::string n = name(hs, "Vpanel") + "_mesh";
  checktiename(hfig, n);
  const hg::Handle h = createverticalmesh(hfig, P.to_value(), rt::Value(hs), n, al, hp, Xw, Zw);
  tie(hs, h, n);
}

void createmeshonprism(hg::Handle hfig, hg::Handle hs) {
  const std::size_t nP = key(hs, "Prism", "polygone").rows();
  const std::string nom = name(hs, "Prism");
  // Refused faces are found before any face is made, so that no prism is left half meshed.
  if (!(number(hs, "Prism", "height") >= 0.01))
    throw rt::RuntimeError("Prism " + nom + " is too low to carry measuring meshes.");
  // A polygon of nP vertices has nP walls and a roof, hence nP + 1 faces. Checking all the names
  // in a loop of their own is what keeps the first meshes from being made when a later name is
  // refused.
  for (std::size_t id = 1; id <= nP + 1; ++id)
    checktiename(hfig, prismfacename(nom, static_cast<int>(id)));
  for (std::size_t id = 1; id <= nP + 1; ++id) createmeshonprism(hfig, hs, static_cast<int>(id));
}

void createmeshonprism(hg::Handle hfig, hg::Handle hs, int id) {
  const rt::Matrix P = rt::Matrix::from_value(key(hs, "Prism", "polygone"));
  const std::size_t nP = P.rows;
  // id < 1 is tested first, so the cast to an unsigned type never sees a negative number.
  if (id < 1 || static_cast<std::size_t>(id) > nP + 1)
    throw rt::RuntimeError("The prism has no face " + std::to_string(id) + ".");
  const std::string nom = name(hs, "Prism");
  const double al = number(hs, "Prism", "altitude"), hp = number(hs, "Prism", "height");
  const std::string n = prismfacename(nom, id);
  checktiename(hfig, n);

  rt::Value handles = key(hs, "Prism", "mesh_handles");
  rt::Value names = key(hs, "Prism", "mesh_names");
  // Lists that do not have one slot per face are replaced by empty ones, with NaN for a missing
  // handle and an empty value for a missing name. Lists of the right length are kept, so meshing
  // one face leaves the entries of the others alone.
  if (handles.numel() != nP + 1 || names.numel() != nP + 1 || !names.is_cell()) {
    handles = rt::Value::column(std::vector<double>(nP + 1, std::nan("")));
    names = rt::Value::cell(nP + 1, 1);
    for (std::size_t i = 0; i <= nP; ++i) names.set_cell(i, rt::Value());
    hg::setappdata(hs, "mesh_handles", handles);
    hg::setappdata(hs, "mesh_names", names);
  }
  hg::Handle h = 0;
  if (id == 1) {
    // The roof lies at the top of the prism: altitude 2 and height 3 put the mesh at 5.
    h = createhorizontalmesh(hfig, P.to_value(), rt::Value(hs), n, al + hp, rt::Value(),
                             rt::Value());
  } else {
    // Wall id starts at zero-based vertex id - 2, and the remainder closes the polygon: with 4
    // vertices, id 5 joins vertex 3 to vertex 0.
    const std::size_t k = static_cast<std::size_t>(id) - 2, k1 = (k + 1) % nP;
    const rt::Matrix side({{P(k, 0), P(k, 1)}, {P(k1, 0), P(k1, 1)}});
    h = createverticalmesh(hfig, side.to_value(), rt::Value(hs), n, al, hp, rt::Value(),
                           rt::Value());
  }
  handles.set(static_cast<std::size_t>(id) - 1, h);
  // The name is read back from the mesh itself, so the list agrees with what the mesh bears.
  names.set_cell(static_cast<std::size_t>(id) - 1, getappdata1(h, "nom"));
  hg::setappdata(hs, "mesh_handles", handles);
  hg::setappdata(hs, "mesh_names", names);
}

void createmeshonstlface(hg::Handle hfig, hg::Handle hs, int indi) {
  rt::Value sel = key(hs, "STL", "mesh_selection");
  if (!sel.is_cell() || sel.cols() < 5 || indi < 1 || static_cast<std::size_t>(indi) > sel.rows())
    throw rt::RuntimeError("The STL model has no selection " + std::to_string(indi) + ".");
  // Cells are numbered down the columns, so column c of this row, counted from 0, is at r + c *
  // nr. With 3 selections and indi = 2, the name is in cell 1, the faces in 4, the normal in 7 and
  // the mesh handle in 13.
  const std::size_t r = static_cast<std::size_t>(indi) - 1, nr = sel.rows();
  const std::string n = sel.cell_at(r).str() + "_mesh";
  checktiename(hfig, n);

  const rt::Matrix tri = rt::Matrix::from_value(key(hs, "STL", "tri"));
  std::vector<std::size_t> rows;
  for (double f : sel.cell_at(r + nr).to_doubles()) {
    // Written as a negated condition so that NaN is refused too; a face must be a whole number
    // from 1 to the number of triangles.
    if (!(f >= 1 && f <= static_cast<double>(tri.rows) && f == std::floor(f)))
      throw rt::RuntimeError("Selection " + std::to_string(indi) + " names a missing face.");
    rows.push_back(static_cast<std::size_t>(f) - 1);
  }
  const std::vector<double> X = key(hs, "STL", "X").to_doubles(),
                            Y = key(hs, "STL", "Y").to_doubles(),
                            Z = key(hs, "STL", "Z").to_doubles();
  rt::Matrix vertices(X.size(), 3);
  for (std::size_t i = 0; i < X.size(); ++i)
    vertices(i, 0) = X[i], vertices(i, 1) = Y[i], vertices(i, 2) = Z[i];

  // The stored normal is in the model's own frame: turn it with the model.
  const rt::Value nv = sel.cell_at(r + 2 * nr);
  if (nv.numel() != 3) throw rt::RuntimeError("A selection's normal must have 3 values.");
  // alpha is in degrees. The turn is about the vertical axis, so the third component stays: at 90
  // degrees a normal (1, 0, 0) becomes (0, 1, 0), up to rounding.
  const double a = number(hs, "STL", "alpha") * std::numbers::pi / 180;
  std::array<double, 3> normal{nv[0], nv[1], nv[2]};
  if (a != 0)
    normal = {nv[0] * std::cos(a) - nv[1] * std::sin(a), nv[0] * std::sin(a) + nv[1] * std::cos(a),
              nv[2]};

  const hg::Handle h = createsurfacemesh(hfig, hs, indi, tri.rows_of(rows), vertices, normal, n,
                                         number(hs, "STL", "altitude"));
  // The handle goes into the local selection table, which is written back whole once the mesh
  // exists; if creating it throws, the stored table is not rewritten.
  sel.set_cell(r + 4 * nr, rt::Value(h));
  hg::setappdata(hs, "mesh_selection", sel);
}

}  // namespace gn
