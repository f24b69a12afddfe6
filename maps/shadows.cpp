#include "maps/shadows.hpp"

#include <cmath>

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "view3d/view3d_placeholder.hpp"

namespace gn {

namespace {

// Colour and transparency of one kind of shadow, and whether it is drawn.
struct ShadowStyle {
  bool on;
  rt::Value colour, alpha;
};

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
  for (hg::Handle h : {p.ground, p.solid, p.plan}) maps::emptypatch(h);
}

void fillorempty(hg::Handle p, const ShadowStyle& s, const rt::Matrix& faces,
                 const rt::Matrix& vertices) {
  hg::set(p, {{"FaceColor", s.colour}, {"FaceAlpha", s.alpha}});
  if (faces.empty())
    maps::emptypatch(p);
  else
    maps::fillpatch(p, faces, vertices, s.colour, s.alpha);
}

// A mesh and its free edges, as shadows are cast from it.
struct Caster {
  std::vector<double> X, Y, Z;
  rt::Matrix faces, edges;
};

// Ground shadow at height `zground` and solid shadows of a mesh.
void castground(const Caster& m, const std::array<double, 3>& d, double zground,
                const ShadowStyles& s, const ShadowPatches& p) {
  const rt::Matrix ground = castshadow(m.X, m.Y, m.Z, d, 0, zground);
  if (s.ground.on)
    fillorempty(p.ground, s.ground, m.faces, ground);
  else
    fillorempty(p.ground, s.ground, {}, {});
  if (s.solid.on) {
    const SolidShadow solid = solidshadow(m.X, m.Y, m.Z, castshadow(m.X, m.Y, m.Z, d, 0, 0),
                                          m.edges);
    fillorempty(p.solid, s.solid, solid.faces, solid.vertices);
  } else {
    fillorempty(p.solid, s.solid, {}, {});
  }
}

// Shadow of the mesh on the view point's plane, drawn at the plan's shadow level.
void castplan(const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z, const rt::Matrix& faces, double zview,
              const std::array<double, 3>& d, const ShadowStyle& s, hg::Handle p) {
  if (!s.on || faces.empty()) {
    fillorempty(p, s, {}, {});
    return;
  }
  fillorempty(p, s, faces, castshadow(X, Y, Z, d, zview, getdefaultvalue("Hshadow").scalar()));
}

void sceneshadows(hg::Handle hfig, const std::array<double, 3>& d, const ShadowStyles& s,
                  const ShadowPatches& p) {
  const rt::Matrix faces = maps::matrix(hfig, "Faces");
  if (maps::text(hfig, "ProjectionType") != "stereography" || faces.empty()) {
    emptyall(p);
    return;
  }
  castground({maps::doubles(hfig, "X"), maps::doubles(hfig, "Y"), maps::doubles(hfig, "Z"), faces,
              maps::matrix(hfig, "Frontier")},
             d, 0, s, p);
  castplan(maps::doubles(hfig, "X0"), maps::doubles(hfig, "Y0"), maps::doubles(hfig, "Z0"),
           maps::matrix(hfig, "Faces0"), maps::doubles(hfig, "ViewPointPosition").at(2), d,
           s.plan, p.plan);
}

bool castsnoshadow(const std::string& type) {
  return type == "Hmesh" || type == "Vmesh" || type == "Smesh" || type == "Group" ||
         type == "Image";
}

void selectedshadows(hg::Handle hfig, const std::array<double, 3>& d, ShadowStyles s,
                     const ShadowPatches& p) {
  const hg::Handle hs = maps::selectedobject(hfig);
  if (std::isnan(hs)) {
    emptyall(p);
    return;
  }
  if (castsnoshadow(maps::text(hs, "type"))) return;
  tintall(s, maps::doubles(hs, "couleur"));
  const Caster m{maps::doubles(hs, "X"), maps::doubles(hs, "Y"), maps::doubles(hs, "Z"),
                 maps::matrix(hs, "tri"), maps::matrix(hs, "tabc")};
  // Just above the scene's ground shadow.
  castground(m, d, 0.1, s, p);
  const std::vector<double> P0 = maps::doubles(hfig, "ViewPointPosition");
  const CutMesh cut = cutmesh(P0, m.X, m.Y, m.Z, m.faces, maps::matrix(hs, "vnor"),
                              rt::Matrix({{0.5, 0.5, 0.5}}));
  castplan(cut.X, cut.Y, cut.Z, cut.Faces, P0.at(2), d, s.plan, p.plan);
}

}  // namespace

rt::Matrix castshadow(const std::vector<double>& X, const std::vector<double>& Y,
                      const std::vector<double>& Z, const std::array<double, 3>& d, double h,
                      double level) {
  const std::size_t n = X.size();
  rt::Matrix out(n, 3, level);
  const double kx = d[0] / d[2], ky = d[1] / d[2];
  double* x = out.data.data();
  double* y = x + n;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = h - Z[i];
    x[i] = X[i] + t * kx;
    y[i] = Y[i] + t * ky;
  }
  return out;
}

SolidShadow solidshadow(const std::vector<double>& X, const std::vector<double>& Y,
                        const std::vector<double>& Z, const rt::Matrix& ground,
                        const rt::Matrix& edges) {
  const std::size_t n = X.size(), ne = edges.empty() ? 0 : edges.rows;
  SolidShadow s{rt::Matrix(2 * n, 3), rt::Matrix(2 * ne, 3)};
  for (std::size_t i = 0; i < n; ++i) {
    s.vertices(i, 0) = X[i];
    s.vertices(i, 1) = Y[i];
    s.vertices(i, 2) = Z[i];
    for (std::size_t c = 0; c < 3; ++c) s.vertices(n + i, c) = ground(i, c);
  }
  const double N = static_cast<double>(n);
  for (std::size_t e = 0; e < ne; ++e) {
    const double a = edges(e, 0), b = edges(e, 1);
    s.faces(e, 0) = a;
    s.faces(e, 1) = N + a;
    s.faces(e, 2) = N + b;
    s.faces(ne + e, 0) = a;
    s.faces(ne + e, 1) = N + b;
    s.faces(ne + e, 2) = b;
  }
  if (ne == 0) s.faces = rt::Matrix();
  return s;
}

void updateshadows(hg::Handle hfig, const std::string& mode) {
  const hg::Handle ax3 = getappdata1(hfig, "axes3D").scalar();
  const ShadowPatches scene = patches(hfig, ""), selected = patches(hfig, "S");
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
