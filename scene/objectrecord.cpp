/*
 * Prepares object records, draws them in the plan and in 3D, and passes the meshes of real objects
 * to the scene. A drawn object starts from drawnrealrecord; a stored one is completed, then
 * checked through RecordCheck, where a bad key raises an error. Both need their mesh keys filled,
 * as setmesh does, before realpatch3d can draw them. The resulting patch must stand in the
 * record's handle3D before enterscene, which lights it and lets joinscene add the triangles of an
 * active object.
 */
#include "scene/objectrecord.hpp"

#include <cmath>

#include "platform/runtime/errors.hpp"
#include "scene/evolutionrecord.hpp"
#include "scene/objectkinds.hpp"
#include "scene/sceneevents.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// The order of the tests matters: the type is asked for only once the value is known to be a live
// handle, so axes that were deleted end in the error below.
hg::Handle axes_of(hg::Handle hfig, std::string_view key) {
  const rt::Value ax = getappdata1(hfig, key);
  if (!hg::ishandle(ax) || hg::type_of(ax.scalar()) != "axes")
    throw rt::RuntimeError("The main window has no " + std::string(key) + " axes.");
  return ax.scalar();
}

// Logicals count as numbers, so a flag may be stored as either; complex values are refused even
// where their size is right.
bool real_numeric(const rt::Value& v) {
  return (v.is_numeric() || v.is_logical()) && !v.is_complex();
}

}  // namespace

double windowscalar(hg::Handle hfig, std::string_view key) {
  const rt::Value v = getappdata1(hfig, key);
  // The size is tested before scalar() is taken, and NaN and infinities are refused along with
  // arrays.
  if (!v.is_numeric() || !v.is_scalar() || !std::isfinite(v.scalar()))
    throw rt::RuntimeError("The main window's " + std::string(key) + " is not a number.");
  return v.scalar();
}

// The other fields keep their initial values, so colour, heights and outline must not be read from
// what this returns.
MainDefaults mainaxes(hg::Handle hfig) {
  MainDefaults d;
  d.ax2 = axes_of(hfig, "axes2D");
  d.ax3 = axes_of(hfig, "axes3D");
  return d;
}

MainDefaults maindefaults(hg::Handle hfig) {
  MainDefaults d = mainaxes(hfig);
  d.objectColor = getappdata1(hfig, "ObjectColor");
  d.objectHeight = windowscalar(hfig, "ObjectHeight");
  d.meshAspectRatio = windowscalar(hfig, "MeshAspectRatio");
  const std::array<double, 3> fg = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  d.outline = rt::Value::row({fg[0], fg[1], fg[2]});
  return d;
}

// --- record checks ------------------------------------------------------------------------

bool withinlimit(double v) {
  // The limit itself passes: -1e7 is within, 10000001 is not. NaN compares false and so counts as
  // outside.
  return std::abs(v) <= kCoordinateLimit;
}

// checkrealrecord skips these keys. Adding one here lets stored records without it through, so the
// creation must then be able to compute it.
bool isrecomputedkey(std::string_view k) {
  for (const char* r : {"handle3D", "X", "Y", "Z", "tri", "vnor", "tabc", "Xf", "Yf", "Zf"})
    if (k == r) return true;
  return false;
}

// The check keeps a reference to the record, not a copy, so the record must outlive it. The
// structure test comes first and throws by itself, since fail reads fields of the record.
RecordCheck::RecordCheck(const rt::Value& rec, std::string_view kind) : rec_(rec), kind_(kind) {
  if (!rec.is_struct() || rec.numel() != 1)
    throw rt::RuntimeError("A " + kind_ + " record must be a single structure.");
  if (!rec.has_field("type") || !rec.field("type").is_char() || rec.field("type").str() != kind_)
    throw rt::RuntimeError("The record is not of kind " + kind_ + ".");
  text("nom");
}

