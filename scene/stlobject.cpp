/*
 * Puts an STL model into the plan and 3D axes, either from a fresh import or from a stored record.
 * An import is validated and turned into a new record with a name, defaults and a table of face
 * selections; a stored record gets defaults for some fields and is then checked. Both paths end in
 * build, which derives the outline and free edges, draws the patches and stores the record on the
 * plan patch. Bad input raises an error before drawing starts, so build relies on consistent
 * faces, normals and outline.
 */
#include "scene/stlobject.hpp"

#include <cmath>
#include <vector>

#include "mesh/polygontriangulation.hpp"
#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"

namespace gn {

namespace {

// The keys of a model's record, used both to check a stored record and to store a built one. The
// key polygone, the two handles and tabc are filled in by build.
const std::vector<std::string> kKeys{"type",
                                     "nom",
                                     "file",
                                     "file_unit",
                                     "polygone",
                                     "alpha",
                                     "translation",
                                     "handle3D",
                                     "handleFR",
                                     "altitude",
                                     "modes",
                                     "mode",
                                     "centreRotation",
                                     "indiceCentreRotation",
                                     "couleur",
                                     "active",
                                     "visible2D",
                                     "visible3D",
                                     "X",
                                     "Y",
                                     "Z",
                                     "tri",
                                     "tabc",
                                     "vnor",
                                     "Xfr",
                                     "Yfr",
                                     "group",
                                     "mesh_selection"};

// Adds the opening words and the full stop, so callers pass a bare clause. It never returns, which
// lets the checks below carry on without an else.
[[noreturn]] void refuse(const std::string& what) {
  throw rt::RuntimeError("STL model: " + what + ".");
}

// nf x 3 whole vertex numbers within 1..nv.
rt::Matrix faces(const rt::Value& v, std::size_t nv) {
  // Vertex numbers count from 1. With 4 vertices, the numbers 0, 5, 2.5 and NaN are all refused,
  // because the whole condition is negated.
  if (v.isempty() || v.cols() != 3 || v.ndims() != 2) refuse("the faces must have 3 columns");
  rt::Matrix m = rt::Matrix::from_value(v);
  for (double n : m.data)
    if (!(n >= 1 && n <= static_cast<double>(nv) && n == std::floor(n)))
      refuse("a face names a missing vertex");
  return m;
}

// nr x 3 finite numbers.
rt::Matrix table3(const rt::Value& v, std::size_t nr, const std::string& what) {
  // The text in what opens the message and also picks its last word, so normals must be passed as
  // exactly "the normals".
  if (v.rows() != nr || v.cols() != 3 || v.ndims() != 2 || !v.is_numeric())
    refuse(what + " must have one row of 3 values per " +
           (what == "the normals" ? "face" : "vertex"));
  return rt::Matrix::from_value(v);
}

// The outline must be two columns of the same length.
void checkoutline(const rt::Value& Xfr, const rt::Value& Yfr) {
  // Testing Xfr alone for emptiness is enough, since the lengths must then match.
  if (Xfr.isempty() || Xfr.numel() != Yfr.numel() || !Xfr.is_numeric() || !Yfr.is_numeric())
    refuse("the plan outline Xfr, Yfr must be two columns of the same length");
}

// The direction of a selection of faces: the mean of their stored normals when it is a unit
// vector (within 1 %), else the mean of the unit normals of their triangles.
std::vector<double> selectionnormal(const std::vector<std::size_t>& fs, const rt::Matrix& normals,
                                    const rt::Matrix& tri, const rt::Matrix& vertices) {
  // The numbers in fs count from 0 here, unlike those in the record.
  std::vector<double> m(3, 0.0);
  for (std::size_t f : fs)
    for (std::size_t k = 0; k < 3; ++k) m[k] += normals(f, k) / static_cast<double>(fs.size());
  const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  // Normals (1,0,0) and (0,1,0) average to (0.5,0.5,0), of length 0.71, so they fall through to
  // the triangles. All-zero normals do too, and the division by len never meets zero.
  if (len >= 0.99 && len <= 1.01) return {m[0] / len, m[1] / len, m[2] / len};
  // Row i of the result belongs to the face fs[i], not to face i of the model.
  const rt::Matrix computed = mesh_normaltri3d(tri.rows_of(fs), vertices).NOR;
  std::vector<double> c(3, 0.0);
  for (std::size_t i = 0; i < fs.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) c[k] += computed(i, k) / static_cast<double>(fs.size());
  // Not scaled back to length 1: faces that point different ways give a shorter vector.
  return c;
}

// One row of 10 cells per selection: name, faces, normal, a random colour, no mesh yet.
rt::Value selectiontable(const std::string& name, const rt::Value& selection,
                         const rt::Matrix& normals, const rt::Matrix& tri,
                         const rt::Matrix& vertices) {
  // No selection gives an empty value, not a table with no rows.
  if (selection.isempty()) return rt::Value();
  if (!selection.is_cell()) refuse("the selection must be a list of lists of faces");
  const std::size_t n = selection.numel();
  // Cells are numbered down the columns, so column c of row i is i + c * n: with 3 selections, the
  // normal of the first is cell 6.
  rt::Value table = rt::Value::cell(n, 10);
  for (std::size_t i = 0; i < n; ++i) {
    const rt::Value& list = selection.cell_at(i);
    std::vector<std::size_t> fs;
    for (double f : list.to_doubles()) {
      // Checked before the cast, because converting a negative or NaN double to an unsigned type
      // is undefined.
      if (!(f >= 1 && f <= static_cast<double>(tri.rows) && f == std::floor(f)))
        refuse("a selection names a missing face");
      // Moves to counting from 0 for the matrix lookups; the table keeps the list as given,
      // counting from 1.
      fs.push_back(static_cast<std::size_t>(f) - 1);
    }
    // An empty list has no mean normal, so it is refused before one is computed.
    if (fs.empty()) refuse("a selection holds no face");
    // Numbering starts at 1: the first selection of a model named wall is wall_selection1.
    table.set_cell(i, rt::sprintf("%s_selection%i", {rt::Value(name), rt::Value(i + 1.0)}));
    table.set_cell(i + n, list);
    table.set_cell(i + 2 * n, rt::Value::row(selectionnormal(fs, normals, tri, vertices)));
    table.set_cell(i + 3 * n, rt::Value::row(rt::rand(3)));
    table.set_cell(i + 4 * n, rt::Value(std::nan("")));
    for (std::size_t c = 5; c < 10; ++c) table.set_cell(i + c * n, rt::Value());
  }
  return table;
}

// Checks go from vertices to faces to normals, because each size bounds the next: faces may name
// only existing vertices, and there must be one normal per face.
rt::Value importedrecord(hg::Handle hfig, const MainDefaults& d, const rt::Value& in) {
  // The colour is not in this list because it is optional; it is looked up further down with a
  // default.
  for (const char* k :
       {"name", "file", "unit", "faces", "vertices", "normals", "Xfr", "Yfr", "selection"})
    if (!in.has_field(k)) refuse(std::string("the import record has no ") + k);
  const rt::Value& V = in.field("vertices");
  if (V.cols() != 3 || V.ndims() != 2 || !V.is_numeric())
    refuse("the vertices must have 3 columns");
  const rt::Matrix vertices = rt::Matrix::from_value(V);
  for (double c : vertices.data)
    if (!std::isfinite(c)) refuse("the vertices must be finite");
  const rt::Matrix tri = faces(in.field("faces"), vertices.rows);
  const rt::Matrix normals = table3(in.field("normals"), tri.rows, "the normals");
  checkoutline(in.field("Xfr"), in.field("Yfr"));

  // The imported name is tried first; when that yields nothing, a name is made from STL instead.
  rt::Value name = newname(hfig, in.field("name").str(), rt::Value("check"));
  if (name.isempty()) name = rt::Value(newname(hfig, "STL"));
  rt::Value rec = rt::Value::structure();
  rec.set_field("type", "STL");
  rec.set_field("nom", name);
  rec.set_field("file", in.field("file"));
  rec.set_field("file_unit", in.field("unit"));
  rec.set_field("alpha", 0.0);
  rec.set_field("translation", rt::Value::row({0, 0}));
  rec.set_field("altitude", 0.0);
  rec.set_field("modes", textlist({"move", "rotate", "lift"}));
  rec.set_field("mode", "move");
  rec.set_field("centreRotation", rt::Value::row({0, 0}));
  rec.set_field("indiceCentreRotation", 0.0);
  const rt::Value colour = in.field_or("color", rt::Value());
  // An absent and an empty colour both fall back to the window's object colour.
  rec.set_field("couleur", colour.isempty() ? d.objectColor : colour);
  for (const char* k : {"active", "visible2D", "visible3D"}) rec.set_field(k, 1.0);
  rec.set_field("X", rt::Value::column(vertices.col(0)));
  rec.set_field("Y", rt::Value::column(vertices.col(1)));
  rec.set_field("Z", rt::Value::column(vertices.col(2)));
  rec.set_field("tri", tri.to_value());
  rec.set_field("vnor", normals.to_value());
  rec.set_field("Xfr", in.field("Xfr"));
  rec.set_field("Yfr", in.field("Yfr"));
  rec.set_field("group", rt::Value());
  // Uses the final name, not the imported one, so the selections carry the name the model has in
  // the scene.
  rec.set_field("mesh_selection",
                selectiontable(name.str(), in.field("selection"), normals, tri, vertices));
  return rec;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "STL");
  for (const std::string& k : kKeys)
    if (k != "polygone" && k != "handle3D" && k != "handleFR" && k != "tabc") c.key(k);
  for (const char* k : {"alpha", "altitude", "indiceCentreRotation"}) c.number(k);
  for (const char* k : {"active", "visible2D", "visible3D"}) c.flag(k);
  c.colour("couleur");
  c.point("centreRotation");
  // The length of X sets the vertex count for the face check, so Y and Z must match it first. With
  // no vertices at all, any face number is out of range and the record is refused.
  const std::size_t nv = c.key("X").numel();
  if (c.key("Y").numel() != nv || c.key("Z").numel() != nv) refuse("X, Y and Z differ in length");
  for (const char* k : {"X", "Y", "Z", "Xfr", "Yfr"}) c.coordinates(k);
  const rt::Matrix tri = faces(c.key("tri"), nv);
  // Called only for its refusal; the converted table is not needed.
  table3(c.key("vnor"), tri.rows, "the normals");
  checkoutline(c.key("Xfr"), c.key("Yfr"));
  c.list("mesh_selection");
}

// Expects a record that has passed one of the two checks: it indexes Yfr by the length of Xfr, and
// Y by that of X, without testing.
void build(hg::Handle hfig, const MainDefaults& d, rt::Value rec) {
  const rt::Matrix tri = rt::Matrix::from_value(rec.field("tri"));
  const std::vector<double> Xfr = rec.field("Xfr").to_doubles(),
                            Yfr = rec.field("Yfr").to_doubles();
  const std::string name = rec.field("nom").str();
  const double zp = planlevel("Hobjects");
  rt::Matrix outline(Xfr.size(), 2);
  for (std::size_t i = 0; i < Xfr.size(); ++i) outline(i, 0) = Xfr[i], outline(i, 1) = Yfr[i];
  rec.set_field("polygone", outline.to_value());
  // Worked out again from the faces on each build, so a stored table is never relied on.
  rec.set_field("tabc", tablevalue(freeedges(mesh_edgetabletri(tri))));

  const hg::PropList style{{"FaceColor", rec.field("couleur")}, {"EdgeColor", "none"}};
  hg::Handle h2 = 0;
  // Seen from above, vertical faces shrink to lines and would fill nothing, so a model made only
  // of them is drawn as its filled outline. Any other model is drawn with its own triangles.
  if (allvertical(rt::Matrix::from_value(rec.field("vnor")))) {
    h2 = planpatch(d.ax2, outline, zp, "STL", name, style);
  } else {
    const std::vector<double> X = rec.field("X").to_doubles(), Y = rec.field("Y").to_doubles();
    // The third column keeps the plan level for each vertex, which flattens the model whatever its
    // heights are.
    rt::Matrix V(X.size(), 3, zp);
    for (std::size_t i = 0; i < X.size(); ++i) V(i, 0) = X[i], V(i, 1) = Y[i];
    h2 = planpatch(d.ax2, V.to_value(), tri.to_value(), "STL", name, style);
  }
  if (rec.field("visible2D").scalar() == 0) hg::set(h2, "Visible", "off");
  if (rec.field("active").scalar() == 0) hg::set(h2, "LineStyle", ":");
  // The outline starts hidden, lies 5 above the plan patch so that it is not covered when shown,
  // and lets clicks through to what is below.
  rec.set_field("handleFR",
                hg::line(d.ax2, {{"XData", rt::Value::row(Xfr)},
                                 {"YData", rt::Value::row(Yfr)},
                                 {"ZData", rt::Value::row(std::vector<double>(Xfr.size(), zp + 5))},
                                 {"Tag", "STLfrontier"},
                                 {"Visible", "off"},
                                 {"HitTest", "off"},
                                 {"Color", rt::Value::row({0, 0, 0})}}));
  // Needs the plan patch, so it comes after it; storing then follows, once both handles are in the
  // record.
  rec.set_field("handle3D", realpatch3d(d.ax3, rec, "STL", h2, {}));
  storerecord(h2, rec, kKeys);
  enterscene(hfig, h2, rec, true);
}

}  // namespace

