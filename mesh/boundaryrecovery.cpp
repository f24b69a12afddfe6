/*
 * Triangulates a plan region with holes so that the sides of its polygons appear as edges of the
 * mesh. meshregion drives the work: polygonsides lists the required sides, recoverboundary
 * triangulates and repairs until they are present, keepfacesinregion drops what lies outside, and
 * tablecotes describes the edges that remain. Nodes and faces are numbered from 1, with 0 for
 * none, hence the many "- 1" in array accesses. X and Y must begin with the outline nodes in the
 * order of outlinenodes, since polygonsides numbers them that way. Repair appends nodes at the
 * end, so earlier numbers stay valid.
 */
#include "mesh/boundaryrecovery.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "mesh/plandelaunay.hpp"
#include "mesh/pointinpolygon.hpp"

namespace gn {
namespace {

// Packs a node pair into one key, a in the upper half and b in the lower. The order counts: (2,5)
// and (5,2) differ, so pairs must come smaller node first.
std::uint64_t code(int a, int b) {
  return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}

// First row of each n1 in a table ordered by n1 then n2, for direct edge lookups.
struct EdgeIndex {
  // The rows of node a are start[a] up to, but not including, start[a + 1].
  std::vector<std::size_t> start;
  // Not owned: the table must outlive the index and must not change while it is in use.
  const EdgeTable* t;
  explicit EdgeIndex(const EdgeTable& table) : t(&table) {
    int nmax = 0;
    for (const EdgeRow& r : table) nmax = std::max(nmax, r.n1);
    // Two extra entries, as numbering starts at 1 and the last node needs an end as well.
    start.assign(static_cast<std::size_t>(nmax) + 2, 0);
    // Counts are stored one place ahead, so the running sum turns them into first rows. For n1 =
    // 1, 1, 2 the sums are 0, 0, 2, 3: node 1 has rows 0 and 1, node 2 has row 2.
    for (const EdgeRow& r : table) ++start[static_cast<std::size_t>(r.n1) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  }
  bool has(Segment s) const {
    // A node beyond the largest n1 starts no edge, and reading its range would run past the array.
    if (s.a < 0 || static_cast<std::size_t>(s.a) + 1 >= start.size()) return false;
    const auto b = t->begin() + static_cast<std::ptrdiff_t>(start[s.a]);
    const auto e = t->begin() + static_cast<std::ptrdiff_t>(start[s.a + 1]);
    // Within the range n1 is constant, so comparing n2 is enough; the zeros are fillers.
    return std::binary_search(b, e, EdgeRow{s.a, s.b, 0, 0, 0, 0},
                              [](const EdgeRow& x, const EdgeRow& y) { return x.n2 < y.n2; });
  }
};

std::vector<Segment> missingsegments(const std::vector<Segment>& required, const EdgeTable& t) {
  const EdgeIndex index(t);
  std::vector<Segment> missing;
  for (const Segment& s : required)
    if (!index.has(s)) missing.push_back(s);
  return missing;
}

// One pass of diagonal swaps; returns the number of swaps made.
int swappass(FaceList& tri, const EdgeTable& t, const std::unordered_set<std::uint64_t>& req,
             const std::vector<double>& X, const std::vector<double>& Y, bool& anyCandidate) {
  // One entry more than there are faces, because faces are numbered from 1.
  std::vector<char> rewritten(tri.size() + 1, 0);
  int swaps = 0;
  anyCandidate = false;
  for (const EdgeRow& r : t) {
    // A swap is considered when the edge has two different opposite nodes, is not itself required,
    // and the other diagonal of its two faces is.
    if (r.o2 == 0 || req.count(code(r.n1, r.n2)) || !req.count(code(r.o1, r.o2))) continue;
    anyCandidate = true;
    // Both faces must still be the ones the table describes; a face already rewritten in
    // this pass waits for the next pass, whose table is rebuilt.
    if (rewritten[r.f1] || rewritten[r.f2]) continue;
    // Taken in the order n1, o1, n2, o2, the corners go round the outline of the two faces.
    const PlanPolygon quad{{X[r.n1 - 1], X[r.o1 - 1], X[r.n2 - 1], X[r.o2 - 1]},
                           {Y[r.n1 - 1], Y[r.o1 - 1], Y[r.n2 - 1], Y[r.o2 - 1]}};
    const double mx = (X[r.o1 - 1] + X[r.o2 - 1]) / 2, my = (Y[r.o1 - 1] + Y[r.o2 - 1]) / 2;
    // In a quadrilateral that is not convex here, the new diagonal runs outside, and the swap
    // would make faces overlap.
    if (locatepoint(mx, my, quad) == kOutside) continue;
    // The two new faces share o1-o2. Their turning sense is not kept; orientfaces settles it at
    // the end.
    tri[r.f1 - 1] = {r.n1, r.o1, r.o2};
    tri[r.f2 - 1] = {r.n2, r.o1, r.o2};
    rewritten[r.f1] = rewritten[r.f2] = 1;
    ++swaps;
  }
  return swaps;
}

// The joggled triangulation lays flat triangles along runs of collinear hull points (the
// resampled sides of a polygon). They have no area and no normal, and they would hide the
// sides under them as interior edges, so they are dropped.
FaceList withoutflatfaces(FaceList tri, const std::vector<double>& X,
                          const std::vector<double>& Y) {
  std::erase_if(tri, [&](const Face& f) {
    const double ax = X[f[0] - 1], ay = Y[f[0] - 1];
    const double ux = X[f[1] - 1] - ax, uy = Y[f[1] - 1] - ay;
    const double vx = X[f[2] - 1] - ax, vy = Y[f[2] - 1] - ay;
    const double wx = vx - ux, wy = vy - uy;
    const double longest2 = std::max({ux * ux + uy * uy, vx * vx + vy * vy, wx * wx + wy * wy});
    // Compares twice the area with the longest side squared, so the test does not depend on scale.
    // With a side of 10 the limit is 1e-8, which is a height of 1e-9.
    return std::fabs(ux * vy - uy * vx) <= 1e-10 * longest2;
  });
  return tri;
}

}  // namespace

// Builds one row per distinct edge by a counting sort on the smaller node, followed by a sort on
// the larger one inside each bucket. An empty face list gives an empty table.
EdgeTable tablecotes(const FaceList& tri) {
  const std::size_t nf = tri.size();
  int nmax = 0;
  for (const Face& f : tri) nmax = std::max({nmax, f[0], f[1], f[2]});
  // Cells bucketed by their smaller node, in increasing cell number within a bucket.
  std::vector<std::size_t> start(static_cast<std::size_t>(nmax) + 2, 0);
  // A cell is one side of one face, numbered through the first sides of the faces, then the
  // second, then the third. With 4 faces, cell 9 is side 2 of face index 1, from its third corner
  // back to its first.
  auto ends = [&](std::size_t cell) {
    const Face& f = tri[cell % nf];
    const std::size_t k = cell / nf;
    return segment(f[k], f[(k + 1) % 3]);
  };
  for (std::size_t c = 0; c < 3 * nf; ++c) ++start[static_cast<std::size_t>(ends(c).a) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  struct Cell {
    int b;
    std::size_t cell;
  };
  std::vector<Cell> cells(3 * nf);
  // Write positions that advance as buckets fill, while start keeps the bucket limits.
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t c = 0; c < 3 * nf; ++c) {
    const Segment s = ends(c);
    cells[fill[s.a]++] = {s.b, c};
  }
  EdgeTable table;
  table.reserve(3 * nf / 2 + 4);
  auto opposite = [&](int face, int n1, int n2) {
    for (int v : tri[static_cast<std::size_t>(face) - 1])
      if (v != n1 && v != n2) return v;
    return 0;
  };
  for (std::size_t a = 0; a + 1 < start.size(); ++a) {
    const auto b = cells.begin() + static_cast<std::ptrdiff_t>(start[a]);
    const auto e = cells.begin() + static_cast<std::ptrdiff_t>(start[a + 1]);
    // Stability keeps equal edges in increasing cell number, which decides f1 and f2 below.
    std::stable_sort(b, e, [](const Cell& x, const Cell& y) { return x.b < y.b; });
    for (auto g = b; g != e;) {
      auto h = g;
      while (h != e && h->b == g->b) ++h;
      EdgeRow r{static_cast<int>(a), g->b, 0, 0, 0, 0};
      // f1 is the face of the highest cell and f2 that of the next lower one. An edge with a
      // single face keeps f2 = 0, which marks a border.
      r.f1 = static_cast<int>((h - 1)->cell % nf) + 1;
      if (h - g >= 2) r.f2 = static_cast<int>((h - 2)->cell % nf) + 1;
      const int p = opposite(r.f1, r.n1, r.n2);
      const int q = r.f2 ? opposite(r.f2, r.n1, r.n2) : 0;
      // Two faces on the same three nodes have the same opposite node. o2 then stays 0 and
      // swappass passes over the edge.
      if (q == 0 || q == p) {
        r.o1 = p;
      } else {
        // Smaller node first, so that code(o1, o2) can match a required side.
        r.o1 = std::min(p, q);
        r.o2 = std::max(p, q);
      }
      table.push_back(r);
      g = h;
    }
  }
  return table;
}

// Writes the first cols columns in the order n1, n2, f1, f2, o1, o2; cols must not exceed 6.
rt::Matrix edgetablematrix(const EdgeTable& t, int cols) {
  rt::Matrix m(t.size(), static_cast<std::size_t>(cols));
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int v[6] = {t[i].n1, t[i].n2, t[i].f1, t[i].f2, t[i].o1, t[i].o2};
    for (int c = 0; c < cols; ++c) m(i, static_cast<std::size_t>(c)) = v[c];
  }
  return m;
}

FaceList facelist(const rt::Matrix& tri) {
  FaceList f(tri.rows);
  for (std::size_t i = 0; i < tri.rows; ++i)
    for (std::size_t k = 0; k < 3; ++k) f[i][k] = static_cast<int>(tri(i, k));
  return f;
}

rt::Matrix facematrix(const FaceList& tri) {
  rt::Matrix m(tri.size(), 3);
  for (std::size_t i = 0; i < tri.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) m(i, k) = tri[i][k];
  return m;
}

// Returns the points where table edges cross the segment n1-n2 strictly inside both, ordered from
// n1 to n2.
std::vector<std::array<double, 2>> intersectionsSM(int n1, int n2, const std::vector<double>& X,
                                                   const std::vector<double>& Y,
                                                   const EdgeTable& t) {
  constexpr double epsi = 1e-6;
  std::vector<std::pair<double, std::array<double, 2>>> hits;
  const double x1 = X[n1 - 1], y1 = Y[n1 - 1];
  const double dx = X[n2 - 1] - x1, dy = Y[n2 - 1] - y1;
  const double len = std::hypot(dx, dy);
  if (len < epsi) return {};
  // The unit normal of the segment, so that d3 and d4 are signed distances of the edge's ends from
  // its line.
  const double nx = -dy / len, ny = dx / len;
  const double bxlo = std::min(x1, x1 + dx), bxhi = std::max(x1, x1 + dx);
  const double bylo = std::min(y1, y1 + dy), byhi = std::max(y1, y1 + dy);
  for (const EdgeRow& r : t) {
    const double x3 = X[r.n1 - 1], y3 = Y[r.n1 - 1], x4 = X[r.n2 - 1], y4 = Y[r.n2 - 1];
    // An edge wholly to one side of the segment's box cannot cross it inside both.
    if (std::max(x3, x4) < bxlo || std::min(x3, x4) > bxhi || std::max(y3, y4) < bylo ||
        std::min(y3, y4) > byhi)
      continue;
    const double d3 = (x3 - x1) * nx + (y3 - y1) * ny;
    const double d4 = (x4 - x1) * nx + (y4 - y1) * ny;
    // The ends must lie on opposite sides. An edge that merely touches the line with a node gives
    // zero and is skipped.
    if (!(d3 * d4 < 0)) continue;
    const double ex = x4 - x3, ey = y4 - y3;
    const double det = dx * (-ey) - dy * (-ex);
    if (!(std::fabs(det) > epsi)) continue;
    const double rx = x3 - x1, ry = y3 - y1;
    // tt is the position along the segment and u along the edge. For the segment (0,0)-(4,0) and
    // the edge (1,-1)-(1,1), det is -8, tt 0.25 and u 0.5, which gives the point (1,0).
    const double tt = (rx * (-ey) - ry * (-ex)) / det;
    const double u = (dx * ry - dy * rx) / det;
    // Crossings at or very near an end are left out, as they would add a node almost on top of an
    // existing one.
    if (tt >= epsi && tt <= 1 - epsi && u >= epsi && u <= 1 - epsi)
      hits.push_back({tt, {x1 + tt * dx, y1 + tt * dy}});
  }
  // The caller chains consecutive points into pieces, so they must follow the segment.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& p, const auto& q) { return p.first < q.first; });
  std::vector<std::array<double, 2>> out;
  for (const auto& h : hits) out.push_back(h.second);
  return out;
}

// Alternates triangulation, diagonal swaps and splitting of missing sides. X and Y grow in the
// caller's arrays; required is a copy because split sides are replaced in it.
FaceList recoverboundary(std::vector<double>& X, std::vector<double>& Y,
                         std::vector<Segment> required, const RecoverySettings& settings) {
  constexpr int kMaxIterations = 11;
  FaceList tri;
  EdgeTable t;
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
    if (settings.traceIterations) std::printf("Meshing.Iteration %i\n", iteration);
    tri = withoutflatfaces(facelist(delaunay1(X, Y)), X, Y);
    t = tablecotes(tri);

    // Rebuilt in each iteration, since splitting changes the required sides.
    std::unordered_set<std::uint64_t> req;
    for (const Segment& s : required) req.insert(code(s.a, s.b));
    for (int pass = 1; pass <= settings.maxSwapPasses; ++pass) {
      bool anyCandidate = false;
      const int swaps = swappass(tri, t, req, X, Y, anyCandidate);
      // Leaving here without a swap means that t still describes tri.
      if (!anyCandidate || swaps == 0) break;
      t = tablecotes(tri);
    }

    const std::vector<Segment> missing = missingsegments(required, t);
    if (missing.empty()) return tri;

    // Split every missing side where the triangulation's edges cross it; the next
    // triangulation then has the crossing points as nodes.
    bool split = false;
    std::unordered_set<std::uint64_t> removed;
    std::vector<Segment> pieces;
    for (const Segment& s : missing) {
      const auto pts = intersectionsSM(s.a, s.b, X, Y, t);
      // A side that no edge crosses cannot be split and stays on the list.
      if (pts.empty()) continue;
      split = true;
      // Taken before the new points are added, so these become N + 1 to N + k. With N = 10, the
      // side 3-7 and two crossings, the pieces are 3-11, 11-12 and 7-12.
      const int N = static_cast<int>(X.size());
      const int k = static_cast<int>(pts.size());
      removed.insert(code(s.a, s.b));
      for (const auto& p : pts) X.push_back(p[0]), Y.push_back(p[1]);
      pieces.push_back(segment(s.a, N + 1));
      for (int i = 1; i < k; ++i) pieces.push_back(segment(N + i, N + i + 1));
      pieces.push_back(segment(s.b, N + k));
    }
    // Without new points the next triangulation would be the same.
    if (!split) break;
    // A split side now has nodes in its interior, so its pieces have to take its place in the
    // list.
    std::erase_if(required, [&](const Segment& s) { return removed.count(code(s.a, s.b)) > 0; });
    required.insert(required.end(), pieces.begin(), pieces.end());
  }
  // Sides still absent cause a printed warning, not a failure: the last triangulation is returned
  // as it is.
  const std::size_t nmissing = missingsegments(required, t).size();
  if (nmissing)
    std::printf("Meshing.Warning: %zu boundary sides could not be restored\n", nmissing);
  return tri;
}

