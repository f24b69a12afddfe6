// Where the sun stands on or above the horizon: the dates on which it is up at an hour (the
// ends of the sun chart's hour line), the hours of a day from dawn to dusk, and the limits that
// keep a stored date and hour there. The main window's date and hour commands and the model
// reader go through these limits, so that the sun they store stands on or above the horizon.
#pragma once

#include <optional>

namespace gn {

// Declinations (degrees, -23.5 <= tau1 <= tau2 <= 23.5) at the two ends of the visible part of
// hour line sigma at latitude alpha: the dates on which the sun is up at that hour. At the hour
// a tropic's day begins or ends on the day the sun is up longest, the line meets the horizon
// on that tropic only: tau1 == tau2, that solstice. None when the sun is never up at that hour.
struct DeclinationRange {
  double tau1 = 0, tau2 = 0;
};
std::optional<DeclinationRange> tauheureconstante(double alpha, double sigma);

// The hour angles (degrees) from dawn to dusk of the day of declination tau at latitude alpha,
// within -180..180: every hour of a day whose sun does not cross the horizon. The time
// slider's ends. Each end is the chart's dawn or dusk (aubecrepuscule) where the sun is up
// there by sunup's measure, else the sphere's: a date and hour the hour commands hold here
// has the sun up, on every day it rises.
struct HourAngleRange {
  double sigma1 = 0, sigma2 = 0;
};
HourAngleRange dayhourangles(double alpha, double tau);

// The date limit of the date commands: tau held within the dates on which the sun is up at
// hour angle sigma (tauheureconstante), unchanged when it is never up at that hour.
double declinationathour(double alpha, double sigma, double tau);

// The hour limit of the hour commands: sigma held within the day's dawn and dusk
// (dayhourangles of tau).
double hourangleinday(double alpha, double tau, double sigma);

// The sun's elevation above the horizon in degrees, on the sphere (negative below it).
double sunelevation(double alpha, double tau, double sigma);

// Whether the sun of declination tau stands on or above the horizon at hour angle sigma, to
// within 1e-12 in the sine of its elevation (6e-11 degree).
bool sunup(double alpha, double tau, double sigma);

// A stored date and hour with the sun on or above the horizon: unchanged when it is up there;
// otherwise the date held at the stored hour (declinationathour), or, at an hour when the sun
// is never up, the hour held within the stored day (hourangleinday).
struct SunDateHour {
  double tau = 0, sigma = 0;
};
SunDateHour sunabovehorizon(double alpha, double tau, double sigma);

}  // namespace gn
