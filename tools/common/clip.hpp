// Cutting the scene at a horizontal plane: only what lies on or above the plane through
// (or just above) a point can hide its sky.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

namespace gn::tools {

// One height tolerance separates below from on-or-above a cutting plane.
inline constexpr double kHeightTolerance = 1e-10;

// Keeps the part of triangle (A, B, C) on or above z = hh. On return A, B, C hold the first
// kept triangle and, when D.z is no longer -1 (the caller presets it), (B, D, C) is the
// second one. Returns the number of kept triangles (0, 1 or 2); 0 only for a triangle that
// merely touches the plane from below (a vertex or edge at hh, nothing above it). The kept
// pieces have the face's orientation.
int split_triangle_at_height(double hh, Vec3& A, Vec3& B, Vec3& C, Vec3& D);

// Clips the faces (nf rows of three 1-based vertex numbers, already checked against the
// vertex count) at the effective height hh exactly: faces wholly below are dropped, faces
// wholly on or above are kept unchanged, the others are split. `out` is cleared and filled
// in face order (at most two triangles per face); its capacity is kept between calls.
void clip_scene_above(std::span<const std::int32_t> faces, std::span<const double> X,
                      std::span<const double> Y, std::span<const double> Z, double hh,
                      std::vector<Triangle>& out);

// The tools' clipping at a cutting height h: h exactly 0 keeps every face unchanged;
// otherwise the effective height is h + 1e-10 for h > 0 and 1e-10 for h < 0 (an object
// map's height -1 clips just above the map plane). Returns the number of triangles.
std::size_t clip_scene_at_height(std::span<const std::int32_t> faces, std::span<const double> X,
                                 std::span<const double> Y, std::span<const double> Z, double h,
                                 std::vector<Triangle>& out);

// The cut below free map points whose lowest height is zlow: just above zlow whatever its
// sign, since a face between a point below 0 and the ground can hide that point's sky; zlow
// exactly 0 keeps every face, as clip_scene_at_height does (the points' own height test
// makes the two cuts give the same shadows). Returns the number of triangles.
std::size_t clip_scene_below_points(std::span<const std::int32_t> faces,
                                    std::span<const double> X, std::span<const double> Y,
                                    std::span<const double> Z, double zlow,
                                    std::vector<Triangle>& out);

}  // namespace gn::tools
