// Prism meshing: a roof on the plan polygon, walls around its outline, no floor.
#pragma once

#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct PrismMesh {
  std::vector<double> X, Y, Z;  // roof points 1..n at al+hp, then their copies at al
  rt::Matrix tri;               // roof faces first (ntop), then the walls
  rt::Matrix tabc;              // [n1 n2]: roof outline, then one vertical edge per boundary point
  rt::Matrix Xf, Yf, Zf;        // 2 x m: the ends of each edge of tabc
  rt::Matrix vnor;              // unit face normals
  int ntop = 0;
};
// P: np x 2 plan polygon (either turning direction), al: base altitude, hp: height.
// The roof faces up and the walls face outward.
PrismMesh meshprism(const rt::Matrix& P, double al, double hp);

// Closed loops of the free edges (f2 = 0) of an edge table [n1 n2 f1 f2 ...], each from its
// start point round and back to it; loops are separated by -1.
std::vector<int> frontieres(const rt::Matrix& tabc);

}  // namespace gn
