#include "tools/maskcalc/maskcalc.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "tools/common/clip.hpp"
#include "tools/common/scene_job.hpp"

namespace gn::maskcalc {

using tools::Vec3;

namespace {

double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double norm(const Vec3& a) {
  return std::sqrt(dot(a, a));
}
Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 along(const Vec3& a, double s, const Vec3& d) {
  return {a.x + s * d.x, a.y + s * d.y, a.z + s * d.z};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The view point (the origin) lies in the plane of the triangle, to rounding: the triangle
// is seen edge-on and covers no sky, and the arcs of its rows would pass through the view
// point, where they have no defined angle. Measured as the sine of the angle under which
// the plane is seen from the farthest corner; a triangle without area has no plane and is
// seen as a line.
bool seen_edge_on(const Vec3& a, const Vec3& b, const Vec3& c) {
  constexpr double kSine = 1e-10;
  const Vec3 n = cross(sub(b, a), sub(c, a));
  const double volume = dot(n, a);
  const double far = std::max({dot(a, a), dot(b, b), dot(c, c)});
  return volume * volume <= kSine * kSine * dot(n, n) * far;
}

// Rounding can push a cosine just past 1, where acos has no value.
double acos_clamped(double c) {
  return std::acos(std::clamp(c, -1.0, 1.0));
}

// Appends the small triangles of pattern row r (1-based, r < m) as 1-based vertex triples.
void pattern_row(int m, int r, std::vector<std::int32_t>& out) {
  std::int32_t first = 1;  // first vertex of row r; row i holds m - i + 1 vertices
  for (int i = 1; i < r; ++i) first += m - i + 1;
  const std::int32_t next = first + (m - r + 1);
  for (int k = 1; k <= m - r; ++k) {
    const std::int32_t a = first + k - 1, b = next + k - 1;
    out.insert(out.end(), {a, a + 1, b});
    if (k < m - r) out.insert(out.end(), {a + 1, b + 1, b});
  }
}

// The projected vertices of one subdivided triangle, row by row; memory O(m).
class Subdivider {
 public:
  Subdivider(int m, Projection projection)
      : m_(m),
        projection_(projection),
        edge_{std::vector<Vec3>(m), std::vector<Vec3>(m), std::vector<Vec3>(m)},
        row_(m) {}

  // Fills out with the m(m + 1)/2 rows of chart x, chart y and distance.
  void vertices(const KeptTriangle& t, std::span<double> out) {
    const Vec3 corner[3] = {t.a, t.b, t.c};
    double angle[3];
    for (int e = 0; e < 3; ++e) angle[e] = arc_points(m_, corner[e], corner[(e + 1) % 3], edge_[e]);
    int base = 0;
    if (angle[1] > angle[base]) base = 1;
    if (angle[2] > angle[base]) base = 2;
    // L ends at the base's first point, R starts at its last one.
    const std::vector<Vec3>& B = edge_[base];
    const std::vector<Vec3>& L = edge_[(base + 2) % 3];
    const std::vector<Vec3>& R = edge_[(base + 1) % 3];
    double* at = out.data();
    at = emit(B, m_, at);
    for (int r = 2; r <= m_ - 2; ++r) {
      const int n = m_ - r + 1;
      arc_points(n, L[m_ - r], R[r - 1], row_);
      at = emit(row_, n, at);
    }
    row_[0] = L[1];
    row_[1] = R[m_ - 2];
    at = emit(row_, 2, at);
    row_[0] = L[0];
    emit(row_, 1, at);
  }

 private:
  double* emit(const std::vector<Vec3>& pts, int n, double* at) const {
    for (int i = 0; i < n; ++i, at += 3) {
      const Vec3 q = project(pts[i], projection_);
      at[0] = q.x;
      at[1] = q.y;
      at[2] = q.z;
    }
    return at;
  }

  int m_;
  Projection projection_;
  std::vector<Vec3> edge_[3];
  std::vector<Vec3> row_;
};

// Distance on the chart of point p from the line through a and b (from a when they meet).
double offline(const double* a, const double* b, const double* p) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], wx = p[0] - a[0], wy = p[1] - a[1];
  const double len = std::hypot(ux, uy);
  return len > 0 ? std::abs(ux * wy - uy * wx) / len : std::hypot(wx, wy);
}

// Subdivided triangles computed at once: about this many vertices (at least one triangle),
// 24 MB, so that a run holds the same whatever the scene while the threads meet seldom.
constexpr std::size_t kBatchVertices = std::size_t{1} << 20;
// Pieces go to the sink in runs of about this many small triangles.
constexpr std::size_t kChunk = std::size_t{1} << 14;

// The vertices of every kept triangle, subdivided in batches on the run's threads and handed
// to the sink in order; a triangle that shows straight is joined when `join`: its corners
// (vertices 1, m and last) move to the start of its block. Returns which were joined.
std::vector<std::uint8_t> put_all_vertices(std::span<const KeptTriangle> kept, int m,
                                           Projection projection, bool join, MaskSink& sink) {
  const std::size_t per_vertex = std::size_t(m) * (m + 1) / 2, values = 3 * per_vertex;
  const std::size_t batch = std::max<std::size_t>(1, kBatchVertices / per_vertex);
  std::vector<std::uint8_t> joined(kept.size(), 0);
  // Left unset: each thread's first writes fault its pages in, none are zeroed first.
  const std::unique_ptr<double[]> blocks(new double[values * std::min(batch, kept.size())]);
  for (std::size_t first = 0; first < kept.size(); first += batch) {
    const auto n = static_cast<std::int64_t>(std::min(batch, kept.size() - first));
#pragma omp parallel if (n > 1)
    {
      Subdivider subdivider(m, projection);
#pragma omp for schedule(dynamic, 16)
      for (std::int64_t i = 0; i < n; ++i) {
        double* block = &blocks[values * std::size_t(i)];
        const std::size_t k = first + std::size_t(i);
        subdivider.vertices(kept[k], {block, values});
        // A block with a value that is not a number is written whole: the sink sees it.
        joined[k] = join && tools::all_finite({block, values}) &&
                    shows_straight({block, values}, m, kShowsStraight);
        if (joined[k]) {
          std::copy_n(block + 3 * (m - 1), 3, block + 3);
          std::copy_n(block + values - 3, 3, block + 6);
        }
      }
    }
    // Runs of whole blocks go out at once.
    std::size_t from = 0, to = 0;
    for (std::int64_t i = 0; i < n; ++i, to += values) {
      if (!joined[first + std::size_t(i)]) continue;
      sink.vertices(std::span<const double>(&blocks[from], to + 9 - from));
      from = to + values;
    }
    if (to > from) sink.vertices(std::span<const double>(&blocks[from], to - from));
  }
  return joined;
}

// The pieces: a joined triangle's one piece, or the pattern shifted by the triangle's first
// vertex.
void put_all_triangles(std::span<const KeptTriangle> kept, int m,
                       const std::vector<std::uint8_t>& joined, MaskSink& sink) {
  const std::vector<std::int32_t> pattern = subdivision_pattern(m);
  const auto per_vertex = static_cast<std::int32_t>(std::int64_t{m} * (m + 1) / 2);
  std::vector<std::int32_t> out;
  out.reserve(4 * kChunk);
  auto piece = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t face) {
    out.insert(out.end(), {a, b, c, face});
    if (out.size() == 4 * kChunk) {
      sink.triangles(out);
      out.clear();
    }
  };
  std::int32_t offset = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (joined[k]) {
      piece(offset + 1, offset + 2, offset + 3, kept[k].face);
      offset += 3;
      continue;
    }
    for (std::size_t i = 0; i < pattern.size(); i += 3)
      piece(offset + pattern[i], offset + pattern[i + 1], offset + pattern[i + 2], kept[k].face);
    offset += per_vertex;
  }
  if (!out.empty()) sink.triangles(out);
}

