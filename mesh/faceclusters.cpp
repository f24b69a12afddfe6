// Clusters of adjacent faces with agreeing normals (the grouping behind the STL window's
// cluster colours and selections).
#include <cmath>
#include <cstdint>
#include <numbers>

#include "mesh/meshmodules.hpp"

namespace gn {

std::vector<double> mex_mesh_adjacent_face_select(double imethod, double /*unused*/, double dalpha,
                                                  const rt::Matrix& normals,
                                                  const rt::Matrix& adja) {
  const std::size_t nf = adja.rows;
  std::vector<double> cluster(nf + 1, 0.0);
  // Angles up to dalpha agree; a hair of slack keeps exactly coplanar faces together.
  const double cmin = std::cos(dalpha * std::numbers::pi / 180.0) - 1e-12;
  auto agree = [&](std::size_t a, std::size_t b) {
    if (a >= normals.rows || b >= normals.rows || normals.cols < 3) return false;
    double p = 0;
    for (std::size_t c = 0; c < 3; ++c) p += normals(a, c) * normals(b, c);
    return p >= cmin;  // NaN never agrees
  };
  const bool fromSeed = imethod == 2;
  std::vector<std::uint32_t> queue;
  double nbclu = 0;
  for (std::size_t seed = 0; seed < nf; ++seed) {
    if (cluster[seed] != 0) continue;
    cluster[seed] = ++nbclu;
    queue.assign(1, static_cast<std::uint32_t>(seed));
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::size_t f = queue[q];
      for (std::size_t c = 0; c < adja.cols; ++c) {
        const double g = adja(f, c);
        if (!(g >= 1 && g <= double(nf))) continue;
        const std::size_t gi = static_cast<std::size_t>(g) - 1;
        if (cluster[gi] != 0 || !agree(fromSeed ? seed : f, gi)) continue;
        cluster[gi] = nbclu;
        queue.push_back(static_cast<std::uint32_t>(gi));
      }
    }
  }
  cluster[nf] = nbclu;
  return cluster;
}

}  // namespace gn
