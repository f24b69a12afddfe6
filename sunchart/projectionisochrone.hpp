// Obstacle masks of the isochronal chart: the scene's triangles seen from the view point,
// mapped to the solar hour and the day at which the sun stands in each direction.
#pragma once

#include <array>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct IsochroneMasks {
  rt::Matrix faces;     // rows of three 1-based rows of `vertices`
  rt::Matrix vertices;  // rows (solar hour, day number, 1 - distance)
  rt::Matrix fvcd;      // per face, the colour row of the scene triangle it comes from
};

// View point P0, latitude alpha and north angle alphaN (degrees), vertex columns X, Y, Z,
// Faces (rows of three 1-based vertex numbers), FaceColors (one row per face), and nr
// points inserted inside every edge. Only the half-year of rising declination is produced
// (days 182.5 to 365); faces across the midnight seam come back twice, shifted by -24 h
// and +24 h. Throws rt::RuntimeError when the tables do not fit together (vertex numbers
// out of range, coordinate columns of different lengths, faces not three columns, not one
// colour row per face, nr negative).
IsochroneMasks projectionisochrone(const std::array<double, 3>& P0, double alpha, double alphaN,
                                   const std::vector<double>& X, const std::vector<double>& Y,
                                   const std::vector<double>& Z, const rt::Matrix& Faces,
                                   const rt::Matrix& FaceColors, int nr);

}  // namespace gn
