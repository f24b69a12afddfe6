/*
 * Turns a drawn segment or a stored record into a solar panel in the plan and 3D axes. A segment
 * gets a new record with computed corners and map mesh, while a stored record is checked and keeps
 * its own. Both then go through build, which derives the outline, free edges and normals. The plan
 * patch comes first because the 3D patch is tied to it, and the finished record is stored on the
 * plan patch once both handles are known.
 */
#include "scene/solarpanel.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/measuringmeshes.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/sceneevents.hpp"

namespace gn {

namespace {

// The keys of a panel's record. A drawn record starts with each of them empty, the check walks the
// same list, and storing uses it too, so a new key added here must also be given a value or
// exempted in checkrecord.
const std::vector<std::string> kKeys{"type",
                                     "nom",
                                     "polygone",
                                     "center",
                                     "alpha",
                                     "phi",
                                     "phimin",
                                     "phimax",
                                     "handle3D",
                                     "altitude",
                                     "height",
                                     "width",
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
                                     "group",
                                     "ismap",
                                     "size",
                                     "retrait",
                                     "Xm",
                                     "Ym",
                                     "Zm",
                                     "trim",
                                     "cdata",
                                     "cdata1",
                                     "cdata2",
                                     "ievol",
                                     "eevol",
                                     "hreal"};

constexpr double kDeg = std::numbers::pi / 180;

// Only the length and middle of the segment count, not its direction: from (0,0) to (0,4) W is 4,
// and the lower edge runs along x from (-2,2) to (2,2).
rt::Value drawnrecord(hg::Handle hfig, const MainDefaults& d, const rt::Value& S) {
  const rt::Matrix P = drawnpoints("Spanel", S, 2, 2);
  const double W = std::hypot(P(1, 0) - P(0, 0), P(1, 1) - P(0, 1));
  // The negated test refuses a NaN length as well as coincident points.
  if (!(W > 0)) throw rt::RuntimeError("A solar panel needs two distinct end points.");
  const rt::Value P0 = meanpoint(P);

  rt::Value rec = rt::Value::structure();
  // Must come before the fields below, which it would otherwise wipe. Keys not set later, such as
  // cdata, stay present but empty.
  for (const std::string& k : kKeys) rec.set_field(k, rt::Value());
  rec.set_field("type", "Spanel");
  rec.set_field("nom", newname(hfig, "Spanel"));
  rec.set_field("center", P0);
  rec.set_field("alpha", 0.0);
  rec.set_field("phi", 60.0);
  rec.set_field("phimin", 0.0);
  rec.set_field("phimax", 89.0);
  rec.set_field("altitude", d.objectHeight);
  rec.set_field("height", 1.5 * W);
  rec.set_field("width", W);
  rec.set_field("modes", textlist({"move", "rotate", "lift"}));
  rec.set_field("mode", "move");
  rec.set_field("centreRotation", P0);
  rec.set_field("indiceCentreRotation", 0.0);
  rec.set_field("couleur", d.objectColor);
  for (const char* k : {"active", "visible2D", "visible3D", "ismap"}) rec.set_field(k, 1.0);
  rec.set_field("size", 0.1 * W);
  rec.set_field("retrait", 0.0);
  rec.set_field("ievol", 0.0);

  // The lower edge at the altitude, centred on P0; the upper one H further up the slope.
  const double x0 = P0[0], y0 = P0[1], al = d.objectHeight, H = 1.5 * W;
  // The same 60 degrees as phi above; change them together. With W = 2, H is 3, so the upper edge
  // lies 1.5 further along y and about 2.6 higher than the lower one.
  const double c = std::cos(60 * kDeg), s = std::sin(60 * kDeg);
  // Corners run lower left, lower right, upper right, upper left. The triangles, and the edge
  // table in build, count on this order.
  rec.set_field("X", rt::Value::column({x0 - W / 2, x0 + W / 2, x0 + W / 2, x0 - W / 2}));
  rec.set_field("Y", rt::Value::column({y0, y0, y0 + H * c, y0 + H * c}));
  rec.set_field("Z", rt::Value::column({al, al, al + H * s, al + H * s}));
  rec.set_field("tri", rt::Matrix({{1, 2, 3}, {1, 3, 4}}).to_value());

  // Built from the same centre, width, height, altitude and tilt as the corners, so the map lies
  // on the panel. The tilt is passed in radians, while the record keeps degrees.
  const SPanelMesh m = meshspanel({x0, y0}, W, H, al, 0.1 * W, 0.0, 0.0, 60 * kDeg);
  rec.set_field("Xm", columnvalue(m.Xm));
  rec.set_field("Ym", columnvalue(m.Ym));
  rec.set_field("Zm", columnvalue(m.Zm));
  rec.set_field("trim", tablevalue(m.trim));
  return rec;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Spanel");
  // The five exempt keys are the ones build computes or fills with new handles, so their stored
  // values do not matter.
  for (const std::string& k : kKeys)
    if (k != "polygone" && k != "handle3D" && k != "vnor" && k != "tabc" && k != "hreal") c.key(k);
  for (const char* k :
       {"alpha", "phi", "altitude", "height", "width", "retrait", "indiceCentreRotation"})
    c.number(k);
  c.positive("size");
  for (const char* k : {"active", "visible2D", "visible3D", "ismap"}) c.flag(k);
  c.colour("couleur");
  c.point("center");
  c.point("centreRotation");
  for (const char* k : {"X", "Y", "Z"}) {
    // Build reads elements 0 to 3 of X and Y without a bounds check, so the count is settled here.
    if (c.key(k).numel() != 4 || !c.key(k).is_numeric())
      throw rt::RuntimeError("Object Spanel " + c.key("nom").str() + ": " + k +
                             " must hold the 4 corners.");
    c.coordinates(k);
  }
  // The map mesh is a measuring mesh of its own: its faces fit its vertices, and its values
  // are one per vertex.
  rt::Value map = rt::Value::structure();
  // The mesh columns are renamed to the keys a measuring mesh uses, so that the shared check sees
  // the map and not the panel's four corners.
  for (const auto& [from, to] : {std::pair{"Xm", "X"}, {"Ym", "Y"}, {"Zm", "Z"}, {"trim", "tri"}})
    map.set_field(to, c.key(from));
  for (const char* k :
       {"type", "nom", "cdata", "cdata1", "cdata2", "eevol", "size", "retrait", "alpha", "altitude",
        "indiceCentreRotation", "active", "visible2D", "visible3D"})
    map.set_field(k, c.key(k));
  checkmeshrecord(RecordCheck(map, "Spanel"), {});
}

// Unit normal of a panel turned alpha and tilted phi (degrees): alpha 0 faces -y.
rt::Matrix normals(double alpha, double phi) {
  // With alpha 0 and phi 60 this gives (0, -0.87, 0.5), the side from which corners 1, 2, 3 run
  // counterclockwise. Phi 0 gives a panel facing straight up.
  const double t = (alpha - 90) * kDeg, p = phi * kDeg;
  const std::vector<double> n{std::cos(t) * std::sin(p), std::sin(t) * std::sin(p), std::cos(p)};
  // One equal row for each of the panel's two triangles.
  return rt::Matrix({{n[0], n[1], n[2]}, {n[0], n[1], n[2]}});
}

// Draws the map mesh in place of the plain panel. Lighting is off so that the colours show the map
// values alone.
hg::Handle mappatch3d(hg::Handle ax3, const rt::Value& rec) {
  const hg::Handle h3 =
      xyzpatch3d(ax3, rec.field("trim"), rec.field("Xm"), rec.field("Ym"), rec.field("Zm"));
  hg::set(h3, {{"Tag", "Spanel"},
               {"UserData", rec.field("nom")},
               {"HitTest", "on"},
               {"FaceLighting", "none"},
               {"ButtonDownFcn", hg::Callback("gnomara('EditObject3')")}});
  showmapvalues(h3, rec.field("cdata"), rec.field("trim"));
  return h3;
}

// Takes the record by value, so the fields added here do not reach the caller's copy.
void build(hg::Handle hfig, const MainDefaults& d, rt::Value rec, bool drawn) {
  const std::vector<double> X = rec.field("X").to_doubles(), Y = rec.field("Y").to_doubles();
  const rt::Matrix P({{X[0], Y[0]}, {X[1], Y[1]}, {X[2], Y[2]}, {X[3], Y[3]}});
  rec.set_field("polygone", P.to_value());
  // The four outer sides only. The diagonal 1-3 is shared by both triangles, so it is not a free
  // edge.
  rec.set_field("tabc", rt::Matrix({{1, 2}, {1, 4}, {2, 3}, {3, 4}}).to_value());
  // Taken from alpha and phi, not from the corners, so a stored record needs the two to agree.
  rec.set_field("vnor", normals(rec.field("alpha").scalar(), rec.field("phi").scalar()).to_value());

  const hg::Handle h2 = planpatch(d.ax2, P, planlevel("Hobjects"), "Spanel", rec.field("nom").str(),
                                  {{"FaceColor", rec.field("couleur")}, {"EdgeColor", d.outline}});
  planstate(h2, rec);
  // The map needs both the flag and values: a newly drawn panel has ismap 1 but an empty cdata, so
  // it is shown as a plain panel.
  const bool map = rec.field("ismap").scalar() == 1 && !rec.field("cdata").isempty();
  hg::Handle h3 = 0;
  if (map) {
    h3 = mappatch3d(d.ax3, rec);
    join3d(hfig, d.ax3, h3, h2, rec);
  } else {
    h3 = realpatch3d(d.ax3, rec, "Spanel", h2, {{"BackFaceLighting", "reverselit"}});
    SceneEvents::of(hfig).lit3d(h3);
  }
  // Both handles must be in the record before it is stored, since storerecord is given the record
  // as it stands.
  rec.set_field("handle3D", rt::Value(h3));
  rec.set_field("hreal", rt::Value(h2));
  storerecord(h2, rec, kKeys);
  joinscene(hfig, h2, rec, drawn);
}

}  // namespace

// Whatever is not a structure is taken as drawn points. Either way the record is complete before
// build draws anything.
void createsolarpanel(hg::Handle hfig, const rt::Value& arg) {
  const MainDefaults d = maindefaults(hfig);
  if (!arg.is_struct()) {
    build(hfig, d, drawnrecord(hfig, d, arg), true);
    return;
  }
  rt::Value rec = arg;
  // Filled in before the check, which asks for alpha.
  fillin(rec, "alpha", 0.0);
  checkrecord(rec);
  build(hfig, d, rec, false);
}

}  // namespace gn
