#include "tools/sunmap_proj/sunmap_proj.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include <emmintrin.h>  // the x86-64 baseline

#include "tools/common/clip.hpp"
#include "tools/common/large_tables.hpp"
#include "tools/common/triangle_hierarchy.hpp"

namespace gn::tools {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The circle through three points in any arithmetic of doubles (one, or lanes of them):
// the determinant it divides by (circle_determinant), its centre and its squared radius
// from the first point (its radius is that point's distance to the centre).
template <class T>
void circle_parts(T x1, T y1, T x2, T y2, T x3, T y3, T& det, T& cx, T& cy, T& r2) {
  det = (x1 - x3) * (y2 - y1) - (x1 - x2) * (y3 - y1);
  const T m12x = (x1 + x2) / 2, m12y = (y1 + y2) / 2, m13x = (x1 + x3) / 2, m13y = (y1 + y3) / 2;
  const T t = ((m13x - m12x) * (x1 - x3) - (m13y - m12y) * (y3 - y1)) / det;
  cx = m12x + (y2 - y1) * t;
  cy = m12y + (x1 - x2) * t;
  const T dx = cx - x1, dy = cy - y1;
  r2 = dx * dx + dy * dy;
}

// circle_through, inlined into the drawing.
[[gnu::always_inline]] inline std::optional<Circle> circle_of(Point2 p1, Point2 p2, Point2 p3) {
  double det, cx, cy, r2;
  circle_parts(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, det, cx, cy, r2);
  if (!(std::abs(det) >= 1e-6)) return std::nullopt;
  return Circle{{cx, cy}, std::sqrt(r2)};
}

// Whether the distance between a and b, sqrt(dx^2 + dy^2), is below 1e-5; the square root is
// taken only where dx^2 + dy^2 lies within 1e-6 of 1e-10 (beyond, the rounded root lies on
// the same side of 1e-5).
bool closer_than_1e5(Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, s = dx * dx + dy * dy;
  if (s > 1.000001e-10) return false;
  if (s < 0.999999e-10) return true;
  return std::sqrt(s) < 1e-5;
}

// Two lanes of doubles; each operation rounds in each lane as the scalar one does.
using Lanes = double __attribute__((vector_size(16)));

Lanes lanes_sqrt(Lanes x) {
  return _mm_sqrt_pd(x);
}

// stereographic_image of a and of b, side by side: each lane takes its operations in the
// same order, so the images are the same numbers (the divisions and square roots, which
// bound the drawing's images, go two at a time).
void stereographic_images(const Vec3& a, const Vec3& b, Point2& ia, Point2& ib) {
  const Lanes x = {a.x, b.x}, y = {a.y, b.y}, z = {a.z, b.z};
  const Lanes L = lanes_sqrt(x * x + y * y + z * z);
  const Lanes below = z / L + 1;
  const Lanes u = (x / L) / below, w = (y / L) / below;
  ia = {u[0], w[0]};
  ib = {u[1], w[1]};
}

// The determinant circle_through divides by: below 1e-6 the points count as in line.
double circle_determinant(Point2 p1, Point2 p2, Point2 p3) {
  return (p1.x - p3.x) * (p2.y - p1.y) - (p1.x - p2.x) * (p3.y - p1.y);
}

// One edge of a triangle's image: an arc of a circle, or a straight segment.
struct EdgeImage {
  bool arc = false;
  Circle circle;
  double a0 = 0, a1 = 0;  // the arc's angles, a0 <= a1 < a0 + pi, once `angles` is set
  bool angles = false;
  Point2 from, to;        // end images (for a straight edge)
  double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
  // For the quick rows: the directions (cos, sin) of the angles a0 and a1 and the bound of
  // the difference between a crossing and its quick value; `quick` when the arc is short
  // enough to be told by the two directions.
  Point2 start, end;
  double slack = 0;
  bool quick = false;
};

// The direction (cos a, sin a) of the angle a = angle_on_circle(p, circle), from the same
// cosine (its sine up to the rounding of the square root).
Point2 direction_on_circle(Point2 p, const Circle& c) {
  const double dx = p.x - c.c.x;
  if (!(std::abs(dx) < c.r)) return {dx < 0 ? -1.0 : 1.0, 0.0};
  const double q = dx / c.r, sine = std::sqrt(std::max(1 - q * q, 0.0));
  return {q, p.y - c.c.y < 0 ? -sine : sine};
}

// circle_through(a[0], a[1], a[2]) and circle_through(b[0], b[1], b[2]), side by side.
[[gnu::always_inline]] inline void circles_through(const Point2* a, const Point2* b,
                                                   std::optional<Circle>& ca,
                                                   std::optional<Circle>& cb) {
  Lanes det, cx, cy, r2;
  const auto pair = [](double u, double w) { return Lanes{u, w}; };
  circle_parts(pair(a[0].x, b[0].x), pair(a[0].y, b[0].y), pair(a[1].x, b[1].x),
               pair(a[1].y, b[1].y), pair(a[2].x, b[2].x), pair(a[2].y, b[2].y), det, cx, cy, r2);
  const Lanes r = lanes_sqrt(r2);
  const auto lane = [&](int k) -> std::optional<Circle> {
    if (!(std::abs(det[k]) >= 1e-6)) return std::nullopt;
    return Circle{{cx[k], cy[k]}, r[k]};
  };
  ca = lane(0);
  cb = lane(1);
}

// direction_on_circle of a and of b, side by side (the same operations in each lane).
[[gnu::always_inline]] inline void directions_on_circle(Point2 a, Point2 b, const Circle& c,
                                                        Point2& da, Point2& db) {
  const Lanes dx = {a.x - c.c.x, b.x - c.c.x}, q = dx / c.r;
  Lanes rest = 1 - q * q;
  rest = rest < 0 ? Lanes{0, 0} : rest;  // std::max(rest, 0.0), NaN kept
  const Lanes sine = lanes_sqrt(rest);
  const auto lane = [&](int k, Point2 p) -> Point2 {
    if (!(std::abs(dx[k]) < c.r)) return {dx[k] < 0 ? -1.0 : 1.0, 0.0};
    return {q[k], p.y - c.c.y < 0 ? -sine[k] : sine[k]};
  };
  da = lane(0, a);
  db = lane(1, b);
}

// The arc's angles from those of its ends, as the plain drawing takes them; returns whether
// `from` starts the arc.
bool arc_angles(EdgeImage& e) {
  const double a = angle_on_circle(e.from, e.circle), b = angle_on_circle(e.to, e.circle);
  e.a0 = std::min(a, b);
  e.a1 = std::max(a, b);
  bool from_starts = a <= b;
  if (e.a1 - e.a0 > kPi) {  // the image of an edge above the point is the shorter arc
    const double lo = e.a0;
    e.a0 = e.a1;
    e.a1 = lo + kTwoPi;
    from_starts = !from_starts;
  }
  e.angles = true;
  return from_starts;
}

// Widens an arc's box to the extreme points of its circle that lie inside its angles.
void box_by_angles(EdgeImage& e) {
  const auto inside = [&](double t) { return e.a0 < t && t < e.a1; };
  const Circle& c = e.circle;
  if (inside(kPi / 2) || inside(5 * kPi / 2)) e.ymax = c.c.y + c.r;
  if (inside(kPi) || inside(3 * kPi)) e.xmin = c.c.x - c.r;
  if (inside(3 * kPi / 2)) e.ymin = c.c.y - c.r;
  if (inside(kTwoPi)) e.xmax = c.c.x + c.r;
}

// Below this, a sine between two directions of a circle (an end's and an axis's, or the
// two ends') is not trusted to tell on which side of each other their angles lie: the
// angles and the directions come from the same cosine and agree far more closely.
constexpr double kEndSide = 1e-6;
constexpr double kQuickSpanCos = -0.9999995;  // cos(pi - 1e-3)

// The arc, its ends and its box as arc_angles and box_by_angles give them, told by the end
// directions alone (no arc cosine) when every side they decide lies beyond kEndSide; false
// otherwise, with nothing changed. An arc shorter than half a turn runs counterclockwise
// from `start` to `end`; an axis direction d lies inside it exactly when d is
// counterclockwise of `start` and clockwise of `end`.
[[gnu::always_inline]] inline bool arc_by_ends(EdgeImage& e) {
  Point2 u, v;
  directions_on_circle(e.from, e.to, e.circle, u, v);
  const double turn = u.x * v.y - u.y * v.x;  // the sine from `from` to `to`
  if (!(std::abs(turn) >= kEndSide)) return false;
  const Point2 s = turn > 0 ? u : v, t = turn > 0 ? v : u;
  if (!(std::min({std::abs(s.x), std::abs(s.y), std::abs(t.x), std::abs(t.y)}) >= kEndSide))
    return false;
  e.start = s;
  e.end = t;
  e.quick = s.x * t.x + s.y * t.y > kQuickSpanCos;
  const Circle& c = e.circle;
  if (s.x > 0 && t.x < 0) e.ymax = c.c.y + c.r;
  if (s.y > 0 && t.y < 0) e.xmin = c.c.x - c.r;
  if (s.x < 0 && t.x > 0) e.ymin = c.c.y - c.r;
  if (s.y < 0 && t.y > 0) e.xmax = c.c.x + c.r;
  return true;
}

// The image of the edge v1 v2 whose middle's image lies on `circle` (circle_through the
// middle's image, v1 and v2). `by_ends`: the arc's angles are left for when a row needs them
// (arc_angles), wherever arc_by_ends can tell the rest.
[[gnu::always_inline]] inline EdgeImage edge_image(Point2 v1, Point2 v2,
                                                  const std::optional<Circle>& circle, bool by_ends) {
  EdgeImage e;
  e.from = v1;
  e.to = v2;
  e.xmin = std::min(v1.x, v2.x);
  e.xmax = std::max(v1.x, v2.x);
  e.ymin = std::min(v1.y, v2.y);
  e.ymax = std::max(v1.y, v2.y);
  if (!circle) return e;
  e.arc = true;
  e.circle = *circle;
  e.slack = 1e-13 * (e.circle.r + std::abs(e.circle.c.x) + 1);
  if (by_ends && arc_by_ends(e)) return e;
  const bool v1_starts = arc_angles(e);
  e.start = direction_on_circle(v1_starts ? v1 : v2, e.circle);
  e.end = direction_on_circle(v1_starts ? v2 : v1, e.circle);
  e.quick = e.a1 - e.a0 < kPi - 1e-3;
  box_by_angles(e);
  return e;
}

// Crossings of the row at height y with an edge image, appended to xs.
[[gnu::always_inline]] inline void row_crossings(const EdgeImage& e, double y, double* xs, int& n) {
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

// The quick form of row_crossings, which gives the same crossings up to each edge's slack
// without an arc cosine or a cosine: a crossing at angle t (from acos(s / r), s the root
// below) is c.x + r cos t with cos t = +-s / r up to a few units of 1e-16, and whether t lies
// on the arc is told by the side of the arc's end directions the point (+-s, dy) lies on.
// Those sides are decided only beyond 1e-6 (a computed angle and the direction it is taken
// from differ by less than 1e-7, at the circle's top and bottom where the arc cosine is
// least exact); nearer, or on an arc of nearly half a turn, `exact` is set and the caller
// computes the row with row_crossings. `slack` grows to the largest slack of the edges met.
[[gnu::always_inline]] inline void quick_row_crossings(const EdgeImage& e, double y, double* xs,
                                                      int& n, bool& exact, double& slack) {
  if (y < e.ymin || y > e.ymax) return;
  if (!e.arc) {
    row_crossings(e, y, xs, n);
    return;
  }
  if (!e.quick) {
    exact = true;
    return;
  }
  const Circle& c = e.circle;
  const double dy = y - c.c.y, D = c.r * c.r - dy * dy;
  if (D <= 0) return;
  const double s = std::sqrt(D);
  constexpr double kSide = 1e-6;
  const double side = kSide * c.r;
  for (const double sx : {s, -s}) {
    // The sides of the two ends the crossing (sx, dy) from the centre lies on, times r.
    const double after_start = e.start.x * dy - e.start.y * sx;
    const double before_end = sx * e.end.y - dy * e.end.x;
    if (std::abs(after_start) < side || std::abs(before_end) < side) {
      exact = true;
      return;
    }
    if (after_start > 0 && before_end > 0) xs[n++] = c.c.x + sx;
  }
  slack = std::max(slack, e.slack);
}

// The sky grid of the chart with its weights, shared by all points.
struct Chart {
  std::size_t g = 0;
  double w = 0;
  std::vector<double> centres;  // and one past the last, at infinity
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
  // Beyond every crossing: the centre after column i is there for every column.
  ch.centres.push_back(HUGE_VAL);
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
      const double W = ch.weight[cell] = chart_cell_weight(projection, r2);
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

// First and last indices of the cell centres within [lo, hi] (first > last when none), from
// the exact centres -1 + w/2 + w i. The stored centres are running sums, off by less than
// 1e-12; every caller has widened its interval by 1e-9 at least.
[[gnu::always_inline]] inline void centre_range(const Chart& ch, double lo, double hi,
                                                std::ptrdiff_t& first, std::ptrdiff_t& last) {
  const auto g = static_cast<std::ptrdiff_t>(ch.g);
  const double n = static_cast<double>(ch.g), half = n / 2;
  // ceil(a) clamped to [0, n] and floor(b) to [-1, n - 1], by truncation inside those
  // bounds (the floor and ceil of the processor's baseline take four times the steps).
  const double a = (lo + 1) * half - 0.5, b = (hi + 1) * half - 0.5;
  if (!(a > 0)) {
    first = 0;
  } else if (!(a < n)) {
    first = g;
  } else {
    const auto i = static_cast<std::ptrdiff_t>(a);
    first = i + (static_cast<double>(i) < a ? 1 : 0);
  }
  if (!(b >= 0))
    last = -1;
  else if (b >= n - 1)
    last = g - 1;
  else
    last = static_cast<std::ptrdiff_t>(b);
}

void sort_crossings(double* xs, int n) {
  for (int a = 1; a < n; ++a)  // at most six crossings
    for (int b = a; b > 0 && xs[b] < xs[b - 1]; --b) std::swap(xs[b], xs[b - 1]);
}

// True when the sorted quick crossings of a row, each within `slack` of its exact value,
// lie farther than twice that from each other and from every cell centre: the exact
// crossings then come in the same order and hold the same centres between them. Sets
// below[a] to the number of cell centres (as stored) below xs[a]: the centres from xs[a]
// on up to those below xs[a + 1] are the run between a pair (a crossing off the chart has
// 0 or g below it).
[[gnu::always_inline]] inline bool apart_from_centres(const Chart& ch, const double* xs, int n,
                                                     double slack, std::ptrdiff_t* below) {
  const double gap = 2 * slack;
  // Within a quarter of a cell of a crossing lie at most the two centres around it (the
  // stored centres are far closer than that to the exact ones).
  if (!(gap < 0.25 * ch.w)) return false;
  // Without branches on the data; the centres nearest to a crossing off the chart are
  // those at the chart's edge (and the one at infinity past the last).
  const double n_1 = static_cast<double>(ch.g) - 1;
  bool near = false;
  for (int a = 0; a < n; ++a) {
    const double x = xs[a];
    const double from_first = (x + 1) * (0.5 * static_cast<double>(ch.g)) - 0.5;
    const double at = from_first > 0 ? std::min(from_first, n_1) : 0.0;  // NaN: 0
    const auto i = static_cast<std::size_t>(at);  // floor(at), at >= 0
    const double ci = ch.centres[i], ck = ch.centres[i + 1];
    near |= (std::abs(ci - x) <= gap) | (std::abs(ck - x) <= gap);
    if (a > 0) near |= xs[a] - xs[a - 1] <= gap;
    // The centres before i lie a cell below x at least (at >= i unless x is below the
    // first), those after i + 1 above it (at < i + 1 unless x is beyond the last): only
    // centres i and i + 1 are compared.
    below[a] = static_cast<std::ptrdiff_t>(i) + (ci < x) + (ck < x);
  }
  return !near;
}

// Calls cover(j, i0, i1) for every run of cells of the chart's visible rows whose centres
// the image of triangle t seen from P covers: row j, columns i0..i1 (i0 <= i1), row by row
// upward and left to right within a row (a cell may come twice). Degenerate images (vertex
// images closer than 1e-5, or in line) cover nothing. each_cell turns the runs into cells.
//
// open(j, i0, i1) may tell that no cell of row j in columns i0..i1 can change: the row is
// then not drawn. The columns are those whose centres lie in the box of the edges' images,
// widened for the rounding of the crossings (each lies in the box of its edge up to a few
// units in the last place of the circle's centre and radius).
//
// kQuickRows: a row's crossings come from quick_row_crossings wherever they fill the same
// cells, from row_crossings otherwise; the arcs' angles are worked out only for rows that
// need them; rows and cells are taken from the exact centres within the edges' box and
// between two crossings (each widened by at least 1e-9), not from a cell more on either
// side. The plain drawing, which the culled one is held to, keeps the plain ways.
template <bool kQuickRows, class Open, class Cover>
void draw_triangle(const Chart& ch, const Triangle& t, const Vec3& P, Open&& open, Cover&& cover) {
  const std::size_t g = ch.g;
  Vec3 d[3];
  for (int m = 0; m < 3; ++m) d[m] = {t.v[m].x - P.x, t.v[m].y - P.y, t.v[m].z - P.z};
  const auto middle = [&](int a, int b) -> Vec3 {
    return {(d[a].x + d[b].x) / 2, (d[a].y + d[b].y) / 2, (d[a].z + d[b].z) / 2};
  };
  // The images of the vertices and of the edges' middles, two at a time.
  Point2 v[3], mid[3];
  stereographic_images(d[0], d[1], v[0], v[1]);
  stereographic_images(d[2], middle(0, 1), v[2], mid[0]);
  stereographic_images(middle(1, 2), middle(2, 0), mid[1], mid[2]);
  if (closer_than_1e5(v[0], v[1]) || closer_than_1e5(v[1], v[2]) || closer_than_1e5(v[2], v[0]))
    return;
  if (!(std::abs(circle_determinant(v[0], v[1], v[2])) >= 1e-6)) return;  // in line
  // The three circles first: none waits on another's divisions and roots.
  std::optional<Circle> circles[3];
  const Point2 through[3][3] = {{mid[0], v[0], v[1]}, {mid[1], v[1], v[2]}, {mid[2], v[2], v[0]}};
  circles_through(through[0], through[1], circles[0], circles[1]);
  circles[2] = circle_of(through[2][0], through[2][1], through[2][2]);
  EdgeImage edges[3] = {edge_image(v[0], v[1], circles[0], kQuickRows),
                        edge_image(v[1], v[2], circles[1], kQuickRows),
                        edge_image(v[2], v[0], circles[2], kQuickRows)};
  // Only rows inside some edge's box can collect crossings.
  double ylo = edges[0].ymin, yhi = edges[0].ymax;
  for (const EdgeImage& e : edges) {
    ylo = std::min(ylo, e.ymin);
    yhi = std::max(yhi, e.ymax);
  }
  if (!(ylo <= 1 && yhi >= -1)) return;
  double xlo = edges[0].xmin, xhi = edges[0].xmax, size = 1;
  for (const EdgeImage& e : edges) {
    xlo = std::min(xlo, e.xmin);
    xhi = std::max(xhi, e.xmax);
    size = std::max({size, std::abs(e.xmin), std::abs(e.xmax)});
    if (e.arc) size = std::max(size, std::abs(e.circle.c.x) + e.circle.r);
  }
  const double pad = 1e-9 * size;
  std::ptrdiff_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  centre_range(ch, xlo - pad, xhi + pad, i0, i1);
  if (i0 > i1) return;
  if (kQuickRows) {
    centre_range(ch, ylo - pad, yhi + pad, j0, j1);
    j0 = std::max(j0, static_cast<std::ptrdiff_t>(ch.row0));
    j1 = std::min(j1, static_cast<std::ptrdiff_t>(ch.row1));
  } else {
    j0 = static_cast<std::ptrdiff_t>(
        std::max(std::floor((ylo + 1) / ch.w - 1), static_cast<double>(ch.row0)));
    j1 = static_cast<std::ptrdiff_t>(
        std::min(std::ceil((yhi + 1) / ch.w + 1), static_cast<double>(ch.row1)));
  }
  for (std::ptrdiff_t jj = j0; jj <= j1; ++jj) {
    const auto j = static_cast<std::size_t>(jj);
    if (!open(j, i0, i1)) continue;
    const double y = ch.centres[j];
    double xs[6];
    std::ptrdiff_t below[6];
    int n = 0;
    bool exact = !kQuickRows;
    double slack = 0;
    if (kQuickRows) {
      for (const EdgeImage& e : edges) quick_row_crossings(e, y, xs, n, exact, slack);
      if (!exact) {
        if (n % 2 == 1) continue;
        sort_crossings(xs, n);
        if (apart_from_centres(ch, xs, n, slack, below)) {
          // The run between a pair: the centres from those below its first crossing on to
          // those below its second.
          for (int p = 0; p < n; p += 2)
            if (xs[p] <= 1 && xs[p + 1] >= -1 && below[p] < below[p + 1])
              cover(j, below[p], below[p + 1] - 1);
          continue;
        }
        exact = true;
      }
    }
    if (exact) {
      n = 0;
      for (EdgeImage& e : edges) {
        if (e.arc && !e.angles) arc_angles(e);
        row_crossings(e, y, xs, n);
      }
      sort_crossings(xs, n);
    }
    if (n == 0 || n % 2 == 1) continue;
    for (int p = 0; p < n; p += 2) {
      const double xa = xs[p], xb = xs[p + 1];
      if (!(xa <= 1 && xb >= -1)) continue;
      std::ptrdiff_t first = 0, last = 0;
      if (kQuickRows) {
        centre_range(ch, xa - 1e-9, xb + 1e-9, first, last);
      } else {
        first = static_cast<std::ptrdiff_t>(std::max(std::trunc((xa + 1) / ch.w - 1), 1.0)) - 1;
        last = static_cast<std::ptrdiff_t>(
                   std::min(std::trunc((xb + 1) / ch.w + 1), static_cast<double>(g))) - 1;
      }
      // The centres ascend: those between the crossings are a run within first..last.
      while (first <= last && ch.centres[static_cast<std::size_t>(first)] < xa) ++first;
      while (last >= first && ch.centres[static_cast<std::size_t>(last)] > xb) --last;
      if (first <= last) cover(j, first, last);
    }
  }
}

// The runs of draw_triangle as cells, each cover(cell) in turn (column major, g x g).
template <class Cover>
auto each_cell(std::size_t g, Cover cover) {
  return [g, cover](std::size_t j, std::ptrdiff_t i0, std::ptrdiff_t i1) {
    for (auto i = static_cast<std::size_t>(i0); i <= static_cast<std::size_t>(i1); ++i)
      cover(i * g + j);
  };
}

// The plain drawing: every triangle in table order into the raster, a cell keeping the
// first number that covers it; returns the count and the weight of the covered cells.
void fill_point(const Chart& ch, std::span<const Triangle> tris, const Vec3& P,
                std::vector<std::int32_t>& raster, std::int64_t& hidden, double& hidden_weight) {
  for (std::size_t k = 0; k < tris.size(); ++k) {
    const std::int32_t number = static_cast<std::int32_t>(k + 1);
    const auto fill = [&](std::size_t cell) {
      if (raster[cell] != 0) return;
      raster[cell] = number;
      ++hidden;
      hidden_weight += ch.weight[cell];
    };
    draw_triangle<false>(ch, tris[k], P, [](std::size_t, std::ptrdiff_t, std::ptrdiff_t) { return true; },
                         each_cell(ch.g, fill));
  }
}

// ---- Culled drawing -------------------------------------------------------------------
//
// Which triangles can change a point's raster. In the plain drawing a cell ends up holding
// the lowest number among the triangles whose drawing covers its centre (triangles are
// drawn in table order and never overwrite), and whether a triangle's drawing covers a
// centre depends on that triangle alone. So:
// - the count of covered cells needs only to know which cells some triangle covers: a
//   covering walk draws the triangles nearest first and skips every box whose cells are
//   all covered already (the factors of all points but the last need no more: the weights
//   of the covered cells are added in cell order afterwards, not in the order the plain
//   loop fills them, which changes a weighted factor by a few units in its last place
//   and makes it independent of the order the scene lists its faces in);
// - the numbers (the grid of the last point) need the plain order: a numbering walk then
//   draws the triangles in ascending table order, as the plain loop does, and skips a
//   triangle (or box) when no covered cell it could reach is still without a number. A
//   skipped triangle would have filled nothing, so the drawn ones fill the same cells in
//   the same order, and the numbers and the count come out bit for bit the plain loop's.
//
// Where a box of the scene can draw, seen from P: its points lie between its lowest and
// highest elevations and, when P's vertical misses it, between the azimuths of its
// outermost plan corners; the stereographic image of those directions is a sector of an
// annulus (radii s(e) = cos e / (1 + sin e) of the two elevations, s decreasing). Every
// triangle the walks draw lies wholly above P's horizontal plane (free points: the pieces
// are cut above P.z + 1e-10; object maps: checked per point), where the image of an edge
// is the shorter arc of its circle, the one the drawing takes, so its true image lies in
// the sector. The drawing fills only cells whose centre lies between two crossings of a row
// with the edges, and a crossing lies, up to rounding, in the box of its edge's image (a
// segment's parameter stays in [0, 1]; an arc's angle stays in the arc's range, and the box
// holds the ends and the extreme points inside that range), whatever the rounding of the
// square root at rows that touch a circle. The edge boxes come from the vertex images and
// from circles through three images at least 1e-6 (in determinant) off a line, which stay
// within far less than 1e-9 of the true image. So a triangle in the box fills only cells
// whose centre lies in the sector's convex hull (and so its box) widened by 1e-6 (and 1e-9
// of its size); the boxes themselves are widened by 4e-12 of the coordinates' scale for the
// rounding of the differences to P. Boxes whose lowest direction is within 4 degrees of
// the nadir are never skipped. The boxes tested are those of the triangles' vertices (a
// piece of a face cut at P's height lies inside the face, so inside that box): per triangle
// and per child of a node of the shared hierarchy (VertexBoxes) in the covering walk, per
// child of a node of the run tree (RunTree) in the numbering walk, which draws a passing
// leaf's triangles without testing each: drawing a triangle that fills nothing changes
// nothing.
//
// The numbering walk goes down the run tree taking children in order, so the drawings
// ascend, and each box is tested in its turn, once every lower number has been drawn.

// The sine of the lowest elevation a box may reach and still be bounded.
constexpr double kLowestSine = -0.9975;
constexpr double kChartMargin = 1e-6;

struct ChartBox {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // The sector's convex hull: the disc of radius r_out and, when `wedge`, the directions
  // between the unit vectors a (clockwise) and b, less than half a turn apart, beyond the
  // chord through the inner corners (c . (a + b) >= r_in (1 + a . b)); a cell's centre must
  // lie within `reach` of it. `chord` holds that bound less reach times an upper bound of
  // |a + b|, m = a + b.
  double r_out = HUGE_VAL, reach = 0, ax = 0, ay = 0, bx = 0, by = 0, mx = 0, my = 0, chord = 0;
  bool wedge = false;
};

// The plan corners (lo x, lo y), (hi x, lo y), (hi x, hi y), (lo x, hi y) (0 to 3) seen
// most clockwise (a) and most counterclockwise (b) from a point outside the box in plan,
// by where the box lies: left of, across or right of the point in x (first index), below,
// across or above in y (the box across both holds the point: unused).
struct Plan {
  int a, b;
};
constexpr Plan kPlans[3][3] = {{{3, 1}, {2, 1}, {2, 0}},
                               {{3, 2}, {0, 0}, {1, 0}},
                               {{0, 2}, {0, 3}, {1, 3}}};

// The chart box holding the image of the directions from the point toward an axis-aligned
// box (lo, hi relative to the point, already widened for rounding), widened by the chart
// margin: the box of the sector of an annulus described above (the azimuths of the
// outermost plan corners are less than half a turn apart). False when the lowest elevation
// is within 4 degrees of the nadir.
//
// The radius of the image of a direction with horizontal length h, rise z and length L is
// s(e) = cos e / (1 + sin e) = h / (L + z) = (L - z) / h, taken on the side without
// cancellation; the two radii, and the two unit corner directions, are worked out side by
// side (their roots and divisions two at a time). Their rounding, a few units of 1e-16, is
// far inside the margin.
[[gnu::always_inline]] inline bool box_image_box(const double lo[3], const double hi[3],
                                                 ChartBox& box) {
  const double nx = lo[0] > 0 ? lo[0] : hi[0] < 0 ? hi[0] : 0;
  const double ny = lo[1] > 0 ? lo[1] : hi[1] < 0 ? hi[1] : 0;
  const double fx = std::max(-lo[0], hi[0]), fy = std::max(-lo[1], hi[1]);
  const double near2 = nx * nx + ny * ny, far2 = fx * fx + fy * fy;
  // The lowest elevation: the bottom seen from the farthest (above) or nearest (below)
  // point; the highest: the top seen from the nearest (above) or farthest (below) point.
  const Lanes z = {lo[2], hi[2]};
  const Lanes h2 = {lo[2] > 0 ? far2 : near2, hi[2] > 0 ? near2 : far2};
  const Lanes h = lanes_sqrt(h2), L = lanes_sqrt(h2 + z * z);
  if (!(lo[2] > kLowestSine * L[0])) return false;
  const auto up = z >= 0.0;  // all bits set in the lanes where z >= 0
  const Lanes r = (up ? h : L - z) / (up ? L + z : h);
  const double r_out = r[0], r_in = h[1] > 0 ? r[1] : 0;
  const double reach = kChartMargin + 1e-9 * r_out;
  box.r_out = r_out;
  box.reach = reach;
  if (nx == 0 && ny == 0) {  // the vertical meets the box in plan: every azimuth
    box.x0 = box.y0 = -r_out - reach;
    box.x1 = box.y1 = r_out + reach;
    box.wedge = false;
    return std::isfinite(r_out);
  }
  // The plan corners seen most clockwise (a) and most counterclockwise (b), and the axes
  // the azimuths between them cross, from where the box lies in plan: left of, across or
  // right of the point (0, 1, 2) in x, below, across or above in y.
  const int sx = 1 + (lo[0] > 0) - (hi[0] < 0), sy = 1 + (lo[1] > 0) - (hi[1] < 0);
  const Plan& plan = kPlans[sx][sy];
  const double cx[4] = {lo[0], hi[0], hi[0], lo[0]}, cy[4] = {lo[1], lo[1], hi[1], hi[1]};
  const Lanes ux = {cx[plan.a], cx[plan.b]}, uy = {cy[plan.a], cy[plan.b]};
  const Lanes inv = 1 / lanes_sqrt(ux * ux + uy * uy);
  const double ax = ux[0] * inv[0], ay = uy[0] * inv[0], bx = ux[1] * inv[1], by = uy[1] * inv[1];
  box.x0 = sx == 0 && sy == 1 ? -r_out : std::min({r_in * ax, r_in * bx, r_out * ax, r_out * bx});
  box.x1 = sx == 2 && sy == 1 ? r_out : std::max({r_in * ax, r_in * bx, r_out * ax, r_out * bx});
  box.y0 = sx == 1 && sy == 0 ? -r_out : std::min({r_in * ay, r_in * by, r_out * ay, r_out * by});
  box.y1 = sx == 1 && sy == 2 ? r_out : std::max({r_in * ay, r_in * by, r_out * ay, r_out * by});
  box.x0 -= reach;
  box.x1 += reach;
  box.y0 -= reach;
  box.y1 += reach;
  box.ax = ax;
  box.ay = ay;
  box.bx = bx;
  box.by = by;
  box.mx = ax + bx;
  box.my = ay + by;
  // |a + b|^2 = 2 + 2 a . b = s lies in [0, 4], where sqrt(s) <= (s + 4) / 4.
  const double dot = ax * bx + ay * by;
  box.chord = r_in * (1 + dot) - reach * (1.5 + 0.5 * dot);
  box.wedge = true;
  // Coordinates near the largest doubles overflow the differences: no bound then.
  return std::isfinite(box.x0 + box.x1 + box.y0 + box.y1);
}

// The cells a walk may still change: per row of the chart a bit per column, so that the
// cells of a box's or a triangle's rows are looked at a word at a time.
class OpenCells {
 public:
  // The cells of the raster (column major, g x g) holding `open`.
  void reset(const std::vector<std::int32_t>& raster, std::size_t g, std::int32_t open) {
    g_ = g;
    words_ = (g + 63) / 64;
    bits_.assign(g * words_, 0);
    for (std::size_t i = 0; i < g; ++i)
      for (std::size_t j = 0; j < g; ++j)
        if (raster[i * g + j] == open) bits_[j * words_ + (i >> 6)] |= std::uint64_t{1} << (i & 63);
  }
  void close(std::size_t cell) {
    const std::size_t i = cell / g_, j = cell % g_;
    bits_[j * words_ + (i >> 6)] &= ~(std::uint64_t{1} << (i & 63));
  }
  // Closes the cells of row j in columns i0..i1 (within the chart).
  void close_run(std::size_t j, std::size_t i0, std::size_t i1) {
    std::uint64_t* row = bits_.data() + j * words_;
    each_word(Columns(i0, i1), [&](std::size_t w, std::uint64_t bits) {
      row[w] &= ~bits;
      return false;
    });
  }
  // How many cells open in `base` are closed here (counted once a walk is done, not run by
  // run as they close).
  std::int64_t closed_count(const OpenCells& base) const {
    std::int64_t closed = 0;
    for (std::size_t k = 0; k < bits_.size(); ++k) closed += std::popcount(base.bits_[k] & ~bits_[k]);
    return closed;
  }
  // The sum of the weights of the cells open in `base` and closed here: per row in column
  // order, the rows' sums added from the lowest row up. The weights are a chart's, which are
  // the same at (i, j) and (j, i) (they depend on x^2 + y^2, and the rows and columns share
  // their centres): row j's are read as column j's.
  double closed_weight(const OpenCells& base, const std::vector<double>& weight) const {
    double sum = 0;
    for (std::size_t j = 0; j < g_; ++j) {
      const std::uint64_t* from = base.bits_.data() + j * words_;
      const std::uint64_t* now = bits_.data() + j * words_;
      const double* w = weight.data() + j * g_;
      double row = 0;
      for (std::size_t k = 0; k < words_; ++k)
        for (std::uint64_t m = from[k] & ~now[k]; m != 0; m &= m - 1)
          row += w[k * 64 + static_cast<std::size_t>(std::countr_zero(m))];
      sum += row;
    }
    return sum;
  }
  bool is_open(std::size_t i, std::size_t j) const {
    return (bits_[j * words_ + (i >> 6)] >> (i & 63) & 1) != 0;
  }
  // Calls f(i) for the open cells of row j in columns i0..i1 (within the chart) until it
  // returns true; returns whether one did.
  template <class F>
  bool find_in_row(std::size_t j, std::size_t i0, std::size_t i1, F&& f) const {
    return find_in_row(j, Columns(i0, i1), f);
  }
  bool any_in_row(std::size_t j, std::size_t i0, std::size_t i1) const {
    return find_in_row(j, i0, i1, [](std::size_t) { return true; });
  }

  // The words and bits of columns i0..i1 (i0 <= i1), the same for every row.
  struct Columns {
    Columns(std::size_t i0, std::size_t i1)
        : w0(i0 >> 6), w1(i1 >> 6), first(~std::uint64_t{0} << (i0 & 63)),
          last(~std::uint64_t{0} >> (63 - (i1 & 63))) {}
    std::size_t w0, w1;
    std::uint64_t first, last;  // the bits of words w0 and w1
  };
  template <class F>
  bool find_in_row(std::size_t j, const Columns& c, F&& f) const {
    const std::uint64_t* row = bits_.data() + j * words_;
    if (c.w0 == c.w1) {  // one word (every row of a chart up to 64 cells wide)
      for (std::uint64_t m = row[c.w0] & c.first & c.last; m != 0; m &= m - 1)
        if (f(c.w0 * 64 + static_cast<std::size_t>(std::countr_zero(m)))) return true;
      return false;
    }
    return each_word(c, [&](std::size_t w, std::uint64_t bits) {
      for (std::uint64_t m = row[w] & bits; m != 0; m &= m - 1)
        if (f(w * 64 + static_cast<std::size_t>(std::countr_zero(m)))) return true;
      return false;
    });
  }

 private:
  // Calls f(w, bits) for the words w of the columns, with the columns' bits of each, until
  // it returns true; returns whether it did.
  template <class F>
  static bool each_word(const Columns& c, F&& f) {
    std::uint64_t keep = c.first;
    for (std::size_t w = c.w0; w <= c.w1; ++w, keep = ~std::uint64_t{0})
      if (f(w, w == c.w1 ? keep & c.last : keep)) return true;
    return false;
  }

  std::size_t g_ = 0, words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// True when some visible cell whose centre lies in the box, and within its reach of the
// sector's convex hull, is open. A filled centre lies between two crossings of its row, each
// within reach of the sector, so within reach of its convex hull (the annulus's hole itself
// is not convex: a row's span between two crossings may pass over it).
[[gnu::always_inline]] inline bool box_holds(const Chart& ch, const OpenCells& open,
                                             const ChartBox& b) {
  std::ptrdiff_t i0, i1, j0, j1;
  centre_range(ch, b.y0, b.y1, j0, j1);
  j0 = std::max(j0, static_cast<std::ptrdiff_t>(ch.row0));
  j1 = std::min(j1, static_cast<std::ptrdiff_t>(ch.row1));
  if (j0 > j1) return false;
  centre_range(ch, b.x0, b.x1, i0, i1);
  if (i0 > i1) return false;
  const OpenCells::Columns columns(static_cast<std::size_t>(i0), static_cast<std::size_t>(i1));
  const double r2 = (b.r_out + b.reach) * (b.r_out + b.reach);
  for (auto j = static_cast<std::size_t>(j0); j <= static_cast<std::size_t>(j1); ++j) {
    const double y = ch.centres[j];
    if (y * y > r2) continue;
    const bool found = open.find_in_row(j, columns, [&](std::size_t i) {
      const double x = ch.centres[i];
      if (x * x + y * y > r2) return false;
      return !(b.wedge && (b.ax * y - b.ay * x < -b.reach || x * b.by - y * b.bx < -b.reach ||
                           x * b.mx + y * b.my < b.chord));
    });
    if (found) return true;
  }
  return false;
}

double coord(const Vec3& v, int m) { return m == 0 ? v.x : m == 1 ? v.y : v.z; }

// The box of a triangle's vertices along axis m.
double vertex_low(const Triangle& t, int m) {
  return std::min({coord(t.v[0], m), coord(t.v[1], m), coord(t.v[2], m)});
}
double vertex_high(const Triangle& t, int m) {
  return std::max({coord(t.v[0], m), coord(t.v[1], m), coord(t.v[2], m)});
}

// Per child of each node of the hierarchy, the box of the vertices of the triangles below it
// (single precision rounded outward, so it only grows). The hierarchy's own boxes hold the
// parallelogram each triangle spans with its first vertex, which its hidden-point test needs
// and the drawing does not (a triangle draws within the sector of its vertices' box, see
// above): a wall's triangle spans a parallelogram twice its height or width, and the walks
// tested whole leaves whose triangles could not reach a cell.
class VertexBoxes {
 public:
  // Made by a task of a parallel region, whose threads fill the subtrees near the root side
  // by side: each node's boxes depend only on its own subtree, so the table is the same on
  // any number of threads.
  explicit VertexBoxes(const TriangleHierarchy& tree) : tree_(tree) {
    boxes_.resize(tree.nodes().size());
    if (!boxes_.empty()) fill(0, 0);
  }
  float lo(std::uint32_t node, int c, int m) const { return boxes_[node].lo[c][m]; }
  float hi(std::uint32_t node, int c, int m) const { return boxes_[node].hi[c][m]; }

 private:
  struct Boxes {
    float lo[TriangleHierarchy::kWidth][3], hi[TriangleHierarchy::kWidth][3];
  };
  static constexpr int kTaskDepth = 3;  // up to 84 tasks

  static bool holds_node(const TriangleHierarchy::Node& node, int c) {
    return node.min_k[c] != std::numeric_limits<std::int32_t>::max() && node.count(c) == 0;
  }

  // The boxes of node n's subtree at depth `depth`: its child nodes' first.
  void fill(std::uint32_t n, int depth) {
    using Node = TriangleHierarchy::Node;
    const Node& node = tree_.nodes()[n];
    for (int c = 0; c < TriangleHierarchy::kWidth; ++c)
      if (holds_node(node, c)) {
#pragma omp task default(shared) firstprivate(c) if (depth < kTaskDepth)
        fill(node.index(c), depth + 1);
      }
#pragma omp taskwait
    Boxes& out = boxes_[n];
    for (int c = 0; c < TriangleHierarchy::kWidth; ++c) {
      double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      if (holds_node(node, c)) {
        const Boxes& below = boxes_[node.index(c)];
        for (int d = 0; d < TriangleHierarchy::kWidth; ++d)
          for (int m = 0; m < 3; ++m) {
            lo[m] = std::min(lo[m], double{below.lo[d][m]});
            hi[m] = std::max(hi[m], double{below.hi[d][m]});
          }
      }
      for (const std::int32_t k : tree_.items().subspan(node.index(c), node.count(c)))
        for (int m = 0; m < 3; ++m) {
          const Triangle& t = tree_.triangles()[static_cast<std::size_t>(k)];
          lo[m] = std::min(lo[m], vertex_low(t, m));
          hi[m] = std::max(hi[m], vertex_high(t, m));
        }
      for (int m = 0; m < 3; ++m) {
        out.lo[c][m] = float_below(lo[m]);
        out.hi[c][m] = float_above(hi[m]);
      }
    }
  }

  const TriangleHierarchy& tree_;
  std::vector<Boxes> boxes_;
};

// A hierarchy over the triangles in table order, for the numbering walk: its leaves are runs
// of kRunItems consecutive numbers and a node holds four consecutive children, so a walk
// that takes the children in order meets the triangles in ascending order with no heap, and
// a box is tested only once every lower number has been drawn (a scene that lists its
// objects one after another keeps such runs compact). Its levels lie one after another, the
// runs' parents first and the root last, and a node's children are found from its place in
// its level: a node keeps only its children's boxes, in one cache line.
//
// The boxes hold the triangles' vertices. A child's box is first rounded outward to single
// precision (a node's box is the union of its children's), then kept in its node as whole
// steps (16 bits) of 2^e above a corner, a float and a multiple of the step below the
// node's box, rounded outward again, e shared by the three axes: the corner lies within
// 2^38 steps of zero, so corner + steps x 2^e is exact in double precision and the box
// read back holds the single precision one. A step is 1/65,536 to 1/16,384 of the node's
// widest side (or 2^-37 of its coordinates, when more): the boxes hardly grow. A child
// whose box is empty, not finite or beyond 1e30 is not kept and always passes. A
// coordinate that is not a number is left out of the boxes (the comparisons pass over it);
// the image of its triangle is not a number either, and its drawing fills nothing.
class RunTree {
 public:
  static constexpr int kWidth = 4;
  static constexpr std::uint32_t kRunItems = 2;
  struct alignas(64) Node {
    // Per child: its box's low x, y, z and high x, y, z, in steps above the corner.
    std::uint16_t steps[kWidth][6];
    float corner[3];
    std::int8_t step;     // e
    std::uint8_t unkept;  // a bit per child whose box is not kept
  };
  static_assert(sizeof(Node) == 64);
  // A child of a node: a node of the level below, or a run for the runs' parents (level 0).
  // `first` is what lies below the node's first child.
  struct Ref {
    std::uint32_t node, first;
    std::uint16_t level, child;
  };

  // Made by a task of a parallel region, whose threads fill each level side by side.
  explicit RunTree(std::span<const Triangle> tris) : items_(tris.size()) {
    if (items_ == 0) return;
    std::size_t width = (items_ + kRunItems - 1) / kRunItems;  // children of the level
    std::size_t total = 0;
    do {
      starts_.push_back(total);
      widths_.push_back(width);
      width = (width + kWidth - 1) / kWidth;
      total += width;
    } while (width > 1);
    reserve_large(nodes_, total);
    nodes_.resize(total);
    std::vector<Box> below, level;
    fill_level(0, level, [&](std::size_t run) {
      Box b;
      const std::size_t first = run * kRunItems, end = run_end(first);
      for (int m = 0; m < 3; ++m) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::size_t k = first; k < end; ++k) {
          lo = std::min(lo, vertex_low(tris[k], m));
          hi = std::max(hi, vertex_high(tris[k], m));
        }
        b.lo[m] = float_below(lo);
        b.hi[m] = float_above(hi);
      }
      return b;
    });
    for (std::size_t l = 1; l < starts_.size(); ++l) {
      std::swap(below, level);
      fill_level(l, level, [&](std::size_t child) { return below[child]; });
    }
  }

  bool empty() const { return nodes_.empty(); }
  std::uint32_t root() const { return static_cast<std::uint32_t>(nodes_.size() - 1); }
  std::uint16_t root_level() const { return static_cast<std::uint16_t>(starts_.size() - 1); }
  const Node& node(std::uint32_t n) const { return nodes_[n]; }
  // How many children node n of the level has.
  int children(std::uint32_t n, std::size_t level) const {
    const std::size_t first = kWidth * (n - starts_[level]);
    return static_cast<int>(std::min<std::size_t>(kWidth, widths_[level] - first));
  }
  // What lies below the first child of node n of the level: a node, or a run's first
  // triangle.
  std::uint32_t first_below(std::uint32_t n, std::size_t level) const {
    const std::size_t first = kWidth * (n - starts_[level]);
    return static_cast<std::uint32_t>(level == 0 ? first * kRunItems : starts_[level - 1] + first);
  }
  // The child's node, or its run's first triangle.
  static std::uint32_t below(const Ref& r) {
    return r.first + r.child * (r.level == 0 ? kRunItems : 1);
  }
  std::size_t run_end(std::size_t first) const {
    return std::min<std::size_t>(first + kRunItems, items_);
  }
  // The child's box as the pairs (low x, low y), (low z, high x), (high y, high z); false
  // when it is not kept. The six steps are read as one block of 16 bytes, which stays
  // within the node, and turned into doubles two at a time.
  bool box(const Ref& r, Lanes pairs[3]) const {
    const Node& node = nodes_[r.node];
    if ((node.unkept >> r.child & 1) != 0) return false;
    const auto* at =
        reinterpret_cast<const unsigned char*>(&node) + sizeof(node.steps[0]) * r.child;
    const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i low = _mm_unpacklo_epi16(steps, _mm_setzero_si128());
    const __m128i high = _mm_unpackhi_epi16(steps, _mm_setzero_si128());
    const double e = power_of_two(node.step);
    const Lanes step = {e, e};
    const double c[3] = {node.corner[0], node.corner[1], node.corner[2]};
    pairs[0] = Lanes{c[0], c[1]} + Lanes(_mm_cvtepi32_pd(low)) * step;
    pairs[1] = Lanes{c[2], c[0]} + Lanes(_mm_cvtepi32_pd(_mm_srli_si128(low, 8))) * step;
    pairs[2] = Lanes{c[1], c[2]} + Lanes(_mm_cvtepi32_pd(high)) * step;
    return true;
  }

 private:
  struct Box {
    float lo[3], hi[3];
  };
  static constexpr double kLargest = 1e30;
  static constexpr int kLowestStep = -126;
  static constexpr double kSteps = 65535;

  // 2^e, for e a double's normal exponent.
  static double power_of_two(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
  }

  static bool kept(const Box& b) {
    for (int m = 0; m < 3; ++m)
      if (!(-kLargest <= b.lo[m] && b.lo[m] <= b.hi[m] && b.hi[m] <= kLargest)) return false;
    return true;
  }

  // Fills the level's nodes and `boxes`, their boxes, from child_box(i), the box of the
  // level's child i.
  template <class ChildBox>
  void fill_level(std::size_t level, std::vector<Box>& boxes, const ChildBox& child_box) {
    const std::size_t count = level + 1 < starts_.size() ? widths_[level + 1] : 1;
    boxes.resize(count);
    const auto last = static_cast<std::ptrdiff_t>(count);
#pragma omp taskloop if (count > kParallelNodes) default(shared)
    for (std::ptrdiff_t ii = 0; ii < last; ++ii) {
      const auto i = static_cast<std::size_t>(ii);
      const auto n = static_cast<std::uint32_t>(starts_[level] + i);
      Box kids[kWidth];
      const int k = children(n, level);
      for (int c = 0; c < k; ++c) kids[c] = child_box(kWidth * i + static_cast<std::size_t>(c));
      boxes[i] = keep(kids, k, nodes_[n]);
    }
  }

  // Keeps the k children's boxes in the node with the least step that holds them all;
  // returns their union.
  static Box keep(const Box kids[], int k, Node& node) {
    Box all{{HUGE_VALF, HUGE_VALF, HUGE_VALF}, {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF}};
    node = Node{};
    for (int c = 0; c < k; ++c) {
      for (int m = 0; m < 3; ++m) {
        all.lo[m] = std::min(all.lo[m], kids[c].lo[m]);
        all.hi[m] = std::max(all.hi[m], kids[c].hi[m]);
      }
      if (!kept(kids[c])) node.unkept |= static_cast<std::uint8_t>(1 << c);
    }
    double a[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, b[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int c = 0; c < k; ++c)
      for (int m = 0; m < 3; ++m)
        if ((node.unkept >> c & 1) == 0) {
          a[m] = std::min<double>(a[m], kids[c].lo[m]);
          b[m] = std::max<double>(b[m], kids[c].hi[m]);
        }
    if (!(a[0] <= b[0])) return all;  // no child kept
    // The exponent of a double that is normal (here at least the least normal float).
    const auto exponent = [](double x) {
      return static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52 & 0x7ff) - 1023;
    };
    int e = kLowestStep;
    for (int m = 0; m < 3; ++m) {
      const double largest =
          std::max({std::abs(a[m]), std::abs(b[m]), double{std::numeric_limits<float>::min()}});
      e = std::max(e, exponent(largest) - 36);
      if (b[m] > a[m]) e = std::max(e, exponent(b[m] - a[m]) - 15);
    }
    while (!keep_at(kids, k, a, e, node)) ++e;
    node.step = static_cast<std::int8_t>(e);
    return all;
  }

  // Keeps the kept children's boxes as steps of 2^e above corners below a; false when one
  // does not fit.
  static bool keep_at(const Box kids[], int k, const double a[3], int e, Node& node) {
    const double step = power_of_two(e), per_step = power_of_two(-e);
    for (int m = 0; m < 3; ++m) {
      const double corner = std::floor(a[m] * per_step) * step;
      node.corner[m] = static_cast<float>(corner);
      if (node.corner[m] != corner) return false;
      for (int c = 0; c < k; ++c) {
        if ((node.unkept >> c & 1) != 0) continue;
        // Both at least 0: the floor and ceiling by truncation, then put right where the
        // differences were rounded (by a small part of a step).
        const double from_lo = (kids[c].lo[m] - corner) * per_step;
        const double from_hi = (kids[c].hi[m] - corner) * per_step;
        if (!(from_hi <= kSteps)) return false;
        auto lo = static_cast<double>(static_cast<std::int32_t>(from_lo));
        auto hi = static_cast<double>(static_cast<std::int32_t>(from_hi));
        if (hi < from_hi) hi += 1;
        if (corner + lo * step > kids[c].lo[m]) lo -= 1;
        if (corner + hi * step < kids[c].hi[m]) hi += 1;
        if (!(lo >= 0 && hi <= kSteps)) return false;
        node.steps[c][m] = static_cast<std::uint16_t>(lo);
        node.steps[c][3 + m] = static_cast<std::uint16_t>(hi);
      }
    }
    return true;
  }
  static constexpr std::size_t kParallelNodes = std::size_t{1} << 12;

  std::size_t items_ = 0;
  // Per level, its first node and its number of children.
  std::vector<std::size_t> starts_, widths_;
  std::vector<Node> nodes_;
};

// Cells the covering walk found covered, before the numbering walk gives them a number.
constexpr std::int32_t kCovered = -2;

// The count of a point's covered cells.
struct Tally {
  std::int64_t hidden = 0;
};

// The culled drawing of one thread: the two walks down the hierarchy.
class CulledDrawing {
 public:
  // `clip`: the hierarchy holds the scene's faces, cut at each point's height when drawn;
  // otherwise it holds the triangles to draw.
  CulledDrawing(const Chart& ch, const TriangleHierarchy& tree, const VertexBoxes& boxes,
                const RunTree& runs, const SceneInput& scene, bool clip)
      : ch_(ch), tree_(tree), boxes_(boxes), runs_(runs), scene_(scene), clip_(clip) {
    // The covering walk starts from the chart's base: its open cells are the same for every
    // point.
    base_open_.reset(ch.base, ch.g, 0);
  }

  // Finds and counts the visible cells that some triangle covers, nearest boxes first: a
  // box whose cells are all covered already is skipped. When `mark`, they are marked with
  // kCovered in the raster, which holds the chart's base; otherwise it is left alone.
  std::int64_t cover(const Vec3& P, double hh, std::vector<std::int32_t>& raster, bool mark) {
    walk(P, hh, raster);
    if (mark && !tree_.nodes().empty())  // else nothing was covered
      for (std::size_t i = 0; i < ch_.g; ++i)
        for (std::size_t j = 0; j < ch_.g; ++j)
          if (base_open_.is_open(i, j) && !open_.is_open(i, j)) raster[i * ch_.g + j] = kCovered;
    return open_.closed_count(base_open_);
  }

  // After `cover`: the weight of the cells it found covered, added in cell order (row by
  // row), not in the order the triangles fill them.
  double covered_weight() const { return open_.closed_weight(base_open_, ch_.weight); }
  // The same for a raster drawn the plain way: its cells holding a number.
  double covered_weight(const std::vector<std::int32_t>& raster) {
    open_.reset(raster, ch_.g, 0);
    return covered_weight();
  }

  // After `cover`: draws the triangles in ascending table order, each covered cell taking
  // the first number that covers it (a triangle's number for an object map, 2 f + 1 +
  // piece for the pieces of face f cut at hh otherwise), and counts the cells as the plain
  // drawing does. A box is skipped when no cell it could reach is covered and unnumbered.
  Tally number(const Vec3& P, double hh, std::vector<std::int32_t>& raster) {
    Tally t;
    if (runs_.empty()) return t;
    set_margin(P);
    open_.reset(raster, ch_.g, kCovered);
    run_stack_.clear();
    // The point and the margin in the pairs of RunTree::box.
    const Lanes at[3] = {{P.x, P.y}, {P.z, P.x}, {P.y, P.z}};
    const Lanes widen[3] = {{-margin_, -margin_}, {-margin_, margin_}, {margin_, margin_}};
    RunTree::Ref ref = enter(runs_.root(), runs_.root_level());
    for (;;) {
      const std::uint32_t below = RunTree::below(ref);
      if (ref.level > 0)
        __builtin_prefetch(&runs_.node(below));
      else
        __builtin_prefetch(&tree_.triangles()[below]);
      Lanes pairs[3];
      if (!runs_.box(ref, pairs) || reaches(relative_box(pairs, at, widen))) {
        if (ref.level > 0) {
          ref = enter(below, static_cast<std::uint16_t>(ref.level - 1));
          continue;
        }
        for (std::size_t k = below; k < runs_.run_end(below); ++k)
          draw_item<true>(P, hh, static_cast<std::int32_t>(k), raster, t);
      }
      if (run_stack_.empty()) break;
      ref = run_stack_.back();
      run_stack_.pop_back();
    }
    return t;
  }

 private:
  // The covering walk keeps a stack of the children waiting (their places in `waiting_`),
  // a node's children going on nearest on top; the numbering walk its own stack of the
  // run tree's children waiting (`run_stack_`).
  static constexpr std::uint32_t kNoChild = ~std::uint32_t{0};

  void walk(const Vec3& P, double hh, std::vector<std::int32_t>& raster) {
    Tally tally;  // the numbering walk's count, left alone here
    using Node = TriangleHierarchy::Node;
    const auto nodes = tree_.nodes();
    open_ = base_open_;
    if (nodes.empty()) return;
    set_margin(P);
    stack_.clear();
    waiting_.clear();
    free_.clear();
    std::uint32_t ref = push_children(nodes[0], 0, P);
    while (ref != kNoChild || !stack_.empty()) {
      if (ref == kNoChild) {
        ref = stack_.back();
        stack_.pop_back();
      }
      const std::uint32_t at = std::exchange(ref, kNoChild);
      const Waiting& w = waiting_[at];
      free_.push_back(at);
      const Node& node = nodes[w.ref >> 2];
      const int c = static_cast<int>(w.ref & 3);
      // What comes next if the box passes is fetched while it is tested.
      if (node.count(c) == 0)
        __builtin_prefetch(&nodes[node.index(c)]);
      else
        for (const std::int32_t k : tree_.items().subspan(node.index(c), node.count(c)))
          __builtin_prefetch(&tree_.triangles()[static_cast<std::size_t>(k)]);
      if (w.bounded && !box_holds(ch_, open_, w.box)) continue;
      if (node.count(c) == 0) {
        // The nearest child goes down at once.
        ref = push_children(nodes[node.index(c)], node.index(c), P);
        continue;
      }
      for (const std::int32_t k : tree_.items().subspan(node.index(c), node.count(c)))
        draw_item<false>(P, hh, k, raster, tally);
    }
  }

  static constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

  std::int32_t key_of(std::int32_t k) const { return clip_ ? 2 * k + 1 : k + 1; }

  void set_margin(const Vec3& P) {
    margin_ = 4e-12 * (tree_.scale() + std::max({std::abs(P.x), std::abs(P.y), std::abs(P.z)}));
  }

  // Puts the children of the run tree's node n of the level but the first on the stack,
  // last first; returns the first.
  RunTree::Ref enter(std::uint32_t n, std::uint16_t level) {
    const std::uint32_t first = runs_.first_below(n, level);
    for (int c = runs_.children(n, level); c-- > 1;)
      run_stack_.push_back({n, first, level, static_cast<std::uint16_t>(c)});
    return {n, first, level, 0};
  }

  // A box relative to the point, widened for rounding.
  struct RelativeBox {
    double lo[3], hi[3];
  };
  // From the pairs of RunTree::box, as lo - P - margin and hi - P + margin.
  static RelativeBox relative_box(const Lanes pairs[3], const Lanes at[3], const Lanes widen[3]) {
    Lanes d[3];
    for (int k = 0; k < 3; ++k) d[k] = pairs[k] - at[k] + widen[k];
    return {{d[0][0], d[0][1], d[1][0]}, {d[1][1], d[2][0], d[2][1]}};
  }
  RelativeBox child_box(std::uint32_t node, int c, const Vec3& P) const {
    RelativeBox b;
    for (int m = 0; m < 3; ++m) {
      b.lo[m] = boxes_.lo(node, c, m) - coord(P, m) - margin_;
      b.hi[m] = boxes_.hi(node, c, m) - coord(P, m) + margin_;
    }
    return b;
  }

  // True when the image of the box may reach a cell holding `open`.
  bool reaches(const RelativeBox& b) const {
    ChartBox box;
    return !box_image_box(b.lo, b.hi, box) || box_holds(ch_, open_, box);
  }

  // A child waiting with the image of its box, made as soon as its node is reached: every
  // child pushed is tested in its turn, and the square roots and divisions of a node's four
  // children, made together, can overlap. The open cells are looked at in its turn only:
  // fewer are open then (testing when the node is reached took 14-17 % longer).
  struct Waiting {
    std::uint32_t ref;  // the node's index times 4 plus the child
    bool bounded;
    ChartBox box;
  };
  std::uint32_t wait(std::uint32_t ref, const Vec3& P) {
    std::uint32_t at;
    if (free_.empty()) {
      at = static_cast<std::uint32_t>(waiting_.size());
      waiting_.emplace_back();
    } else {
      at = free_.back();
      free_.pop_back();
    }
    Waiting& w = waiting_[at];
    w.ref = ref;
    const RelativeBox b = child_box(ref >> 2, static_cast<int>(ref & 3), P);
    w.bounded = box_image_box(b.lo, b.hi, w.box);
    return at;
  }

  // Puts the children of a node on the stack, farthest first, all but the nearest, which it
  // returns (kNoChild when none).
  std::uint32_t push_children(const TriangleHierarchy::Node& node, std::uint32_t n, const Vec3& P) {
    std::uint32_t child[TriangleHierarchy::kWidth];
    double order[TriangleHierarchy::kWidth];
    int count = 0;
    for (int c = 0; c < TriangleHierarchy::kWidth; ++c) {
      if (node.min_k[c] == kNone) continue;
      const std::uint32_t at_child = wait(4 * n + static_cast<std::uint32_t>(c), P);
      double d2 = 0;  // squared distance from the point to the box
      for (int m = 0; m < 3; ++m) {
        const double p = coord(P, m);
        const double d = std::max({0.0, node.lo[c][m] - p, p - node.hi[c][m]});
        d2 += d * d;
      }
      // Farthest first, so that the nearest come out first.
      int at = count++;
      for (; at > 0 && order[at - 1] < d2; --at) {
        child[at] = child[at - 1];
        order[at] = order[at - 1];
      }
      child[at] = at_child;
      order[at] = d2;
    }
    if (count == 0) return kNoChild;
    stack_.insert(stack_.end(), child, child + count - 1);
    return child[count - 1];
  }

  template <bool kNumber>
  void draw_item(const Vec3& P, double hh, std::int32_t k, std::vector<std::int32_t>& raster,
                 Tally& tally) {
    const Triangle& t = tree_.triangles()[static_cast<std::size_t>(k)];
    // The numbering walk's leaves hold two triangles whose box was just tested: testing
    // each again cost more than the drawings it saves.
    if (!kNumber) {
      RelativeBox b;
      for (int m = 0; m < 3; ++m) {
        b.lo[m] = vertex_low(t, m) - coord(P, m) - margin_;
        b.hi[m] = vertex_high(t, m) - coord(P, m) + margin_;
      }
      if (!reaches(b)) return;
    }
    // The covering walk closes whole runs (its cells are counted once it is done); the
    // numbering walk fills and counts cell by cell.
    const auto write = [&](std::int32_t number) {
      if constexpr (kNumber) {
        return each_cell(ch_.g, [&raster, &tally, number, this](std::size_t cell) {
          if (raster[cell] != kCovered) return;
          raster[cell] = number;
          open_.close(cell);
          ++tally.hidden;
        });
      } else {
        return [this](std::size_t j, std::ptrdiff_t i0, std::ptrdiff_t i1) {
          open_.close_run(j, static_cast<std::size_t>(i0), static_cast<std::size_t>(i1));
        };
      }
    };
    const auto row_open = [this](std::size_t j, std::ptrdiff_t i0, std::ptrdiff_t i1) {
      return open_.any_in_row(j, static_cast<std::size_t>(i0), static_cast<std::size_t>(i1));
    };
    const std::int32_t key = key_of(k);
    if (!clip_) {
      draw_triangle<true>(ch_, t, P, row_open, write(key));
      return;
    }
    const auto f = static_cast<std::size_t>(k);
    clip_scene_above(std::span(scene_.faces).subspan(3 * f, 3), scene_.X, scene_.Y, scene_.Z, hh,
                     pieces_);
    for (std::size_t q = 0; q < pieces_.size(); ++q)
      draw_triangle<true>(ch_, pieces_[q], P, row_open, write(key + static_cast<std::int32_t>(q)));
  }

  const Chart& ch_;
  const TriangleHierarchy& tree_;
  const VertexBoxes& boxes_;
  const RunTree& runs_;
  const SceneInput& scene_;
  const bool clip_;
  double margin_ = 0;
  std::vector<std::uint32_t> stack_;
  std::vector<RunTree::Ref> run_stack_;
  OpenCells open_;  // the cells still holding the walk's `open`
  OpenCells base_open_;  // the cells of the chart's base holding 0
  std::vector<Waiting> waiting_;
  std::vector<std::uint32_t> free_;
  std::vector<Triangle> pieces_;
};

// The number of each face's first piece in the table of the triangles cut at hh.
std::vector<std::int32_t> first_pieces(const SceneInput& s, double hh) {
  const std::size_t nf = s.faces.size() / 3;
  std::vector<std::int32_t> first(nf);
  std::vector<Triangle> pieces;
  std::int32_t n = 0;
  for (std::size_t f = 0; f < nf; ++f) {
    clip_scene_above(std::span(s.faces).subspan(3 * f, 3), s.X, s.Y, s.Z, hh, pieces);
    first[f] = n;
    n += static_cast<std::int32_t>(pieces.size());
  }
  return first;
}

// Turns the keys of free points' pieces (2 f + 1 + piece) into their numbers in the table
// of triangles cut at the height `first` was counted at.
void number_pieces(const std::vector<std::int32_t>& first, std::vector<std::int32_t>& raster) {
  for (std::int32_t& v : raster)
    if (v > 0) v = first[static_cast<std::size_t>((v - 1) / 2)] + (v - 1) % 2 + 1;
}

}  // namespace

Point2 stereographic_image(const Vec3& d) {
  const double L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {(d.x / L) / (d.z / L + 1), (d.y / L) / (d.z / L + 1)};
}

std::optional<Circle> circle_through(Point2 p1, Point2 p2, Point2 p3) {
  return circle_of(p1, p2, p3);
}

double chart_cell_weight(SkyProjection projection, double r2) {
  if (projection == SkyProjection::Equivalent) return std::pow(2 / (1 + r2), 2);
  if (projection == SkyProjection::Orthographic) return 4 * (1 - r2) / std::pow(1 + r2, 3);
  return 0;
}

double angle_on_circle(Point2 p, const Circle& circle) {
  const double dx = p.x - circle.c.x;
  if (std::abs(dx) < circle.r) {
    const double a = std::acos(dx / circle.r);
    return p.y - circle.c.y < 0 ? kTwoPi - a : a;
  }
  return dx < 0 ? kPi : 0;
}

namespace {

// What both drawings share: the points moved off edges, an object map's clipped scene and
// the chart.
struct Prepared {
  std::vector<Triangle> object_tris;
  Chart chart;
};

// Called by one thread of a parallel region: the points are moved off edges by a task of
// the region, which the caller waits for.
Prepared prepare(SunmapJob& job, const SunmapOptions& options, const StageReport& stage) {
  SceneInput& s = job.scene;
  if (options.shift) {
    if (stage) stage("Shifting ...");
    SceneInput* const scene = &s;  // the task outlives this call
#pragma omp task firstprivate(scene)
    shift_points_off_edges(scene->faces, scene->X, scene->Y, scene->PX, scene->PY);
  }
  Prepared pre;
  if (job.object_map) clip_scene_at_height(s.faces, s.X, s.Y, s.Z, -1, pre.object_tris);
  if (stage) stage("Building grid ...");
  pre.chart = build_chart(job, options.projection);
  return pre;
}

double factor_of(const Chart& ch, bool weighted, std::int64_t hidden, double hidden_weight) {
  return weighted ? 100 * (ch.sum_weight - hidden_weight - ch.sum_below) / ch.sum_weight
                  : 100.0 * static_cast<double>(ch.inside - hidden - ch.below) /
                        static_cast<double>(ch.inside);
}

// A thread's table of the scene cut at a free point's height, made again when the height
// changes; an object map's clipped scene otherwise.
class ClippedScene {
 public:
  ClippedScene(const SunmapJob& job, const std::vector<Triangle>& object_tris)
      : job_(job), object_tris_(object_tris) {}
  std::span<const Triangle> at(double z) {
    if (job_.object_map) return object_tris_;
    if (!clipped_ || z != clipped_at_) {
      // Free points: only what lies above the point's own height can hide its sky; a
      // point at 0 is cut like any other, just above itself.
      const SceneInput& s = job_.scene;
      clip_scene_above(s.faces, s.X, s.Y, s.Z, z + kHeightTolerance, own_tris_);
      clipped_at_ = z;
      clipped_ = true;
    }
    return own_tris_;
  }

