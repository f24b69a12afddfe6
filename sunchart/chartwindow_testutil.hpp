// A window with what the sun chart's functions read: the sun chart, a plan axes, a 3D axes,
// the date and time sliders and labels, the controls the main window's refreshes rewrite, the
// six shadow patches, `handles`, and the keys of the main property record at their defaults. Tests
// change only the keys they study.
#pragma once

#include <cstdlib>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"
#include "sunchart/sunchart.hpp"

namespace gn::testing {

inline rt::Value colorbarrecord() {
  rt::Value cb = rt::Value::structure();
  cb.set_field("ColorBarTitle", rt::Value("hours"));
  return cb;
}

inline hg::Handle chartwindow(double latitude = 45) {
  // The refresh of the main window's buttons reads the installed icon library.
  setenv("GNOMARA", GN_STAGE_DIR, 0);
  // The window shows the chart alone; the plan and 3D axes and the controls lie far beyond its
  // right edge (an axes paints its label margin over what lies beneath).
  const hg::Handle hfig = hg::figure({{"Position", rt::Value::row({100, 100, 362, 362})},
                                      {"MenuBar", "none"},
                                      {"ToolBar", "none"},
                                      {"Color", rt::Value::row({1, 1, 1})}});
  hg::set(hg::kRoot, "CurrentFigure", hfig);
  const hg::Handle ax2 = hg::axes(hfig, {{"Units", "pixels"},
                                         {"Position", rt::Value::row({1000, 20, 360, 360})},
                                         {"XLim", rt::Value::row({0, 100})},
                                         {"YLim", rt::Value::row({0, 50})},
                                         {"Tag", "axes2D"}});
  const hg::Handle ax3 = hg::axes(hfig, {{"Units", "pixels"},
                                         {"Position", rt::Value::row({1000, 20, 10, 10})},
                                         {"Visible", "off"},
                                         {"Tag", "axes3D"}});
  hg::light(ax3, {{"Tag", "light"}});
  createaxes1d(hfig);
  const rt::Value beyond = rt::Value::row({1000, 20, 60, 20});
  for (const char* tag : {"dateslider", "timeslider"})
    hg::uicontrol(
        hfig,
        {{"Style", "slider"}, {"Tag", tag}, {"Min", -180}, {"Max", 180}, {"Position", beyond}});
  for (const char* tag : {"dateT", "timeT"})
    hg::uicontrol(hfig, {{"Style", "text"}, {"Tag", tag}, {"Position", beyond}});
  // The main window's controls that its refreshes rewrite after a chart change.
  hg::uicontrol(hfig, {{"Style", "slider"},
                       {"Tag", "latitudeslider"},
                       {"Min", -90},
                       {"Max", 90},
                       {"Position", beyond}});
  for (const char* tag : {"objectcolor", "objectheight", "Zposition", "projection", "cameramode"})
    hg::uicontrol(hfig, {{"Style", "text"}, {"Tag", tag}, {"Position", beyond}});
  const hg::Handle grid_menu = hg::uicontextmenu(hfig);
  for (const char* label : {"50.0", "100.0"})
    hg::uimenu(grid_menu, {{"Label", label}, {"Tag", "preG"}});
  hg::uipushtool(hg::uitoolbar(hfig), {{"Tag", "updates"}});
  for (const char* tag : {"shadows2D", "Sshadows2D"}) hg::patch(ax2, {{"Tag", tag}});
  for (const char* tag : {"shadows3D", "Solidshadows3D", "Sshadows3D", "SSolidshadows3D"})
    hg::patch(ax3, {{"Tag", tag}});

  const std::pair<const char*, rt::Value> keys[] = {
      {"ProjectionType", rt::Value("stereography")},
      {"StereoShowSunTrajectories", 1},
      {"StereoLabelFontsize", 6},
      {"StereoShowTimeLabels", 1},
      {"StereoShowDateLabels", 0},
      {"StereoShowCardinalPoints", 1},
      {"StereoShowAxes", 1},
      {"StereoShowMeridianExtent", 0},
      {"StereoShowParallelExtent", 0},
      {"Latitude", latitude},
      {"Ville", rt::Value("")},
      {"Altitude", 0},
      {"GridSize", 1},
      {"ObjectColor", rt::Value::row({1, 0, 0})},
      {"ObjectHeight", 3},
      {"ViewPointPosition", rt::Value::row({0, 0, 1.5})},
      {"NoUpdates", 0},
      {"NorthAngle", 0},
      {"Compass", rt::Value::row({10, -10, 2, 0.2, 0.15, 0})},
      {"CompassStyle", 1},
      {"CameraMode", rt::Value("normal")},
      {"ActiveSun", 1},
      {"tauS", 0},
      {"sigmaS", 0},
      {"BackGroundColor", rt::Value::row({1, 1, 1})},
      {"ColorBarProperties", colorbarrecord()},
      {"IsochronalMapType", 1},
      {"StereoHandles", rt::Value::cell(1, 6)},
      {"axes2D", ax2},
      {"axes3D", ax3},
      // What the shadows, masks and sun light read: an empty scene seen from the origin.
      {"NoUpdates", 0},
      {"ViewPointPosition", rt::Value::row({0, 0, 0})},
      {"directionS", rt::Value::row({0, 0, 1})},
      {"Shadow3D", 1},
      {"Shadow3DColor", rt::Value::row({0.5, 0.5, 0.5})},
      {"Shadow3DAlpha", 0.5},
      {"SolidShadows", 0},
      {"SolidShadowsColor", rt::Value::row({0.5, 0.5, 0.5})},
      {"SolidShadowsAlpha", 0.1},
      {"Shadow2D", 1},
      {"Shadow2DColor", rt::Value::row({0.5, 0.5, 0.5})},
      {"Shadow2DAlpha", 0.5},
      {"X", rt::Value()},
      {"Y", rt::Value()},
      {"Z", rt::Value()},
      {"Faces", rt::Value()},
      {"Frontier", rt::Value()},
      {"X0", rt::Value()},
      {"Y0", rt::Value()},
      {"Z0", rt::Value()},
      {"Faces0", rt::Value()},
      {"FaceColors0", rt::Value()},
      {"SelectedObject", rt::Value()},
      {"MaskPrecision", 10},
  };
  for (const auto& [key, value] : keys) hg::setappdata(hfig, key, value);
  hg::setappdata(hfig, "handles", hg::guihandles(hfig));
  return hfig;
}

}  // namespace gn::testing