void RecordCheck::fail(std::string_view name, std::string_view what) const {
  std::string who = kind_;
  // The name is tested again because the constructor can arrive here while "nom" itself is missing
  // or no text. With a good name the message reads, for example, "Object Prism Prism0002: alpha is
  // missing."
  if (rec_.has_field("nom") && rec_.field("nom").is_char()) who += " " + rec_.field("nom").str();
  throw rt::RuntimeError("Object " + who + ": " + std::string(name) + " " + std::string(what) +
                         ".");
}

const rt::Value& RecordCheck::key(std::string_view name) const {
  // fail does not return, so the field is read only when it exists. An empty value passes; the
  // other checks build on this one and judge the content.
  if (!rec_.has_field(name)) fail(name, "is missing");
  return rec_.field(name);
}

double RecordCheck::number(std::string_view name) const {
  const rt::Value& v = key(name);
  if (!real_numeric(v) || v.numel() != 1 || !std::isfinite(v.scalar()))
    fail(name, "must be a finite number");
  // Kept apart from the test above so that a finite but huge value gets its own message. It holds
  // for every number read this way, angles and flags included.
  if (!withinlimit(v.scalar())) fail(name, "lies beyond what the views can draw");
  return v.scalar();
}

double RecordCheck::positive(std::string_view name) const {
  const double v = number(name);
  if (!(v > 0)) fail(name, "must be positive");
  return v;
}

void RecordCheck::flag(std::string_view name) const {
  const double v = number(name);
  if (v != 0 && v != 1) fail(name, "must be 0 or 1");
}

void RecordCheck::fraction(std::string_view name) const {
  const double v = number(name);
  if (v < 0 || v > 1) fail(name, "must lie in [0, 1]");
}

void RecordCheck::colour(std::string_view name) const {
  const rt::Value& v = key(name);
  if (!real_numeric(v) || v.numel() != 3) fail(name, "must be a colour of 3 values");
  // Written as a negated range so that NaN is refused; c < 0 || c > 1 would let it through.
  // fraction can use that plainer form because number has already refused NaN.
  for (double c : v.to_doubles())
    if (!(c >= 0 && c <= 1)) fail(name, "must be a colour of values in [0, 1]");
}

void RecordCheck::text(std::string_view name) const {
  const rt::Value& v = key(name);
  // Only a second row is refused, so a text without any rows is accepted.
  if (!v.is_char() || v.rows() > 1) fail(name, "must be a text");
}

void RecordCheck::list(std::string_view name) const {
  const rt::Value& v = key(name);
  if (!v.isempty() && !v.is_cell() && !v.is_struct()) fail(name, "must be a list");
}

void RecordCheck::point(std::string_view name) const {
  const rt::Value& v = key(name);
  if (!real_numeric(v) || v.numel() != 2) fail(name, "must be a plan point");
  for (double c : v.to_doubles())
    if (!std::isfinite(c)) fail(name, "must be a finite plan point");
  // A second pass, so that a value that is not finite is reported first wherever it stands: [2e7
  // NaN] fails as not finite, not as too far out.
  for (double c : v.to_doubles())
    if (!withinlimit(c)) fail(name, "lies beyond what the views can draw");
}

// The shape is settled before the values: with minRows 3, a 2 x 2 outline fails on its number of
// points even if it holds NaN. The matrix is a copy and is returned only after coordinates has
// passed the same key.
rt::Matrix RecordCheck::points(std::string_view name, std::size_t minRows,
                               std::size_t maxRows) const {
  const rt::Value& v = key(name);
  if (!real_numeric(v) || v.ndims() != 2 || v.cols() != 2) fail(name, "must have 2 columns");
  if (v.rows() < minRows || v.rows() > maxRows) fail(name, "has a wrong number of points");
  rt::Matrix m = rt::Matrix::from_value(v);
  coordinates(name);
  return m;
}

