#include "scene/windowkeys.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "config/siterange.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectrecord.hpp"
#include "scene/skylineoutline.hpp"

namespace gn {

namespace {

// Fixed-size number arrays up to this many elements must keep their size exactly.
constexpr std::size_t kFixedSize = 16;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kL = kCoordinateLimit;

enum class Shape {
  AsDefault,  // the default's kind and size (fitsdefault)
  Rows,       // a number table of `cols` columns and at least `minrows` rows
  Numbers,    // empty, or a row or column of numbers
  Optional,   // empty, or a row of `cols` numbers
  Text,       // a text of one row, or an empty value
  List,       // empty, or a list of `cols` columns
  Views,      // empty, or a list of `cols` columns whose first holds texts (the names)
  Any,        // travels unchanged: nothing reads it
  Derived,    // computed again when the model is read
};

// The rounding of a computation that reached an end of [lo, hi]: 1e-9 of the width, far below
// any difference the program shows, as a slider finds its ends. An unbounded range has none.
constexpr double rounding(double lo, double hi) {
  return hi - lo < kInf ? 1e-9 * (hi - lo) : 0;
}

// The values a key takes, and how far beyond an end a value that a computation put at that end
// can lie (`slack`, in the key's unit): such a value is read as the end.
struct Range {
  double lo = -kInf, hi = kInf;
  double slack = rounding(lo, hi);
};

// A declination the date slider's end gave, as models stored it before the ends were held
// within the tropics: the chart put an end on a tropic up to 1.65e-3 degree beyond it (the
// rounding of the hour line's crossing, largest near the poles), and near noon at latitudes
// within a tenth of a degree of a tropic on a point next to it up to 1.65e-2 degree beyond
// (measured over every latitude, poles included, at the hours those versions' controls gave).
// Beyond a tropic by up to 5e-2 degree, three times that, it is that tropic: no date lies there.
constexpr double kStoredDateEnd = 5e-2;

struct KeyRule {
  std::string_view name;
  Shape shape;
  std::vector<Range> ranges = {};  // one for every value, or one per column
  std::size_t cols = 0, minrows = 0;
};

const Range kFlag{0, 1}, kColour{0, 1}, kPlan{-kL, kL}, kAngle{-kL, kL};

const std::vector<KeyRule>& rules() {
  static const std::vector<KeyRule> r{
      // Frames and views, in pixels.
      {"FrameThickness", Shape::AsDefault, {{0, 100}}},
      {"FrameColor", Shape::AsDefault, {kColour}},
      {"ToolBarHeight", Shape::AsDefault, {{10, 100}}},
      {"Sensitivity", Shape::AsDefault, {{1, 10}}},
      {"GridSize", Shape::AsDefault, {kPlan}},
      {"BackGroundColor", Shape::AsDefault, {kColour}},
      {"absoluteCentreRotation", Shape::AsDefault, {kPlan}},
      {"AntiAliasing", Shape::AsDefault, {{0, 8}}},
      {"GridMarkerSize", Shape::AsDefault, {{0, 100}}},
      {"FigureSize1D", Shape::AsDefault, {{10, 1e4}}},
      {"FigureSize2D", Shape::AsDefault, {{10, 1e4}}},
      {"FigureSize3D", Shape::AsDefault, {{10, 1e4}}},
      // Sun chart.
      {"StereoShowSunTrajectories", Shape::AsDefault, {kFlag}},
      {"StereoLabelFontsize", Shape::AsDefault, {{1, 72}}},
      {"StereoShowTimeLabels", Shape::AsDefault, {kFlag}},
      {"StereoShowDateLabels", Shape::AsDefault, {kFlag}},
      {"StereoShowCardinalPoints", Shape::AsDefault, {kFlag}},
      {"StereoShowAxes", Shape::AsDefault, {kFlag}},
      {"StereoShowMeridianExtent", Shape::AsDefault, {kFlag}},
      {"StereoShowParallelExtent", Shape::AsDefault, {kFlag}},
      // Site.
      {"Latitude", Shape::AsDefault, {{kSiteLatitude.lo, kSiteLatitude.hi}}},
      {"Ville", Shape::Text},
      {"NorthAngle", Shape::AsDefault, {kAngle}},
      {"Altitude", Shape::AsDefault, {{kSiteAltitude.lo, kSiteAltitude.hi}}},
      {"Compass", Shape::AsDefault, {kPlan}},
      {"CompassStyle", Shape::AsDefault, {{1, 2}}},
      {"Xorigin", Shape::AsDefault, {kPlan}},
      {"Yorigin", Shape::AsDefault, {kPlan}},
      // View point.
      {"ViewPointPosition", Shape::AsDefault, {kPlan}},
      {"ViewPointSnap", Shape::AsDefault, {kFlag}},
      {"ViewPoint3D", Shape::AsDefault, {kFlag}},
      {"ViewPointColor", Shape::AsDefault, {kColour}},
      {"ViewPointSize", Shape::AsDefault, {{0, 100}}},
      {"ViewXYAxes", Shape::AsDefault, {kFlag}},
      {"VisibilityPlanHeight", Shape::AsDefault, {kPlan}},
      // Sun state: the inputs in their ranges, the derived values of their shape.
      {"ActiveSun", Shape::AsDefault, {kFlag}},
      {"tauS", Shape::AsDefault, {{-23.5, 23.5, kStoredDateEnd}}},
      {"sigmaS", Shape::AsDefault, {{-180, 180}}},
      {"thetaS", Shape::Optional, {kAngle}, 1},
      {"phiS", Shape::Optional, {{-90, 90}}, 1},
      {"directionS", Shape::Optional, {{-1, 1}}, 3},
      // The scene triangle set and its cut at the view point: made again with the objects.
      {"X", Shape::Derived},
      {"Y", Shape::Derived},
      {"Z", Shape::Derived},
      {"Faces", Shape::Derived},
      {"Fnormals", Shape::Derived},
      {"Frontier", Shape::Derived},
      {"Indices", Shape::Derived},
      {"X0", Shape::Derived},
      {"Y0", Shape::Derived},
      {"Z0", Shape::Derived},
      {"Faces0", Shape::Derived},
      {"Fnormals0", Shape::Derived},
      {"FaceColors0", Shape::Derived},
      // Shadows, masks and meshing.
      {"MeshAspectRatio", Shape::AsDefault, {{0.1, 1000}}},
      {"MaskPrecision", Shape::AsDefault, {{2, 36}}},
      {"Shadow2D", Shape::AsDefault, {kFlag}},
      {"Shadow2DColor", Shape::AsDefault, {kColour}},
      {"Shadow2DAlpha", Shape::AsDefault, {{0, 1}}},
      {"Shadow3D", Shape::AsDefault, {kFlag}},
      {"Shadow3DColor", Shape::AsDefault, {kColour}},
      {"Shadow3DAlpha", Shape::AsDefault, {{0, 1}}},
      {"SolidShadows", Shape::AsDefault, {kFlag}},
      {"SolidShadowsColor", Shape::AsDefault, {kColour}},
      {"SolidShadowsAlpha", Shape::AsDefault, {{0, 1}}},
      {"SharpEdgeAngle", Shape::AsDefault, {{0, 180}}},
      // Editing and new objects.
      {"CurrentFunction", Shape::Text},
      {"ColorMapColors", Shape::Rows, {kColour}, 3, 1},
      {"WindowsColors", Shape::Rows, {kColour}, 3, 1},
      {"ObjectColor", Shape::AsDefault, {kColour}},
      {"ObjectHeight", Shape::AsDefault, {kPlan}},
      {"LineColor", Shape::AsDefault, {kColour}},
      {"MeshContraction", Shape::AsDefault, {{0, kL}}},
      {"UsedHeights", Shape::Numbers, {kPlan}},
      {"UsedElevations", Shape::Numbers, {kPlan}},
      // Skyline: n points [azimuth elevation], from North round to North.
      {"Skyline", Shape::Rows, {{0, 360}, {0, 90}}, 2, 2},
      {"SkylineBackground", Shape::Any},
      {"SavedViews", Shape::Views, {}, 7},
      {"IndiceView", Shape::AsDefault, {{0, kL}}},
      // State and computation.
      {"NoUpdates", Shape::AsDefault, {kFlag}},
      {"FortranGridSize", Shape::AsDefault, {{20, 500}}},
      {"FortranGridSizeIso", Shape::AsDefault, {{1e-3, 24}}},
      {"ComputeInProjection", Shape::AsDefault, {kFlag}},
      // Files, maps and colours.
      {"oldrenderer", Shape::Text},
      {"DataFile", Shape::Text},
      {"ColorMap", Shape::Rows, {kColour}, 3, 1},
      {"ColorMapMCO", Shape::Rows, {kColour}, 3, 1},
      {"DateCutPeriod", Shape::AsDefault, {{1, 12}}},
      {"OneDayPeriod", Shape::AsDefault, {{0, 365}}},
      {"IsochronalMapType", Shape::AsDefault, {{1, 2}}},
      {"IsochronalMapTime", Shape::AsDefault, {{0, kInf}}},
      {"IsochronalMapMean", Shape::AsDefault, {kFlag}},
  };
  return r;
}

const KeyRule* rulefor(std::string_view name) {
  for (const KeyRule& r : rules())
    if (r.name == name) return &r;
  return nullptr;
}

bool numberlike(const rt::Value& v) {
  return v.is_numeric() || v.is_logical();
}

bool emptyvalue(const rt::Value& v) {
  return v.isempty() && (numberlike(v) || v.is_char() || v.is_cell());
}

// Whether every value lies within its range (NaN in none; infinities only where a bound is
// infinite); a value beyond an end by a rounding is set to that end in v.
bool inrange(rt::Value& v, const std::vector<Range>& ranges) {
  if (ranges.empty()) return true;
  if (!numberlike(v) || v.is_complex()) return false;
  std::vector<double> d = v.to_doubles();
  const std::size_t rows = v.rows();
  bool held = false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const Range& r = ranges[std::min(i / rows, ranges.size() - 1)];
    if (d[i] >= r.lo && d[i] <= r.hi) continue;
    if (d[i] > r.hi && d[i] <= r.hi + r.slack) {
      d[i] = r.hi;
    } else if (d[i] < r.lo && d[i] >= r.lo - r.slack) {
      d[i] = r.lo;
    } else {
      return false;
    }
    held = true;
  }
  if (held) v = rt::Value::array(v.dims(), d);
  return true;
}

bool shapefits(const KeyRule& r, const rt::Value& v, const rt::Value& def) {
  switch (r.shape) {
    case Shape::AsDefault:
      return fitsdefault(v, def);
    case Shape::Rows:
      return numberlike(v) && v.ndims() == 2 && v.cols() == r.cols && v.rows() >= r.minrows;
    case Shape::Numbers:
      return emptyvalue(v) || (numberlike(v) && v.ndims() == 2 && (v.rows() == 1 || v.cols() == 1));
    case Shape::Optional:
      return emptyvalue(v) ||
             (numberlike(v) && v.ndims() == 2 && v.rows() == 1 && v.cols() == r.cols);
    case Shape::Text:
      return emptyvalue(v) || (v.is_char() && v.rows() == 1);
    case Shape::List:
      return emptyvalue(v) || (v.is_cell() && v.ndims() == 2 && v.cols() == r.cols);
    case Shape::Views:
      if (emptyvalue(v)) return true;
      if (!v.is_cell() || v.ndims() != 2 || v.cols() != r.cols) return false;
      for (std::size_t i = 0; i < v.rows(); ++i)
        if (!v.cell_at(i).is_char() || v.cell_at(i).rows() > 1) return false;
      return true;
    case Shape::Any:
    case Shape::Derived:
      return true;
  }
  return false;
}

}  // namespace

