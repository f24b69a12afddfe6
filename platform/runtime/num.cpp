#include <array>
#include "platform/runtime/num.hpp"

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>

#include "platform/runtime/errors.hpp"

namespace rt::num {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = std::numeric_limits<double>::epsilon();
}  // namespace

double round(double x) {
  return std::round(x);
}  // std::round rounds halves away from zero

double fix(double x) {
  return std::trunc(x);
}

namespace {
// x/y is a whole number up to rounding: mod and rem are then exactly 0, so that
// mod(0.3, 0.1) is 0 and not 0.1 - eps.
bool whole_quotient(double x, double y) {
  const double q = x / y;
  const double n = std::round(q);
  return std::abs(q - n) <= kEps * std::abs(n);
}
}  // namespace

double mod(double x, double y) {
  if (y == 0) return x;
  if (std::isnan(y) || !std::isfinite(x)) return kNaN;
  if (std::isinf(y)) return (x == 0 || (x > 0) == (y > 0)) ? x : y;
  if (whole_quotient(x, y)) return 0.0;
  double r = x - std::floor(x / y) * y;
  if (r != 0 && (r < 0) != (y < 0)) r += y;  // rounding can leave the wrong sign
  return r;
}

double rem(double x, double y) {
  if (y == 0) return x;
  if (std::isnan(y) || !std::isfinite(x)) return kNaN;
  if (std::isinf(y)) return x;
  if (whole_quotient(x, y)) return std::copysign(0.0, x);
  double r = x - std::trunc(x / y) * y;
  if (r != 0 && (r < 0) != (x < 0)) r = std::copysign(0.0, x);
  return r;
}

double min_skipnan(const std::vector<double>& v) {
  double m = kNaN;
  for (double x : v)
    if (!std::isnan(x) && (std::isnan(m) || x < m)) m = x;
  return m;
}

double max_skipnan(const std::vector<double>& v) {
  double m = kNaN;
  for (double x : v)
    if (!std::isnan(x) && (std::isnan(m) || x > m)) m = x;
  return m;
}

std::array<double, 2> minmax_skipnan(const double* v, std::size_t n) {
  // A comparison with NaN is false, so NaN never replaces a bound. Four bounds of each side
  // run side by side (no chain of dependent comparisons) and no branch is taken.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double lo[4] = {kInf, kInf, kInf, kInf}, hi[4] = {-kInf, -kInf, -kInf, -kInf};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t k = 0; k < 4; ++k) {
      const double x = v[i + k];
      lo[k] = x < lo[k] ? x : lo[k];
      hi[k] = x > hi[k] ? x : hi[k];
    }
  for (; i < n; ++i) {
    lo[0] = v[i] < lo[0] ? v[i] : lo[0];
    hi[0] = v[i] > hi[0] ? v[i] : hi[0];
  }
  const double l = std::min({lo[0], lo[1], lo[2], lo[3]}), h = std::max({hi[0], hi[1], hi[2], hi[3]});
  if (!(l <= h)) return {kNaN, kNaN};  // no value but NaN
  return {l, h};
}

std::vector<std::size_t> sort_index(const std::vector<double>& v, bool descending) {
  std::vector<std::size_t> idx(v.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    const double x = v[a], y = v[b];
    if (std::isnan(y)) return !std::isnan(x);
    if (std::isnan(x)) return false;
    return descending ? x > y : x < y;
  });
  return idx;
}

Unique unique(const std::vector<double>& v) {
  Unique u;
  u.index_of.resize(v.size());
  const std::vector<std::size_t> order = sort_index(v);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const bool same = k > 0 && !std::isnan(v[i]) && v[i] == u.values.back();
    if (!same) {
      u.values.push_back(v[i]);
      u.first.push_back(i);
      u.last.push_back(i);
    } else {
      u.last.back() = i;  // the order is stable, so the last seen is the last occurrence
    }
    u.index_of[i] = u.values.size() - 1;
  }
  return u;
}