void RecordCheck::coordinates(std::string_view name) const {
  const rt::Value& v = key(name);
  // [] is let through and no shape is asked for; a caller that needs points or a certain size must
  // test that itself, as points does.
  if (!real_numeric(v) && !v.isempty()) fail(name, "must hold coordinates");
  for (double c : v.to_doubles())
    if (!std::isfinite(c)) fail(name, "must hold finite coordinates");
  for (double c : v.to_doubles())
    if (!withinlimit(c)) fail(name, "lies beyond what the views can draw");
}

void RecordCheck::keys(const std::vector<std::string>& names) const {
  for (const std::string& n : names) key(n);
}

void RecordCheck::evolution(std::string_view name) const {
  // The returned text is both the verdict and the end of the message: empty means the record is
  // good, otherwise it continues the sentence after "it".
  if (const std::string why = evolutionrecordproblem(key(name)); !why.empty())
    fail(name, "is no energy evolution record: it " + why);
}

// --- records and patches -------------------------------------------------------------------

rt::Matrix drawnpoints(std::string_view kind, const rt::Value& P, std::size_t minRows,
                       std::size_t maxRows) {
  // Wraps P in a temporary record so that a freshly drawn outline meets the same checks and
  // messages as a stored one. The constructor insists on "type" and "nom", so both must be set
  // even though only the outline matters.
  rt::Value rec = rt::Value::structure();
  rec.set_field("type", kind);
  rec.set_field("nom", "");
  rec.set_field("polygone", P);
  return RecordCheck(rec, kind).points("polygone", minRows, maxRows);
}

void fillin(rt::Value& rec, std::string_view name, const rt::Value& v) {
  // A key that exists but is empty is left as it is; only an absent one is filled.
  if (!rec.has_field(name)) rec.set_field(name, v);
}

rt::Value drawnrealrecord(hg::Handle hfig, const MainDefaults& d, const DrawnKind& k,
                          const rt::Value& P) {
  rt::Value rec = rt::Value::structure();
  // This must come first, as it would wipe any value set earlier. Keys not set further down, such
  // as an altitude or the mesh, stay empty for the creation to fill.
  for (const std::string& key : k.keys) rec.set_field(key, rt::Value());
  rec.set_field("type", k.kind);
  // The name is looked up, not reserved: a second record made before this object's patch is in the
  // plan can get the same one.
  rec.set_field("nom", newname(hfig, k.kind));
  rec.set_field("polygone", P);
  rec.set_field("alpha", 0.0);
  rec.set_field("modes", textlist(k.modes));
  rec.set_field("mode", "move");
  // Needs the type, name and outline set above. It also protects the mean below, which divides by
  // the number of points.
  const rt::Matrix points = RecordCheck(rec, k.kind).points("polygone", k.minPoints, k.maxPoints);
  rec.set_field("centreRotation", meanpoint(points));
  rec.set_field("indiceCentreRotation", 0.0);
  rec.set_field("couleur", d.objectColor);
  // This k is a key name and hides the DrawnKind parameter for the length of the loop.
  for (const char* k : {"active", "visible2D", "visible3D"}) rec.set_field(k, 1.0);
  return rec;
}

// Handles and names of the measuring meshes describe each other, so one without the other is
// useless: a record with mesh_handles but no mesh_names loses its handles too and gives true.
// Filling in alpha does not affect the result.
bool completedrealrecord(rt::Value& rec) {
  fillin(rec, "alpha", 0.0);
  if (rec.has_field("mesh_handles") && rec.has_field("mesh_names")) return false;
  rec.set_field("mesh_handles", rt::Value());
  rec.set_field("mesh_names", rt::Value());
  return true;
}

// Run completedrealrecord first on older records, since a missing alpha fails here. The keys named
// below are required even when the list passed in lacks them.
void checkrealrecord(const RecordCheck& c, const std::vector<std::string>& keys) {
  // What the creation computes again from the outline need not be stored.
  for (const std::string& k : keys)
    if (!isrecomputedkey(k)) c.key(k);
  for (const char* k : {"alpha", "altitude", "indiceCentreRotation"}) c.number(k);
  for (const char* k : {"active", "visible2D", "visible3D"}) c.flag(k);
  c.colour("couleur");
  c.point("centreRotation");
}

