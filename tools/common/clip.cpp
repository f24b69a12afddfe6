#include "tools/common/clip.hpp"

#include "tools/common/large_tables.hpp"

namespace gn::tools {

namespace {

bool crosses(double z1, double z2, double hh) {
  return (z1 - hh) * (z2 - hh) < 0;
}

Vec3 crossing(const Vec3& p, const Vec3& q, double hh) {
  const double t = (hh - p.z) / (q.z - p.z);
  return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), hh};
}

}  // namespace

int split_triangle_at_height(double hh, Vec3& A, Vec3& B, Vec3& C, Vec3& D) {
  const bool ab = crosses(A.z, B.z, hh), bc = crosses(B.z, C.z, hh), ca = crosses(C.z, A.z, hh);
  if (ab && bc) {
    const Vec3 pab = crossing(A, B, hh), pbc = crossing(B, C, hh);
    if (B.z >= hh) {
      A = pab;
      C = pbc;
      return 1;
    }
    // (A, Pab, C) and (Pab, Pbc, C): second as (B, D, C) with B = Pab, D = Pbc.
    B = pab;
    D = pbc;
    return 2;
  }
  if (ab && ca) {
    const Vec3 pab = crossing(A, B, hh), pca = crossing(C, A, hh);
    if (A.z >= hh) {
      B = pab;
      C = pca;
      return 1;
    }
    // (Pab, B, Pca) and (B, C, Pca).
    D = C;
    A = pab;
    C = pca;
    return 2;
  }
  if (bc && ca) {
    const Vec3 pbc = crossing(B, C, hh), pca = crossing(C, A, hh);
    if (C.z >= hh) {
      A = pca;
      B = pbc;
      return 1;
    }
    // (A, B, Pca) and (B, Pbc, Pca).
    D = pbc;
    C = pca;
    return 2;
  }
  // A vertex lies exactly on the plane while the others are on both sides, or nothing
  // rises above it. Keep the part on or above the plane, in the face's vertex order.
  Vec3* v[3] = {&A, &B, &C};
  for (int r = 0; r < 3; ++r) {
    Vec3& p = *v[(r + 1) % 3];
    Vec3& q = *v[(r + 2) % 3];
    if (v[r]->z == hh && crosses(p.z, q.z, hh)) {
      const Vec3 x = crossing(p, q, hh);
      if (p.z > hh)
        q = x;  // (R, P, X)
      else
        p = x;  // (R, X, Q)
      return 1;
    }
  }
  return 0;
}

void clip_scene_above(std::span<const std::int32_t> faces, std::span<const double> X,
                      std::span<const double> Y, std::span<const double> Z, double hh,
                      std::vector<Triangle>& out) {
  out.clear();
  const std::size_t nf = faces.size() / 3;
  reserve_large(out, 2 * nf);
  auto vertex = [&](std::int32_t n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    return Vec3{X[i], Y[i], Z[i]};
  };
  for (std::size_t f = 0; f < nf; ++f) {
    Vec3 a = vertex(faces[3 * f]), b = vertex(faces[3 * f + 1]), c = vertex(faces[3 * f + 2]);
    if (a.z < hh && b.z < hh && c.z < hh) continue;
    if (a.z >= hh && b.z >= hh && c.z >= hh) {
      out.push_back({{a, b, c}});
      continue;
    }
    Vec3 d{0, 0, -1};
    const int kept = split_triangle_at_height(hh, a, b, c, d);
    if (kept >= 1) out.push_back({{a, b, c}});
    if (kept == 2) out.push_back({{b, d, c}});
  }
}

std::size_t clip_scene_at_height(std::span<const std::int32_t> faces, std::span<const double> X,
                                 std::span<const double> Y, std::span<const double> Z, double h,
                                 std::vector<Triangle>& out) {
  if (h == 0) {
    out.clear();
    const std::size_t nf = faces.size() / 3;
    reserve_large(out, 2 * nf);
    for (std::size_t f = 0; f < nf; ++f) {
      Triangle t;
      for (int m = 0; m < 3; ++m) {
        const std::size_t i = static_cast<std::size_t>(faces[3 * f + m] - 1);
        t.v[m] = {X[i], Y[i], Z[i]};
      }
      out.push_back(t);
    }
    return out.size();
  }
  const double hh = h > 0 ? h + kHeightTolerance : kHeightTolerance;
  clip_scene_above(faces, X, Y, Z, hh, out);
  return out.size();
}

std::size_t clip_scene_below_points(std::span<const std::int32_t> faces,
                                    std::span<const double> X, std::span<const double> Y,
                                    std::span<const double> Z, double zlow,
                                    std::vector<Triangle>& out) {
  if (zlow == 0) return clip_scene_at_height(faces, X, Y, Z, 0, out);
  clip_scene_above(faces, X, Y, Z, zlow + kHeightTolerance, out);
  return out.size();
}

}  // namespace gn::tools
