// Small geometric types and kernels shared by the console tools.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gn::tools {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// A triangle of the clipped scene, vertices in the face's order.
struct Triangle {
  Vec3 v[3];
};

// True when every vertex number of the faces (1-based, three per face) lies in 1..nv.
bool faces_in_range(std::span<const std::int32_t> faces, std::int64_t nv);

// Splits rows of three values (x, y, z per row, row after row) into three columns.
void split_columns(std::span<const double> rows, std::vector<double>& x, std::vector<double>& y,
                   std::vector<double>& z);

// Moves every map point that lies within 1e-4 of the plan line through a scene edge by
// 1e-4 across it, to the left of the edge direction. The edges are those of the faces
// (1-based vertex numbers, checked) in face order, 1->2, 2->3, 3->1; edges shorter than 1e-4
// in plan are skipped; the line is the whole straight line through the edge. A point moves
// at most once, by the first edge (in that order) whose line passes that close. Points are
// binned in plan, so the cost is edges x cells along each line, not edges x points; lines of a
// direction many edges share are found in the points sorted across it instead. The result
// does not depend on the number of threads.
void shift_points_off_edges(std::span<const std::int32_t> faces, std::span<const double> X,
                            std::span<const double> Y, std::span<double> px, std::span<double> py);

}  // namespace gn::tools
