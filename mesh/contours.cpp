/*
 * Turns loose boundary edges into meshed plane regions. Edges are grouped into connected sets,
 * each set is walked into a loop, and the loops are laid end to end in one node list with 0 as
 * separator. That list is the format the later steps share: the nesting test and the mesher both
 * find a contour between two successive zeros. Outer loops and their holes are then offset by the
 * margin, meshed one region at a time and joined. Node numbers count from 1, which keeps 0 free
 * and makes coordinate lookups subtract 1.
 */
#include "mesh/contours.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <numeric>

#include "mesh/pointinpolygon.hpp"
#include "mesh/polygonmesher.hpp"

namespace gn {
namespace {

using Edge = std::array<int, 2>;

// The walk of one connected set of edges, or nothing when the set is not a single simple
// loop (every node must have exactly two edges: this also rejects a loop with a dangling
// chain, whose edge count matches its node count).
std::vector<int> arrangecontour(const std::vector<Edge>& edges) {
  std::map<int, std::vector<std::size_t>> at;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    at[edges[k][0]].push_back(k);
    at[edges[k][1]].push_back(k);
  }
  if (at.size() != edges.size()) return {};
  // An edge from a node to itself enters that node's list twice and would pass the count of two,
  // hence the second test.
  for (const auto& [node, list] : at)
    if (list.size() != 2 || edges[list[0]][0] == edges[list[0]][1]) return {};
  std::vector<char> used(edges.size(), 0);
  std::vector<int> walk{edges[0][0], edges[0][1]};
  used[0] = 1;
  const int a = edges[0][0];
  for (std::size_t step = 1; step < at.size(); ++step) {
    const int end = walk.back();
    const auto& list = at[end];
    // Each node has exactly two edges, so the one not yet used leads onward.
    const std::size_t k = used[list[0]] ? list[1] : list[0];
    if (used[k]) break;
    const int next = edges[k][0] == end ? edges[k][1] : edges[k][0];
    if (next == a) break;
    used[k] = 1;
    walk.push_back(next);
  }
  // The walk stops at the first return to its start, so a shorter walk than the node count means
  // the edges were not one loop.
  if (walk.size() != at.size()) return {};
  return walk;
}

struct UnionFind {
  std::vector<int> parent;
  // Each visited node is re-pointed at its grandparent, which shortens the chain for later calls:
  // with 1-2-3-4 linked upward, find(1) leaves 1 pointing at 3.
  int find(int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
};

PlanPolygon contourpolygon(const std::vector<int>& indco, std::size_t from, std::size_t to,
                           const std::vector<double>& X, const std::vector<double>& Y) {
  PlanPolygon p;
  for (std::size_t k = from; k < to; ++k) {
    p.x.push_back(X[indco[k] - 1]);
    p.y.push_back(Y[indco[k] - 1]);
  }
  return p;
}

void appendregion(ContourMesh& out, const PolygonMesh& m) {
  // Must be read before the nodes are inserted. With 121 nodes already present, node 1 of the new
  // region becomes 122.
  const double shift = static_cast<double>(out.Xs.size());
  out.Xs.insert(out.Xs.end(), m.X.begin(), m.X.end());
  out.Ys.insert(out.Ys.end(), m.Y.begin(), m.Y.end());
  rt::Matrix t(out.tris.rows + m.tri.rows, 3);
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t r = 0; r < out.tris.rows; ++r) t(r, k) = out.tris(r, k);
    for (std::size_t r = 0; r < m.tri.rows; ++r) t(out.tris.rows + r, k) = m.tri(r, k) + shift;
  }
  out.tris = std::move(t);
}

}  // namespace

