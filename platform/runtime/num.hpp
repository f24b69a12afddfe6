// Numerical helpers with the platform's semantics: rounding, remainders, NaN-aware
// reductions and ordering, ranges, interpolation, polygons, Qhull triangulation and the
// shared random generator. Indices are 0-based unless a function says otherwise.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace rt::num {

// Halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.5 -> 1.
double round(double x);
// Towards zero.
double fix(double x);
// x - floor(x/y)*y: the sign of y (non-negative for a positive divisor); mod(x,0) = x.
double mod(double x, double y);
// x - fix(x/y)*y: the sign of x; rem(x,0) = x.
double rem(double x, double y);

// Smallest/largest element ignoring NaN. NaN when every element is NaN; an empty vector
// also gives NaN (the platform returns [] there, which callers test as "no value").
double min_skipnan(const std::vector<double>& v);
double max_skipnan(const std::vector<double>& v);
// Both in one pass over n values: {min, max}, each NaN as above.
std::array<double, 2> minmax_skipnan(const double* v, std::size_t n);

// Stable ordering of v, NaN last (in their original order) for both directions.
std::vector<std::size_t> sort_index(const std::vector<double>& v, bool descending = false);

// Sorted distinct values: values ascending, then each NaN as a distinct value at the end.
// first[k]/last[k]: 0-based index in v of the first/last occurrence of values[k];
// index_of[i]: position in values of v[i] (so values[index_of[i]] == v[i]).
struct Unique {
  std::vector<double> values;
  std::vector<std::size_t> first, last;
  std::vector<std::size_t> index_of;
};
Unique unique(const std::vector<double>& v);
// Distinct complex values x + iy (pairs re[k], im[k], NaN pairs left out), ascending by
// modulus, then by angle in (-pi, pi], as the platform orders complex values.
std::vector<std::complex<double>> unique_complex(const std::vector<double>& re,
                                                 const std::vector<double>& im);

// a:step:b with the platform's exact element count (a tolerance of a few ulps on the last
// element, the last element never beyond b). Empty when step is 0, NaN, or points away.
std::vector<double> colon(double a, double step, double b);
inline std::vector<double> colon(double a, double b) {
  return colon(a, 1.0, b);
}
// n points from a to b, both ends exact; n = 0 gives empty, n = 1 gives {b}.
std::vector<double> linspace(double a, double b, std::size_t n);

// Linear interpolation of y(x) at xi (x in any order); NaN outside [min x, max x] and for
// NaN xi. Throws rt::RuntimeError when sizes differ, x has fewer than 2 points, or x holds
// NaN or a repeated value.
std::vector<double> interp1(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& xi);

// X, Y: numel(y) x numel(x); rows of X are x, columns of Y are y.
void meshgrid(const std::vector<double>& x, const std::vector<double>& y, Matrix& X, Matrix& Y);

std::vector<double> cumsum(const std::vector<double>& v);

// Points (x[i], y[i]) against the polygon (xv, yv) (closed or not). `on` marks points on
// an edge or vertex; `in` counts them as inside.
struct InPolygon {
  std::vector<bool> in;
  std::vector<bool> on;
};
InPolygon inpolygon_on(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& xv, const std::vector<double>& yv);
std::vector<bool> inpolygon(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& xv, const std::vector<double>& yv);

// Absolute area of the polygon (shoelace), closed or not.
double polyarea(const std::vector<double>& x, const std::vector<double>& y);

// Convex hull through Qhull: 1-based point numbers, counter-clockwise, the first repeated
// last. Empty when there are fewer than 3 points or all are collinear.
std::vector<std::size_t> convhull(const std::vector<double>& x, const std::vector<double>& y);

// Delaunay triangulation through Qhull (options "QJ Pp"): m x 3 of 1-based point numbers.
// Empty (0 x 3) when there are fewer than 3 points or Qhull cannot triangulate them.
Matrix delaunay(const std::vector<double>& x, const std::vector<double>& y);

// The shared random generator: uniform on (0,1); one stream for the whole program,
// seedable so tests are repeatable.
void rand_seed(std::uint32_t seed);
double rand();
std::vector<double> rand(std::size_t n);
// A random permutation of 1..n (1-based).
std::vector<std::size_t> randperm(std::size_t n);

}  // namespace rt::num

// The numerics are also reachable as rt::round, rt::mod, ... like the rest of the layer.
namespace rt {
using num::colon;
using num::convhull;
using num::cumsum;
using num::delaunay;
using num::fix;
using num::inpolygon;
using num::inpolygon_on;
using num::interp1;
using num::linspace;
using num::max_skipnan;
using num::meshgrid;
using num::min_skipnan;
using num::mod;
using num::polyarea;
using num::rand;
using num::rand_seed;
using num::randperm;
using num::rem;
using num::round;
using num::sort_index;
using num::unique;
}  // namespace rt