std::vector<std::complex<double>> unique_complex(const std::vector<double>& re,
                                                 const std::vector<double>& im) {
  std::vector<std::complex<double>> z;
  for (std::size_t k = 0; k < std::min(re.size(), im.size()); ++k)
    if (!std::isnan(re[k]) && !std::isnan(im[k])) z.emplace_back(re[k], im[k]);
  const auto before = [](const std::complex<double>& a, const std::complex<double>& b) {
    const double ma = std::abs(a), mb = std::abs(b);
    if (ma != mb) return ma < mb;
    return std::arg(a) < std::arg(b);
  };
  std::sort(z.begin(), z.end(), before);
  z.erase(std::unique(z.begin(), z.end()), z.end());
  return z;
}

std::vector<double> colon(double a, double d, double b) {
  if (std::isnan(a) || std::isnan(d) || std::isnan(b)) return {kNaN};
  if (d == 0 || (a < b && d < 0) || (b < a && d > 0)) return {};
  if (!std::isfinite(a) || !std::isfinite(d) || !std::isfinite(b)) {
    if (std::isinf(d) && std::isfinite(a) && std::isfinite(b)) return {a};
    throw RuntimeError("colon: range with an infinite end has no finite element count");
  }
  // Number of intervals, exact for integers, with a tolerance of a few ulps otherwise.
  const double tol = 2.0 * kEps * std::max(std::abs(a), std::abs(b));
  const double sig = d > 0 ? 1.0 : -1.0;
  double n;
  if (a == std::floor(a) && d == 1) {
    n = std::floor(b) - a;
  } else if (a == std::floor(a) && d == std::floor(d)) {
    const double q = std::floor(a / d);
    const double r = a - q * d;
    n = std::floor((b - r) / d) - q;
  } else {
    n = std::round((b - a) / d);
    if (sig * (a + n * d - b) > tol) n -= 1;
  }
  if (n + 1 > 1e9) throw RuntimeError("colon: range has too many elements");
  double last = a + n * d;
  if (sig * (last - b) > -tol) last = b;
  // Built from both ends so the range is symmetric about its middle.
  const auto count = static_cast<std::size_t>(n) + 1;
  std::vector<double> out(count);
  const std::size_t half = (count - 1) / 2;
  for (std::size_t k = 0; k <= half; ++k) {
    out[k] = a + static_cast<double>(k) * d;
    out[count - 1 - k] = last - static_cast<double>(k) * d;
  }
  if ((count - 1) % 2 == 0) out[(count - 1) / 2] = (a + last) / 2;
  return out;
}

std::vector<double> linspace(double a, double b, std::size_t n) {
  if (n == 0) return {};
  if (n == 1) return {b};
  std::vector<double> out(n);
  const double step = (b - a) / static_cast<double>(n - 1);
  for (std::size_t k = 0; k < n; ++k) out[k] = a + static_cast<double>(k) * step;
  out.back() = b;
  return out;
}

std::vector<double> interp1(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& xi) {
  if (x.size() != y.size()) throw RuntimeError("interp1: x and y must have the same length");
  if (x.size() < 2) throw RuntimeError("interp1: at least two sample points are needed");
  std::vector<std::size_t> order = sort_index(x);
  std::vector<double> xs(x.size()), ys(x.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    xs[k] = x[order[k]];
    ys[k] = y[order[k]];
    if (std::isnan(xs[k])) throw RuntimeError("interp1: the sample points hold NaN");
    if (k > 0 && xs[k] == xs[k - 1])
      throw RuntimeError("interp1: the sample points must be distinct");
  }
  std::vector<double> out(xi.size(), kNaN);
  for (std::size_t i = 0; i < xi.size(); ++i) {
    const double t = xi[i];
    if (std::isnan(t) || t < xs.front() || t > xs.back()) continue;
    std::size_t k =
        static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), t) - xs.begin());
    if (k == xs.size()) {
      out[i] = ys.back();
      continue;
    }
    k = std::max<std::size_t>(k, 1);
    const double x0 = xs[k - 1], x1 = xs[k];
    out[i] = t == x0 ? ys[k - 1] : ys[k - 1] + (t - x0) * (ys[k] - ys[k - 1]) / (x1 - x0);
  }
  return out;
}

void meshgrid(const std::vector<double>& x, const std::vector<double>& y, Matrix& X, Matrix& Y) {
  X = Matrix(y.size(), x.size());
  Y = Matrix(y.size(), x.size());
  for (std::size_t c = 0; c < x.size(); ++c)
    for (std::size_t r = 0; r < y.size(); ++r) {
      X(r, c) = x[c];
      Y(r, c) = y[r];
    }
}

