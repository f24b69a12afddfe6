// Small geometric helpers of the sky charts: the regular subdivision of the reference
// triangle, points of a segment at equal viewing angles, and the place of an hour label.
#pragma once

#include <array>
#include <vector>

#include "platform/runtime/matrix.hpp"
#include "solar/chartgeometry.hpp"

namespace gn {

// Subdivision of the triangle (0,0), (1,0), (0,1) with nr inner points per side:
// (nr+2)(nr+3)/2 nodes (xi varying fastest, row by row in eta) and (nr+1)^2
// counter-clockwise triangles, one row of three 1-based node numbers each.
struct TriangleSubdivision {
  rt::Matrix tri;
  std::vector<double> xi, eta;
};
TriangleSubdivision maillestriangle(int nr);

// The nr points strictly between P1 and P2, ordered from P1, seen from P0 at equal angular
// steps (evenly spaced when the segment is seen under less than 0.001 rad).
struct SegmentPoints {
  std::vector<double> xr, yr, zr;
};
using Point3 = std::array<double, 3>;
SegmentPoints repartitionangleconstant(const Point3& P0, const Point3& P1, const Point3& P2,
                                       int nr);

// Position of the label of an hour line drawn through (xm, ym) (at least two points) of
// radius R (infinite for a straight line) at latitude alpha and hour angle sigma: 0.03
// beyond the end of the line that lies on the horizon side.
ChartPoint positiontexteheure(const std::vector<double>& xm, const std::vector<double>& ym,
                              double R, double alpha, double sigma);

}  // namespace gn
