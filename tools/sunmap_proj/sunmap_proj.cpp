#include "tools/sunmap_proj/sunmap_proj.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/common/clip.hpp"

namespace gn::tools {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

double dist(Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// One edge of a triangle's image: an arc of a circle, or a straight segment.
struct EdgeImage {
  bool arc = false;
  Circle circle;
  double a0 = 0, a1 = 0;  // the arc's angles, a0 <= a1 < a0 + pi
  Point2 from, to;        // end images (for a straight edge)
  double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
};

EdgeImage edge_image(Point2 v1, Point2 v2, Point2 mid) {
  EdgeImage e;
  e.from = v1;
  e.to = v2;
  e.xmin = std::min(v1.x, v2.x);
  e.xmax = std::max(v1.x, v2.x);
  e.ymin = std::min(v1.y, v2.y);
  e.ymax = std::max(v1.y, v2.y);
  const auto circle = circle_through(mid, v1, v2);
  if (!circle) return e;
  e.arc = true;
  e.circle = *circle;
  const double a = angle_on_circle(v1, e.circle), b = angle_on_circle(v2, e.circle);
  e.a0 = std::min(a, b);
  e.a1 = std::max(a, b);
  if (e.a1 - e.a0 > kPi) {  // the image of an edge above the point is the shorter arc
    const double lo = e.a0;
    e.a0 = e.a1;
    e.a1 = lo + kTwoPi;
  }
  const auto inside = [&](double t) { return e.a0 < t && t < e.a1; };
  const Circle& c = e.circle;
  if (inside(kPi / 2) || inside(5 * kPi / 2)) e.ymax = c.c.y + c.r;
  if (inside(kPi) || inside(3 * kPi)) e.xmin = c.c.x - c.r;
  if (inside(3 * kPi / 2)) e.ymin = c.c.y - c.r;
  if (inside(kTwoPi)) e.xmax = c.c.x + c.r;
  return e;
}

// Crossings of the row at height y with an edge image, appended to xs.
void row_crossings(const EdgeImage& e, double y, double* xs, int& n) {
  if (y < e.ymin || y > e.ymax) return;
  if (!e.arc) {
    const double t = (y - e.from.y) / (e.to.y - e.from.y);
    if (t >= 0 && t <= 1) xs[n++] = e.from.x + t * (e.to.x - e.from.x);
    return;
  }
  const Circle& c = e.circle;
  const double dy = y - c.c.y, D = c.r * c.r - dy * dy;
  if (D <= 0) return;
  const double s = std::sqrt(D);
  double th, th2;
  if (s < c.r) {
    th = std::acos(s / c.r);
    if (dy < 0) th = kTwoPi - th;
    th2 = kPi - th;
    if (th2 < 0) th2 += kTwoPi;
  } else {
    th = 0;
    th2 = kPi;
  }
  for (double t : {th, th2}) {
    if ((t >= e.a0 && t <= e.a1) || (t + kTwoPi >= e.a0 && t + kTwoPi <= e.a1))
      xs[n++] = c.c.x + c.r * std::cos(t);
  }
}

// The sky grid of the chart with its weights, shared by all points.
struct Chart {
  std::size_t g = 0;
  double w = 0;
  std::vector<double> centres;
  std::vector<std::int32_t> base;  // -1 outside or below, 0 visible (column order)
  std::vector<double> weight;      // column order
  std::int64_t inside = 0, below = 0;
  double sum_weight = 0, sum_below = 0;
  std::size_t row0 = 1, row1 = 0;  // rows holding a visible cell (0-based, inclusive)
};

Chart build_chart(const SunmapJob& job, SkyProjection projection) {
  Chart ch;
  ch.g = static_cast<std::size_t>(job.grid);
  ch.w = 2.0 / job.grid;
  ch.centres = sky_cell_centres(job.grid);
  ch.base.assign(ch.g * ch.g, -1);
  ch.weight.assign(ch.g * ch.g, 0);
  bool any = false;
  for (std::size_t j = 0; j < ch.g; ++j)
    for (std::size_t i = 0; i < ch.g; ++i) {
      const double x = ch.centres[i], y = ch.centres[j], r2 = x * x + y * y;
      if (r2 > 1) continue;
      ++ch.inside;
      const Vec3 u = sky_direction(x, y, SkyProjection::Stereographic);
      const std::size_t cell = i * ch.g + j;
      double& W = ch.weight[cell];
      if (projection == SkyProjection::Equivalent) W = std::pow(2 / (1 + r2), 2);
      if (projection == SkyProjection::Orthographic) W = 4 * (1 - r2) / std::pow(1 + r2, 3);
      ch.sum_weight += W;
      if (job.object_map && below_true_horizon(u, job.frame_z)) {
        ++ch.below;
        ch.sum_below += W;
        continue;
      }
      ch.base[cell] = 0;
      if (!any) ch.row0 = j;
      ch.row1 = j;
      any = true;
    }
  return ch;
}

// Draws the clipped triangles as seen from point P into the raster; returns the count and
// the weight of the cells they cover.
void fill_point(const Chart& ch, std::span<const Triangle> tris, const Vec3& P,
                std::vector<std::int32_t>& raster, std::int64_t& hidden, double& hidden_weight) {
  const std::size_t g = ch.g;
  const double w = ch.w;
  for (std::size_t k = 0; k < tris.size(); ++k) {
    const Triangle& t = tris[k];
    Vec3 d[3];
    Point2 v[3];
    for (int m = 0; m < 3; ++m) {
      d[m] = {t.v[m].x - P.x, t.v[m].y - P.y, t.v[m].z - P.z};
      v[m] = stereographic_image(d[m]);
    }
    if (dist(v[0], v[1]) < 1e-5 || dist(v[1], v[2]) < 1e-5 || dist(v[2], v[0]) < 1e-5) continue;
    if (!circle_through(v[0], v[1], v[2])) continue;
    const auto mid = [&](int a, int b) {
      return stereographic_image(
          {(d[a].x + d[b].x) / 2, (d[a].y + d[b].y) / 2, (d[a].z + d[b].z) / 2});
    };
    const EdgeImage edges[3] = {edge_image(v[0], v[1], mid(0, 1)),
                                edge_image(v[1], v[2], mid(1, 2)),
                                edge_image(v[2], v[0], mid(2, 0))};
    // Only rows inside some edge's box can collect crossings.
    double ylo = edges[0].ymin, yhi = edges[0].ymax;
    for (const EdgeImage& e : edges) {
      ylo = std::min(ylo, e.ymin);
      yhi = std::max(yhi, e.ymax);
    }
    if (!(ylo <= 1 && yhi >= -1)) continue;
    const double jlo = std::max(std::floor((ylo + 1) / w - 1), static_cast<double>(ch.row0));
    const double jhi = std::min(std::ceil((yhi + 1) / w + 1), static_cast<double>(ch.row1));
    const std::int32_t number = static_cast<std::int32_t>(k + 1);
    for (double jj = jlo; jj <= jhi; ++jj) {
      const std::size_t j = static_cast<std::size_t>(jj);
      const double y = ch.centres[j];
      double xs[6];
      int n = 0;
      for (const EdgeImage& e : edges) row_crossings(e, y, xs, n);
      if (n == 0 || n % 2 == 1) continue;
      for (int a = 1; a < n; ++a)  // at most six crossings
        for (int b = a; b > 0 && xs[b] < xs[b - 1]; --b) std::swap(xs[b], xs[b - 1]);
      for (int p = 0; p < n; p += 2) {
        const double xa = xs[p], xb = xs[p + 1];
        if (!(xa <= 1 && xb >= -1)) continue;
        const double lo = std::max(std::trunc((xa + 1) / w - 1), 1.0);
        const double hi = std::min(std::trunc((xb + 1) / w + 1), static_cast<double>(g));
        for (double ii = lo; ii <= hi; ++ii) {
          const std::size_t i = static_cast<std::size_t>(ii) - 1;
          const std::size_t cell = i * g + j;
          if (raster[cell] != 0 || ch.centres[i] < xa || ch.centres[i] > xb) continue;
          raster[cell] = number;
          ++hidden;
          hidden_weight += ch.weight[cell];
        }
      }
    }
  }
}

}  // namespace

Point2 stereographic_image(const Vec3& d) {
  const double L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {(d.x / L) / (d.z / L + 1), (d.y / L) / (d.z / L + 1)};
}

std::optional<Circle> circle_through(Point2 p1, Point2 p2, Point2 p3) {
  const double det = (p1.x - p3.x) * (p2.y - p1.y) - (p1.x - p2.x) * (p3.y - p1.y);
  if (!(std::abs(det) >= 1e-6)) return std::nullopt;
  const Point2 m12{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2}, m13{(p1.x + p3.x) / 2, (p1.y + p3.y) / 2};
  const double t = ((m13.x - m12.x) * (p1.x - p3.x) - (m13.y - m12.y) * (p3.y - p1.y)) / det;
  Circle c;
  c.c = {m12.x + (p2.y - p1.y) * t, m12.y + (p1.x - p2.x) * t};
  c.r = dist(p1, c.c);
  return c;
}

double angle_on_circle(Point2 p, const Circle& circle) {
  const double dx = p.x - circle.c.x;
  if (std::abs(dx) < circle.r) {
    const double a = std::acos(dx / circle.r);
    return p.y - circle.c.y < 0 ? kTwoPi - a : a;
  }
  return dx < 0 ? kPi : 0;
}

SunmapResult sunmap_proj(SunmapJob& job, const SunmapOptions& options, const StageReport& stage) {
  SceneInput& s = job.scene;
  const std::size_t np = s.PX.size();
  if (options.shift) {
    if (stage) stage("Shifting ...");
    shift_points_off_edges(s.faces, s.X, s.Y, s.PX, s.PY);
  }
  std::vector<Triangle> object_tris;
  if (job.object_map) clip_scene_at_height(s.faces, s.X, s.Y, s.Z, -1, object_tris);
  if (stage) stage("Building grid ...");
  const Chart ch = build_chart(job, options.projection);

  SunmapResult result;
  result.factors.assign(np, 0);
  result.grid = ch.base;
  const bool weighted = options.projection != SkyProjection::Stereographic;
#pragma omp parallel
  {
    std::vector<std::int32_t> raster(ch.base.size());
    std::vector<Triangle> own_tris;
    double clipped_at = 0;
    bool clipped = false;
#pragma omp for schedule(dynamic, 8)
    for (std::size_t p = 0; p < np; ++p) {
      const Vec3 P{s.PX[p], s.PY[p], s.PZ[p]};
      if (!job.object_map && (!clipped || P.z != clipped_at)) {
        // Free points: only what lies above the point's own height can hide its sky; a
        // point at 0 is cut like any other, just above itself.
        clip_scene_above(s.faces, s.X, s.Y, s.Z, P.z + kHeightTolerance, own_tris);
        clipped_at = P.z;
        clipped = true;
      }
      std::copy(ch.base.begin(), ch.base.end(), raster.begin());
      std::int64_t hidden = 0;
      double hidden_weight = 0;
      fill_point(ch, job.object_map ? object_tris : own_tris, P, raster, hidden, hidden_weight);
      result.factors[p] = weighted
                              ? 100 * (ch.sum_weight - hidden_weight - ch.sum_below) / ch.sum_weight
                              : 100.0 * static_cast<double>(ch.inside - hidden - ch.below) /
                                    static_cast<double>(ch.inside);
      if (p + 1 == np) result.grid = raster;
    }
  }
  return result;
}

}  // namespace gn::tools
