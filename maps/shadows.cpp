#include "maps/shadows.hpp"

#include <algorithm>
#include <cmath>

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "view3d/view3d_placeholder.hpp"

namespace gn {

namespace {

rt::Value asdouble(const rt::Value& v) {
  return v.is_double() ? v : rt::Value::array(v.dims(), v.to_doubles());
}

// Writes the x and y where the rays through the points meet z = h.
void project(const Points& p, const std::array<double, 3>& d, double h, double* x, double* y) {
  const double kx = d[0] / d[2], ky = d[1] / d[2];
  for (std::size_t i = 0; i < p.n; ++i) {
    const double t = h - p.z[i];
    x[i] = p.x[i] + t * kx;
    y[i] = p.y[i] + t * ky;
  }
}

// n rows [x y level] (column after column) where the rays through the points meet z = h.
void castinto(const Points& p, const std::array<double, 3>& d, double h, double level,
              double* out) {
  const std::size_t n = p.n;
  project(p, d, h, out, out + n);
  std::fill(out + 2 * n, out + 3 * n, level);
}

std::size_t edgecount(const rt::Value& edges) { return edges.cols() >= 2 ? edges.rows() : 0; }

// Column c holds the n vertices then their n shadows on the ground.
void solidvertices(const Points& p, const std::array<double, 3>& d, double* v) {
  const std::size_t n = p.n;
  std::copy(p.x, p.x + n, v);
  std::copy(p.y, p.y + n, v + 2 * n);
  std::copy(p.z, p.z + n, v + 4 * n);
  project(p, d, 0, v + n, v + 3 * n);
  std::fill(v + 5 * n, v + 6 * n, 0.0);
}

void solidfaces(std::size_t n, const rt::Value& edges, double* f) {
  const std::size_t ne = edgecount(edges), rows = 2 * ne;
  const double* a = edges.data();
  const double* b = a + edges.rows();
  const double N = static_cast<double>(n);
  for (std::size_t e = 0; e < ne; ++e) {
    f[e] = a[e];
    f[e + rows] = N + a[e];
    f[e + 2 * rows] = N + b[e];
    f[ne + e] = a[e];
    f[ne + e + rows] = N + b[e];
    f[ne + e + 2 * rows] = b[e];
  }
}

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

void fillorempty(hg::Handle p, const ShadowStyle& s, const rt::Value& faces,
                 const rt::Value& vertices) {
  hg::set(p, {{"FaceColor", s.colour}, {"FaceAlpha", s.alpha}});
  if (faces.isempty())
    maps::emptypatch(p);
  else
    maps::fillpatch(p, faces, vertices, s.colour, s.alpha);
}

// A table of r x c doubles for patch p's property `key`: the one p showed before its last
// refresh, when nothing else holds it any more, so that each step of a sun drag writes the
// shadows in place instead of in fresh memory that the system must clear; else a new one.
rt::Value spare(hg::Handle p, const char* key, std::size_t r, std::size_t c) {
  const std::string k = std::string("Spare") + key;
  rt::Value v;
  if (hg::isappdata(p, k)) {
    v = hg::getappdata(p, k);
    hg::rmappdata(p, k);
  }
  if (!v.is_double() || v.rows() != r || v.cols() != c) v = rt::Value::zeros({r, c});
  return v;
}

// Shows the faces and vertices on p; what it showed becomes its spare for the next refresh.
void show(hg::Handle p, const ShadowStyle& s, const rt::Value& faces, const rt::Value& vertices) {
  for (const char* key : {"Faces", "Vertices"})
    hg::setappdata(p, std::string("Spare") + key, hg::get(p, key));
  fillorempty(p, s, faces, vertices);
}

// The shadow of the points on the plane z = h, drawn with the faces on p at height `level`.
void showcast(hg::Handle p, const ShadowStyle& s, const rt::Value& faces, const Points& m,
              const std::array<double, 3>& d, double h, double level) {
  rt::Value v = spare(p, "Vertices", m.n, 3);
  castinto(m, d, h, level, v.mutable_data());
  show(p, s, faces, v);
}

// Vertex coordinates stored on an object, read in place (copied only when not double).
struct Stored {
  rt::Value X, Y, Z;
  Points p;
};

Stored stored(hg::Handle h, const char* x, const char* y, const char* z) {
  Stored s{asdouble(getappdata1(h, x)), asdouble(getappdata1(h, y)), asdouble(getappdata1(h, z)),
           {}};
  const std::size_t n = std::min({s.X.numel(), s.Y.numel(), s.Z.numel()});
  if (n > 0) s.p = {s.X.data(), s.Y.data(), s.Z.data(), n};
  return s;
}

// A mesh and its free edges, as shadows are cast from it.
struct Caster {
  Points p;
  rt::Value faces, edges;
};

// Ground shadow at height `zground` and solid shadows of a mesh.
void castground(const Caster& m, const std::array<double, 3>& d, double zground,
                const ShadowStyles& s, const ShadowPatches& p) {
  if (s.ground.on)
    showcast(p.ground, s.ground, m.faces, m.p, d, 0, zground);
  else
    fillorempty(p.ground, s.ground, {}, {});
  if (s.solid.on) {
    const std::size_t ne = edgecount(m.edges);
    rt::Value v = spare(p.solid, "Vertices", 2 * m.p.n, 3), f;
    solidvertices(m.p, d, v.mutable_data());
    if (ne > 0) {
      f = spare(p.solid, "Faces", 2 * ne, 3);
      solidfaces(m.p.n, asdouble(m.edges), f.mutable_data());
    }
    show(p.solid, s.solid, f, v);
  } else {
    fillorempty(p.solid, s.solid, {}, {});
  }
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

void sceneshadows(hg::Handle hfig, const std::array<double, 3>& d, const ShadowStyles& s,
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

Points points(const std::vector<double>& X, const std::vector<double>& Y,
              const std::vector<double>& Z) {
  const std::size_t n = std::min({X.size(), Y.size(), Z.size()});
  return n == 0 ? Points{} : Points{X.data(), Y.data(), Z.data(), n};
}


rt::Value castshadow(const Points& p, const std::array<double, 3>& d, double h, double level) {
  rt::Value out = rt::Value::zeros({p.n, 3});
  castinto(p, d, h, level, out.mutable_data());
  return out;
}

SolidShadow solidshadow(const Points& p, const std::array<double, 3>& d, const rt::Value& edges) {
  const std::size_t ne = edgecount(edges);
  SolidShadow s{rt::Value::zeros({2 * p.n, 3}), ne == 0 ? rt::Value() : rt::Value::zeros({2 * ne, 3})};
  solidvertices(p, d, s.vertices.mutable_data());
  if (ne > 0) solidfaces(p.n, asdouble(edges), s.faces.mutable_data());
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