// X, Y and Z must be equally long, because xyzpatch3d takes the number of vertices from X alone.
void setmesh(rt::Value& rec, const std::vector<double>& X, const std::vector<double>& Y,
             const std::vector<double>& Z, const rt::Matrix& tri, const rt::Matrix& vnor,
             const rt::Matrix& tabc) {
  rec.set_field("X", columnvalue(X));
  rec.set_field("Y", columnvalue(Y));
  rec.set_field("Z", columnvalue(Z));
  rec.set_field("tri", tablevalue(tri));
  rec.set_field("vnor", tablevalue(vnor));
  rec.set_field("tabc", tablevalue(tabc));
}

void storerecord(hg::Handle h, const rt::Value& rec, const std::vector<std::string>& order) {
  // Only the listed keys reach the patch. A key added to a record but not to its kind's list is
  // lost once the object is drawn.
  for (const std::string& k : order) hg::setappdata(h, k, rec.field(k));
}

PlanFace planface(const rt::Matrix& P, double level) {
  const std::size_t np = P.rows;
  // The whole matrix starts at the level, so the third column is ready and only x and y are
  // written below.
  rt::Matrix V(np, 3, level);
  std::vector<double> face(np);
  for (std::size_t i = 0; i < np; ++i) {
    V(i, 0) = P(i, 0);
    V(i, 1) = P(i, 1);
    // Faces count vertices from 1, so an outline of four points gives the face [1 2 3 4].
    face[i] = static_cast<double>(i + 1);
  }
  return {std::move(V).to_value(), rt::Value::row(face)};
}

hg::Handle planpatch(hg::Handle ax2, const rt::Matrix& P, double level, const std::string& kind,
                     const std::string& name, const hg::PropList& style) {
  const PlanFace f = planface(P, level);
  return planpatch(ax2, f.vertices, f.faces, kind, name, style);
}

hg::Handle planpatch(hg::Handle ax2, const rt::Value& vertices, const rt::Value& faces,
                     const std::string& kind, const std::string& name, const hg::PropList& style) {
  const hg::Handle h = hg::patch(ax2, {{"Vertices", vertices}, {"Faces", faces}});
  hg::set(h, {{"Tag", kind},
              {"HitTest", "on"},
              {"ButtonDownFcn", hg::Callback("gnomara('DoubleClic')")},
              {"UserData", name}});
  // Applied last, so a style may override anything set above, including the tag or the callback.
  hg::set(h, style);
  return h;
}

// The line is left open: np points give np - 1 segments, and it closes only if P repeats its first
// point at the end.
hg::Handle planline(hg::Handle ax2, const rt::Matrix& P, double level, const std::string& kind,
                    const rt::Value& name, const rt::Value& colour) {
  return hg::line(ax2, {{"XData", rt::Value::row(P.col(0))},
                        {"YData", rt::Value::row(P.col(1))},
                        {"ZData", rt::Value::row(std::vector<double>(P.rows, level))},
                        {"Tag", kind},
                        {"HitTest", "on"},
                        {"Color", colour},
                        {"ButtonDownFcn", hg::Callback("gnomara('DoubleClic')")},
                        {"UserData", name}});
}

// This only switches things off. It suits a patch just made; an object whose flags went back to 1
// would stay hidden or dashed. A record may lack "active" but not "visible2D".
void planstate(hg::Handle h, const rt::Value& rec) {
  if (rec.field("visible2D").scalar() == 0) hg::set(h, "Visible", "off");
  if (rec.has_field("active") && rec.field("active").scalar() == 0) hg::set(h, "LineStyle", "--");
}