std::vector<double> cumsum(const std::vector<double>& v) {
  std::vector<double> out(v.size());
  double s = 0;
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = s += v[i];
  return out;
}

InPolygon inpolygon_on(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& xv, const std::vector<double>& yv) {
  if (x.size() != y.size() || xv.size() != yv.size())
    throw RuntimeError("inpolygon: coordinate vectors must have the same length");
  InPolygon r{std::vector<bool>(x.size(), false), std::vector<bool>(x.size(), false)};
  // Edges of every loop (loops are separated by NaN and closed implicitly).
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  double scale = 0;
  for (std::size_t s = 0; s < xv.size();) {
    std::size_t e = s;
    while (e < xv.size() && !std::isnan(xv[e]) && !std::isnan(yv[e])) ++e;
    for (std::size_t k = s; k < e; ++k) {
      const std::size_t n = k + 1 < e ? k + 1 : s;
      edges.push_back({xv[k], yv[k], xv[n], yv[n]});
      scale = std::max({scale, std::abs(xv[k]), std::abs(yv[k])});
    }
    s = e + 1;
  }
  const double tol = 16 * kEps * std::max(scale, 1.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double px = x[i], py = y[i];
    if (std::isnan(px) || std::isnan(py)) continue;
    bool inside = false, on = false;
    for (const Edge& g : edges) {
      const double ex = g.x1 - g.x0, ey = g.y1 - g.y0;
      const double dx = px - g.x0, dy = py - g.y0;
      const double len = std::hypot(ex, ey);
      // On the edge: within tol of its line and between its ends.
      if (std::abs(ex * dy - ey * dx) <= tol * std::max(len, tol) &&
          px >= std::min(g.x0, g.x1) - tol && px <= std::max(g.x0, g.x1) + tol &&
          py >= std::min(g.y0, g.y1) - tol && py <= std::max(g.y0, g.y1) + tol) {
        on = true;
        break;
      }
      // Crossing number with a ray towards +x (half-open rule on y).
      if ((g.y0 > py) != (g.y1 > py)) {
        const double xc = g.x0 + (py - g.y0) * ex / ey;
        if (px < xc) inside = !inside;
      }
    }
    r.on[i] = on;
    r.in[i] = on || inside;
  }
  return r;
}

std::vector<bool> inpolygon(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& xv, const std::vector<double>& yv) {
  return inpolygon_on(x, y, xv, yv).in;
}

double polyarea(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size())
    throw RuntimeError("polyarea: coordinate vectors must have the same length");
  double a = 0;
  for (std::size_t k = 0, n = x.size(); k < n; ++k) {
    const std::size_t j = (k + 1) % n;
    a += x[k] * y[j] - x[j] * y[k];
  }
  return std::abs(a) / 2;
}

namespace {

// True when every point lies on one line (or they all coincide), up to rounding: such a
// set has no hull or triangulation, whatever a joggle would make of it.
bool collinear(const std::vector<double>& x, const std::vector<double>& y) {
  std::size_t far = 0;
  double best = 0, scale = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = std::hypot(x[i] - x[0], y[i] - y[0]);
    scale = std::max({scale, std::abs(x[i]), std::abs(y[i])});
    if (d > best) best = d, far = i;
  }
  if (best <= 64 * kEps * std::max(scale, 1e-300)) return true;
  const double ex = x[far] - x[0], ey = y[far] - y[0];
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::abs(ex * (y[i] - y[0]) - ey * (x[i] - x[0])) / best > 64 * kEps * scale) return false;
  return true;
}

// Where Qhull's messages go: /dev/null, opened once for every run of the process (a run
// meshes one small outline, so opening it each time would cost as much as the run), or
// standard error when it cannot be opened.
std::FILE* qhull_messages() {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  return sink ? sink : stderr;
}

