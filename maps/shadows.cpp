#include "maps/shadows.hpp"

#include <algorithm>
#include <cmath>

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "scene/shadowpatches.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"

namespace gn {

namespace {

struct ShadowStyles {
  ShadowStyle ground, solid, plan;
};

ShadowStyle style(hg::Handle hfig, const char* key) {
  const std::string k(key);
  return {maps::flag(hfig, k), getappdata1(hfig, k + "Color"), getappdata1(hfig, k + "Alpha")};
}

ShadowStyles styles(hg::Handle hfig) {
  return {style(hfig, "Shadow3D"), style(hfig, "SolidShadows"), style(hfig, "Shadow2D")};
}

// (colour + 0.2 c) / 1.2: the selected object's shadows lean towards its colour.
rt::Value tint(const rt::Value& colour, const std::vector<double>& c) {
  std::vector<double> t = colour.to_doubles();
  for (std::size_t i = 0; i < t.size() && i < c.size(); ++i) t[i] = (t[i] + 0.2 * c[i]) / 1.2;
  return rt::Value::row(t);
}

void tintall(ShadowStyles& s, const std::vector<double>& c) {
  for (ShadowStyle* x : {&s.ground, &s.solid, &s.plan}) x->colour = tint(x->colour, c);
}

// The patches of one set of shadows: the scene's or the selected object's.
struct ShadowPatches {
  hg::Handle ground, solid, plan;
};

ShadowPatches patches(hg::Handle hfig, const char* prefix) {
  const std::string p(prefix);
  return {maps::handlesfield(hfig, p + "shadows3D"), maps::handlesfield(hfig, p + "Solidshadows3D"),
          maps::handlesfield(hfig, p + "shadows2D")};
}

void emptyall(const ShadowPatches& p) {
  for (hg::Handle h : {p.ground, p.solid, p.plan}) emptypatch(h);
}

void castground(const Caster& m, const std::array<double, 3>& d, double zground,
                const ShadowStyles& s, const ShadowPatches& p) {
  castground(m, d, zground, s.ground, s.solid, p.ground, p.solid);
}

// Shadow of the mesh on the view point's plane, drawn at the plan's shadow level.
void castplan(const Points& m, const rt::Value& faces, double zview,
              const std::array<double, 3>& d, const ShadowStyle& s, hg::Handle p) {
  if (!s.on || faces.isempty()) {
    fillorempty(p, s, {}, {});
    return;
  }
  showcast(p, s, faces, m, d, zview, getdefaultvalue("Hshadow").scalar());
}

// What the scene's shadows are drawn from, and how much each of their patches holds. While
// it stays the same (through the drag of a selected object, which is out of the scene) the
// patches already show those shadows. The scene's tables are known by their stamps, not held:
// a held table would be copied whole by the next change of the scene made where it is kept.
// The patches' tables are not held either, so they stay free for reuse.
rt::Value scenesource(hg::Handle hfig, const std::array<double, 3>& d, const ShadowStyles& s,
                      const ShadowPatches& p) {
  std::vector<rt::Value> v;
  for (const char* k : {"ProjectionType", "ViewPointPosition"}) v.push_back(hg::getappdata(hfig, k));
  for (const char* k : {"X", "Y", "Z", "Faces", "Frontier", "X0", "Y0", "Z0", "Faces0"})
    v.push_back(rt::Value(static_cast<double>(hg::appdatastamp(hfig, k))));
  v.push_back(rt::Value::row({d[0], d[1], d[2]}));
  for (const ShadowStyle* x : {&s.ground, &s.solid, &s.plan})
    v.insert(v.end(), {rt::Value(x->on ? 1.0 : 0.0), x->colour, x->alpha});
  for (const hg::Handle h : {p.ground, p.solid, p.plan})
    v.push_back(rt::Value::row({double(hg::get(h, "Faces").numel()),
                                double(hg::get(h, "Vertices").numel())}));
  return rt::Value::cell_row(v);
}

constexpr const char* kSceneShadowKey = "SceneShadowSource";

void castscene(hg::Handle hfig, const std::array<double, 3>& d, const ShadowStyles& s,
               const ShadowPatches& p) {
  const rt::Value faces = getappdata1(hfig, "Faces");
  if (maps::text(hfig, "ProjectionType") != "stereography" || faces.isempty()) {
    emptyall(p);
    return;
  }
  const Stored all = stored(hfig, "X", "Y", "Z");
  castground({all.p, faces, getappdata1(hfig, "Frontier")}, d, 0, s, p);
  const Stored cut = stored(hfig, "X0", "Y0", "Z0");
  castplan(cut.p, getappdata1(hfig, "Faces0"), maps::doubles(hfig, "ViewPointPosition").at(2), d,
           s.plan, p.plan);
}

void sceneshadows(hg::Handle hfig, const std::array<double, 3>& d, const ShadowStyles& s,
                  const ShadowPatches& p) {
  if (hg::isappdata(p.ground, kSceneShadowKey) &&
      hg::getappdata(p.ground, kSceneShadowKey) == scenesource(hfig, d, s, p))
    return;
  castscene(hfig, d, s, p);
  hg::setappdata(p.ground, kSceneShadowKey, scenesource(hfig, d, s, p));
}

bool castsnoshadow(const std::string& type) {
  return type == "Hmesh" || type == "Vmesh" || type == "Smesh" || type == "Group" ||
         type == "Image";
}

void selectedshadows(hg::Handle hfig, const std::array<double, 3>& d, ShadowStyles s,
                     const ShadowPatches& p) {
  const hg::Handle hs = maps::selectedobject(hfig);
  if (std::isnan(hs)) return;  // emptied as the selection ended
  if (castsnoshadow(maps::text(hs, "type"))) return;
  tintall(s, maps::doubles(hs, "couleur"));
  const std::vector<double> X = maps::doubles(hs, "X"), Y = maps::doubles(hs, "Y"),
                            Z = maps::doubles(hs, "Z");
  const rt::Matrix faces = maps::matrix(hs, "tri");
  // Just above the scene's ground shadow.
  castground({points(X, Y, Z), faces.to_value(), getappdata1(hs, "tabc")}, d, 0.1, s, p);
  const std::vector<double> P0 = maps::doubles(hfig, "ViewPointPosition");
  const CutMesh cut = cutmesh(P0, X, Y, Z, faces, maps::matrix(hs, "vnor"),
                              rt::Matrix({{0.5, 0.5, 0.5}}));
  castplan(points(cut.X, cut.Y, cut.Z), cut.Faces.to_value(), P0.at(2), d, s.plan, p.plan);
}

}  // namespace

void updateshadows(hg::Handle hfig, const std::string& mode) {
  const hg::Handle ax3 = getappdata1(hfig, "axes3D").scalar();
  const ShadowPatches scene = patches(hfig, ""), selected = patches(hfig, "S");
  // The selected object's layers go with its selection whatever NoUpdates and the sun: a
  // selection ended while the updates are off leaves nothing of its own drawn.
  if (std::isnan(maps::selectedobject(hfig))) emptyall(selected);
  if (mode.empty() && maps::flag(hfig, "NoUpdates")) return;
  if (!maps::flag(hfig, "ActiveSun")) {
    emptyall(scene);
    return;
  }
  std::array<double, 3> d{};
  if (!maps::sundirection(hfig, d)) {
    emptyall(scene);
    emptyall(selected);
  } else {
    const ShadowStyles s = styles(hfig);
    sceneshadows(hfig, d, s, scene);
    selectedshadows(hfig, d, s, selected);
  }
  axistight(ax3);
}

void updateshadows() { updateshadows(hg::gcf()); }

}  // namespace gn
