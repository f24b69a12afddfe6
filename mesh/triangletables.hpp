// Topological tables of a triangle mesh: edge table, face adjacency, sharp edges, free-edge
// lines, connected domains and repeated faces. Vertex and face numbers are 1-based doubles,
// 0 means none. Every operation is a pure function of its arguments.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// Edge table [n1 n2 f1 f2] of a triangle list (nf x 3, NaN entries ignored): one row per edge,
// n1 < n2, rows ordered by n1 then n2, f1 < f2, f2 = 0 on a free edge. An edge shared by k > 2
// faces (non-manifold) is entered as k - 1 rows chaining its faces in ascending order
// ([n1 n2 fa fb], [n1 n2 fb fc], ...), so that all of them stay connected and none looks free.
rt::Matrix mesh_edgetabletri(const rt::Matrix& faces);

// Face adjacency (nf = largest face number in columns 3-4 of tabc): row f holds every
// neighbour of f in ascending order, then zeros. Three columns, or as many as the face with
// most neighbours has where more than two faces share an edge.
rt::Matrix mesh_adjacenttabletri(const rt::Matrix& tabc);

// 1-based rows of tabc: the sharp interior edges (normals of f1 and f2 at an angle above
// alpha degrees; with ilim nonzero, nearly opposite normals count as smooth), then every free
// edge. NaN normals never make an edge sharp.
std::vector<double> mesh_findsharpedges(const rt::Matrix& tabc, const rt::Matrix& normals,
                                        double alpha, double ilim = 0);

// Free edges of tabc and their line coordinates: three values per edge (n1, n2, NaN).
struct FrontierLines {
  std::vector<double> ind;  // 1-based rows of tabc with f2 = 0
  std::vector<double> Xfr, Yfr, Zfr;
};
FrontierLines mesh_frontier3d(const rt::Matrix& tabc, const std::vector<double>& X,
                              const std::vector<double>& Y, const std::vector<double>& Z);
FrontierLines mesh_frontier3d(const rt::Matrix& tabc, const rt::Matrix& vertices);

// Connected domains over adja: domain 1 holds face 1, further domains are numbered in the
// order of their lowest face. avoidMexFunctions selects the in-program computation (the root
// key AvoidMexFunctions read by the caller); both give the same numbering.
struct Domains {
  double nbdom = 0;
  std::vector<double> indifa;  // domain of each face
};
Domains mesh_computedomains(const rt::Matrix& adja, bool avoidMexFunctions = false);

// Faces that repeat an earlier face (the same three vertices in the same cyclic order):
// indi nonzero exactly for those, nbid their number.
struct IdenticalFaces {
  double nbid = 0;
  std::vector<double> indi;
};
IdenticalFaces mesh_identicalfaces(const rt::Matrix& faces);

}  // namespace gn
