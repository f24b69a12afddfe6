/*
 * Makes flat measuring meshes on walls that stand on a two-point plan segment. making bundles the
 * steps of this kind, from drawn record to check, meshing and drawing, and both createverticalmesh
 * overloads hand the bundle to makemeasuringmesh. The longer overload adds a callback that writes
 * altitude, height, name, real object and openings into the record. meshverticalmesh is one of the
 * steps, but can also be called alone on a record the caller holds.
 */
#include "scene/verticalmesh.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/measuringmeshes.hpp"
#include "mesh/meshsize.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/objectkinds.hpp"

namespace gn {

namespace {

// Used both to check a record and to store it, so the two cannot disagree about the keys of a
// "Vmesh".
const std::vector<std::string> kKeys{"type",
                                     "map",
                                     "nom",
                                     "polygone",
                                     "size",
                                     "retrait",
                                     "alpha",
                                     "handle3D",
                                     "altitude",
                                     "height",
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
                                     "Zw"};

// The lowest wall a vertical mesh stands as, the same as a vertical panel's.
constexpr double kMinHeight = 0.01;

// Two distinct end points: a wall of length 0 has no direction.
rt::Matrix segment(const rt::Value& P) {
  const rt::Matrix m = drawnpoints("Vmesh", P, 2, 2);
  // The comparison is exact and needs both coordinates equal: (1,1) to (1,1) is refused, while
  // (0,0) to (0,4) passes although x is the same.
  if (m(0, 0) == m(1, 0) && m(0, 1) == m(1, 1))
    throw rt::RuntimeError("A vertical measuring mesh needs two distinct end points.");
  return m;
}

rt::Value drawnrecord(hg::Handle hfig, const MeshDefaults& d, const rt::Value& P) {
  rt::Value rec = newmeshrecord("Vmesh", newname(hfig, "Vmesh"), segment(P), d.meshContraction,
                                {"move", "resize", "draw", "rotate", "height", "lift"});
  rec.set_field("altitude", 0.0);
  // A window height below the minimum is raised instead of refused: an ObjectHeight of 0 gives a
  // wall of 0.01.
  rec.set_field("height", std::max(windowscalar(hfig, "ObjectHeight"), kMinHeight));
  // The size is derived from the record, so polygone, altitude and height have to be in place
  // first.
  rec.set_field("size", computemeshsize("Vmesh", rec).smax);
  rec.set_field("Xw", rt::Value());
  rec.set_field("Zw", rt::Value());
  return rec;
}

}  // namespace

// The segment is checked again here, before any key is written, so an edit that brings both ends
// together throws and leaves the record's old mesh in place.
void meshverticalmesh(rt::Value& rec) {
  rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  // Keeps the two end points when polygone has more rows, since segment accepts exactly two.
  if (P.rows > 2 && P.cols == 2) P = P.rows_of({0, 1});
  const VSurfaceMesh m = meshvsurface(segment(P.to_value()), rec.field("altitude").scalar(),
                                      rec.field("height").scalar(), rec.field("size").scalar(),
                                      rec.field("retrait").scalar(),
                                      openingpolygons(rec.field("Xw"), rec.field("Zw")));
  setmeshpoints(rec, m.X, m.Y, m.Z, m.tri);
  rec.set_field("tabc", tablevalue(m.tabc));
}

namespace {

// Works on its own copy of the record and does no meshing, so the mesh keys must already be filled
// when it runs. The plan line comes first because the 3D patch needs its handle, and storing comes
// last so that handle3D is included.
hg::Handle build(const MeshDefaults& d, const rt::Value& stored) {
  rt::Value rec = stored;
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const hg::Handle h2 =
      planline(d.ax2, P, planlevel("Hmesh"), "Vmesh", rec.field("nom"), d.outline);
  if (rec.field("visible2D").scalar() == 0) hg::set(h2, "Visible", "off");
  // The last argument is true for a mesh that is not tied to a real object, that is, one with an
  // empty hreal.
  rec.set_field("handle3D",
                meshpatch3d(d.ax3, rec, "Vmesh", h2, d.outline, rec.field("hreal").isempty()));
  storerecord(h2, rec, kKeys);
  return h2;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Vmesh");
  checkmeshrecord(c, kKeys);
  // Called for its exception only; the points it returns are not used.
  segment(c.key("polygone"));
  c.number("height");
}

// The first lambda copies hfig and arg, because the returned bundle outlives the parameters of
// this function.
MeshMaking making(hg::Handle hfig, const rt::Value& arg) {
  return {{"hreal", "Xw", "Zw"},
          [hfig, arg](const MeshDefaults& d) { return drawnrecord(hfig, d, arg); },
          checkrecord,
          meshverticalmesh,
          build};
}

}  // namespace

hg::Handle createverticalmesh(hg::Handle hfig, const rt::Value& arg) {
  return makemeasuringmesh(hfig, making(hfig, arg), arg);
}

hg::Handle createverticalmesh(hg::Handle hfig, const rt::Value& arg, const rt::Value& hreal,
                              const std::string& name1, double alti, double height,
                              const rt::Value& Xw, const rt::Value& Zw) {
  // Checked before any work starts. The negated comparison also refuses NaN, and infinity, which
  // would pass it, is caught by isfinite. A height of 0.005 is refused here, whereas a low window
  // height is raised.
  if (!(height >= kMinHeight) || !std::isfinite(height) || !std::isfinite(alti))
    throw rt::RuntimeError(
        "A vertical measuring mesh needs a finite altitude and a height of 0.01 m or more.");
  // The lambda holds references to this call's arguments, so it must have run by the time this
  // function returns. It replaces whatever the record held in these six fields.
  return makemeasuringmesh(hfig, making(hfig, arg), arg, [&](rt::Value& rec) {
    rec.set_field("altitude", alti);
    rec.set_field("height", height);
    rec.set_field("nom", name1);
    rec.set_field("hreal", hreal);
    rec.set_field("Xw", Xw);
    rec.set_field("Zw", Zw);
  });
}

}  // namespace gn
