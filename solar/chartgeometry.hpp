// Geometry of the stereographic sun chart: the horizon is the unit circle, the zenith the
// origin, +x East, +y North; a direction at zenith angle z lies at radius tan(z/2).
// Angles in and out are degrees (declination tau, hour angle sigma negative in the
// morning, latitude alpha) except arc bounds about a circle's centre, which are radians.
#pragma once

#include <array>
#include <string>

#include <optional>
#include <vector>

namespace gn {

struct ChartPoint {
  double x = 0, y = 0;
};

// Image of the parallel of declination tau at latitude alpha: the circle of centre
// (0, yc) and radius Rc whose visible arc runs counter-clockwise from beta1 to beta2
// (0..2*pi when it never sets; both empty when it never rises). When the parallel passes
// through the nadir the image is the line y = yc: Rc is infinite, beta1 is the half chord
// inside the horizon and beta2 is empty.
struct ParallelImage {
  double yc = 0, Rc = 0;
  std::optional<double> beta1, beta2;
};
ParallelImage stereoparallele(double tau, double alpha, double epsi = 1e-6);

// The sun's chart point for a declination and hour angle; none when the images of the
// parallel and the hour circle do not meet on the required side.
std::optional<ChartPoint> tausigmapositionsolaire(double tau, double sigma, double alpha);

// Declination and hour angle of a chart point (the inverse of the above).
struct TauSigma {
  double tau = 0, sigma = 0;
};
TauSigma positionsolairetausigma(double xs, double ys, double alpha);

// Chart azimuth (counter-clockwise from East, 0..360) and elevation of a chart point.
struct SolarAngles {
  double thetas = 0, phis = 0;
};
SolarAngles positionsolaireanglessolaires(double xs, double ys);

// Circle through three points; collinear (or nearly) points give no centre and an
// infinite radius.
struct CircleThrough {
  std::optional<double> xc, yc;
  double Rc = 0;
};
CircleThrough cercle3points(double x1, double y1, double x2, double y2, double x3, double y3);

// Closed outline of the part of the chart the sun can reach during the year at latitude
// alpha (the last point joins the first).
struct SunRegion {
  std::vector<double> xlim, ylim;
};
SunRegion positionslimites(double alpha);

// The sun state of a chart point (xs, ys) for the north angle N (degrees clockwise from the
// plan's +y to geographic North).
struct SunState {
  std::string bearing;                 // "(b°,e°) ": compass bearing and elevation (wholedegrees)
  double thetaS = 0;                   // azimuth counter-clockwise from South, 90..450
  double phiS = 0;                     // elevation, at least 0.1
  std::array<double, 3> directionS{};  // towards the sun in plan coordinates
};
SunState sunstate(double xs, double ys, double N);

}  // namespace gn
