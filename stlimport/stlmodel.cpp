#include "stlimport/stlmodel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "colormaps/colortables.hpp"
#include "mesh/facecolours.hpp"
#include "mesh/meshmodules.hpp"
#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

namespace {

// Rows of `a` then rows of `b` (equal column counts), with `offset` added to b's values.
void append_rows(rt::Matrix& a, const rt::Matrix& b, double offset = 0) {
  if (a.empty()) {
    a = b;
    for (double& v : a.data) v += offset;
    return;
  }
  rt::Matrix m(a.rows + b.rows, a.cols);
  for (std::size_t c = 0; c < a.cols; ++c) {
    for (std::size_t r = 0; r < a.rows; ++r) m(r, c) = a(r, c);
    for (std::size_t r = 0; r < b.rows; ++r) m(a.rows + r, c) = b(r, c) + offset;
  }
  a = std::move(m);
}

rt::Matrix wheel() {
  rt::Matrix w = itten();
  for (double& v : w.data) v /= 255;
  return w;
}

}  // namespace

double removeduplicatetriangles(rt::Matrix& faces, rt::Matrix& fnormals) {
  const IdenticalFaces id = mesh_identicalfaces(faces);
  if (id.nbid <= 0) return 0;
  std::vector<std::size_t> keep;
  keep.reserve(faces.rows);
  for (std::size_t f = 0; f < faces.rows; ++f)
    if (f >= id.indi.size() || id.indi[f] == 0) keep.push_back(f);
  const double removed = double(faces.rows - keep.size());
  faces = faces.rows_of(keep);
  if (fnormals.rows == id.indi.size()) fnormals = fnormals.rows_of(keep);
  return removed;
}

StlMerged readstlmodels(const std::vector<std::string>& files, const StlReader& read) {
  const auto start = std::chrono::steady_clock::now();
  StlMerged m;
  for (const std::string& f : files) {
    const StlModel one = read ? read(f) : stlconvert(f);
    if (one.faces.empty()) continue;
    append_rows(m.faces, one.faces, double(m.vertices.rows));
    append_rows(m.vertices, one.vertices);
    append_rows(m.fnormals, one.normals);
    m.files.push_back(f);
  }
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (m.files.size() == 1) {
    m.name = std::filesystem::path(m.files.front()).stem().string();
    m.file = m.files.front();
  } else {
    m.name = "untitled";
  }
  if (m.faces.empty()) return m;
  m.duplicates = removeduplicatetriangles(m.faces, m.fnormals);
  if (m.duplicates > 0) {
    std::fputs(rt::sprintf("---WARNING--- %i triangles are duplicated. Removing multiple "
                           "instances.\n",
                           {rt::Value(m.duplicates)})
                   .c_str(),
               stdout);
    std::fflush(stdout);
  }
  return m;
}

std::string stlinfoline(const rt::Matrix& faces, const rt::Matrix& vertices, double seconds) {
  std::vector<rt::Value> args{rt::Value(double(faces.rows)), rt::Value(double(vertices.rows)),
                              rt::Value(seconds)};
  for (std::size_t k = 0; k < 3; ++k) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t i = 0; i < vertices.rows; ++i) {
      lo = std::min(lo, vertices(i, k));
      hi = std::max(hi, vertices(i, k));
    }
    args.emplace_back(vertices.rows ? hi - lo : 0.0);
  }
  return rt::sprintf(
      " %i triangles. %i unique vertices. Processing time: %.1f sec. Size: %.1f (dx) %.1f "
      "(dy) %.1f (dz)",
      args);
}

StlDomainTables stldomains(const rt::Matrix& adja, const std::vector<double>& tarea,
                           const rt::Matrix& fnormals, const rt::Matrix& cmap) {
  StlDomainTables t;
  const Domains d = mesh_computedomains(adja);
  t.nbdom = d.nbdom;
  if (t.nbdom != 1) {
    t.Indice_dom = d.indifa;
    t.Area_dom = mex_stl_area_normals(t.nbdom, t.Indice_dom, tarea, fnormals).Area;
    t.Color_dom = onecolorperface(cmap, t.nbdom, t.Indice_dom);
    t.Alpha_dom.assign(static_cast<std::size_t>(t.nbdom), 1.0);
  }
  return t;
}

StlClusterTables stlclusters(double method, double angle, const rt::Matrix& fnormals,
                             const rt::Matrix& adja, const std::vector<double>& tarea,
                             const rt::Matrix& cmap) {
  StlClusterTables t;
  std::vector<double> clu = mex_mesh_adjacent_face_select(method, 0, angle, fnormals, adja);
  t.nbclu = clu.empty() ? 0 : clu.back();
  if (!clu.empty()) clu.pop_back();
  if (t.nbclu > 0) {
    t.Indice_cluster = std::move(clu);
    GroupAreaNormals g = mex_stl_area_normals(t.nbclu, t.Indice_cluster, tarea, fnormals);
    t.Area_cluster = std::move(g.Area);
    t.Normal_cluster = std::move(g.Normal);
    t.Color_cluster = onecolorperface(cmap, t.nbclu, t.Indice_cluster);
  } else {
    t.Normal_cluster = rt::Matrix(0, 3);
  }
  return t;
}

