#include "sunchart/isochroneclip.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace gn {

namespace {

using Point = std::array<double, 3>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A root outside the edge counts as missing (NaN fails every later test).
double onedge(double t) {
  return (t > 1 || t < 0) ? nan : t;
}

// Where the edge p1 -> p2 meets the sheet of the cone z^2 = B (x^2 + y^2) on the side of
// `upper` (z > 0) or not (z < 0).
std::optional<Point> cutedge(const Point& p1, const Point& p2, double B, bool upper) {
  const double dx = p2[0] - p1[0], dy = p2[1] - p1[1], dz = p2[2] - p1[2];
  const double a = dz * dz - B * (dx * dx + dy * dy);
  const double b = p1[2] * dz - B * (p1[0] * dx + p1[1] * dy);
  const double c = p1[2] * p1[2] - B * (p1[0] * p1[0] + p1[1] * p1[1]);
  double t1, t2;
  if (std::fabs(a) < 1e-6) {
    // Nearly along a generator: the equation is linear.
    t1 = -c / 2 / b;
    if (t1 > 1 || t1 < 0) return std::nullopt;
    t2 = nan;
  } else {
    // A slightly negative delta (grazing edge) gives NaN roots: no point.
    const double sq = std::sqrt(b * b - a * c);
    t1 = onedge((-b + sq) / a);
    t2 = onedge((-b - sq) / a);
  }
  const double zi1 = p1[2] + t1 * dz;
  const double zi2 = p1[2] + t2 * dz;
  double t;
  double zi;
  if (upper ? zi1 > 0 : zi1 < 0) {
    t = t1;
    zi = zi1;
  } else if (upper ? zi2 > 0 : zi2 < 0) {
    t = t2;
    zi = zi2;
  } else {
    return std::nullopt;
  }
  return Point{p1[0] + t * dx, p1[1] + t * dy, zi};
}

}  // namespace

double declination(const std::array<double, 3>& v) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return std::asin(v[2] / n);
}

std::vector<double> declinations(const std::vector<std::array<double, 3>>& vertices) {
  std::vector<double> beta(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) beta[i] = declination(vertices[i]);
  return beta;
}

FaceExtremes faceextremes(const std::array<std::uint32_t, 3>& face,
                          const std::vector<double>& beta) {
  const double b0 = beta[face[0]], b1 = beta[face[1]], b2 = beta[face[2]];
  return {std::fmax(std::fmax(b0, b1), b2), std::fmin(std::fmin(b0, b1), b2)};
}

std::size_t removeoutsideband(EquatorialMesh& mesh, const std::vector<double>& beta) {
  std::size_t kept = 0;
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const FaceExtremes e = faceextremes(mesh.faces[f], beta);
    if (e.bmin >= betamax || e.bmax <= betamin) continue;
    mesh.faces[kept] = mesh.faces[f];
    mesh.origin[kept] = mesh.origin[f];
    ++kept;
  }
  mesh.faces.resize(kept);
  mesh.origin.resize(kept);
  return kept;
}