// A face is vertical when its normal has no z part. Rounding to six decimals absorbs noise: 4e-7
// counts as zero, 6e-7 does not. NaN gives false, and a table with no rows gives true.
bool allvertical(const rt::Matrix& vnor) {
  for (std::size_t f = 0; f < vnor.rows; ++f)
    if (rt::num::round(1e6 * vnor(f, 2)) * 1e-6 != 0) return false;
  return true;
}

// Takes a stored record. The defaults go into a copy, before checkrecord asks for those keys; a
// structure array is refused because one call makes one model.
void createstl(hg::Handle hfig, const rt::Value& arg) {
  const MainDefaults d = maindefaults(hfig);
  if (!arg.is_struct() || arg.numel() != 1) refuse("the record must be a single structure");
  rt::Value rec = arg;
  fillin(rec, "alpha", 0.0);
  fillin(rec, "file", rt::Value());
  fillin(rec, "translation", rt::Value::row({0, 0}));
  fillin(rec, "mesh_selection", rt::Value());
  fillin(rec, "file_unit", "m");
  checkrecord(rec);
  build(hfig, d, rec);
}

// Takes an import record. The new record skips checkrecord, as importedrecord checks its input and
// sets the remaining fields itself.
void createstl(hg::Handle hfig, const rt::Value& arg, const std::string& /*mode*/) {
  const MainDefaults d = maindefaults(hfig);
  if (!arg.is_struct() || arg.numel() != 1) refuse("the import record must be a single structure");
  build(hfig, d, importedrecord(hfig, d, arg));
}

}  // namespace gn