std::vector<int> mesh_contours(const rt::Matrix& tabc) {
  std::vector<Edge> edges;
  for (std::size_t r = 0; r < tabc.rows; ++r)
    if (tabc.cols < 4 || tabc(r, 3) == 0)
      edges.push_back({static_cast<int>(tabc(r, 0)), static_cast<int>(tabc(r, 1))});
  std::vector<int> indco;
  if (edges.empty()) return indco;

  // Connected sets of edges, in the order of their first edge.
  int nmax = 0;
  for (const Edge& e : edges) nmax = std::max({nmax, e[0], e[1]});
  // One slot more than the highest node number, so nodes index it directly; slot 0 is unused.
  UnionFind uf{std::vector<int>(static_cast<std::size_t>(nmax) + 1)};
  std::iota(uf.parent.begin(), uf.parent.end(), 0);
  for (const Edge& e : edges) uf.parent[uf.find(e[0])] = uf.find(e[1]);
  std::map<int, std::size_t> setOfRoot;
  std::vector<std::vector<Edge>> sets;
  // Needs a second pass: roots are final only once every edge has been merged.
  for (const Edge& e : edges) {
    const auto [it, fresh] = setOfRoot.try_emplace(uf.find(e[0]), sets.size());
    if (fresh) sets.emplace_back();
    sets[it->second].push_back(e);
  }
  for (const auto& set : sets) {
    const std::vector<int> walk = arrangecontour(set);
    if (walk.empty()) continue;
    indco.push_back(0);
    indco.insert(indco.end(), walk.begin(), walk.end());
  }
  // Closes the last loop, so n contours always give n + 1 zeros.
  if (!indco.empty()) indco.push_back(0);
  return indco;
}

rt::Matrix mesh_interiorcontours(const std::vector<int>& indco, const std::vector<double>& X,
                                 const std::vector<double>& Y) {
  std::vector<std::size_t> zeros;
  for (std::size_t k = 0; k < indco.size(); ++k)
    if (indco[k] == 0) zeros.push_back(k);
  if (zeros.size() < 3) return {};
  const std::size_t n = zeros.size() - 1;
  std::vector<PlanPolygon> c;
  for (std::size_t i = 0; i < n; ++i)
    c.push_back(contourpolygon(indco, zeros[i] + 1, zeros[i + 1], X, Y));
  rt::Matrix R(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      // Row i is the container and column j the contour tested, so R need not be symmetric.
      const std::vector<signed char> loc = locatepoints(c[j].x, c[j].y, c[i]);
      const auto in = static_cast<std::size_t>(
          std::count_if(loc.begin(), loc.end(), [](signed char l) { return l != kOutside; }));
      R(i, j) = in == loc.size() ? 1 : in > 0 ? -1 : 0;
    }
  return R;
}

PlanPolygon mesh_shrinkpolygon(double r, const std::vector<double>& X0,
                               const std::vector<double>& Y0) {
  const std::size_t n = X0.size();
  PlanPolygon out{X0, Y0};
  if (n < 3 || r == 0) return out;
  // Unit directions of the sides; a side of length 0 takes the direction of the side before
  // it, so that a repeated vertex still has a finite offset point.
  std::vector<double> dx(n), dy(n), len(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t j = (k + 1) % n;
    dx[k] = X0[j] - X0[k];
    dy[k] = Y0[j] - Y0[k];
    len[k] = std::hypot(dx[k], dy[k]);
  }
  // Finds the last side with a length, so that zero-length sides at the start take their direction
  // from the end of the outline.
  std::size_t last = n;
  for (std::size_t k = n; k-- > 0;)
    if (len[k] > 0) {
      last = k;
      break;
    }
  if (last == n) return out;  // every vertex at one point
  std::vector<double> ux(n), uy(n);
  std::size_t prev = last;
  for (std::size_t k = 0; k < n; ++k) {
    if (len[k] > 0) prev = k;
    ux[k] = dx[prev] / len[prev];
    uy[k] = dy[prev] / len[prev];
  }
  std::vector<double> alpha(n);
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t in = (k + n - 1) % n;
    const double pv = ux[in] * uy[k] - uy[in] * ux[k];
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const double ps = std::clamp(ux[in] * ux[k] + uy[in] * uy[k], -1.0, 1.0);
    alpha[k] = (pv > 0 ? 1 : pv < 0 ? -1 : 0) * std::acos(ps);
    sum += alpha[k];
  }
  // The signed turns of a simple outline add up to +2 pi counter-clockwise and -2 pi clockwise;
  // the sign turns the left-hand normals below inward in both cases.
  const double s = sum > 0 ? 1 : sum < 0 ? -1 : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t in = (k + n - 1) % n;
    double vx = s * (-uy[in]) + s * (-uy[k]);
    double vy = s * ux[in] + s * ux[k];
    const double vl = std::hypot(vx, vy);
    // Sine of half the corner angle. Moving r / half along the bisector leaves both sides r away:
    // at a square's corner half is 0.707, so r = 0.1 moves the vertex 0.141, or 0.1 in x and in y.
    const double half = std::sin((std::numbers::pi - std::fabs(alpha[k])) / 2);
    // A vertex where the boundary turns straight back has no offset point: it stays.
    if (!(vl > 1e-12) || !(half > 1e-12)) continue;
    out.x[k] = X0[k] + r / half * vx / vl;
    out.y[k] = Y0[k] + r / half * vy / vl;
  }
  return out;
}