void clipdeclinationlimit(EquatorialMesh& mesh, const std::vector<double>& beta, double limit,
                          ClipMode mode) {
  const bool upper = limit > 0;
  std::vector<std::uint32_t> candidates;
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const FaceExtremes e = faceextremes(mesh.faces[f], beta);
    if (e.bmax > limit && e.bmin < limit) candidates.push_back(static_cast<std::uint32_t>(f));
  }
  if (candidates.empty()) return;
  // At most two new vertices and one new face per candidate.
  mesh.vertices.reserve(mesh.vertices.size() + 2 * candidates.size());
  mesh.faces.reserve(mesh.faces.size() + candidates.size());
  mesh.origin.reserve(mesh.origin.size() + candidates.size());
  const double tl = std::tan(limit);
  const double B = tl * tl;

  auto append = [&](const Point& p) {
    mesh.vertices.push_back(p);
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
  };

  for (const std::uint32_t f : candidates) {
    const std::array<std::uint32_t, 3> corner = mesh.faces[f];
    bool isout[3];
    for (int k = 0; k < 3; ++k)
      isout[k] = upper ? beta[corner[k]] > limit : beta[corner[k]] < limit;
    std::optional<Point> cut[3];
    int found = 0;
    for (int k = 0; k < 3; ++k) {
      const int next = (k + 1) % 3;
      if (isout[k] == isout[next]) continue;
      cut[k] = cutedge(mesh.vertices[corner[k]], mesh.vertices[corner[next]], B, upper);
      if (cut[k]) ++found;
    }

    if (found == 1) {
      if (mode == ClipMode::coarse) continue;
      // The extreme corner (the later one among equal largest, the earlier one among
      // equal smallest) moves onto the single point.
      int extreme = 0;
      double best = std::numeric_limits<double>::quiet_NaN();
      for (int k = 0; k < 3; ++k) {
        const double b = beta[corner[k]];
        if (std::isnan(b)) continue;
        if (std::isnan(best) || (upper ? b >= best : b < best)) {
          best = b;
          extreme = k;
        }
      }
      const Point& p = cut[0] ? *cut[0] : cut[1] ? *cut[1] : *cut[2];
      mesh.faces[f][static_cast<std::size_t>(extreme)] = append(p);
      continue;
    }
    if (found < 2) continue;

    const std::uint32_t U = corner[0], V = corner[1], W = corner[2];
    // Out-code "abc": the flags of corners U, V, W.
    const int code = (isout[0] ? 4 : 0) | (isout[1] ? 2 : 0) | (isout[2] ? 1 : 0);
    std::uint32_t a = 0, b = 0;
    std::optional<std::array<std::uint32_t, 3>> extra;
    switch (code) {
      case 4:  // "100"
        a = append(*cut[2]);
        b = append(*cut[0]);
        mesh.faces[f] = {V, W, a};
        extra = std::array<std::uint32_t, 3>{V, a, b};
        break;
      case 6:  // "110"
        a = append(*cut[2]);
        b = append(*cut[1]);
        mesh.faces[f] = {W, a, b};
        break;
      case 2:  // "010"
        a = append(*cut[0]);
        b = append(*cut[1]);
        mesh.faces[f] = {U, a, W};
        extra = std::array<std::uint32_t, 3>{a, b, W};
        break;
      case 3:  // "011"
        a = append(*cut[0]);
        b = append(*cut[2]);
        mesh.faces[f] = {U, a, b};
        break;
      case 1:  // "001"
        a = append(*cut[1]);
        b = append(*cut[2]);
        mesh.faces[f] = {U, V, a};
        extra = std::array<std::uint32_t, 3>{U, a, b};
        break;
      case 5:  // "101"
        a = append(*cut[1]);
        b = append(*cut[0]);
        mesh.faces[f] = {V, a, b};
        break;
      default:
        break;
    }
    if (extra) {
      mesh.faces.push_back(*extra);
      mesh.origin.push_back(mesh.origin[f]);
    }
  }
}

void clipdeclinationband(EquatorialMesh& mesh, std::vector<double> beta, ClipMode mode) {
  // Room for both passes at once, so that the large lists move at most once: a face cut
  // at +23.5 adds at most two vertices and one face, and its pieces that straddle -23.5
  // (at most two, from faces that straddle it already) as much again.
  std::size_t nu = 0, nl = 0;
  for (const auto& face : mesh.faces) {
    const FaceExtremes e = faceextremes(face, beta);
    if (e.bmax > betamax && e.bmin < betamax) ++nu;
    if (e.bmax > betamin && e.bmin < betamin) ++nl;
  }
  if (nu + nl == 0) return;
  mesh.vertices.reserve(mesh.vertices.size() + 2 * nu + 4 * nl);
  mesh.faces.reserve(mesh.faces.size() + nu + 2 * nl);
  mesh.origin.reserve(mesh.origin.size() + nu + 2 * nl);

  const std::size_t nbn0 = mesh.vertices.size();
  clipdeclinationlimit(mesh, beta, betamax, mode);
  // The lower pass sees the pieces of the upper one, so their corners need declinations.
  if (mesh.vertices.size() > nbn0) {
    beta.resize(mesh.vertices.size());
    for (std::size_t i = nbn0; i < mesh.vertices.size(); ++i)
      beta[i] = declination(mesh.vertices[i]);
  }
  clipdeclinationlimit(mesh, beta, betamin, mode);
}

}  // namespace gn
