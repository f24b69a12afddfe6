/*
 * Switches the sun chart between three projection types and rebuilds the sun paths for a latitude.
 * Both forms of changeprojection end in setprojection, which stores the type before it runs the
 * refreshes; the form without a name first picks the successor in kCycle and resets maps and
 * values. generatets stores the new path handles and region limits before it refreshes the chart
 * and the compass.
 */
#include "sunchart/projectionswitch.hpp"

#include <array>
#include <cstdio>

#include "maps/masks.hpp"
#include "maps/resets.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/sceneevents.hpp"
#include "solar/chartgeometry.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/sunpaths.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

constexpr std::array<std::string_view, 3> kCycle = {"stereography", "equivalent", "orthographic"};

void setprojection(hg::Handle hfig, std::string_view name) {
  // The refreshes below are handed only the window, not the name, so the key has to be stored
  // before they run.
  hg::setappdata(hfig, "ProjectionType", rt::Value(name));
  SceneEvents::of(hfig).settingschanged();
  updatesun(hfig);
  updatestereo(hfig);
  updatemasks(hfig, "force");

  // The struct is read, given a new title and stored back whole, so its other fields survive.
  rt::Value cb = getappdata1(hfig, "ColorBarProperties");
  std::string title = "%";
  if (name == "stereography")
    title = chart::keynumber(hfig, "IsochronalMapType") == 1 ? "hours" : "kWh/m²";
  cb.set_field("ColorBarTitle", rt::Value(title));
  hg::setappdata(hfig, "ColorBarProperties", cb);
}

}  // namespace

std::string nextprojection(std::string_view current) {
  std::size_t k = 0;  // outside the cycle: as from the first
  for (std::size_t i = 0; i < kCycle.size(); ++i)
    if (kCycle[i] == current) k = i;
  // The modulo wraps the last entry to the first: "orthographic" has k = 2, and (2 + 1) % 3 = 0.
  return std::string(kCycle[(k + 1) % kCycle.size()]);
}

void changeprojection(hg::Handle hfig) {
  const std::string name = nextprojection(chart::keytext(hfig, "ProjectionType"));
  std::printf("Projection: %s\n", name.c_str());
  std::fflush(stdout);
  resetmaps(hfig);
  resetvalues(hfig);
  setprojection(hfig, name);
  compassm(hfig, "update");
}

void changeprojection(hg::Handle hfig, std::string_view projec) {
  setprojection(hfig, projec);
}

void generatets(hg::Handle hfig) {
  const double alpha = chart::keynumber(hfig, "Latitude");
  const SunPathGroups g = stereotrajectoiressolaires(alpha, chart::tagged1(hfig, "axesS"));
  const SunRegion r = positionslimites(alpha);
  rt::Value groups = rt::Value::cell(1, 6);
  for (std::size_t k = 0; k < 6; ++k) groups.set_cell(k, hg::handles_value(g[k]));
  hg::setappdata(hfig, "StereoHandles", groups);
  hg::setappdata(hfig, "xlimS", rt::Value::row(r.xlim));
  hg::setappdata(hfig, "ylimS", rt::Value::row(r.ylim));
  updatestereo(hfig);
  compassm(hfig, "update");
}

void generatets() {
  generatets(hg::gcf());
}

}  // namespace gn