bool put_mask(std::span<const KeptTriangle> kept, std::int32_t p, Projection projection, bool join,
              MaskSink& sink) {
  std::int32_t nvo = 0, nfo = 0;
  if (!mask_counts(kept.size(), p, nvo, nfo)) return false;
  sink.counts(nvo, nfo);
  if (kept.empty()) return true;
  const int m = p + 2;
  const std::vector<std::uint8_t> joined = put_all_vertices(kept, m, projection, join, sink);
  put_all_triangles(kept, m, joined, sink);
  if (join) {  // a joined triangle: 3 vertices and one piece
    const auto n = std::count(joined.begin(), joined.end(), 1);
    const std::int64_t per_vertex = std::int64_t{m} * (m + 1) / 2, per_face = (m - 1) * (m - 1);
    sink.counts(static_cast<std::int32_t>(nvo - n * (per_vertex - 3)),
                static_cast<std::int32_t>(nfo - n * (per_face - 1)));
  }
  return true;
}

}  // namespace

Cut cut_at_view_point(std::span<const std::int32_t> faces, std::span<const double> vertices,
                      bool view_point_at_zero) {
  Cut cut;
  const std::size_t nf = faces.size() / 3;
  cut.kept.reserve(nf);
  auto vertex = [&](std::int32_t n) {
    const double* v = &vertices[3 * static_cast<std::size_t>(n - 1)];
    return Vec3{v[0], v[1], v[2]};
  };
  const double hh = tools::kHeightTolerance;
  for (std::size_t f = 0; f < nf; ++f) {
    const auto face = static_cast<std::int32_t>(f + 1);
    Vec3 a = vertex(faces[3 * f]), b = vertex(faces[3 * f + 1]), c = vertex(faces[3 * f + 2]);
    if (seen_edge_on(a, b, c)) continue;
    if (view_point_at_zero || (a.z >= hh && b.z >= hh && c.z >= hh)) {
      cut.kept.push_back({a, b, c, face});
      continue;
    }
    if (a.z < hh && b.z < hh && c.z < hh) continue;
    Vec3 d{0, 0, -1};
    const int kept = tools::split_triangle_at_height(hh, a, b, c, d);
    for (const Vec3& v : {a, b, c, b, d, c})
      cut.cut_record.insert(cut.cut_record.end(), {v.x, v.y, v.z});
    if (kept >= 1) cut.kept.push_back({a, b, c, face});
    if (kept == 2) cut.kept.push_back({b, d, c, face});
  }
  return cut;
}

