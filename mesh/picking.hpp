// Picking of the face or vertex of a triangle mesh under the pointer, with its two geometric
// helpers (local coordinates in a plan triangle, line-sphere intersection).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct Pick {
  std::optional<double> indice;  // face (numbering of the full faces) or vertex; none: no hit
  std::vector<double> Pp;        // hit point (3 numbers) or empty
};

// type "node" (any case) picks a vertex, anything else a face. currentpoint 2 x 3: row 1 the
// front point, row 2 the back point. faces nf x 3, or nf x 4 (NaN in column 4: a triangle).
// indatt: pick only among these faces (1-based; empty: all). inormal 1: only faces turned
// toward the viewer. avoidMexFunctions selects the in-program computation.
Pick mesh_facenodeselect(const std::string& type, const rt::Matrix& currentpoint,
                         const rt::Matrix& vertices, const rt::Matrix& faces,
                         const rt::Matrix& normals, const std::vector<double>& indatt = {},
                         double inormal = 1, bool avoidMexFunctions = false);

// Local coordinates (xi, eta) of (xp, yp) in the triangle (xtr, ytr): P = P1 + xi (P2 - P1) +
// eta (P3 - P1); nothing when the point lies outside (tolerance tolxe) or the triangle is
// degenerate.
struct XiEta {
  double xi, eta;
};
std::optional<XiEta> mesh_xietatri2d(double xp, double yp, const std::array<double, 3>& xtr,
                                     const std::array<double, 3>& ytr, double tolxe = 1e-4);

// Intersections of the line P1 P2 with the sphere (Ps, Rs), in increasing parameter t along
// the line (point = P1 + t (P2 - P1)): 0, 1 or 2 points.
struct LineSphere {
  std::vector<double> xi, yi, zi, tdr;
};
LineSphere intersectiondroitesphere(double x1, double y1, double z1, double x2, double y2,
                                    double z2, double xs, double ys, double zs, double Rs);
LineSphere intersectiondroitesphere(const std::array<double, 3>& P1,
                                    const std::array<double, 3>& P2,
                                    const std::array<double, 3>& Ps, double Rs);

}  // namespace gn
