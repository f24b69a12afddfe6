/*
 * Turns a plan polygon or a stored record into a flat panel shown in plan and in 3D. Both entry
 * points end in build, which meshes the outline with its openings cut out, draws the plan patch,
 * then the 3D patch, and stores the finished record on the plan patch. A drawn polygon starts from
 * a record of window defaults. A stored record is completed and checked first, so that a bad one
 * fails before build draws anything.
 */
#include "scene/horizontalpanel.hpp"

#include <limits>
#include <vector>

#include "mesh/polygontriangulation.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/openings.hpp"

namespace gn {

namespace {

const std::vector<std::string> kKeys{
    "type",     "nom",    "polygone",  "alpha",          "handle3D",
    "altitude", "modes",  "mode",      "centreRotation", "indiceCentreRotation",
    "couleur",  "active", "visible2D", "visible3D",      "X",
    "Y",        "Z",      "tri",       "vnor",           "tabc",
    "windows",  "gsize",  "group",     "mesh_handles",   "mesh_names"};
constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

rt::Value drawnrecord(hg::Handle hfig, const MainDefaults& d, const rt::Value& P) {
  rt::Value rec =
      drawnrealrecord(hfig, d, {"Hpanel", kKeys, {"move", "resize", "draw", "rotate", "lift"}}, P);
  rec.set_field("altitude", d.objectHeight);
  return rec;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Hpanel");
  checkrealrecord(c, kKeys);
  // An outline needs at least three points; kMany sets no practical upper bound.
  c.points("polygone", 3, kMany);
  c.list("windows");
  checkwindows(rec, "Hpanel");
}

void build(hg::Handle hfig, const MainDefaults& d, rt::Value rec, bool drawn) {
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const double al = rec.field("altitude").scalar();
  const std::string name = rec.field("nom").str();

  // The mesh is computed afresh even for a stored record, so the X, Y, Z, tri, vnor and tabc it
  // came with are replaced below.
  const HPanelMesh mesh =
      meshhpanel(P, rec.field("alpha").scalar(), rec.field("windows"), d.meshAspectRatio);
  const hg::Handle h2 = planpatch(d.ax2, P, planlevel("Hobjects"), "Hpanel", name,
                                  {{"FaceColor", rec.field("couleur")}, {"EdgeColor", d.outline}});
  planstate(h2, rec);
  setmesh(rec, mesh.X, mesh.Y, std::vector<double>(mesh.X.size(), al), mesh.tri, mesh.vnor,
          mesh.tabc);
  // The 3D patch gets its mesh through rec and its plan partner through h2, so setmesh and
  // planpatch must both have run.
  rec.set_field("handle3D", realpatch3d(d.ax3, rec, "Hpanel", h2, {}));
  storerecord(h2, rec, kKeys);
  enterscene(hfig, h2, rec, drawn);
}

}  // namespace

HPanelMesh meshhpanel(const rt::Matrix& P, double alpha, const rt::Value& windows, double ratio) {
  std::vector<PlanPolygon> holes;
  if (!windows.isempty()) holes = windowspolygon(P, alpha, windows);
  // Only the outline is refined to the ratio; the holes go in as windowspolygon gives them.
  const PolygonMesh mesh = mesh_meshpolygons(checkpolygonar(P.col(0), P.col(1), ratio), holes);
  HPanelMesh out{mesh.X, mesh.Y, mesh.tri, freeedges(mesh.tabc), rt::Matrix(mesh.tri.rows, 3)};
  for (std::size_t f = 0; f < mesh.tri.rows; ++f) out.vnor(f, 2) = 1;
  return out;
}

void createhorizontalpanel(hg::Handle hfig, const rt::Value& arg) {
  const MainDefaults d = maindefaults(hfig);
  if (arg.is_struct()) {
    rt::Value rec = arg;
    completedrealrecord(rec);
    checkrecord(rec);
    build(hfig, d, rec, false);
    return;
  }
  build(hfig, d, drawnrecord(hfig, d, arg), true);
}

void createhorizontalpanel(hg::Handle hfig, const rt::Value& arg, double alpha0, double al0,
                           const rt::Value& col0, const std::string& name0) {
  const MainDefaults d = maindefaults(hfig);
  rt::Value rec = drawnrecord(hfig, d, arg);
  // These replace the defaults before build runs, because alpha and altitude enter the mesh there.
  rec.set_field("alpha", alpha0);
  rec.set_field("altitude", al0);
  rec.set_field("nom", name0);
  rec.set_field("couleur", col0);
  build(hfig, d, rec, true);
}

}  // namespace gn