ContourMesh mesh_meshgeneralcontours(const rt::Matrix& indcot, const std::vector<double>& X,
                                     const std::vector<double>& Y, double msize, double retrait) {
  ContourMesh out;
  // Three columns even with no rows, so an empty result keeps its shape.
  out.tris = rt::Matrix(0, 3);
  const std::vector<int> indcon = mesh_contours(indcot);
  std::vector<std::size_t> ind0;
  for (std::size_t k = 0; k < indcon.size(); ++k)
    if (indcon[k] == 0) ind0.push_back(k);
  if (ind0.size() < 2) return out;
  const std::size_t nbcon = ind0.size() - 1;
  auto contour = [&](std::size_t i) {
    return contourpolygon(indcon, ind0[i] + 1, ind0[i + 1], X, Y);
  };
  const rt::Matrix R = mesh_interiorcontours(indcon, X, Y);
  // R is empty for a single contour, which therefore takes the simple path without holes.
  const bool nested =
      !R.empty() && std::any_of(R.data.begin(), R.data.end(), [](double v) { return v != 0; });
  if (!nested) {
    for (std::size_t i = 0; i < nbcon; ++i) {
      const PlanPolygon c = contour(i);
      appendregion(out, mesh_meshpolygons2(msize, mesh_shrinkpolygon(retrait, c.x, c.y)));
    }
    return out;
  }
  // The column sum counts the contours around j: three nested squares get depths 0, 1 and 2.
  std::vector<double> depth(nbcon, 0);
  for (std::size_t j = 0; j < nbcon; ++j)
    for (std::size_t i = 0; i < nbcon; ++i) depth[j] += R(i, j);
  // Even depths bound material and odd depths are holes. Requiring depth k + 1 for a hole keeps
  // only contours directly inside: of three nested squares, the innermost is no hole of the
  // outermost but a region of its own at k = 2.
  for (std::size_t k = 0; k <= nbcon; k += 2)
    for (std::size_t iext = 0; iext < nbcon; ++iext) {
      if (depth[iext] != static_cast<double>(k)) continue;
      const PlanPolygon c = contour(iext);
      std::vector<PlanPolygon> holes;
      for (std::size_t j = 0; j < nbcon; ++j)
        if (R(iext, j) == 1 && depth[j] == static_cast<double>(k + 1)) {
          const PlanPolygon h = contour(j);
          // The margin keeps the mesh away from a hole's edge too, so the hole grows.
          holes.push_back(mesh_shrinkpolygon(-retrait, h.x, h.y));
        }
      appendregion(out, mesh_meshpolygons2(msize, mesh_shrinkpolygon(retrait, c.x, c.y), holes));
    }
  return out;
}

}  // namespace gn