// Judges a face by its centroid. This relies on the polygon sides being edges, so that no face
// straddles them.
FaceList keepfacesinregion(const FaceList& tri, const std::vector<double>& X,
                           const std::vector<double>& Y, const PlanPolygon& outer,
                           const std::vector<PlanPolygon>& holes) {
  std::vector<double> cx(tri.size()), cy(tri.size());
  for (std::size_t f = 0; f < tri.size(); ++f) {
    const Face& v = tri[f];
    cx[f] = (X[v[0] - 1] + X[v[1] - 1] + X[v[2] - 1]) / 3;
    cy[f] = (Y[v[0] - 1] + Y[v[1] - 1] + Y[v[2] - 1]) / 3;
  }
  std::vector<signed char> keep = locatepoints(cx, cy, outer);
  for (const PlanPolygon& h : holes) {
    // A centroid on the rim of a hole counts as in the hole, while one on the outer polygon's rim
    // is kept.
    const std::vector<signed char> inhole = locatepoints(cx, cy, h);
    for (std::size_t f = 0; f < tri.size(); ++f)
      if (inhole[f] != kOutside) keep[f] = kOutside;
  }
  FaceList out;
  for (std::size_t f = 0; f < tri.size(); ++f)
    if (keep[f] != kOutside) out.push_back(tri[f]);
  return out;
}