EdgeLines edgelines(const rt::Matrix& tabc, const std::vector<double>& rows,
                    const std::vector<double>& X, const std::vector<double>& Y,
                    const std::vector<double>& Z) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EdgeLines l;
  const std::size_t n = rows.empty() ? tabc.rows : rows.size();
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t r = rows.empty() ? e : static_cast<std::size_t>(rows[e]) - 1;
    for (std::size_t k = 0; k < 2; ++k) {
      const auto v = static_cast<std::size_t>(tabc(r, k)) - 1;
      l.x.push_back(X[v]);
      l.y.push_back(Y[v]);
      l.z.push_back(Z[v]);
    }
    l.x.push_back(nan);
    l.y.push_back(nan);
    l.z.push_back(nan);
  }
  return l;
}

StlSharpEdges stlsharpedges(const rt::Matrix& tabc, const rt::Matrix& fnormals,
                            const rt::Matrix& vertices, double alphav) {
  StlSharpEdges e;
  e.indav = mesh_findsharpedges(tabc, fnormals, alphav, 1);
  if (e.indav.empty()) return e;
  EdgeLines l = edgelines(tabc, e.indav, vertices.col(0), vertices.col(1), vertices.col(2));
  e.Xav = std::move(l.x);
  e.Yav = std::move(l.y);
  e.Zav = std::move(l.z);
  return e;
}

rt::Matrix stlcolourwheel() {
  return wheel();
}

StlAnalysis analysestl(const rt::Matrix& faces, const rt::Matrix& vertices,
                       const rt::Matrix& fnormals, bool frommain,
                       const std::function<void(const std::string&)>& step) {
  StlAnalysisSettings s;
  if (frommain) s.select_cluster_angle = s.select_cluster_method = 1;
  return analysestl(faces, vertices, fnormals, s, step);
}

StlAnalysis analysestl(const rt::Matrix& faces, const rt::Matrix& vertices,
                       const rt::Matrix& fnormals, const StlAnalysisSettings& settings,
                       const std::function<void(const std::string&)>& step) {
  const auto tell = [&](const char* text) {
    if (step) step(text);
  };
  StlAnalysis a;
  tell("Computing vertex normals.");
  a.vnormals = mesh_vertexnormals(faces, fnormals).vnormals;
  tell("Computing edge table.");
  a.tabc = mesh_edgetabletri(faces);
  tell("Computing adjacency table.");
  a.adja = mesh_adjacenttabletri(a.tabc);
  tell("Computing triangle area.");
  a.tarea = mesh_areatri3d(faces, vertices);
  a.Colormap_dom = settings.Colormap_dom.empty() ? wheel() : settings.Colormap_dom;
  tell("Computing non-connected domains.");
  StlDomainTables d = stldomains(a.adja, a.tarea, fnormals, a.Colormap_dom);
  a.nbdom = d.nbdom;
  a.Indice_dom = std::move(d.Indice_dom);
  a.Area_dom = std::move(d.Area_dom);
  a.Alpha_dom = std::move(d.Alpha_dom);
  a.Color_dom = std::move(d.Color_dom);
  a.Colormap_cluster = settings.Colormap_cluster.empty() ? wheel() : settings.Colormap_cluster;
  tell("Searching clusters.");
  a.select_cluster_angle = settings.select_cluster_angle;
  a.select_cluster_method = settings.select_cluster_method;
  a.alphav = settings.alphav;
  StlClusterTables c = stlclusters(a.select_cluster_method, a.select_cluster_angle, fnormals,
                                   a.adja, a.tarea, a.Colormap_cluster);
  a.nbclu = c.nbclu;
  a.Indice_cluster = std::move(c.Indice_cluster);
  a.Area_cluster = std::move(c.Area_cluster);
  a.Normal_cluster = std::move(c.Normal_cluster);
  a.Color_cluster = std::move(c.Color_cluster);
  tell("Computing triangle aspect ratio.");
  AspectRatios ar = mesh_aspectratiotri3d(faces, vertices);
  a.aratio = std::move(ar.aratio);
  a.lmin = std::move(ar.lmin);
  a.lmax = std::move(ar.lmax);
  tell("Computing sharp edges.");
  StlSharpEdges e = stlsharpedges(a.tabc, fnormals, vertices, a.alphav);
  a.indav = std::move(e.indav);
  a.Xav = std::move(e.Xav);
  a.Yav = std::move(e.Yav);
  a.Zav = std::move(e.Zav);
  return a;
}

}  // namespace gn
