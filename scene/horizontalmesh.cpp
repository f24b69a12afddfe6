/*
 * Creates horizontal measuring meshes, either from a drawn polygon or from a record, and draws
 * them in plan and in 3D. Both createhorizontalmesh forms hand makemeasuringmesh a set of steps
 * made by making: drawnrecord fills a new record, checkrecord tests one, meshhorizontalmesh
 * computes its points and triangles, and build draws and stores it. The record is what passes from
 * step to step, so each step depends on fields that earlier ones have set.
 */
#include "scene/horizontalmesh.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "mesh/measuringmeshes.hpp"
#include "mesh/meshsize.hpp"
#include "mesh/polygontriangulation.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// The same list serves checkrecord and the storing in build, so a field added to the record has to
// be considered for both.
const std::vector<std::string> kKeys{"type",
                                     "map",
                                     "nom",
                                     "polygone",
                                     "size",
                                     "retrait",
                                     "alpha",
                                     "handle3D",
                                     "altitude",
                                     "modes",
                                     "mode",
                                     "centreRotation",
                                     "indiceCentreRotation",
                                     "active",
                                     "visible2D",
                                     "visible3D",
                                     "X",
                                     "Y",
                                     "Z",
                                     "tri",
                                     "tabc",
                                     "group",
                                     "cdata",
                                     "cdata1",
                                     "cdata2",
                                     "ievol",
                                     "eevol",
                                     "hreal",
                                     "Xw",
                                     "Yw"};

// Three or more points, not all on one line: a polygon of no area has nothing to mesh.
rt::Matrix outline(const rt::Value& P) {
  const rt::Matrix m = drawnpoints("Hmesh", P, 1, static_cast<std::size_t>(-1));
  // The absolute value is taken because the sign of the area follows the drawing direction. The
  // small threshold also catches points on one line whose computed area is not exactly zero
  // through rounding.
  if (m.rows < 3 || std::abs(signedarea2(m.col(0), m.col(1))) < 1e-12)
    throw rt::RuntimeError(
        "A horizontal measuring mesh needs a polygon of three or more points enclosing an area.");
  return m;
}

rt::Value drawnrecord(hg::Handle hfig, const MeshDefaults& d, const rt::Value& P) {
  const rt::Matrix m = outline(P);
  rt::Value rec = newmeshrecord("Hmesh", newname(hfig, "Hmesh"), m, d.meshContraction,
                                {"move", "resize", "draw", "rotate", "lift"});
  const rt::Value vp = getappdata1(hfig, "ViewPointPosition");
  // The mesh starts at the third coordinate of the view point, or at 0 when fewer than three are
  // stored.
  rec.set_field("altitude", vp.numel() >= 3 ? vp[2] : 0.0);
  // The size is worked out from the record as filled so far, so the outline and contraction must
  // already be in it.
  rec.set_field("size", computemeshsize("Hmesh", rec).smax);
  rec.set_field("Xw", rt::Value());
  rec.set_field("Yw", rt::Value());
  return rec;
}

}  // namespace

// Needs polygone, size, retrait, altitude, Xw and Yw in the record and replaces its mesh. The
// polygon is meshed in the plane, with openings taken from Xw and Yw, and each resulting point
// then gets the one altitude, which keeps the mesh flat.
void meshhorizontalmesh(rt::Value& rec) {
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const PolygonMesh m = meshhorizontalpolygons(rec.field("size").scalar(), {P.col(0), P.col(1)},
                                               openingpolygons(rec.field("Xw"), rec.field("Yw")),
                                               rec.field("retrait").scalar());
  setmeshpoints(rec, m.X, m.Y, std::vector<double>(m.X.size(), rec.field("altitude").scalar()),
                m.tri);
  rec.set_field("tabc", tablevalue(freeedges(m.tabc)));
}

namespace {

// The plan patch is made first because the 3D patch takes its handle. Storing comes last, so that
// the stored record already holds handle3D.
hg::Handle build(const MeshDefaults& d, const rt::Value& stored) {
  rt::Value rec = stored;
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const hg::Handle h2 = planpatch(d.ax2, P, planlevel("Hmesh"), "Hmesh", rec.field("nom").str(),
                                  {{"FaceColor", "none"}, {"EdgeColor", d.outline}});
  // This hides the plan patch only; the 3D patch is made by a separate call.
  if (rec.field("visible2D").scalar() == 0) hg::set(h2, "Visible", "off");
  rec.set_field("handle3D",
                meshpatch3d(d.ax3, rec, "Hmesh", h2, d.outline, rec.field("hreal").isempty()));
  storerecord(h2, rec, kKeys);
  return h2;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Hmesh");
  checkmeshrecord(c, kKeys);
  c.points("polygone", 1, static_cast<std::size_t>(-1));
}

MeshMaking making(hg::Handle hfig, const rt::Value& arg) {
  // The window and argument are captured by value because the function runs after making has
  // returned.
  return {{"hreal", "Xw", "Yw"},
          [hfig, arg](const MeshDefaults& d) { return drawnrecord(hfig, d, arg); },
          checkrecord,
          meshhorizontalmesh,
          build};
}

}  // namespace

hg::Handle createhorizontalmesh(hg::Handle hfig, const rt::Value& arg) {
  return makemeasuringmesh(hfig, making(hfig, arg), arg);
}

hg::Handle createhorizontalmesh(hg::Handle hfig, const rt::Value& arg, const rt::Value& hreal,
                                const std::string& name1, double alti, const rt::Value& Xw,
                                const rt::Value& Yw) {
  // The captures are references to the parameters, so this function may only run before the call
  // returns. Altitude, Xw and Yw are read by meshhorizontalmesh and shape the mesh only if they
  // are set before it runs.
  return makemeasuringmesh(hfig, making(hfig, arg), arg, [&](rt::Value& rec) {
    rec.set_field("altitude", alti);
    rec.set_field("nom", name1);
    rec.set_field("hreal", hreal);
    rec.set_field("Xw", Xw);
    rec.set_field("Yw", Yw);
  });
}

}  // namespace gn
