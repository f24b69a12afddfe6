/*
 * Carries a changed sun state or latitude through the main window, whose values live in the
 * figure's application data. updatesdt goes from tauS and sigmaS to the marker, while updatesl
 * goes the other way, from the marker's place to new tauS and sigmaS. Both then run the same
 * read-out, angle and slider refreshes, which work from the stored values, so storing has to come
 * first. The overloads without argument act on the current figure.
 */
#include "sunchart/sunstatechains.hpp"

#include <cmath>
#include <optional>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/sceneevents.hpp"
#include "settings/backgroundcolour.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/dawndusk.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "sunchart/sunchart.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

void movesunmarker(hg::Handle sun, double x, double y) {
  hg::set(sun, {{"XData", x}, {"YData", y}});
}

}  // namespace

// Reads directionS as stored, so the sun angles must be refreshed before this call.
void followsun(hg::Handle hfig) {
  const hg::Handle ax = chart::tagged1(hfig, "axes3D");
  const std::vector<double> target = hg::get(ax, "CameraTarget").to_doubles();
  const std::vector<double> pos = hg::get(ax, "CameraPosition").to_doubles();
  const std::vector<double> dir = getappdata1(hfig, "directionS").to_doubles();
  // L is the present distance to the target. As directionS is a unit vector, target + L * dir
  // keeps it: a camera 50 from its target stays 50 away.
  double L = 0;
  for (int i = 0; i < 3; ++i) L += (pos[i] - target[i]) * (pos[i] - target[i]);
  L = std::sqrt(L);
  hg::set(ax, {{"CameraPosition", rt::Value::row({target[0] + L * dir[0], target[1] + L * dir[1],
                                                  target[2] + L * dir[2]})},
               {"CameraUpVector", rt::Value::row({0, 0, 1})}});
}

void updatesdt(hg::Handle hfig) {
  const double alpha = chart::keynumber(hfig, "Latitude");
  const std::optional<ChartPoint> p = tausigmapositionsolaire(
      chart::keynumber(hfig, "tauS"), chart::keynumber(hfig, "sigmaS"), alpha);
  // A state without a chart point leaves the marker where it is.
  if (p) movesunmarker(chart::tagged1(hfig, "sun"), p->x, p->y);
  updatedateheure(hfig);
  updateanglessolaires(hfig);
  updatesliders(hfig);
  // Runs last, since the camera needs the direction just refreshed. Lowercasing lets "Sun" and
  // "sun" both match.
  if (rt::lower(chart::keytext(hfig, "CameraMode")) == "sun") followsun(hfig);
}

void updatesdt() {
  updatesdt(hg::gcf());
}

void updatesl(hg::Handle hfig) {
  generatets(hfig);
  SceneEvents::of(hfig).sitechanged();
  const double alpha = chart::keynumber(hfig, "Latitude");
  // The limits are read after generatets because they must describe the sun region of the new
  // latitude.
  const std::vector<double> xlimS = getappdata1(hfig, "xlimS").to_doubles();
  const std::vector<double> ylimS = getappdata1(hfig, "ylimS").to_doubles();
  const hg::Handle sun = chart::tagged1(hfig, "sun");
  const double xs0 = hg::get(sun, "XData").scalar(), ys0 = hg::get(sun, "YData").scalar();
  const ChartSunState s = dateheure(xs0, ys0, xlimS, ylimS, alpha);
  // Exact comparison works here: a point inside the region comes back unchanged, so the marker is
  // touched only when it was really moved.
  if (s.xs != xs0 || s.ys != ys0) movesunmarker(sun, s.xs, s.ys);
  hg::setappdata(hfig, "tauS", s.tau);
  hg::setappdata(hfig, "sigmaS", s.sigma);
  updateanglessolaires(hfig);
  updatesliders(hfig);
  updatedateheure(hfig);
  changebackgroundcolor(hfig, getappdata1(hfig, "BackGroundColor"));
}

void updatesl() {
  updatesl(hg::gcf());
}

}  // namespace gn
