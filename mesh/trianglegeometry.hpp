// Measures of a triangle mesh: areas in space and in plan, unit face normals, vertex normals,
// edge-length quality, bounding box and removal of unused vertices. Coordinates come either as
// three columns X, Y, Z or as one nv x 3 matrix of vertices.
#pragma once

#include <array>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// Area in space of each face: |(P2 - P1) x (P3 - P1)| / 2.
std::vector<double> mesh_areatri3d(const rt::Matrix& tri, const std::vector<double>& X,
                                   const std::vector<double>& Y, const std::vector<double>& Z);
std::vector<double> mesh_areatri3d(const rt::Matrix& tri, const rt::Matrix& vertices);

// Unit face normals (a NaN row when |C| < eps) and face areas.
struct FaceNormals {
  rt::Matrix NOR;         // nf x 3
  std::vector<double> A;  // nf
};
FaceNormals mesh_normaltri3d(const rt::Matrix& tri, const std::vector<double>& X,
                             const std::vector<double>& Y, const std::vector<double>& Z);
FaceNormals mesh_normaltri3d(const rt::Matrix& tri, const rt::Matrix& vertices);

// Edge-length quality: longest / shortest edge, the shortest floored at 1e-6.
struct AspectRatios {
  std::vector<double> aratio, lmin, lmax;
};
AspectRatios mesh_aspectratiotri3d(const rt::Matrix& faces, const std::vector<double>& X,
                                   const std::vector<double>& Y, const std::vector<double>& Z);
AspectRatios mesh_aspectratiotri3d(const rt::Matrix& faces, const rt::Matrix& vertices);

// Vertex normals (mean of the distinct face normals at each vertex) and the face count of each
// vertex, for vertices 1 to the largest number in faces (nf x 3, or nf x 4 with NaN in column
// 4 for triangles). Empty results for inconsistent shapes. avoidMexFunctions selects the
// in-program computation; both give the same result.
struct VertexNormals {
  rt::Matrix vnormals;       // nbn x 3
  std::vector<double> nfan;  // nbn
};
VertexNormals mesh_vertexnormals(const rt::Matrix& faces, const rt::Matrix& fnormals,
                                 bool avoidMexFunctions = false);

// Bounding box of the vertices the faces use (NaN entries ignored).
struct MeshDimensions {
  std::array<double, 3> dim{}, cmin{}, cmax{};
};
MeshDimensions meshdimensions(const rt::Matrix& faces, const rt::Matrix& vertices);

// The mesh without the vertices no face uses, renumbered; 0 and NaN entries become 0.
struct FacesVertices {
  rt::Matrix faces, vertices;
};
FacesVertices removeunusedvertices(const rt::Matrix& faces, const rt::Matrix& vertices);

// Plan area of each face: triangles unsigned; with four columns, a row whose 4th entry is
// nonzero is a quadrilateral with signed area.
std::vector<double> mesh_areafaces(const rt::Matrix& faces, const std::vector<double>& X,
                                   const std::vector<double>& Y);
std::vector<double> mesh_areafaces(const rt::Matrix& faces, const rt::Matrix& vertices);
// Unsigned plan area of each triangle (columns 1-3).
std::vector<double> mesh_areatri(const rt::Matrix& tri, const std::vector<double>& X,
                                 const std::vector<double>& Y);
// Signed plan area of each quadrilateral (positive counter-clockwise).
std::vector<double> mesh_areaquad(const rt::Matrix& faces, const std::vector<double>& X,
                                  const std::vector<double>& Y);

}  // namespace gn
