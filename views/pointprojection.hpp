// The point forms of the three sky projections: a point of the scene seen from an observer
// lands in the chart plane (horizon circle of radius 1, zenith at the centre, scene x and y
// directions kept) at tan(z/2) (stereographic), sqrt(2) sin(z/2) (equal-area) or sin(z)
// (orthographic) of its zenith angle z. A point below the observer's horizontal plane is
// taken as lying in it.
#pragma once

#include <vector>

namespace gn {

struct ProjectedPoints {
  std::vector<double> xp, yp;  // chart coordinates
  std::vector<double> zp;      // distance from the observer, at least 1e-6
};

ProjectedPoints stereo(const std::vector<double>& x1, const std::vector<double>& y1,
                       const std::vector<double>& z1, double xobs, double yobs, double zobs);
ProjectedPoints equiv(const std::vector<double>& x1, const std::vector<double>& y1,
                      const std::vector<double>& z1, double xobs, double yobs, double zobs);
ProjectedPoints ortho(const std::vector<double>& x1, const std::vector<double>& y1,
                      const std::vector<double>& z1, double xobs, double yobs, double zobs);

}  // namespace gn
