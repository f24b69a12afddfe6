// Plane geometry of the sun chart: circles and arcs as polylines, and the intersections of
// two circles, two lines, and a line with a circle. Empty result rows mean "no solution";
// callers test for emptiness. Angles on circles are polar angles about the circle's centre,
// counter-clockwise from +x, in radians 0..2*pi (degrees in pointssurcercle).
#pragma once

#include <vector>

namespace gn {

// Points of a circle or an arc: xx, yy and their angles in degrees, rows of equal length.
struct CirclePoints {
  std::vector<double> xx, yy, alpha;
};

// Arc of centre (xc, yc) and radius Rc from alpha1 to alpha2 (degrees, whole circle
// 0..360 by default) with points about dc apart along the arc (one degree of arc by
// default; a spacing above Rc/10 is replaced by one degree). Both ends are included and
// at most 10001 points are made. A zero-length or reversed arc, or a NaN radius, gives no
// points.
CirclePoints pointssurcercle(double xc, double yc, double Rc);
CirclePoints pointssurcercle(double xc, double yc, double Rc, double dc);
CirclePoints pointssurcercle(double xc, double yc, double Rc, double alpha1, double alpha2);
CirclePoints pointssurcercle(double xc, double yc, double Rc, double alpha1, double alpha2,
                             double dc);
// The same with the arguments as a list of 3 to 6 values, as a callback passes them; any
// other count warns " Mauvais nombre d'arguments ..." on the console and gives no points.
CirclePoints pointssurcercle(const std::vector<double>& args);

// Intersections of the circles (x1, y1, R1) and (x2, y2, R2): zero, one (touching) or two
// points, the first on the right of the direction from centre 1 to centre 2. alpha and
// beta are the points' angles on the first and second circle. Concentric circles give none.
struct CircleCircleIntersection {
  std::vector<double> xi, yi, alpha, beta;
};
CircleCircleIntersection intersection2cercles(double x1, double y1, double R1, double x2, double y2,
                                              double R2);

// Intersection of the infinite line through (x1, y1), (x2, y2) with the infinite line
// through (x3, y3), (x4, y4): at most one point, with its parameter t on the first line
// (P1 + t (P2 - P1)) and u on the second. Parallel lines give none.
struct LineLineIntersection {
  std::vector<double> xi, yi, t, u;
};
LineLineIntersection intersection2segments(double x1, double y1, double x2, double y2, double x3,
                                           double y3, double x4, double y4);

// Intersections of the infinite line through (x1, y1), (x2, y2) with the circle
// (xc, yc, Rc): parameters tdr on the line in increasing order and angles beta on the
// circle. A line given by two equal points has no direction and gives none.
struct LineCircleIntersection {
  std::vector<double> xi, yi, tdr, beta;
};
LineCircleIntersection intersectiondroitecercle(double x1, double y1, double x2, double y2,
                                                double xc, double yc, double Rc);

}  // namespace gn