hg::Handle xyzpatch3d(hg::Handle ax3, const rt::Value& tri, const rt::Value& X, const rt::Value& Y,
                      const rt::Value& Z) {
  const std::size_t nv = X.numel();
  std::vector<double> v(nv * 3);
  // Values are laid out column by column, all x, then all y, then all z: with 4 vertices, the
  // second one fills entries 1, 5 and 9.
  for (std::size_t i = 0; i < nv; ++i) v[i] = X[i], v[i + nv] = Y[i], v[i + 2 * nv] = Z[i];
  return patchopengl(tri, rt::Value::matrix(nv, 3, v), ax3);
}

void join3d(hg::Handle hfig, hg::Handle ax3, hg::Handle h3, hg::Handle plan, const rt::Value& rec) {
  // The link is set before the announcement, so whatever reacts to it can already find the plan
  // object.
  hg::setappdata(h3, "handleParent", rt::Value(plan));
  SceneEvents::of(hfig).added3d(ax3);
  if (rec.field("visible3D").scalar() == 0) hg::set(h3, "Visible", "off");
}

hg::Handle realpatch3d(hg::Handle ax3, const rt::Value& rec, const std::string& kind,
                       hg::Handle plan, const hg::PropList& style) {
  const hg::Handle h3 =
      xyzpatch3d(ax3, rec.field("tri"), rec.field("X"), rec.field("Y"), rec.field("Z"));
  hg::set(h3, {{"Tag", kind},
               {"UserData", rec.field("nom")},
               {"HitTest", "on"},
               {"FaceColor", rec.field("couleur")},
               {"EdgeColor", "none"},
               {"FaceLighting", "flat"},
               {"ButtonDownFcn", hg::Callback("gnomara('EditObject3')")}});
  // After the defaults, so a kind can change colour or lighting, but before join3d, so a record
  // with visible3D 0 stays hidden whatever the style says.
  hg::set(h3, style);
  join3d(hg::ancestor_figure(ax3), ax3, h3, plan, rec);
  return h3;
}

void enterscene(hg::Handle hfig, hg::Handle plan, const rt::Value& rec, bool drawn) {
  // Lighting does not depend on "active": an inactive object's 3D copy is lit too, though
  // joinscene then leaves its mesh out of the scene.
  SceneEvents::of(hfig).lit3d(rec.field("handle3D").scalar());
  joinscene(hfig, plan, rec, drawn);
}

void joinscene(hg::Handle hfig, hg::Handle plan, const rt::Value& rec, bool drawn) {
  // An inactive object adds no triangles and is not announced either, even when it was just drawn.
  if (rec.field("active").scalar() != 1) return;
  updatetriangles(hfig, plan, rec.field("X"), rec.field("Y"), rec.field("Z"), rec.field("tri"),
                  rec.field("tabc"), rec.field("vnor"));
  // Announced only after the triangles are in, because what follows the announcement works from
  // the scene set.
  if (drawn) SceneEvents::of(hfig).drawnjoined();
}

rt::Value tablevalue(const rt::Matrix& m) {
  // An empty table becomes a plain [], whatever its number of columns was.
  return m.empty() ? rt::Value() : m.to_value();
}

rt::Value columnvalue(const std::vector<double>& v) {
  return v.empty() ? rt::Value() : rt::Value::column(v);
}

// The mean of the corners, not the centre of the area. (0,0), (4,0), (4,2), (0,2) give [2 1];
// repeating (0,0) at the end would shift that to [1.6 0.8]. Without rows the result is NaN, so
// callers must make sure there is at least one point.
rt::Value meanpoint(const rt::Matrix& P) {
  double x = 0, y = 0;
  for (std::size_t i = 0; i < P.rows; ++i) x += P(i, 0), y += P(i, 1);
  const double n = static_cast<double>(P.rows);
  return rt::Value::row({x / n, y / n});
}

rt::Value textlist(const std::vector<std::string>& items) {
  std::vector<rt::Value> v;
  for (const std::string& s : items) v.emplace_back(s);
  return rt::Value::cell_row(v);
}

}  // namespace gn
