/*
 * Rewrites the limits and values of the two sun sliders and the sunrise and sunset text from the
 * keys Latitude, tauS and sigmaS. The inputs cross over: the date slider's range comes from the
 * hour angle, the time slider's from the declination. Clamping changes what a slider is given, not
 * the keys.
 */
#include "sunchart/slidersrefresh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"
#include "solar/dawndusk.hpp"
#include "solar/sunup.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

void setslider(hg::Handle slider, double lo, double hi, double value) {
  // std::clamp requires lo <= hi, so callers must pass ordered limits.
  hg::set(slider, {{"Min", lo}, {"Max", hi}, {"Value", std::clamp(value, lo, hi)}});
}

}  // namespace

std::string hourminutes(double h) {
  double hh = std::floor(h);
  double mm = std::round((h - hh) * 60);
  // Rounding can reach a full hour: 5.999 gives hh = 5 and mm = round(59.94) = 60, which carries
  // to "06:00".
  if (mm == 60) {
    mm = 0;
    hh += 1;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(hh), static_cast<int>(mm));
  return text;
}

void updatesliders(hg::Handle hfig) {
  const double alpha = getappdata1(hfig, "Latitude").scalar();
  const double tauS = getappdata1(hfig, "tauS").scalar();
  const double sigmaS = getappdata1(hfig, "sigmaS").scalar();

  if (const std::optional<DeclinationRange> r = tauheureconstante(alpha, sigmaS))
    setslider(handleof(hfig, "dateslider"), r->tau1, r->tau2, tauS);

  const HourAngleRange day = dayhourangles(alpha, tauS);
  setslider(handleof(hfig, "timeslider"), day.sigma1, day.sigma2, sigmaS);

  const DawnDusk d = aubecrepuscule(alpha, tauS);

  const hg::Handle text = handleof(hfig, "AubeCrepuscule");
  if (d.heure2 - d.heure1 >= 24)
    hg::set(text, "String", rt::Value::empty_string());
  else
    hg::set(text, "String",
            rt::Value::cellstr({"Sunrise at " + hourminutes(d.heure1) + " ",
                                "Sunset at " + hourminutes(d.heure2) + " "}));
}

void updatesliders() {
  updatesliders(hg::gcf());
}

}  // namespace gn
