#include "objectedit/checkpolygon.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace gn {

namespace {

struct Pt {
  double x, y;
};

std::vector<Pt> points_of(const rt::Matrix& P) {
  std::vector<Pt> v;
  if (P.cols < 2) return v;
  for (std::size_t i = 0; i < P.rows; ++i) v.push_back({P(i, 0), P(i, 1)});
  return v;
}

// A value that recurs along the outline stays at its last place only.
std::vector<Pt> without_merged(const std::vector<Pt>& v) {
  std::vector<Pt> kept;
  for (std::size_t i = 0; i < v.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < v.size() && !later; ++j)
      later = v[j].x == v[i].x && v[j].y == v[i].y;
    if (!later) kept.push_back(v[i]);
  }
  if (kept.size() < v.size())
    std::printf("Removing %i merged points ...\n", static_cast<int>(v.size() - kept.size()));
  return kept;
}

// Flags are decided on the outline as it is, then every flagged point goes at once. The bound
// is absolute (square metres), as a clicked outline is in metres.
std::vector<Pt> without_aligned(const std::vector<Pt>& v) {
  const std::size_t n = v.size();
  if (n == 0) return v;
  std::vector<bool> aligned(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const Pt& p0 = v[k];
    const Pt& p1 = v[(k + 1) % n];
    const Pt& p2 = v[(k + 2) % n];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, bx = p2.x - p0.x, by = p2.y - p0.y;
    if (std::abs(ax * by - ay * bx) < 1e-6) aligned[(k + 1) % n] = true;
  }
  std::vector<Pt> kept;
  for (std::size_t k = 0; k < n; ++k)
    if (!aligned[k]) kept.push_back(v[k]);
  if (kept.size() < n)
    std::printf("Removing %i aligned points ...\n", static_cast<int>(n - kept.size()));
  return kept;
}

// Twice the signed area (shoelace): positive for a counter-clockwise outline. The sum of the
// turning angles would call a counter-clockwise star with sharp tips clockwise.
double signed_area2(const std::vector<Pt>& v) {
  double a = 0;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Pt& p = v[k];
    const Pt& q = v[(k + 1) % v.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

std::vector<Pt> counterclockwise(std::vector<Pt> v) {
  if (v.size() < 3 || signed_area2(v) >= 0) return v;
  std::vector<Pt> r{v.front()};
  for (std::size_t k = v.size() - 1; k >= 1; --k) r.push_back(v[k]);
  std::printf("Flip polygon to be area to the left ...\n");
  return r;
}

}  // namespace

rt::Matrix checkpolygon(const rt::Matrix& P) {
  const std::vector<Pt> v = counterclockwise(without_aligned(without_merged(points_of(P))));
  rt::Matrix r(v.size(), 2);
  for (std::size_t i = 0; i < v.size(); ++i) r(i, 0) = v[i].x, r(i, 1) = v[i].y;
  std::fflush(stdout);
  return r;
}

}  // namespace gn
