// STL facets to a shared-vertex triangle mesh: corners within a tolerance merged, faces that
// collapse or are too small dropped, normals recomputed from the corners on request.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/stlconvert/stlread.hpp"

namespace gn::stlconvert {

enum class Tolerance { none, relative, absolute };  // relative: times the model size

struct Options {
  bool keep_normals = false;  // -c
  bool merge = true;          // off with -n
  Tolerance merge_mode = Tolerance::relative;
  double merge_tol = 1e-6;
  Tolerance area_mode = Tolerance::none;  // no area test unless -a or -A
  double area_tol = 1e-6;
};

struct TriMesh {
  std::vector<double> X, Y, Z;
  std::vector<std::int32_t> F1, F2, F3;  // 1-based
  std::vector<double> N1, N2, N3;
};

// What the console reports.
struct Report {
  double merge_tol = 0;  // absolute tolerance used
  std::size_t unique = 0;
  std::size_t degenerate_nodes = 0;
  double area_tol = 0;  // absolute tolerance in use
  std::size_t degenerate_area = 0;
};

// Diagonal of the corners' box enlarged by 1 on every side.
double model_diagonal(const std::vector<double>& corners);

// Corners merged into vertices: every corner whose coordinates differ by at most `tol`
// each from an earlier one in distance order (distance from the reference corner), among
// corners whose distances differ by at most `tol`, takes that corner's vertex. Of equal
// corners the earliest read represents them; vertices are numbered in reading order.
struct Merged {
  std::vector<std::int32_t> number;   // 1-based vertex of every corner, reading order
  std::vector<std::uint32_t> corner;  // the representative corner of every vertex
};
Merged merge_corners(const std::vector<double>& corners, double tol);

TriMesh convert(const Facets& facets, const Options& options, Report& report);

}  // namespace gn::stlconvert
