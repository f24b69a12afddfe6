/*
 * Computes colour tables of a requested length and converts colours between RGB and HSV. Maps that
 * are plain functions of position share one helper, which evaluates a formula at evenly spaced
 * values from 0 to 1. The maps built from ramps of whole rows fill their tables directly, and one
 * map is derived from two others. Lookup by name goes through a table of function pointers, with
 * the fixed palette handled apart.
 */
#include "platform/graphics/colormaps.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/runtime/errors.hpp"

namespace hg {
namespace {

// 0, 1/(m-1), ..., 1: the ramp most maps are built from (a single row is 0).
std::vector<double> ramp(std::size_t m) {
  std::vector<double> r(m);
  // The divisor 1 for a single row avoids 0/0 and makes that row 0.
  const double d = m > 1 ? static_cast<double>(m - 1) : 1.0;
  for (std::size_t i = 0; i < m; ++i) r[i] = static_cast<double>(i) / d;
  return r;
}

// A map whose row i is f(ramp value of row i).
template <class F>
rt::Matrix from_ramp(std::size_t m, F f) {
  rt::Matrix c(m, 3);
  const std::vector<double> r = ramp(m);
  for (std::size_t i = 0; i < m; ++i) {
    const std::array<double, 3> rgb = f(r[i]);
    for (std::size_t k = 0; k < 3; ++k) c(i, k) = rgb[k];
  }
  return c;
}

}  // namespace

void rgb_to_hsv(double r, double g, double b, double& h, double& s, double& v) {
  v = std::max({r, g, b});
  const double delta = v - std::min({r, g, b});
  // Black has v = 0, where the ratio would be 0/0, so its saturation is set to 0.
  s = v > 0 ? delta / v : 0;
  if (!(delta > 0)) {
    h = 0;
    return;
  }
  // The largest component picks a third of the hue circle, counted in sixths: red around 0, green
  // around 2, blue around 4. The difference of the other two shifts the hue by at most one sixth
  // either way.
  if (r == v)
    h = (g - b) / delta;
  else if (g == v)
    h = 2 + (b - r) / delta;
  else
    h = 4 + (r - g) / delta;
  h /= 6;
  // Only the red branch can go negative: for (1, 0, 0.5) it gives -0.5, then -1/12, which wraps to
  // 11/12.
  if (h < 0) h += 1;
}

rt::Matrix rgb2hsv(const rt::Matrix& rgb) {
  if (rgb.cols != 3) throw rt::RuntimeError("rgb2hsv: a table of [r g b] rows is expected.");
  rt::Matrix out(rgb.rows, 3);
  for (std::size_t i = 0; i < rgb.rows; ++i)
    rgb_to_hsv(rgb(i, 0), rgb(i, 1), rgb(i, 2), out(i, 0), out(i, 1), out(i, 2));
  return out;
}

void hsv_to_rgb(double h, double s, double v, double& r, double& g, double& b) {
  // Taking off the floor wraps any hue into one turn, so 1 lands on 0 and -0.25 on 0.75.
  const double h6 = 6.0 * (h - std::floor(h));
  // The remainder matters for a tiny negative hue: adding 1 can round to exactly 1, so h6 is 6,
  // which must count as sector 0.
  const int sector = static_cast<int>(std::floor(h6)) % 6;
  const double f = h6 - std::floor(h6);
  // p is the lowest component, q falls from v to p across a sector and t rises from p to v.
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
}

rt::Matrix gray(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{x, x, x}; });
}

rt::Matrix hot(std::size_t m) {
  // Red rises over the first 3/8 of the rows, then green over the next 3/8, blue last.
  const std::size_t n = (3 * m) / 8;
  // Blue takes the rows left by rounding: m = 64 gives n = 24 and nb = 16. For m = 1 or 2, n is 0,
  // so neither division by n is reached and the rows only ramp blue.
  const std::size_t nb = m - 2 * n;  // at least m/4, never zero for m > 0
  rt::Matrix c(m, 3, 1.0);
  for (std::size_t i = 0; i < m; ++i) {
    const double k = static_cast<double>(i + 1);
    if (i < n) c(i, 0) = k / static_cast<double>(n);
    if (i < n)
      c(i, 1) = 0.0;
    else if (i < 2 * n)
      c(i, 1) = (k - static_cast<double>(n)) / static_cast<double>(n);
    c(i, 2) = i < 2 * n ? 0.0 : (k - static_cast<double>(2 * n)) / static_cast<double>(nb);
  }
  return c;
}

