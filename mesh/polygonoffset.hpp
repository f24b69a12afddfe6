// Side lengths, sideways offset and boundary resampling of closed plan polygons.
#pragma once

#include <vector>

#include "mesh/planpolygon.hpp"

namespace gn {

struct PolygonSides {
  double L = 0;              // perimeter
  double Lmin = 0;           // shortest side (zero-length sides included)
  std::vector<double> Lcot;  // side k runs from vertex k to vertex k+1 (the last closes)
};
PolygonSides polygonperimeter(const std::vector<double>& X, const std::vector<double>& Y);

// Moves every vertex by r along the sum of the unit left normals of its two sides (left of
// the direction of travel for r > 0: inwards for a counter-clockwise polygon). The distance
// is cut to a third of the shortest side; `r` of the result is the distance used.
struct OffsetPolygon {
  double r = 0;
  PlanPolygon poly;
};
OffsetPolygon shrinkpolygon(double r, const std::vector<double>& X, const std::vector<double>& Y);
inline OffsetPolygon shrinkpolygon(double r, const PlanPolygon& p) {
  return shrinkpolygon(r, p.x, p.y);
}

// Points along the boundary about every msize: side k is cut into ceil(Lk/msize) equal
// pieces, every vertex kept, a zero-length side dropping its first vertex.
// msize must be positive (rt::RuntimeError otherwise).
PlanPolygon mesh_meshpolygoncontours(double msize, const std::vector<double>& xp,
                                     const std::vector<double>& yp);
inline PlanPolygon mesh_meshpolygoncontours(double msize, const PlanPolygon& p) {
  return mesh_meshpolygoncontours(msize, p.x, p.y);
}

// Throws rt::RuntimeError unless msize is a positive finite number: a size of 0 would ask
// for an unbounded number of points.
void checkelementsize(double msize);

}  // namespace gn