// One Qhull run on 2-D points; calls visit(qh) when Qhull succeeded. Qhull's messages go to
// /dev/null: a degenerate input is an empty result for the caller, not console noise.
template <class Visit>
bool run_qhull(const std::vector<double>& x, const std::vector<double>& y, const char* options,
               Visit visit) {
  if (x.size() != y.size())
    throw RuntimeError("qhull: coordinate vectors must have the same length");
  if (x.size() < 3) return false;
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw RuntimeError("qhull: too many points");
  std::vector<coordT> pts(2 * x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
    pts[2 * i] = x[i];
    pts[2 * i + 1] = y[i];
  }
  if (collinear(x, y)) return false;
  std::FILE* const err = qhull_messages();
  qhT qh_qh;
  qhT* qh = &qh_qh;
  QHULL_LIB_CHECK
  qh_zero(qh, err);
  std::string cmd = std::string("qhull ") + options;
  const int exitcode =
      qh_new_qhull(qh, 2, static_cast<int>(x.size()), pts.data(), False, cmd.data(), nullptr, err);
  const bool ok = exitcode == 0;
  if (ok) visit(qh);
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  return ok;
}

}  // namespace

std::vector<std::size_t> convhull(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::size_t> ids;
  run_qhull(x, y, "Pp", [&](qhT* qh) {
    vertexT* vertex;
    FORALLvertices ids.push_back(static_cast<std::size_t>(qh_pointid(qh, vertex->point)));
  });
  if (ids.size() < 3) return {};
  // A convex polygon: its corners ordered by angle around their centroid are
  // counter-clockwise. Start from the lowest point number so the result is reproducible.
  double cx = 0, cy = 0;
  for (std::size_t i : ids) {
    cx += x[i];
    cy += y[i];
  }
  cx /= static_cast<double>(ids.size());
  cy /= static_cast<double>(ids.size());
  std::sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) {
    return std::atan2(y[a] - cy, x[a] - cx) < std::atan2(y[b] - cy, x[b] - cx);
  });
  std::rotate(ids.begin(), std::min_element(ids.begin(), ids.end()), ids.end());
  std::vector<std::size_t> out;
  out.reserve(ids.size() + 1);
  for (std::size_t i : ids) out.push_back(i + 1);
  out.push_back(out.front());
  return out;
}

Matrix delaunay(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() == 3 && y.size() == 3 && !collinear(x, y)) {
    // Qhull needs four points to lift a triangulation; three make one counter-clockwise face.
    const double cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    return cross > 0 ? Matrix({{1, 2, 3}}) : Matrix({{1, 3, 2}});
  }
  std::vector<std::array<double, 3>> rows;
  run_qhull(x, y, "d QJ Pp", [&](qhT* qh) {
    facetT* facet;
    vertexT *vertex, **vertexp;
    rows.reserve(static_cast<std::size_t>(qh->num_facets));
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      std::array<double, 3> row{};
      std::size_t k = 0;
      FOREACHvertex_(facet->vertices) {
        if (k < 3) row[k] = qh_pointid(qh, vertex->point) + 1.0;
        ++k;
      }
      if (k == 3) rows.push_back(row);
    }
  });
  Matrix tri(rows.size(), 3);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c) tri(r, c) = rows[r][c];
  return tri;
}

namespace {
struct SharedRandom {
  std::mutex lock;
  std::mt19937 engine{5489u};
};
SharedRandom& shared_random() {
  static SharedRandom r;
  return r;
}
// Uniform on (0,1) with 53 random bits, 0 excluded as the platform's generator does.
double draw(std::mt19937& g) {
  for (;;) {
    const double a = static_cast<double>(g() >> 5), b = static_cast<double>(g() >> 6);
    const double u = (a * 67108864.0 + b) / 9007199254740992.0;
    if (u > 0) return u;
  }
}
}  // namespace

void rand_seed(std::uint32_t seed) {
  SharedRandom& r = shared_random();
  std::lock_guard<std::mutex> guard(r.lock);
  r.engine.seed(seed);
}

double rand() {
  SharedRandom& r = shared_random();
  std::lock_guard<std::mutex> guard(r.lock);
  return draw(r.engine);
}

std::vector<double> rand(std::size_t n) {
  SharedRandom& r = shared_random();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<double> out(n);
  for (double& u : out) u = draw(r.engine);
  return out;
}

std::vector<std::size_t> randperm(std::size_t n) {
  // The platform's way: the order that sorts n uniform draws.
  std::vector<std::size_t> p = sort_index(rand(n));
  for (std::size_t& i : p) ++i;
  return p;
}

}  // namespace rt::num
