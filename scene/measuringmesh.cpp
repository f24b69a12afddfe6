/*
 * Holds the steps that measuring meshes of different kinds share, from the record to the 3D wire
 * frame. makemeasuringmesh sets the order: read the window defaults, complete a stored record or
 * ask the kind for a new one, apply the overrides, check the stored record or mesh the new one,
 * then let the kind build it. A stored mesh is not made again, so checkmeshrecord must establish
 * that its faces and map values fit its vertices before they are used as indices for drawing.
 */
#include "scene/measuringmesh.hpp"

#include <cmath>

#include "platform/runtime/errors.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

MeshDefaults meshdefaults(hg::Handle hfig) {
  const MainDefaults a = mainaxes(hfig);
  MeshDefaults d;
  d.ax2 = a.ax2;
  d.ax3 = a.ax3;
  d.meshContraction = windowscalar(hfig, "MeshContraction");
  const std::array<double, 3> fg = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  d.outline = rt::Value::row({fg[0], fg[1], fg[2]});
  return d;
}

rt::Value newmeshrecord(const std::string& kind, const std::string& name, const rt::Matrix& P,
                        double retrait, const std::vector<std::string>& modes) {
  rt::Value rec = rt::Value::structure();
  rec.set_field("type", kind);
  rec.set_field("map", rt::Value());
  rec.set_field("nom", name);
  rec.set_field("polygone", P.to_value());
  rec.set_field("retrait", retrait);
  rec.set_field("alpha", 0.0);
  rec.set_field("modes", textlist(modes));
  rec.set_field("mode", "move");
  rec.set_field("centreRotation", meanpoint(P));
  rec.set_field("indiceCentreRotation", 0.0);
  for (const char* k : {"active", "visible2D", "visible3D"}) rec.set_field(k, 1.0);
  for (const char* k : {"group", "cdata", "cdata1", "cdata2", "eevol", "hreal"})
    rec.set_field(k, rt::Value());
  rec.set_field("ievol", 0.0);
  return rec;
}

void completemeshrecord(rt::Value& rec, const std::vector<std::string>& tie) {
  fillin(rec, "alpha", 0.0);
  bool whole = true;
  // The tie keys hold all together or not at all: if one is missing, those present are emptied
  // too, so that no mesh stays tied to an object with half of its openings known.
  for (const std::string& k : tie) whole = whole && rec.has_field(k);
  if (!whole)
    for (const std::string& k : tie) rec.set_field(k, rt::Value());
  // ievol is reset along with eevol, since it has no meaning without the evolution record.
  if (!rec.has_field("eevol")) {
    rec.set_field("ievol", 0.0);
    rec.set_field("eevol", rt::Value());
  }
  // The map is emptied even when the stored record has one; the values in cdata are kept.
  rec.set_field("map", rt::Value());
}

void checkmeshrecord(const RecordCheck& c, const std::vector<std::string>& keys) {
  c.keys(keys);
  c.positive("size");
  for (const char* k : {"retrait", "alpha", "altitude", "indiceCentreRotation"}) c.number(k);
  for (const char* k : {"active", "visible2D", "visible3D"}) c.flag(k);
  const std::size_t nv = c.key("X").numel();
  if (c.key("Y").numel() != nv || c.key("Z").numel() != nv)
    throw rt::RuntimeError("Object " + c.key("nom").str() + ": X, Y and Z differ in length.");
  for (const char* k : {"X", "Y", "Z"}) c.coordinates(k);
  const rt::Value& tri = c.key("tri");
  if (!tri.isempty() && tri.cols() != 3)
    throw rt::RuntimeError("Object " + c.key("nom").str() + ": tri must have 3 columns.");
  // Vertex numbers count from 1: with nv = 4, the values 1 to 4 pass, while 0, 5 and 2.5 are
  // refused. The test is written as a negation so that NaN fails as well.
  for (double v : tri.to_doubles())
    if (!(v >= 1 && v <= static_cast<double>(nv) && v == std::floor(v)))
      throw rt::RuntimeError("Object " + c.key("nom").str() + ": tri names a missing vertex.");
  c.evolution("eevol");
  for (const char* k : {"cdata", "cdata1", "cdata2"}) {
    const rt::Value& v = c.key(k);
    if (!v.isempty() && (!v.is_numeric() || v.numel() != nv))
      throw rt::RuntimeError("Object " + c.key("nom").str() + ": " + k +
                             " must hold one value per vertex.");
  }
}

