#include "platform/graphics/polygons.hpp"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace hg {

// Newell's normal of a polygon (right-hand rule, length twice its area).
Vec3 newell(const std::vector<Vec3>& poly) {
  return newell(poly.data(), poly.size());
}

Vec3 newell(const Vec3* p, std::size_t size) {
  Vec3 n;
  for (std::size_t k = 0; k < size; ++k) {
    const Vec3& a = p[k];
    const Vec3& b = p[k + 1 == size ? 0 : k + 1];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

namespace {

// What the tessellator's callbacks fill. Vertex data are point numbers plus one, since the
// tessellator passes null for the absent ones of a merge.
struct TessRun {
  const std::vector<Vec3>* poly = nullptr;
  std::vector<std::array<std::size_t, 3>>* out = nullptr;
  std::vector<Crossing>* crossings = nullptr;
  std::array<std::size_t, 3> tri{};
  int corner = 0;
  bool failed = false;
};

void* tag(std::size_t point) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(point + 1));
}
std::size_t point_of(void* data) {
  return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(data) - 1);
}

extern "C" {
void GLAPIENTRY tess_vertex(void* data, void* user) {
  auto& r = *static_cast<TessRun*>(user);
  r.tri[static_cast<std::size_t>(r.corner++)] = point_of(data);
  if (r.corner == 3) r.out->push_back(r.tri), r.corner = 0;
}
// Asking for edge flags makes the tessellator give plain triangles, never fans or strips.
void GLAPIENTRY tess_edge_flag(GLboolean, void*) {}
void GLAPIENTRY tess_combine(GLdouble coords[3], void* data[4], GLfloat weight[4], void** out,
                             void* user) {
  auto& r = *static_cast<TessRun*>(user);
  const std::size_t n = r.poly->size();
  // The new point takes its colour and vertex from the corner that weighs most in it.
  std::size_t corner = 0;
  float best = -1;
  for (int k = 0; k < 4; ++k) {
    if (data[k] == nullptr || weight[k] <= best) continue;
    best = weight[k];
    const std::size_t p = point_of(data[k]);
    corner = p < n ? p : (*r.crossings)[p - n].corner;
  }
  r.crossings->push_back({Vec3{coords[0], coords[1], coords[2]}, corner});
  *out = tag(n + r.crossings->size() - 1);
}
void GLAPIENTRY tess_error(GLenum, void* user) { static_cast<TessRun*>(user)->failed = true; }
}

using Callback = void(GLAPIENTRY*)();

struct TessDeleter {
  void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

// One tessellator per thread, made on first use: it holds no state between polygons.
GLUtesselator* tessellator() {
  thread_local std::unique_ptr<GLUtesselator, TessDeleter> tess = [] {
    std::unique_ptr<GLUtesselator, TessDeleter> t(gluNewTess());
    if (!t) return t;
    gluTessCallback(t.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&tess_vertex));
    gluTessCallback(t.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&tess_edge_flag));
    gluTessCallback(t.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&tess_combine));
    gluTessCallback(t.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&tess_error));
    gluTessProperty(t.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    return t;
  }();
  return tess.get();
}

// A quadrilateral turning the same way at every corner (seen along its normal): its fan is
// its fill, without the tessellator's cost for the many quadrilaterals of a mesh.
bool convex_quad(const std::vector<Vec3>& q, const Vec3& nrm) {
  for (std::size_t k = 0; k < 4; ++k) {
    const Vec3 turn = cross(q[(k + 1) % 4] - q[k], q[(k + 2) % 4] - q[(k + 1) % 4]);
    if (!(dot(turn, nrm) > 0)) return false;
  }
  return true;
}

void fan(std::size_t n, std::vector<std::array<std::size_t, 3>>& out) {
  for (std::size_t k = 1; k + 1 < n; ++k) out.push_back({0, k, k + 1});
}

}  // namespace

void triangulate(const std::vector<Vec3>& poly, std::vector<std::array<std::size_t, 3>>& out,
                 std::vector<Crossing>& crossings) {
  const std::size_t n = poly.size();
  out.clear();
  crossings.clear();
  if (n < 3) return;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return;
  }
  const Vec3 nrm = newell(poly);
  if (n == 4 && convex_quad(poly, nrm)) return fan(n, out);
  GLUtesselator* tess = tessellator();
  if (tess == nullptr) return fan(n, out);
  TessRun run{&poly, &out, &crossings};
  // Along the outline's own normal, the triangles turn as its corners do; a tessellator left
  // to find it (a bow-tie's lobes cancel to none) picks one itself.
  gluTessNormal(tess, nrm.x, nrm.y, nrm.z);
  std::vector<std::array<GLdouble, 3>> coords(n);
  gluTessBeginPolygon(tess, &run);
  gluTessBeginContour(tess);
  for (std::size_t k = 0; k < n; ++k) {
    coords[k] = {poly[k].x, poly[k].y, poly[k].z};
    gluTessVertex(tess, coords[k].data(), tag(k));
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  if (run.failed) {  // coordinates out of its range: a fan draws what there is
    out.clear();
    crossings.clear();
    fan(n, out);
  }
}

std::size_t outline_edges(std::size_t n, bool has_nan) {
  if (n < 2) return 0;
  return has_nan ? n - 1 : n;
}

}  // namespace hg
