// Sky masks: the scene seen from a view point, cut at the view point's horizontal plane,
// every kept triangle subdivided evenly in angle so that its outline follows the great
// circles of its edges, and projected onto the unit disc of a sky chart.
//
// The output of a large scene at a high precision is big (about 40 kB per triangle at
// precision 36), so it is produced in order into a sink instead of being held.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

namespace gn::maskcalc {

enum class Projection { stereographic = 1, equivalent = 2, orthographic = 3 };

// A triangle kept by the cut, relative to the view point, with its 1-based job face.
struct KeptTriangle {
  tools::Vec3 a, b, c;
  std::int32_t face;
};

struct Cut {
  std::vector<KeptTriangle> kept;
  // Per face that the plane split: (A, B, C) then (B, D, C), nine values each; D.z is -1
  // when the split kept one triangle.
  std::vector<double> cut_record;
};

// Drops or cuts what lies below the view point's plane. `vertices` (nv x 3) are relative
// to the view point; `faces` hold checked 1-based numbers. A view point at height exactly
// 0 (as read from the job) keeps every face whole. A face whose plane holds the view point
// is seen edge-on and dropped whatever its heights: it covers no sky.
Cut cut_at_view_point(std::span<const std::int32_t> faces, std::span<const double> vertices,
                      bool view_point_at_zero);

// The small triangles of one subdivided triangle with m points per edge: (m - 1)^2 rows of
// three 1-based vertex numbers, the vertices numbered row by row (m, m - 1, ..., 1).
std::vector<std::int32_t> subdivision_pattern(int m);

// n points from pa to pb (relative to the view point) seen at even angles from it, into
// out[0..n-1]; returns the angle under which the segment is seen.
double arc_points(int n, const tools::Vec3& pa, const tools::Vec3& pb, std::span<tools::Vec3> out);

// Chart x, chart y and the distance of a point relative to the view point.
tools::Vec3 project(const tools::Vec3& v, Projection projection);

class MaskSink {
 public:
  virtual ~MaskSink() = default;
  // The counts, before the vertices; when triangles were joined (write_shown_mask), once more
  // after the triangles with the counts written, to stand in place of the first ones.
  virtual void counts(std::int32_t nvo, std::int32_t nfo) = 0;
  virtual void vertices(std::span<const double> xyr) = 0;       // rows of three
  virtual void triangles(std::span<const std::int32_t> t) = 0;  // rows of four
};

// Largest precision a job may ask for. The window program writes 2 to 36; the output of one
// triangle grows with the square of p (about 28 MB per triangle at this bound), so a
// larger p is refused as a bad job rather than started.
inline constexpr std::int32_t kMaxPrecision = 1000;

// Output sizes for the kept triangles at precision p; false when a count does not fit an
// int32 or p lies outside 1..kMaxPrecision.
bool mask_counts(std::size_t ntri, std::int32_t p, std::int32_t& nvo, std::int32_t& nfo);

// Bytes of the result file holding nvo vertices and nfo triangles.
inline std::uint64_t mask_file_bytes(std::int32_t nvo, std::int32_t nfo) {
  return 8 + 24 * static_cast<std::uint64_t>(nvo) + 16 * static_cast<std::uint64_t>(nfo);
}

// Bytes of the smallest result of ntri kept triangles: each joined (write_shown_mask).
inline std::uint64_t shown_mask_least_bytes(std::size_t ntri) {
  return mask_file_bytes(0, 0) + (3 * 24 + 16) * static_cast<std::uint64_t>(ntri);
}

// A subdivided triangle whose outline strays less than this from its corners' straight
// triangle on the chart (a unit disc some hundreds of pixels across) shows as that triangle.
inline constexpr double kShowsStraight = 1e-4;

// Whether the outline of one subdivided triangle (m points a side, `xyr` its rows of three,
// numbered row by row as write_mask writes them) stays within tol of its corners' straight
// triangle on the chart: its pieces then show nothing that triangle alone does not.
bool shows_straight(std::span<const double> xyr, int m, double tol);

// Writes the whole mask into the sink: counts, vertices, triangles. Returns false (having
// written nothing) when mask_counts() refuses.
bool write_mask(std::span<const KeptTriangle> kept, std::int32_t p, Projection projection,
                MaskSink& sink);

// The same, with every subdivided triangle whose vertices are finite and that
// shows_straight() within kShowsStraight written as one triangle: its corners (the block's
// vertices 1, m and last, in that order) and one piece on them. The pieces of the others keep
// their pattern, numbered on from what was written before them.
bool write_shown_mask(std::span<const KeptTriangle> kept, std::int32_t p, Projection projection,
                      MaskSink& sink);

}  // namespace gn::maskcalc