void orientfaces(FaceList& tri, const std::vector<double>& X, const std::vector<double>& Y) {
  for (Face& f : tri) {
    const double x1 = X[f[0] - 1], y1 = Y[f[0] - 1];
    // Twice the signed area, negative for clockwise corners. (0,0), (0,1), (1,0) gives -1, and
    // swapping the last two corners turns it counterclockwise.
    const double a =
        (X[f[1] - 1] - x1) * (Y[f[2] - 1] - y1) - (X[f[2] - 1] - x1) * (Y[f[1] - 1] - y1);
    if (a < 0) std::swap(f[1], f[2]);
  }
}

// Numbers the nodes ring by ring, and the modulo closes each ring on its own first node. An outer
// polygon of 4 and a hole of 3 give sides among nodes 1 to 4 and among 5 to 7.
std::vector<Segment> polygonsides(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes) {
  std::vector<Segment> s;
  int first = 1;
  auto add = [&](std::size_t n) {
    const int ni = static_cast<int>(n);
    for (int i = 0; i < ni; ++i) s.push_back(segment(first + i, first + (i + 1) % ni));
    first += ni;
  };
  add(outer.size());
  for (const PlanPolygon& h : holes) add(h.size());
  return s;
}

// Replaces the contents of X and Y. The order, outer polygon first and then the holes as listed,
// must match the numbering in polygonsides.
void outlinenodes(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes,
                  std::vector<double>& X, std::vector<double>& Y) {
  X = outer.x;
  Y = outer.y;
  for (const PlanPolygon& h : holes) {
    X.insert(X.end(), h.x.begin(), h.x.end());
    Y.insert(Y.end(), h.y.begin(), h.y.end());
  }
}

void meshregion(std::vector<double>& X, std::vector<double>& Y, const PlanPolygon& outer,
                const std::vector<PlanPolygon>& holes, const RecoverySettings& settings,
                rt::Matrix& tri, rt::Matrix& tabc) {
  const FaceList all = recoverboundary(X, Y, polygonsides(outer, holes), settings);
  FaceList kept = keepfacesinregion(all, X, Y, outer, holes);
  // Made from the kept faces, so edges along the region's border have one face and the face
  // numbers are rows of tri. Orienting afterwards swaps corners within a face, which leaves this
  // table valid.
  tabc = edgetablematrix(tablecotes(kept));
  orientfaces(kept, X, Y);
  tri = facematrix(kept);
}

}  // namespace gn
