#include "mesh/prism.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "mesh/planpolygon.hpp"
#include "mesh/polygontriangulation.hpp"
#include "mesh/trianglegeometry.hpp"

namespace gn {

std::vector<int> frontieres(const rt::Matrix& tabc) {
  std::vector<std::array<int, 2>> e;
  for (std::size_t r = 0; r < tabc.rows; ++r)
    if (tabc.cols >= 4 && tabc(r, 3) == 0)
      e.push_back({static_cast<int>(tabc(r, 0)), static_cast<int>(tabc(r, 1))});
  std::vector<int> S;
  if (e.empty()) return S;
  // The rows of each vertex, column by column in table order, and how far each list is used
  // up: the walk takes the first free edge at a vertex without scanning the table again
  // (outlines of many thousand corners).
  int top = 0;
  for (const auto& x : e) top = std::max({top, x[0], x[1]});
  std::array<std::vector<std::vector<std::size_t>>, 2> rows;
  std::array<std::vector<std::size_t>, 2> used;
  for (int c = 0; c < 2; ++c) {
    rows[c].resize(static_cast<std::size_t>(top) + 1);
    used[c].assign(static_cast<std::size_t>(top) + 1, 0);
    for (std::size_t r = 0; r < e.size(); ++r)
      if (e[r][c] >= 0) rows[c][static_cast<std::size_t>(e[r][c])].push_back(r);
  }
  auto first_free = [&](int c, int v) {
    if (v < 0 || v > top) return e.size();
    const std::vector<std::size_t>& list = rows[c][static_cast<std::size_t>(v)];
    std::size_t& k = used[c][static_cast<std::size_t>(v)];
    while (k < list.size() && e[list[k]][c] != v) ++k;
    return k < list.size() ? list[k] : e.size();
  };
  std::size_t start = 0;  // no free edge before it
  std::vector<int> loop{e[0][0]};
  std::size_t cur = 0;
  for (;;) {
    const int last = loop.back();
    int n;
    if (e[cur][0] != last)
      n = e[cur][0];
    else if (e[cur][1] != last)
      n = e[cur][1];
    else
      break;
    e[cur] = {0, 0};
    loop.push_back(n);
    std::size_t next = first_free(0, n);
    if (next == e.size()) next = first_free(1, n);
    if (next < e.size()) {
      cur = next;
      continue;
    }
    S.insert(S.end(), loop.begin(), loop.end());
    while (start < e.size() && e[start][0] == 0) ++start;
    if (start == e.size()) return S;
    next = start;
    S.push_back(-1);
    loop = {e[next][0]};
    cur = next;
  }
  S.insert(S.end(), loop.begin(), loop.end());
  return S;
}

PrismMesh meshprism(const rt::Matrix& P, double al, double hp) {
  PrismMesh m;
  const PolygonMesh roof = mesh_meshpolygons({P.col(0), P.col(1)}, {});
  const std::size_t n = roof.X.size();
  m.X = roof.X;
  m.Y = roof.Y;
  m.Z.assign(n, al + hp);
  m.ntop = static_cast<int>(roof.tri.rows);

  // Wall segments loop by loop (an outline that touches itself walks as several loops).
  // The walk follows the first free edge of the table, which may run either way round; the
  // walls face outward when a loop turns counter-clockwise, so a clockwise loop gets its
  // wall faces reversed.
  struct Wall {
    int a, b;
    bool reversed;
  };
  std::vector<Wall> walls;
  const std::vector<int> S = frontieres(roof.tabc);
  for (std::size_t s0 = 0; s0 < S.size();) {
    std::size_t s1 = s0;
    while (s1 < S.size() && S[s1] > 0) ++s1;
    std::vector<double> wx, wy;
    for (std::size_t j = s0; j + 1 < s1; ++j)
      wx.push_back(m.X[S[j] - 1]), wy.push_back(m.Y[S[j] - 1]);
    const bool clockwise = signedarea2(wx, wy) < 0;
    for (std::size_t j = s0; j + 1 < s1; ++j) walls.push_back({S[j], S[j + 1], clockwise});
    s0 = s1 + 1;
  }
  const std::size_t nn = walls.size();

  m.X.insert(m.X.end(), roof.X.begin(), roof.X.end());
  m.Y.insert(m.Y.end(), roof.Y.begin(), roof.Y.end());
  m.Z.insert(m.Z.end(), n, al);

  const double N = static_cast<double>(n);
  m.tri = rt::Matrix(roof.tri.rows + 2 * nn, 3);
  for (std::size_t f = 0; f < roof.tri.rows; ++f)
    for (std::size_t k = 0; k < 3; ++k) m.tri(f, k) = roof.tri(f, k);
  auto put = [&](std::size_t row, bool reversed, double p, double q, double r) {
    m.tri(row, 0) = p;
    m.tri(row, 1) = reversed ? r : q;
    m.tri(row, 2) = reversed ? q : r;
  };
  for (std::size_t j = 0; j < nn; ++j) {
    const double a = walls[j].a, b = walls[j].b;
    put(roof.tri.rows + j, walls[j].reversed, a, N + a, b);
    put(roof.tri.rows + nn + j, walls[j].reversed, N + a, N + b, b);
  }

  std::vector<std::array<double, 2>> edges;
  for (std::size_t r = 0; r < roof.tabc.rows; ++r)
    if (roof.tabc(r, 3) == 0) edges.push_back({roof.tabc(r, 0), roof.tabc(r, 1)});
  for (const Wall& w : walls) edges.push_back({double(w.a), N + w.a});
  m.tabc = rt::Matrix(edges.size(), 2);
  m.Xf = m.Yf = m.Zf = rt::Matrix(2, edges.size());
  for (std::size_t j = 0; j < edges.size(); ++j)
    for (std::size_t k = 0; k < 2; ++k) {
      m.tabc(j, k) = edges[j][k];
      const auto v = static_cast<std::size_t>(edges[j][k]) - 1;
      m.Xf(k, j) = m.X[v];
      m.Yf(k, j) = m.Y[v];
      m.Zf(k, j) = m.Z[v];
    }
  m.vnor = mesh_normaltri3d(m.tri, m.X, m.Y, m.Z).NOR;
  return m;
}

}  // namespace gn
