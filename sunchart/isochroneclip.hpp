// Obstacle triangles seen from a view point, as directions in the equatorial frame, and
// their clip to the band of declinations the sun can reach (-23.5 to +23.5 degrees).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gn {

// The working mesh of the isochronal projection. Vertices are vectors from the view point
// in the equatorial frame (1: towards the meridian crossing of the celestial equator above
// the horizon, 2: west, 3: celestial north pole), in metres. Faces hold 0-based vertex
// numbers; `origin` holds, per face, the 0-based scene triangle it was cut from (the row of
// the caller's colour table), so that colours are copied once at the very end.
struct EquatorialMesh {
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<std::uint32_t, 3>> faces;
  std::vector<std::uint32_t> origin;
};

// 23.5 degrees in radians: the limits of the sun's declination.
inline constexpr double betamax = 0.41015237421866746;
inline constexpr double betamin = -betamax;

// asin(third component / length); NaN for the null vector.
double declination(const std::array<double, 3>& v);
std::vector<double> declinations(const std::vector<std::array<double, 3>>& vertices);

// Largest and smallest declination of a face's corners, NaN ignored (NaN when all are).
struct FaceExtremes {
  double bmax;
  double bmin;
};
FaceExtremes faceextremes(const std::array<std::uint32_t, 3>& face,
                          const std::vector<double>& beta);

// Removes, keeping the order of the others, the faces that lie wholly outside the band
// (bmin >= betamax or bmax <= betamin). Returns the number of faces left.
std::size_t removeoutsideband(EquatorialMesh& mesh, const std::vector<double>& beta);

// What the clip does with a face for which only one edge gives a cut point: the coarse
// mode keeps the face whole; the fine mode moves its extreme corner onto the point.
enum class ClipMode { coarse, fine };

// Cuts the faces that straddle the cone of +23.5 degrees, then those that straddle the
// cone of -23.5 degrees, keeping the part inside the band. Vertices and faces are only
// appended or rewritten in place, never moved; orientation is kept. `beta` holds the
// declinations of the vertices on entry.
void clipdeclinationband(EquatorialMesh& mesh, std::vector<double> beta, ClipMode mode);

// One pass at the limit `limit` (betamax or betamin). `beta` must hold the declinations
// of every vertex. Exposed for the tests of the case table.
void clipdeclinationlimit(EquatorialMesh& mesh, const std::vector<double>& beta, double limit,
                          ClipMode mode);

}  // namespace gn
