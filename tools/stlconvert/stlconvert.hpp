// STL facets to a shared-vertex triangle mesh: corners within a tolerance merged, faces that
// collapse or are too small dropped, normals recomputed from the corners on request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/stlconvert/stlread.hpp"

namespace gn::stlconvert {

enum class Tolerance { none, relative, absolute };  // relative: times the model size

struct Options {
  bool keep_normals = false;  // -c
  bool merge = true;          // off with -n; -n, -t and -T are one setting, the last wins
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

// Sorts the keys ascending, carrying the corner numbers along, by the heap sort the
// triangle file's vertex numbering is defined by (equal keys come out in its order).
void heap_sort_keys(std::vector<double>& key, std::vector<std::uint32_t>& number);

// Corners merged into vertices: every corner whose coordinates differ by at most `tol`
// each from an earlier one in distance order (distance from the reference corner), among
// corners whose distances differ by at most `tol`, takes that corner's vertex. Corners are
// taken in the order of heap_sort_keys(); vertices are numbered in reading order of the
// corners that represent them. The work is O(n log n) whatever the keys. Coordinates
// must be finite.
struct Merged {
  std::vector<std::int32_t> number;   // 1-based vertex of every corner, reading order
  std::vector<std::uint32_t> corner;  // the representative corner of every vertex
};
Merged merge_corners(const std::vector<double>& corners, double tol);

// The triangle file of a model: its path up to the first ".stl" of the file name (in any
// case), followed by ".tri" ("d.stl.bak" -> "d.tri"). The folders are never cut. nullopt
// when the file name holds no ".stl".
std::optional<std::filesystem::path> triangle_file_name(const std::filesystem::path& model);

TriMesh convert(const Facets& facets, const Options& options, Report& report);

}  // namespace gn::stlconvert
