// Sunrise and sunset of a day, and the sun state of a point picked on the sun chart.
#pragma once

#include <vector>

namespace gn {

// Hour angles of dawn (sigma1 <= 0) and dusk (sigma2 = -sigma1), degrees, and their solar
// hours rounded to 0.01 h. A day whose sun path does not cross the horizon (polar day and
// polar night alike) gives -Inf, +Inf and the hours 0 and 24: loops over a day must run
// over the hours, never over the infinite hour angles.
struct DawnDusk {
  double sigma1 = 0, sigma2 = 0, heure1 = 0, heure2 = 0;
};
DawnDusk aubecrepuscule(double alpha, double tau);

// Sun state of the chart point (xs, ys) at latitude alpha, kept inside the sun region
// (xlimS, ylimS): a point outside moves to the nearest outline vertex. tau and sigma are
// rounded to 0.01 degree, to the nearest pair of that grid at which the sun is up where plain
// rounding would put a sun on the horizon below it; xs, ys are the point actually used.
struct ChartSunState {
  double tau = 0, sigma = 0, xs = 0, ys = 0;
};
ChartSunState dateheure(double xs, double ys, const std::vector<double>& xlimS,
                        const std::vector<double>& ylimS, double alpha);

}  // namespace gn
