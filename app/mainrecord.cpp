/*
 * Builds one ordered list of keys and defaults and then writes it to the window's application
 * data. The small helpers make the defaults that are not plain literals: colour rows, colour
 * tables, configured folders and pointer shapes. The caller supplies what depends on the running
 * window, namely its frame colour, colour map and icons. The pointer shapes are made while the
 * list is being built, so an unusable icon raises its error before any key has been stored.
 */
#include "app/mainrecord.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/subrecords.hpp"
#include "config/parameters.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "settings/skyline.hpp"
#include "settings/palettes.hpp"

namespace gn {

namespace {

// The result is a plain 1 x 3 row with no check of range, which is why it also serves for
// ViewPointPosition.
rt::Value rgb(double r, double g, double b) {
  return rt::Value::row({r, g, b});
}
rt::Value rgb(const std::array<double, 3>& c) {
  return rgb(c[0], c[1], c[2]);
}

// Rows `first` to `last` (1-based) of a colour table.
std::vector<std::size_t> rows(std::size_t first, std::size_t last) {
  // The result is 0-based for rows_of: rows(3, 8) gives 2 to 7. `first` must be at least 1, as 0 -
  // 1 would wrap round in an unsigned type; `first` above `last` gives an empty list.
  std::vector<std::size_t> r;
  for (std::size_t k = first; k <= last; ++k) r.push_back(k - 1);
  return r;
}

rt::Value colormapcolors_default() {
  return initialpalette().to_value();  // the colours dialog's "init" gives the same
}

// Twelve colours of the VGA table in table order: rows 3 to 8, then 11 to 16. Rows 1, 2, 9 and 10
// are left out.
rt::Value windowscolors_default() {
  std::vector<std::size_t> r = rows(3, 8);
  for (std::size_t k : rows(11, 16)) r.push_back(k);
  return hg::vga().rows_of(r).to_value();
}

// A configured folder; the record keeps whatever the configuration holds.
rt::Value folder(const char* name) {
  return getparameters(name);
}

}  // namespace

// Both checks raise an error naming the icon, so the caller learns which picture of the library is
// at fault instead of getting a damaged pointer.
rt::Value pointershape(const rt::Value& icons, const char* name) {
  // A library that is not a struct, such as an empty value, is treated like one that lacks the
  // picture.
  if (!icons.is_struct() || !icons.has_field(name))
    throw rt::RuntimeError(std::string("The icon library has no picture ") + name + ".");
  const rt::Value& icon = icons.field(name);
  // Sixteen rows and at least 256 elements keep the loop below inside the data. A 16 x 16 x 3
  // colour icon has 768 elements and passes; what follows its first 256 is ignored.
  if (icon.rows() != 16 || icon.numel() < 256)
    throw rt::RuntimeError(std::string("The icon ") + name + " is not a 16 x 16 picture.");
  std::vector<double> plane(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const double v = icon[i];
    // A level of 0.2 becomes 1 and 0.8 becomes 2. NaN is passed through as it is, because it marks
    // a transparent pixel.
    plane[i] = std::isnan(v) ? v : std::round(v) + 1;
  }
  // The elements go back in the order in which they were read, so the picture is not transposed.
  return rt::Value::matrix(16, 16, plane);
}

// Writes every key without looking at what the window already holds, so it belongs at the creation
// of a window, before the toolbars and the layout read FrameColor, FrameThickness and
// ToolBarHeight.
void storemainrecord(hg::Handle hfig, const MainRecordDefaults& d) {
  // The empty value gives a key that exists but has nothing in it yet, so a reader can test for
  // emptiness rather than for a missing key.
  const rt::Value empty;
  const rt::Value grey = rgb(0.5, 0.5, 0.5);
  // Converted once and used for both ColorMap and ColorMapMCO, which therefore start out alike;
  // the colour bar properties below are shared between two keys in the same way.
  const rt::Value colormap = d.colormap.to_value();
  const rt::Value colorbar = colorbarproperties_default();
  // The order of this list is the order of storing, so a new key must be put at its intended place
  // in the record. Defaults that other code reads with scalar(), such as FrameThickness 8 and
  // ToolBarHeight 25, must stay single numbers. IsochronalMapTime starts at infinity, not at an
  // empty value.
  const std::vector<std::pair<const char*, rt::Value>> keys = {
      {"Directory", folder("ApplicationPath")},
      {"ImageDirectory", folder("ImagePath")},
      {"StlDirectory", folder("StlPath")},
      {"Renderer", "opengl"},
      {"oldrenderer", empty},
      {"DataFile", empty},
      {"FrameThickness", 8},
      {"FrameColor", rgb(d.frame_color)},
      {"ToolBarHeight", 25},
      {"Sensitivity", 10},
      {"GridSize", 1},
      {"BackGroundColor", rgb(1, 1, 1)},
      {"absoluteCentreRotation", rt::Value::row({1, 1})},
      {"ProjectionType", "stereography"},
      {"StereoShowSunTrajectories", 1},
      {"StereoLabelFontsize", 6},
      {"StereoShowTimeLabels", 1},
      {"StereoShowDateLabels", 0},
      {"StereoShowCardinalPoints", 1},
      {"StereoShowAxes", 1},
      {"StereoShowMeridianExtent", 0},
      {"StereoShowParallelExtent", 0},
      {"StereoNorthPosition", 1},
      {"Latitude", 0},
      {"Ville", empty},
      {"NorthAngle", 0},
      {"Compass", rt::Value::row({10, -10, 2, 0.2, 0.15, 0})},
      {"CompassStyle", 1},
      {"Xorigin", 0},
      {"Yorigin", 0},
      {"ViewPointPosition", rgb(0, 0, 0)},
      {"ViewPointSnap", 0},
      {"ViewPoint3D", 1},
      {"ViewPointColor", rgb(1, 1, 1)},
      {"ViewPointSize", 8},
      {"ViewXYAxes", 0},
      {"ActiveSun", 1},
      {"tauS", 0},
      {"sigmaS", 0},
      {"thetaS", empty},
      {"phiS", empty},
      {"directionS", empty},
      {"X", empty},
      {"Y", empty},
      {"Z", empty},
      {"Faces", empty},
      {"Fnormals", empty},
      {"Frontier", empty},
      {"Indices", empty},
      {"X0", empty},
      {"Y0", empty},
      {"Z0", empty},
      {"Faces0", empty},
      {"Fnormals0", empty},
      {"FaceColors0", empty},
      {"CameraMode", "normal"},
      {"MeshAspectRatio", 2},
      {"MaskPrecision", 10},
      {"MaskInteractiveMode", "none"},
      {"Shadow2D", 1},
      {"Shadow2DColor", grey},
      {"Shadow2DAlpha", 0.5},
      {"Shadow3D", 1},
      {"Shadow3DColor", grey},
      {"Shadow3DAlpha", 0.5},
      {"SolidShadows", 0},
      {"SolidShadowsColor", grey},
      {"SolidShadowsAlpha", 0.1},
      {"SelectedObject", empty},
      {"CurrentFunction", empty},
      {"temp", empty},
      {"ColorMapColors", colormapcolors_default()},
      {"WindowsColors", windowscolors_default()},
      {"ObjectColor", rgb(1, 155.0 / 255, 0)},
      {"ObjectHeight", 3},
      {"LineColor", rgb(0.5, 0.25, 0.25)},
      {"MeshContraction", 0.001},
      {"IlluminationModele3D", "dull"},
      {"Skyline", initialskyline()},
      {"SkylineBackground", empty},
      {"SkylineActive", 1},
      {"SavedViews", empty},
      {"IndiceView", 0},
      {"SaveStatus", 0},
      {"NoUpdates", 0},
      {"Fortran", 1},
      {"FortranGridSize", 100},
      {"FortranGridSizeIso", 0.25},
      {"DecalageMCO", 0.001},
      {"MeshSizeMCO", -10},
      {"handlesGnomara1D", empty},
      {"handlesGnomara2D", empty},
      {"handlesGnomara3D", empty},
      {"FigureSize1D", rt::Value::row({500, 500})},
      {"FigureSize2D", rt::Value::row({500, 500})},
      {"FigureSize3D", rt::Value::row({500, 500})},
      {"SharpEdgeAngle", 20},
      {"OldSelectionType", "normal"},
      {"UsedHeights", empty},
      {"UsedElevations", empty},
      {"VisibilityPlanHeight", 0},
      {"GridMarker", "."},
      {"GridMarkerSize", 2},
      {"AntiAliasing", 0},
      {"ComputeInProjection", 1},
      {"handleFigureIsochronal", empty},
      {"handleFigurePerspective", empty},
      {"handleFigureMapColoring", empty},
      {"ColorMap", colormap},
      {"ColorMapMCO", colormap},
      {"ColorBarProperties", colorbar},
      {"ColorBarPropertiesMCO", colorbar},
      {"Period", period_default()},
      {"DateCutPeriod", 12},
      {"OneDayPeriod", 1},
      {"IsochronalMapType", 1},
      {"IsochronalMapTime", INFINITY},
      {"IsochronalMapMean", 0},
      {"IsochronalProperties", isochronalproperties_default()},
      {"EnergyEvolutionProperties", energyevolutionproperties_default(d.colormap)},
      {"Altitude", 0},
      {"LastCopyOperation", lastcopyoperation_default()},
      {"PerspectiveProperties", perspectiveproperties_default()},
      {"PointerRZM", pointershape(d.icons, "icon16_hand")},
      {"PointerLift", pointershape(d.icons, "icon16_ud")},
      {"PointerZoom", pointershape(d.icons, "icon16_loupe")},
      {"PointerRotate", pointershape(d.icons, "icon16_rotate")},
  };
  // Storing starts when the whole list exists, so an error in building a default leaves the
  // window's record untouched.
  for (const auto& [key, value] : keys) hg::setappdata(hfig, key, value);
}

}  // namespace gn
