/*
 * Turns the flags stored with a chart window into the visibility, enabled state and colours of the
 * objects drawn in it. Both entry points read the flags and the projection name afresh and find
 * their targets by tag or through the StereoHandles record, so they can be run again after a flag
 * changes. updatestereo covers the chart's own drawing, updatesun the read-outs, controls and
 * shadows. A projection name neither knows is drawn as stereographic by the first but leaves the
 * sun inactive in the second.
 */
#include "sunchart/chartdisplay.hpp"

#include <string>
#include <vector>

#include "maps/shadows.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

const char* onoff(bool b) {
  return b ? "on" : "off";
}

void show(hg::Handle hfig, std::initializer_list<const char*> tags, bool visible) {
  for (const char* tag : tags) chart::setall(chart::tagged(hfig, tag), "Visible", onoff(visible));
}

// The six groups of sun-path handles; an empty or short record gives empty groups.
std::vector<std::vector<hg::Handle>> stereohandles(hg::Handle hfig) {
  const rt::Value c = getappdata1(hfig, "StereoHandles");
  // Always six groups, so callers can index 0 to 5 whatever the record holds.
  std::vector<std::vector<hg::Handle>> groups(6);
  if (!c.is_cell()) return groups;
  for (std::size_t k = 0; k < 6 && k < c.numel(); ++k) {
    // Handles of objects deleted since they were recorded are dropped here.
    for (hg::Handle h : hg::handles_of(c.cell_at(k)))
      if (hg::ishandle(h)) groups[k].push_back(h);
  }
  return groups;
}

// Projection names are compared without regard to case, as the camera-mode button does.
std::string projectiontype(hg::Handle hfig) {
  return rt::lower(chart::keytext(hfig, "ProjectionType"));
}

// The sun is live in the stereographic projection only.
bool sunprojection(hg::Handle hfig) {
  return projectiontype(hfig) == "stereography";
}

// The projections that show neither the sun nor its paths; any other name is drawn as the
// stereographic one.
bool sunlessprojection(hg::Handle hfig) {
  const std::string p = projectiontype(hfig);
  return p == "stereography2" || p == "equivalent" || p == "orthographic";
}

const char* const kShadowPatches[] = {"shadows2D",  "shadows3D",  "Solidshadows3D",
                                      "Sshadows2D", "Sshadows3D", "SSolidshadows3D"};

}  // namespace

void updatestereo(hg::Handle hfig) {
  show(hfig, {"Nord", "Sud", "Est", "Ouest"}, chart::keyflag(hfig, "StereoShowCardinalPoints"));
  show(hfig, {"NordSud", "EstOuest"}, chart::keyflag(hfig, "StereoShowAxes"));

  const std::vector<std::vector<hg::Handle>> g = stereohandles(hfig);
  // Returns before the label sizes are set; they are brought up to date by the next call in a
  // projection that shows the sun.
  if (sunlessprojection(hfig)) {
    show(hfig, {"sun"}, false);
    for (const std::vector<hg::Handle>& group : g) chart::setall(group, "Visible", "off");
    return;
  }
  show(hfig, {"sun"}, true);
  const bool sst = chart::keyflag(hfig, "StereoShowSunTrajectories");
  chart::setall(g[0], "Visible", onoff(chart::keyflag(hfig, "StereoShowParallelExtent")));
  chart::setall(g[3], "Visible", onoff(chart::keyflag(hfig, "StereoShowMeridianExtent")));
  chart::setall(g[1], "Visible", onoff(sst));
  chart::setall(g[4], "Visible", onoff(sst));
  // Labels show only with the paths they belong to.
  chart::setall(g[5], "Visible", onoff(sst && chart::keyflag(hfig, "StereoShowTimeLabels")));
  chart::setall(g[2], "Visible", onoff(sst && chart::keyflag(hfig, "StereoShowDateLabels")));
  const double size = chart::keynumber(hfig, "StereoLabelFontsize");
  // Set even while the labels are hidden, so they have the right size when they appear.
  chart::setall(g[2], "FontSize", size);
  chart::setall(g[5], "FontSize", size);
}

void updatestereo() {
  updatestereo(hg::gcf());
}

void updatesun(hg::Handle hfig) {
  const bool active = chart::keyflag(hfig, "ActiveSun") && sunprojection(hfig);
  show(hfig, {"AubeCrepuscule", "DateHeure", "AnglesSolaires"}, active);
  for (const char* tag : {"dateT", "timeT"}) {
    chart::setall(chart::tagged(hfig, tag), "Enable", onoff(active));
    chart::setall(chart::tagged(hfig, tag), "HitTest", onoff(active));
  }
  for (const char* tag : {"dateslider", "timeslider"})
    chart::setall(chart::tagged(hfig, tag), "Enable", onoff(active));
  // Only the colour changes here; whether the marker is visible is decided in updatestereo.
  chart::setall(chart::tagged(hfig, "sun"), "MarkerFaceColor",
                active ? rt::Value("y") : rt::Value::row({0.5, 0.5, 0.5}));
  for (const char* tag : kShadowPatches)
    chart::setall(chart::tagged(hfig, tag), "Visible", onoff(active));
  // Skipped when the sun is inactive, since the patches have just been hidden.
  if (active) updateshadows(hfig);
}

void updatesun() {
  updatesun(hg::gcf());
}

}  // namespace gn