void setmeshpoints(rt::Value& rec, const std::vector<double>& X, const std::vector<double>& Y,
                   const std::vector<double>& Z, const rt::Matrix& tri) {
  rec.set_field("X", columnvalue(X));
  rec.set_field("Y", columnvalue(Y));
  rec.set_field("Z", columnvalue(Z));
  rec.set_field("tri", tablevalue(tri));
}

// The caller must make sure that v has a value for each vertex named in tri, because the lookup
// below does no check of its own.
void showmapvalues(hg::Handle h3, const rt::Value& v, const rt::Value& tri) {
  const std::size_t nf = tri.rows();
  std::vector<double> corners(3 * nf);
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t k = 0; k < 3; ++k)
      corners[k + 3 * f] = v[static_cast<std::size_t>(tri.at(f, k)) - 1];
  hg::set(h3, {{"CData", rt::Value::matrix(3, nf, corners)},
               {"FaceColor", "interp"},
               {"EdgeColor", "none"}});
}

void setmeshclickable(hg::Handle h3, bool clickable) {
  if (clickable)
    hg::set(h3, {{"HitTest", "on"}, {"ButtonDownFcn", hg::Callback("gnomara('EditObject3')")}});
  else
    hg::set(h3, {{"HitTest", "off"}, {"ButtonDownFcn", hg::Callback()}});
}

hg::Handle meshpatch3d(hg::Handle ax3, const rt::Value& rec, const std::string& kind,
                       hg::Handle plan, const rt::Value& outline, bool clickable) {
  const hg::Handle h3 =
      xyzpatch3d(ax3, rec.field("tri"), rec.field("X"), rec.field("Y"), rec.field("Z"));
  hg::set(h3, {{"Tag", kind},
               {"FaceColor", "none"},
               {"EdgeColor", outline},
               {"FaceOffsetBias", 0.0},
               {"UserData", rec.field("nom")},
               {"FaceLighting", "none"}});
  setmeshclickable(h3, clickable);
  // This must follow the wire-frame settings above, since it overrides their FaceColor and
  // EdgeColor.
  if (!rec.field("cdata").isempty()) showmapvalues(h3, rec.field("cdata"), rec.field("tri"));
  join3d(hg::ancestor_figure(ax3), ax3, h3, plan, rec);
  return h3;
}

std::vector<PlanPolygon> openingpolygons(const rt::Value& a, const rt::Value& b) {
  std::vector<PlanPolygon> out;
  // Two empty values mean no openings; if just one is empty, the checks below raise an error.
  if (a.isempty() && b.isempty()) return out;
  if (!a.is_cell() || !b.is_cell() || a.numel() != b.numel())
    throw rt::RuntimeError("The openings must be two lists of the same length.");
  for (std::size_t i = 0; i < a.numel(); ++i) {
    PlanPolygon p{a.cell_at(i).to_doubles(), b.cell_at(i).to_doubles()};
    if (p.x.size() != p.y.size())
      throw rt::RuntimeError("An opening has different numbers of first and second coordinates.");
    // An opening without points is dropped, so positions in the result need not match those in the
    // lists.
    if (!p.empty()) out.push_back(std::move(p));
  }
  return out;
}

hg::Handle makemeasuringmesh(hg::Handle hfig, const MeshMaking& k, const rt::Value& arg,
                             const std::function<void(rt::Value&)>& overrides) {
  const MeshDefaults d = meshdefaults(hfig);
  const bool stored = arg.is_struct();
  rt::Value rec = arg;
  if (stored)
    completemeshrecord(rec, k.tie);
  else
    rec = k.drawn(d);
  // Overrides come before the check and the meshing, so that a stored record is checked with them
  // and a new mesh is made from them.
  if (overrides) overrides(rec);
  if (stored)
    k.check(rec);
  else
    k.mesh(rec);
  return k.build(d, rec);
}

void checktiename(hg::Handle hfig, const std::string& name) {
  // In check mode newname returns an empty value for a name already in use.
  if (newname(hfig, name, rt::Value("check")).isempty())
    throw rt::RuntimeError("An object named " + name +
                           " already exists: a measuring mesh tied by this name would be "
                           "mistaken for it.");
}

}  // namespace gn
