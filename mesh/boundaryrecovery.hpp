// What the two polygon meshers share: the edge table with opposite nodes, the crossings of
// a segment with a triangulation, and the loop that makes the boundary sides appear as
// triangle edges (Delaunay, diagonal swaps, splits of sides that stay missing).
#pragma once

#include <array>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

using Face = std::array<int, 3>;  // 1-based node numbers
using FaceList = std::vector<Face>;

// Row of the edge table: n1 < n2; f1 the face of the edge's highest-numbered cell (cells
// numbered column after column of the nf x 3 edge matrix), f2 of the next-highest or 0;
// o1 < o2 the opposite nodes (o2 = 0 on a free edge).
struct EdgeRow {
  int n1, n2, f1, f2, o1, o2;
};
using EdgeTable = std::vector<EdgeRow>;  // ordered by n1, then n2

EdgeTable tablecotes(const FaceList& tri);
// nrows x cols (4: [n1 n2 f1 f2], 6: with the opposite nodes).
rt::Matrix edgetablematrix(const EdgeTable& t, int cols = 6);
FaceList facelist(const rt::Matrix& tri);
rt::Matrix facematrix(const FaceList& tri);

// Where the segment from node n1 to node n2 crosses edges of t strictly inside both,
// ordered from n1 towards n2 (tolerance 1e-6).
std::vector<std::array<double, 2>> intersectionsSM(int n1, int n2, const std::vector<double>& X,
                                                   const std::vector<double>& Y,
                                                   const EdgeTable& t);

struct Segment {
  int a, b;  // a < b
};
inline Segment segment(int p, int q) {
  return p < q ? Segment{p, q} : Segment{q, p};
}

struct RecoverySettings {
  int maxSwapPasses = 11;
  bool traceIterations = false;  // "Meshing.Iteration %i\n" at the start of each iteration
};
// Triangulates X, Y and restores the required sides; split points are appended to X, Y.
// Prints a warning when the bounded loops end with sides still missing.
FaceList recoverboundary(std::vector<double>& X, std::vector<double>& Y,
                         std::vector<Segment> required, const RecoverySettings& settings);

// Faces whose centroid is inside or on `outer` and strictly outside every hole.
FaceList keepfacesinregion(const FaceList& tri, const std::vector<double>& X,
                           const std::vector<double>& Y, const PlanPolygon& outer,
                           const std::vector<PlanPolygon>& holes);
// Swaps nodes 2 and 3 of every clockwise face.
void orientfaces(FaceList& tri, const std::vector<double>& X, const std::vector<double>& Y);

// The required sides of a polygon and its holes numbered one after the other from 1.
std::vector<Segment> polygonsides(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes);

// The points of an outline and then of each hole: the first nodes of both meshers.
void outlinenodes(const PlanPolygon& outer, const std::vector<PlanPolygon>& holes,
                  std::vector<double>& X, std::vector<double>& Y);

// The region between `outer` and `holes` triangulated on the nodes X, Y (which start with
// outlinenodes): sides restored, faces outside dropped, every face counter-clockwise.
// Split points are appended to X, Y; tri and tabc receive the faces and their edge table.
void meshregion(std::vector<double>& X, std::vector<double>& Y, const PlanPolygon& outer,
                const std::vector<PlanPolygon>& holes, const RecoverySettings& settings,
                rt::Matrix& tri, rt::Matrix& tabc);

}  // namespace gn
