// Structured quadrilateral grids over a convex quadrilateral, and quadrilaterals to
// triangles. Face tables hold 1-based node numbers.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct QuadGrid {
  rt::Matrix faces;          // ns1*ns2 x 4, counter-clockwise in the (xi, eta) plane
  std::vector<double> X, Y;  // (ns1+1)*(ns2+1) nodes, xi fastest
};
// ns1 cells along P1-P2, ns2 along P1-P4. Throws "polygon is not convex" or
// "points aligned".
QuadGrid mesh_quadu2(const std::vector<double>& xp, const std::vector<double>& yp, int ns1,
                     int ns2);

struct SplitQuads {
  rt::Matrix tri;            // nt x 3
  std::vector<double> indi;  // 1-based row of `faces` each triangle comes from
};
// Rows with NaN in column 4 are triangles; every quadrilateral [a b c d] becomes [a b c]
// (all of them first) and then [a c d].
SplitQuads mesh_quad2tri(const rt::Matrix& faces);

bool mesh_isquadconvex(const std::vector<double>& xp, const std::vector<double>& yp);
std::vector<double> mesh_polygonangles(const std::vector<double>& xp,
                                       const std::vector<double>& yp);
std::array<double, 4> mesh_isoparametriccoefficientsquad(const std::vector<double>& xp);
// Throws "unknown parameter <s>" for a name not in the table (case matters).
double mesh_getparam(std::string_view s);

}  // namespace gn
