// Surface generators: the unit sphere and cylinder grids, the peaks test function and the
// grid data of a surface. Each returns matrices of equal size, one row per parallel (or
// ring, or y value), one column per meridian (or x value).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace hg {

struct Grid {
  rt::Matrix x, y, z;
};

// The unit sphere as (n+1) x (n+1) grids: row i at elevation -90 + 180 i/n degrees, column j
// at azimuth -180 + 360 j/n degrees; the poles and the seam are exact.
Grid sphere(std::size_t n = 20);

// A cylinder of revolution about z with radius profile r (one radius per ring, a single
// value meaning [r r]) and n facets around: numel(r) x (n+1) grids, rings at heights
// 0, 1/(m-1), ..., 1.
Grid cylinder(const std::vector<double>& r = {1.0, 1.0}, std::size_t n = 20);

// The peaks function of two variables on an n x n grid over [-3, 3] x [-3, 3].
Grid peaks(std::size_t n = 49);
double peaks(double x, double y);

// Data of a surface drawn from z alone (x = column numbers, y = row numbers) or from x, y
// given either as vectors (x one value per column, y one per row) or as grids of z's size.
// c is the colour data: z unless given (a texture may have any size, so it is not checked).
struct SurfaceData {
  rt::Matrix x, y, z, c;
};
SurfaceData surf(const rt::Matrix& z);
SurfaceData surf(const rt::Matrix& x, const rt::Matrix& y, const rt::Matrix& z);
SurfaceData surf(const rt::Matrix& x, const rt::Matrix& y, const rt::Matrix& z,
                 const rt::Matrix& c);

}  // namespace hg