std::vector<std::int32_t> subdivision_pattern(int m) {
  std::vector<std::int32_t> out;
  for (int r = 1; r < m; ++r) pattern_row(m, r, out);
  return out;
}

double arc_points(int n, const Vec3& pa, const Vec3& pb, std::span<Vec3> out) {
  const double ra = norm(pa), rb = norm(pb);
  const Vec3 D = sub(pb, pa);
  const double c = norm(D);
  // A corner at the view point is seen under no defined angle: space its points evenly.
  const double alpha = ra > 0 && rb > 0 ? acos_clamped(dot(pa, pb) / (ra * rb)) : 0.0;
  if (alpha < 0.001 || c == 0) {
    for (int k = 0; k < n; ++k) out[k] = along(pa, static_cast<double>(k) / (n - 1), D);
    return alpha;
  }
  const double cba = std::cos(acos_clamped(-dot(D, pa) / (ra * c)));
  const double cbb = std::cos(acos_clamped(dot(D, pb) / (rb * c)));
  for (int k = 0; k < n; ++k) {
    const double th = k * alpha / (n - 1);
    const double ct = std::cos(th), cat = std::cos(alpha - th);
    const double s = (ra * cat - rb * ct + c * ct * cbb) / (c * (ct * cbb + cat * cba));
    out[k] = along(pa, s, D);
  }
  return alpha;
}

Vec3 project(const Vec3& v, Projection projection) {
  const double r = norm(v);
  switch (projection) {
    case Projection::stereographic: {
      if (r < 1e-6) return {0, 0, 0};
      const double d = v.z / r + 1;
      return {(v.x / r) / d, (v.y / r) / d, r};
    }
    case Projection::equivalent: {
      const double rho = std::max(std::hypot(v.x, v.y), 1e-10);
      const double zeta = std::numbers::pi / 2 - std::atan(v.z / rho);
      const double k = std::numbers::sqrt2 * std::sin(zeta / 2) / rho;
      return {k * v.x, k * v.y, r};
    }
    case Projection::orthographic:
      break;
  }
  const double rr = std::max(r, 1e-10);
  return {v.x / rr, v.y / rr, r};
}

bool mask_counts(std::size_t ntri, std::int32_t p, std::int32_t& nvo, std::int32_t& nfo) {
  if (p < 1 || p > kMaxPrecision) return false;
  const std::int64_t m = std::int64_t{p} + 2;
  const std::int64_t per_vertex = m * (m + 1) / 2, per_face = (m - 1) * (m - 1);
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto n = static_cast<std::int64_t>(std::min<std::size_t>(ntri, kMax + 1ull));
  if (n > 0 && (per_vertex > kMax / n || per_face > kMax / n)) return false;
  nvo = static_cast<std::int32_t>(n * per_vertex);
  nfo = static_cast<std::int32_t>(n * per_face);
  return true;
}

bool shows_straight(std::span<const double> xyr, int m, double tol) {
  auto at = [&](std::size_t i) { return &xyr[3 * i]; };
  const std::size_t apex = xyr.size() / 3 - 1;
  std::size_t first = 0;  // first point of row r; its last is first + m - r
  for (int r = 1; r <= m; ++r) {
    const std::size_t last = first + static_cast<std::size_t>(m - r);
    if (offline(at(0), at(apex), at(first)) > tol) return false;                               // side L
    if (offline(at(static_cast<std::size_t>(m - 1)), at(apex), at(last)) > tol) return false;  // side R
    first = last + 1;
  }
  for (int k = 1; k < m - 1; ++k)  // the base
    if (offline(at(0), at(static_cast<std::size_t>(m - 1)), at(static_cast<std::size_t>(k))) > tol)
      return false;
  return true;
}

bool write_mask(std::span<const KeptTriangle> kept, std::int32_t p, Projection projection,
                MaskSink& sink) {
  return put_mask(kept, p, projection, false, sink);
}

bool write_shown_mask(std::span<const KeptTriangle> kept, std::int32_t p, Projection projection,
                      MaskSink& sink) {
  return put_mask(kept, p, projection, true, sink);
}

}  // namespace gn::maskcalc