bool fitsdefault(const rt::Value& v, const rt::Value& def) {
  if (def.is_double() && def.isempty()) return true;
  if (def.is_struct()) {
    if (!v.is_struct()) return false;
    if (def.numel() != 1) return true;
    if (v.numel() != 1) return false;
    for (const std::string& f : def.field_names())
      if (!v.has_field(f) || !fitsdefault(v.field(f), def.field(f))) return false;
    return true;
  }
  if (def.is_cell()) return v.is_cell();
  if (def.is_char()) return v.is_char();
  if (!numberlike(v)) return false;
  if (def.isempty()) return true;
  if (def.numel() <= kFixedSize) return v.dims() == def.dims();
  return v.ndims() == def.ndims() && v.cols() == def.cols();
}

KeyFit windowkeyfit(std::string_view name, rt::Value& v, const rt::Value& def) {
  const KeyRule* r = rulefor(name);
  if (!r) {
    if (def.is_double() && def.isempty()) return emptyvalue(v) ? KeyFit::Fits : KeyFit::Misfit;
    return fitsdefault(v, def) ? KeyFit::Fits : KeyFit::Misfit;
  }
  if (r->shape == Shape::Derived) return KeyFit::Derived;
  if (!shapefits(*r, v, def)) return KeyFit::Misfit;
  if (emptyvalue(v) && r->shape != Shape::AsDefault && r->shape != Shape::Rows) return KeyFit::Fits;
  return r->shape == Shape::Any || inrange(v, r->ranges) ? KeyFit::Fits : KeyFit::Misfit;
}

std::string windowkeyexcess(std::string_view name, const rt::Value& v) {
  if (name != "Skyline" || !numberlike(v) || v.is_complex()) return {};
  const double n = skylineoutlinepoints(rt::Matrix::from_value(v));
  if (n <= kSkylineMaxPoints) return {};
  return rt::sprintf(
      "its skyline (key Skyline) has %i points once drawn, more than the %i a "
      "skyline may have.",
      {rt::Value(n), rt::Value(static_cast<double>(kSkylineMaxPoints))});
}

}  // namespace gn
