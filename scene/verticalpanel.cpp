/*
 * Builds wall panels from a plan segment, an altitude, a height and a list of windows. A stored
 * record is completed and checked, while a drawn segment is turned into a new record with default
 * values; both then go through build. Unlike a stored measuring mesh, the panel's mesh is always
 * computed again there, with the windows cut out, before the record is stored and the object
 * enters the scene. wallopenings, which turns window records into outlines on the wall, can also
 * be called from outside.
 */
#include "scene/verticalpanel.hpp"

#include <algorithm>
#include <vector>

#include "mesh/verticalpanel.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/openings.hpp"

namespace gn {

namespace {

// The same list goes to the making of a drawn record, to the check and to the storing, so a new
// key affects all three.
const std::vector<std::string> kKeys{"type",
                                     "nom",
                                     "polygone",
                                     "alpha",
                                     "handle3D",
                                     "altitude",
                                     "height",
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
                                     "vnor",
                                     "tabc",
                                     "Xf",
                                     "Yf",
                                     "Zf",
                                     "windows",
                                     "gsize",
                                     "group",
                                     "mesh_handles",
                                     "mesh_names",
                                     "mesh_normal"};

// The two end points, which must differ: a wall needs a direction.
rt::Matrix segment(const RecordCheck& c) {
  // Asks for exactly two points, which is what makes the row accesses below valid.
  const rt::Matrix P = c.points("polygone", 2, 2);
  if (P(0, 0) == P(1, 0) && P(0, 1) == P(1, 1))
    throw rt::RuntimeError("A vertical panel needs two distinct end points.");
  return P;
}

rt::Value drawnrecord(hg::Handle hfig, const MainDefaults& d, const rt::Value& P) {
  rt::Value rec = drawnrealrecord(
      hfig, d, {"Vpanel", kKeys, {"move", "resize", "draw", "rotate", "height", "lift"}, 2, 2}, P);
  // Run for its exception only, so a segment of length 0 stops here, before build draws anything.
  segment(RecordCheck(rec, "Vpanel"));
  rec.set_field("altitude", 0.0);
  // A lower window height is raised to 0.01, so a drawn panel does not end up flat.
  rec.set_field("height", std::max(d.objectHeight, 0.01));
  rec.set_field("mesh_normal", 1.0);
  return rec;
}

// Throws on the first thing that does not fit and changes nothing. It must run before build, which
// reads these fields without testing them again.
void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Vpanel");
  checkrealrecord(c, kKeys);
  segment(c);
  c.number("height");
  c.number("mesh_normal");
  c.list("windows");
  checkwindows(rec, "Vpanel");
}

// rec is a copy, completed here step by step: the plan line gives the handle the 3D patch needs,
// and that patch gives the handle3D to store. drawn is passed on to enterscene and tells a newly
// drawn panel from one read from a record.
void build(hg::Handle hfig, const MainDefaults& d, rt::Value rec, bool drawn) {
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const double al = rec.field("altitude").scalar(), hp = rec.field("height").scalar();
  const std::string name = rec.field("nom").str();

  const hg::Handle h2 =
      planline(d.ax2, P, planlevel("Hobjects"), "Vpanel", rt::Value(name), rec.field("couleur"));
  planstate(h2, rec);

  // The frame supplies the wall length L, which together with the height hp is needed to place the
  // windows.
  const WallFrame w = wallframe(P);
  const VPanelMesh m =
      meshvpanel(P, al, hp, d.meshAspectRatio, wallopenings(rec.field("windows"), w.L, hp));
  // Replaces the mesh a stored record came with, so changed windows or heights show up without any
  // separate step.
  setmesh(rec, m.X, m.Y, m.Z, m.tri, m.vnor, m.tabc);
  rec.set_field("Xf", rt::Value::row(m.Xf));
  rec.set_field("Yf", rt::Value::row(m.Yf));
  rec.set_field("Zf", rt::Value::row(m.Zf));
  // "reverselit" lights the back of the faces like the front, so the wall does not turn dark when
  // seen from behind.
  rec.set_field("handle3D",
                realpatch3d(d.ax3, rec, "Vpanel", h2, {{"BackFaceLighting", "reverselit"}}));
  // Comes after handle3D is set, and before enterscene, which is given the handle h2 along with
  // the record.
  storerecord(h2, rec, kKeys);
  enterscene(hfig, h2, rec, drawn);
}

}  // namespace

// The result can be shorter than the list of windows. With three windows of which the second has
// no outline, two outlines come back and the third window's is at index 1, so positions must not
// be used to match the two lists.
std::vector<PlanPolygon> wallopenings(const rt::Value& windows, double L, double hp) {
  std::vector<PlanPolygon> out;
  for (std::size_t i = 0; i < windowcount(windows); ++i) {
    PlanPolygon o = windowposition(windowrecord(windows, i), L, hp).outline;
    if (!o.empty()) out.push_back(std::move(o));
  }
  return out;
}

void createverticalpanel(hg::Handle hfig, const rt::Value& arg) {
  const MainDefaults d = maindefaults(hfig);
  // A struct is taken as a stored record; anything else is treated as a drawn segment.
  if (arg.is_struct()) {
    rt::Value rec = arg;
    // A record that had no measuring mesh, or no side chosen for one, faces the first side.
    if (completedrealrecord(rec)) rec.set_field("mesh_normal", 1.0);
    fillin(rec, "mesh_normal", 1.0);
    checkrecord(rec);
    build(hfig, d, rec, false);
    return;
  }
  build(hfig, d, drawnrecord(hfig, d, arg), true);
}

void createverticalpanel(hg::Handle hfig, const rt::Value& arg, double al0, double hp0,
                         const rt::Value& col0, const std::string& name0) {
  const MainDefaults d = maindefaults(hfig);
  rt::Value rec = drawnrecord(hfig, d, arg);
  rec.set_field("altitude", al0);
  rec.set_field("height", hp0);
  rec.set_field("nom", name0);
  rec.set_field("couleur", col0);
  build(hfig, d, rec, true);
}

}  // namespace gn