rt::Matrix pink(std::size_t m) {
  rt::Matrix c = hot(m);
  const rt::Matrix g = gray(m);
  // One flat index serves both tables, which have the same shape, and the division by 3 keeps the
  // root's argument within 0..1.
  for (std::size_t i = 0; i < c.numel(); ++i) c[i] = std::sqrt((2.0 * g[i] + c[i]) / 3.0);
  return c;
}

rt::Matrix copper(std::size_t m) {
  return from_ramp(m, [](double x) {
    // Only red reaches the cap, from x = 0.8 on; green and blue end at 0.7812 and 0.4975.
    return std::array<double, 3>{std::min(1.0, 1.25 * x), std::min(1.0, 0.7812 * x),
                                 std::min(1.0, 0.4975 * x)};
  });
}

rt::Matrix jet(std::size_t m) {
  // Three overlapping ramps u (up over n rows, flat for n-1, down over n), shifted by n rows
  // between blue, green and red and centred so that green peaks in the middle.
  rt::Matrix c(m, 3, 0.0);
  if (m == 0) return c;
  // A quarter of the rows, rounded up: 16 for m = 64, 2 for m = 5.
  const long n = static_cast<long>((m + 3) / 4);
  std::vector<double> u;
  for (long i = 1; i <= n; ++i) u.push_back(static_cast<double>(i) / static_cast<double>(n));
  for (long i = 1; i < n; ++i) u.push_back(1.0);
  for (long i = n; i >= 1; --i) u.push_back(static_cast<double>(i) / static_cast<double>(n));
  const long mm = static_cast<long>(m);
  // For m = 64 this is 8, so the ramp's first green row is 9. Blue lies 16 rows earlier and enters
  // the table at k = 8, which makes row 1 blue 9/16.
  const long g0 = (n + 1) / 2 - (m % 4 == 1 ? 1 : 0);  // green row of u(1), 1-based, minus 1
  for (long k = 0; k < static_cast<long>(u.size()); ++k) {
    const long g = g0 + k + 1;
    const long rows[3] = {g + n, g, g - n};  // red, green, blue
    // The shifted ramps stick out at both ends of the table, and those rows are cut off here.
    for (int ch = 0; ch < 3; ++ch)
      if (rows[ch] >= 1 && rows[ch] <= mm) c(static_cast<std::size_t>(rows[ch] - 1), ch) = u[k];
  }
  return c;
}

rt::Matrix hsv(std::size_t m) {
  rt::Matrix c(m, 3);
  for (std::size_t i = 0; i < m; ++i) {
    double r = 0, g = 0, b = 0;
    // Dividing by m, not m - 1, stops one step short of hue 1, so red is not repeated at the end.
    hsv_to_rgb(static_cast<double>(i) / static_cast<double>(m), 1.0, 1.0, r, g, b);
    c(i, 0) = r, c(i, 1) = g, c(i, 2) = b;
  }
  return c;
}

rt::Matrix spring(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{1.0, x, 1.0 - x}; });
}

rt::Matrix summer(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{x, 0.5 + x / 2, 0.4}; });
}

rt::Matrix autumn(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{1.0, x, 0.0}; });
}

rt::Matrix winter(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{0.0, x, 0.5 + (1 - x) / 2}; });
}

rt::Matrix cool(std::size_t m) {
  return from_ramp(m, [](double x) { return std::array<double, 3>{x, 1.0 - x, 1.0}; });
}

rt::Matrix vga() {
  return rt::Matrix({{1, 1, 1},
                     {0.75, 0.75, 0.75},
                     {1, 0, 0},
                     {1, 1, 0},
                     {0, 1, 0},
                     {0, 1, 1},
                     {0, 0, 1},
                     {1, 0, 1},
                     {0, 0, 0},
                     {0.5, 0.5, 0.5},
                     {0.5, 0, 0},
                     {0.5, 0.5, 0},
                     {0, 0.5, 0},
                     {0, 0.5, 0.5},
                     {0, 0, 0.5},
                     {0.5, 0, 0.5}});
}

std::optional<rt::Matrix> colormap_by_name(std::string_view name, std::size_t m) {
  using Map = rt::Matrix (*)(std::size_t);
  static const std::pair<const char*, Map> maps[] = {
      {"jet", jet},       {"hsv", hsv},       {"gray", gray},     {"hot", hot},
      {"pink", pink},     {"spring", spring}, {"summer", summer}, {"autumn", autumn},
      {"winter", winter}, {"copper", copper}, {"cool", cool}};
  // The comparison is exact, so "Jet" finds nothing.
  for (const auto& [n, f] : maps)
    if (name == n) return f(m);
  if (name == "vga") return vga();
  return std::nullopt;
}

}  // namespace hg
