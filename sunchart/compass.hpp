// The compass of the plan: a ring, a needle (style 1) or an arrowhead with a miniature of
// the sun paths (style 2), turned to geographic North and kept inside the visible plan.
#pragma once

#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// "create" replaces the compass objects of the plan axes and draws them; "update" redraws
// them from the window's keys; anything else does nothing.
void compassm(hg::Handle hfig, std::string_view arg);

// Smallest and largest radius as fractions of the plan's diagonal: 0.02, 0.08.
struct CompassRadius {
  double tmin, tmax;
};
CompassRadius param_compassradius();

// Centre and radius brought back into the plan limits: a centre coordinate outside its
// limits goes to 85% of x or 15% of y, the radius is clamped between the two fractions of
// the diagonal.
struct CompassPlace {
  double x, y, R;
};
CompassPlace placecompass(CompassPlace c, double xmin, double xmax, double ymin, double ymax);

// The visible sun paths of latitude alpha in the unit chart frame, as one polyline whose
// pieces each begin with NaN.
struct ChartPolyline {
  std::vector<double> x, y;
};
ChartPolyline stereoTSC(double alpha);

}  // namespace gn
