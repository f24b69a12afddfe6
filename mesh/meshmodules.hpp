// The nine mesh computations that the library's wrappers hand their heavy loops to. They keep
// the calling contract of separately built modules: inputs in order, plain tables out, and for
// results whose length depends on the data one trailing element or row holding the count(s),
// which the wrappers cut off. Vertex and face numbers are 1-based doubles.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// 1. Edge table [n1 n2 f1 f2] of faces, then a trailing row whose column 1 is the edge count.
rt::Matrix mex_mesh_edge_table(double nbn, const rt::Matrix& faces);

// 2. Domain of each face over adja, then the number of domains (nf + 1 values).
std::vector<double> mex_mesh_compute_domains(const rt::Matrix& adja);

// 3. Nonzero for each face that repeats an earlier one (same vertices, same cyclic order),
//    then the number of such faces (nf + 1 values).
std::vector<double> mex_mesh_identical_faces(const rt::Matrix& faces);

// 4. Vertex normals nbn x 3 and face counts of vertices 1..nbn.
struct VertexNormalsResult {
  rt::Matrix vnormals;
  std::vector<double> nfan;
};
VertexNormalsResult mex_vertex_normals(double nbn, const rt::Matrix& faces,
                                       const rt::Matrix& fnormals);

// 5. Pick along the 2 x 3 line currentpoint (row 1 front): [face row hit (0 none), vertex
//    picked, x, y, z of the hit point].
std::vector<double> mex_mesh_face_node_select(double inormal, const rt::Matrix& currentpoint,
                                              const rt::Matrix& vertices, const rt::Matrix& faces,
                                              const rt::Matrix& normals);

// 6. Cut of a mesh by the plane plane = [nor P0] (6 numbers). tri has a trailing row
//    [nbf nbn nbc]; X, Y, Z the input vertices then the points made on the plane; indcut the
//    section segments; indt +1 / -1 the side of each face (+1: nor side, or lying in the
//    plane); indi2 the input face a piece was cut from, 0 for an unchanged face.
struct PlaneCutResult {
  rt::Matrix tri;
  std::vector<double> X, Y, Z;
  rt::Matrix indcut;
  std::vector<double> indt, indi2;
};
PlaneCutResult mex_mesh_plane_cut_faces(const rt::Matrix& tri0, const rt::Matrix& tabc0,
                                        const std::vector<double>& X0,
                                        const std::vector<double>& Y0,
                                        const std::vector<double>& Z0,
                                        const std::vector<double>& plane);

// 7. Edges of tabc crossed by the plane [nor P0]: indin (one value per vertex, 1 on the nor
//    side or in the plane, 0 on the other), indic (1-based rows of the crossed edges) and the
//    crossing points Xi, Yi, Zi.
struct PlaneCutEdgesResult {
  std::vector<double> indin, indic, Xi, Yi, Zi;
};
PlaneCutEdgesResult mex_mesh_plane_cut_faces3d(const rt::Matrix& tabc, const std::vector<double>& X,
                                               const std::vector<double>& Y,
                                               const std::vector<double>& Z,
                                               const std::vector<double>& plane);

// 8. Clusters of adjacent faces whose normals agree within dalpha degrees, then the number of
//    clusters (nf + 1 values). imethod 1 compares each face with the neighbour it is reached
//    from (smooth surfaces form one cluster); imethod 2 with the first face of its cluster
//    (near-planar clusters). The second input is unused (always 0).
std::vector<double> mex_mesh_adjacent_face_select(double imethod, double unused, double dalpha,
                                                  const rt::Matrix& normals,
                                                  const rt::Matrix& adja);

// 9. Area and direction of nb groups of faces: Area the sum of tarea over each group, Normal
//    the area-weighted sum of the group's normals (not normalised).
struct GroupAreaNormals {
  std::vector<double> Area;
  rt::Matrix Normal;  // nb x 3
};
GroupAreaNormals mex_stl_area_normals(double nb, const std::vector<double>& Indice,
                                      const std::vector<double>& tarea, const rt::Matrix& normals);

}  // namespace gn