 private:
  const SunmapJob& job_;
  const std::vector<Triangle>& object_tris_;
  std::vector<Triangle> own_tris_;
  double clipped_at_ = 0;
  bool clipped_ = false;
};

}  // namespace

namespace {

// The maps, drawn culled (`culled`) or the plain way.
SunmapResult compute(SunmapJob& job, const SunmapOptions& options, const StageReport& stage,
                     bool culled) {
  Prepared pre;
  const SceneInput& s = job.scene;
  // The hierarchy holds an object map's clipped triangles, or the scene's faces for free
  // points (each face is cut at a point's height when drawn, its pieces lie inside it).
  std::vector<Triangle> faces;
  std::optional<TriangleHierarchy> hierarchy;
  std::optional<VertexBoxes> vertex_boxes;
  std::optional<RunTree> run_tree;
  // One parallel region sets the job up: the points' shift runs as a task beside the
  // builds of the hierarchy and of the run tree, which share no table with it, and no step
  // waits for all threads.
  // A smaller scene is set up on the calling thread alone: waking the others costs more.
  constexpr std::size_t kParallelSetupFaces = std::size_t{1} << 15;
#pragma omp parallel if (s.faces.size() / 3 >= kParallelSetupFaces)
#pragma omp master
  {
    pre = prepare(job, options, stage);
#pragma omp task default(shared)
    {
      if (culled && !job.object_map) {
        reserve_large(faces, 2 * (s.faces.size() / 3));  // as much as the copy reserves
        clip_scene_at_height(s.faces, s.X, s.Y, s.Z, 0, faces);
      }
      const std::vector<Triangle>& table = job.object_map ? pre.object_tris : faces;
      const auto drawn = culled ? std::span<const Triangle>(table) : std::span<const Triangle>();
#pragma omp task default(shared)
      run_tree.emplace(drawn);
      hierarchy.emplace(drawn, TriangleHierarchy::InTeam{});
      vertex_boxes.emplace(*hierarchy);
#pragma omp taskwait
    }
#pragma omp taskwait
  }
  const Chart& ch = pre.chart;
  const std::size_t np = s.PX.size();
  const TriangleHierarchy& tree = *hierarchy;
  const VertexBoxes& boxes = *vertex_boxes;
  double lowest = HUGE_VAL;  // of an object map's triangles
  for (const Triangle& t : pre.object_tris)
    for (const Vec3& v : t.v) lowest = std::min(lowest, v.z);

  SunmapResult result;
  result.factors.assign(np, 0);
  result.grid = ch.base;
  const bool weighted = options.projection != SkyProjection::Stereographic;
  // The culling needs every drawn triangle above the point's horizontal plane; a point
  // where that does not hold (an object map's point above part of the scene, or a height
  // so large that the cut falls on the point) is drawn in full.
  const auto walks_at = [&](double z) {
    return culled && (job.object_map ? z < lowest : z + kHeightTolerance > z);
  };
  // The last point's grid holds the keys of the pieces of faces cut at its height: one
  // thread counts the pieces while the others start on the points.
  const bool keyed_grid = np > 0 && !job.object_map && walks_at(s.PZ.back());
  std::vector<std::int32_t> first_piece;
#pragma omp parallel
  {
    std::vector<std::int32_t> raster(ch.base.size());
    CulledDrawing walks(ch, tree, boxes, *run_tree, s, !job.object_map);
    ClippedScene clipped(job, pre.object_tris);
    if (keyed_grid) {
#pragma omp single nowait
      first_piece = first_pieces(s, s.PZ.back() + kHeightTolerance);
    }
#pragma omp for schedule(dynamic, 8)
    for (std::size_t p = 0; p < np; ++p) {
      const Vec3 P{s.PX[p], s.PY[p], s.PZ[p]};
      const double hh = P.z + kHeightTolerance;
      // The raster starts from the chart's base wherever it is drawn into: not for the
      // covering walk alone.
      const bool walked = walks_at(P.z), numbered = p + 1 == np;
      if (!walked || numbered) std::copy(ch.base.begin(), ch.base.end(), raster.begin());
      std::int64_t hidden = 0;
      double hidden_weight = 0;
      if (walked) {
        // The count and the weights need only the covering walk; the numbers (the last
        // point's grid) the second.
        hidden = walks.cover(P, hh, raster, numbered);
        if (weighted) hidden_weight = walks.covered_weight();
        if (numbered) hidden = walks.number(P, hh, raster).hidden;
      } else {
        fill_point(ch, clipped.at(P.z), P, raster, hidden, hidden_weight);
        // The weights in cell order, as the walks add them (the plain drawing's reference
        // keeps the order the triangles fill the cells).
        if (culled && weighted) hidden_weight = walks.covered_weight(raster);
      }
      result.factors[p] = factor_of(ch, weighted, hidden, hidden_weight);
      if (p + 1 == np) result.grid = raster;
    }
  }
  if (keyed_grid) number_pieces(first_piece, result.grid);
  return result;
}

}  // namespace

SunmapResult sunmap_proj(SunmapJob& job, const SunmapOptions& options, const StageReport& stage) {
  return compute(job, options, stage, true);
}

SunmapResult sunmap_proj_all_triangles(SunmapJob& job, const SunmapOptions& options) {
  return compute(job, options, {}, false);
}

}  // namespace gn::tools
