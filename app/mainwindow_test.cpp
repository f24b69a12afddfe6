/*
 * Checks what gn::createmainwindow() builds, and that it builds nothing when its icon library is
 * missing. Every test makes its own window through the MainWindowTest fixture, so no test relies
 * on another having run. From the figure, data is reached in two steps: getappdata reads the
 * window's record, and the record's "handles" entry leads to the controls, whose properties are
 * then read with hg::get and its typed variants. Expected values mostly sit in small local tables
 * walked by one loop, which streams the key or tag into the failure message so that a bad entry
 * can be told apart from its neighbours.
 */
#include "app/mainwindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "views/planaxes.hpp"

namespace {

using gn::testing::MainWindowTest;

// The keys of a new main window's record, in the order they are created.
const std::vector<std::string> kRecordKeys = {"DefaultWVisual",
                                              "Directory",
                                              "ImageDirectory",
                                              "StlDirectory",
                                              "Renderer",
                                              "oldrenderer",
                                              "DataFile",
                                              "FrameThickness",
                                              "FrameColor",
                                              "ToolBarHeight",
                                              "Sensitivity",
                                              "GridSize",
                                              "BackGroundColor",
                                              "absoluteCentreRotation",
                                              "ProjectionType",
                                              "StereoShowSunTrajectories",
                                              "StereoLabelFontsize",
                                              "StereoShowTimeLabels",
                                              "StereoShowDateLabels",
                                              "StereoShowCardinalPoints",
                                              "StereoShowAxes",
                                              "StereoShowMeridianExtent",
                                              "StereoShowParallelExtent",
                                              "StereoNorthPosition",
                                              "Latitude",
                                              "Ville",
                                              "NorthAngle",
                                              "Compass",
                                              "CompassStyle",
                                              "Xorigin",
                                              "Yorigin",
                                              "ViewPointPosition",
                                              "ViewPointSnap",
                                              "ViewPoint3D",
                                              "ViewPointColor",
                                              "ViewPointSize",
                                              "ViewXYAxes",
                                              "ActiveSun",
                                              "tauS",
                                              "sigmaS",
                                              "thetaS",
                                              "phiS",
                                              "directionS",
                                              "X",
                                              "Y",
                                              "Z",
                                              "Faces",
                                              "Fnormals",
                                              "Frontier",
                                              "Indices",
                                              "X0",
                                              "Y0",
                                              "Z0",
                                              "Faces0",
                                              "Fnormals0",
                                              "FaceColors0",
                                              "CameraMode",
                                              "MeshAspectRatio",
                                              "MaskPrecision",
                                              "MaskInteractiveMode",
                                              "Shadow2D",
                                              "Shadow2DColor",
                                              "Shadow2DAlpha",
                                              "Shadow3D",
                                              "Shadow3DColor",
                                              "Shadow3DAlpha",
                                              "SolidShadows",
                                              "SolidShadowsColor",
                                              "SolidShadowsAlpha",
                                              "SelectedObject",
                                              "CurrentFunction",
                                              "temp",
                                              "ColorMapColors",
                                              "WindowsColors",
                                              "ObjectColor",
                                              "ObjectHeight",
                                              "LineColor",
                                              "MeshContraction",
                                              "IlluminationModele3D",
                                              "Skyline",
                                              "SkylineBackground",
                                              "SkylineActive",
                                              "SavedViews",
                                              "IndiceView",
                                              "SaveStatus",
                                              "NoUpdates",
                                              "Fortran",
                                              "FortranGridSize",
                                              "FortranGridSizeIso",
                                              "DecalageMCO",
                                              "MeshSizeMCO",
                                              "handlesGnomara1D",
                                              "handlesGnomara2D",
                                              "handlesGnomara3D",
                                              "FigureSize1D",
                                              "FigureSize2D",
                                              "FigureSize3D",
                                              "SharpEdgeAngle",
                                              "OldSelectionType",
                                              "UsedHeights",
                                              "UsedElevations",
                                              "VisibilityPlanHeight",
                                              "GridMarker",
                                              "GridMarkerSize",
                                              "AntiAliasing",
                                              "ComputeInProjection",
                                              "handleFigureIsochronal",
                                              "handleFigurePerspective",
                                              "handleFigureMapColoring",
                                              "ColorMap",
                                              "ColorMapMCO",
                                              "ColorBarProperties",
                                              "ColorBarPropertiesMCO",
                                              "Period",
                                              "DateCutPeriod",
                                              "OneDayPeriod",
                                              "IsochronalMapType",
                                              "IsochronalMapTime",
                                              "IsochronalMapMean",
                                              "IsochronalProperties",
                                              "EnergyEvolutionProperties",
                                              "Altitude",
                                              "LastCopyOperation",
                                              "PerspectiveProperties",
                                              "PointerRZM",
                                              "PointerLift",
                                              "PointerZoom",
                                              "PointerRotate",
                                              "axesS",
                                              "axes2D",
                                              "axes3D",
                                              "handles"};

// Wraps plain numbers as a row-shaped value, so that colours, positions and limits can be compared
// with what the record and the properties return. The vector is taken by value and moved on, so a
// braced list can be passed directly.
rt::Value row(std::vector<double> v) {
  return rt::Value::row(v);
}

// Expects a value with named fields, here the whole record that getappdata returns when it is
// given no key. The order of the names matters to the caller, which compares positions and not
// just membership.
std::vector<std::string> names_in(const rt::Value& store) {
  return store.field_names();
}

// Pins the order of the record's keys, not only their presence. The list splits in two: 128 keys
// that must open the record without gaps, then four (axesS, axes2D, axes3D, handles) that may have
// other keys between them. A key added to the first part must go into kRecordKeys at the same
// place, and the counts 132 and 128 must move with it.
TEST_F(MainWindowTest, RecordHoldsTheKeysInCreationOrder) {
  ASSERT_EQ(kRecordKeys.size(), 132u);
  const hg::Handle fig = gn::createmainwindow();
  const std::vector<std::string> keys = names_in(hg::getappdata(fig));
  // The first 128 keys come first; the construction steps add their own keys before the
  // handles of the views and the handle table.
  ASSERT_GE(keys.size(), 132u);
  // This form of std::equal takes no end for the second range and would read past a short list.
  // The two size assertions above stop the test first, since both sequences then hold at least the
  // 128 elements compared.
  EXPECT_TRUE(std::equal(kRecordKeys.begin(), kRecordKeys.begin() + 128, keys.begin()));
  // Filters the real keys down to the known ones while keeping their real order. Comparing the
  // result with the full list then proves the order of the last four keys, whatever unlisted keys
  // stand between them, and also shows a listed key that is absent.
  std::vector<std::string> ours;
  for (const std::string& k : keys)
    if (std::find(kRecordKeys.begin(), kRecordKeys.end(), k) != kRecordKeys.end())
      ours.push_back(k);
  EXPECT_EQ(ours, kRecordKeys);
  // After the handle table come only the keys that the first refresh stores.
  const auto handles = std::find(keys.begin(), keys.end(), "handles");
  // The tail is compared as a whole, so a further key stored during creation after the handle
  // table fails here, as does a different order of these three.
  EXPECT_EQ(std::vector<std::string>(handles + 1, keys.end()),
            (std::vector<std::string>{"StereoHandles", "xlimS", "ylimS"}));
}

// Covers a selection of the defaults, not the full key list; a key left out of the table has no
// value check in this test.
TEST_F(MainWindowTest, RecordDefaults) {
  const hg::Handle fig = gn::createmainwindow();
  const rt::Value grey = row({0.5, 0.5, 0.5});
  // The value is an rt::Value, so one table can hold text, numbers, rows and empty values. Strings
  // and numbers in the table convert on construction.
  struct Case {
    const char* key;
    rt::Value value;
  };
  // Colours are written as fractions of 255 because the comparison below is exact: 212.0 / 255
  // gives the nearest double, while a rounded 0.8314 would not be equal. The ".0" is needed as
  // well, since 212 / 255 in integers is 0. The Skyline matrix lists its first column (0, 90, 180,
  // 270, 360) and then its second (20, 50, 35, 60, 20), so its first row is 0, 20.
  const std::vector<Case> cases = {
      {"DefaultWVisual", rt::Value::empty_string()},
      {"Renderer", "opengl"},
      {"oldrenderer", rt::Value()},
      {"DataFile", rt::Value()},
      {"FrameThickness", 8},
      {"FrameColor", row({212.0 / 255, 208.0 / 255, 200.0 / 255})},
      {"ToolBarHeight", 25},
      {"Sensitivity", 10},
      {"GridSize", 1},
      {"BackGroundColor", row({1, 1, 1})},
      {"absoluteCentreRotation", row({1, 1})},
      {"ProjectionType", "stereography"},
      {"StereoLabelFontsize", 6},
      {"StereoShowDateLabels", 0},
      {"Latitude", 0},
      {"Ville", rt::Value()},
      {"Compass", row({10, -10, 2, 0.2, 0.15, 0})},
      {"ViewPointPosition", row({0, 0, 0})},
      {"ViewPointSize", 8},
      {"ActiveSun", 1},
      {"tauS", 0},
      {"sigmaS", 0},
      {"CameraMode", "normal"},
      {"MeshAspectRatio", 2},
      {"MaskInteractiveMode", "none"},
      {"Shadow2DColor", grey},
      {"SolidShadowsAlpha", 0.1},
      {"ObjectColor", row({1, 155.0 / 255, 0})},
      {"ObjectHeight", 3},
      {"LineColor", row({0.5, 0.25, 0.25})},
      {"MeshContraction", 0.001},
      {"IlluminationModele3D", "dull"},
      {"Skyline", rt::Value::matrix(5, 2, {0, 90, 180, 270, 360, 20, 50, 35, 60, 20})},
      {"SaveStatus", 0},
      {"FortranGridSize", 100},
      {"FortranGridSizeIso", 0.25},
      {"MeshSizeMCO", -10},
      {"FigureSize3D", row({500, 500})},
      {"OldSelectionType", "normal"},
      {"GridMarker", "."},
      {"DateCutPeriod", 12},
      {"IsochronalMapTime", INFINITY},
      {"Altitude", 0},
  };
  // EXPECT and not ASSERT, so one wrong default does not hide the others; the streamed key names
  // the entry that failed.
  for (const Case& c : cases) EXPECT_EQ(hg::getappdata(fig, c.key), c.value) << c.key;
  // The folders come from the configuration.
  EXPECT_TRUE(hg::getappdata(fig, "Directory").is_char());
}

// Deals with the record's larger arrays. They are checked by shape, a few sampled cells, equality
// with one another, or the set of values allowed in them, except for WindowsColors, which is
// compared in full.
TEST_F(MainWindowTest, PalettesColourMapAndPointers) {
  const hg::Handle fig = gn::createmainwindow();
  const rt::Value palette = hg::getappdata(fig, "ColorMapColors");
  // The shape must be right before at() is used below: the last sample reads row index 11, the
  // twelfth and final row.
  ASSERT_EQ(palette.dims(), (rt::Dims{12, 3}));
  // These samples are decimals rounded to four places, so they need a tolerance; an exact
  // comparison would fail on the digits cut off.
  EXPECT_NEAR(palette.at(0, 0), 0.3333, 1e-4);
  EXPECT_NEAR(palette.at(0, 1), 0.2083, 1e-4);
  EXPECT_NEAR(palette.at(0, 2), 0.1327, 1e-4);
  EXPECT_NEAR(palette.at(11, 1), 0.7812, 1e-4);
  // The 36 numbers run down the columns, twelve to a column. Row 1 is therefore made of the 1st,
  // 13th and 25th numbers, giving 1, 0, 0, and row 7 of the 7th, 19th and 31st, giving 0.5, 0, 0.
  EXPECT_EQ(hg::getappdata(fig, "WindowsColors"),
            rt::Value::matrix(
                12, 3, {1, 1,   0,   0,   0, 1, 0.5, 0.5, 0, 0, 0, 0.5, 0, 1, 1, 1,   0,   0,
                        0, 0.5, 0.5, 0.5, 0, 0, 0,   0,   0, 1, 1, 1,   0, 0, 0, 0.5, 0.5, 0.5}));

  // One map has to appear in four places: two record keys, the figure's own Colormap property and
  // the colormap field of the energy settings. Only its 256 x 3 shape and this agreement are
  // checked, so changing its colours breaks nothing here, but changing it in one place alone does.
  const rt::Value map = hg::getappdata(fig, "ColorMap");
  ASSERT_EQ(map.dims(), (rt::Dims{256, 3}));
  EXPECT_EQ(hg::getappdata(fig, "ColorMapMCO"), map);
  EXPECT_EQ(hg::get(fig, "Colormap"), map);
  EXPECT_EQ(hg::getappdata(fig, "EnergyEvolutionProperties").field("colormap"), map);

  // Each pointer is a 16 x 16 picture whose cells may hold just three values: 1, 2 or NaN. The
  // counts are restarted for each pointer, so a good one cannot cover for a bad one.
  for (const char* key : {"PointerRZM", "PointerLift", "PointerZoom", "PointerRotate"}) {
    const rt::Value p = hg::getappdata(fig, key);
    ASSERT_EQ(p.dims(), (rt::Dims{16, 16})) << key;
    int dark = 0, light = 0, clear = 0;
    for (double v : p.to_doubles()) {
      // NaN is tested with isnan because it compares unequal to everything, itself included.
      // Without this branch each such cell would fall through to ADD_FAILURE.
      if (std::isnan(v))
        ++clear;
      else if (v == 1)
        ++dark;
      else if (v == 2)
        ++light;
      else
        ADD_FAILURE() << key << " holds " << v;
    }
    // At least one cell of value 1 and one NaN cell are required, which rules out a blank or a
    // completely filled picture. Cells of value 2 are optional, so their count enters only the
    // total.
    EXPECT_GT(dark, 0) << key;
    EXPECT_GT(clear, 0) << key;
    // 16 x 16 is 256, so the three counts must account for the whole picture. A cell with another
    // value is in none of them and makes the sum fall short, besides being reported by itself in
    // the loop.
    EXPECT_EQ(dark + light + clear, 256);
  }
}

// Checks nested records in two passes: first the exact list of field names of six of them, then
// chosen values inside four.
TEST_F(MainWindowTest, SubRecordsFieldByField) {
  const hg::Handle fig = gn::createmainwindow();
  // The fields are listed in creation order, and the vectors are compared element by element, so
  // swapping two names fails just as a missing one does.
  struct Case {
    const char* key;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"ColorBarProperties",
       {"ColorBarPosition", "ColorBarMargin", "ColorBarLabels", "ColorBarTitle", "ColorBarFontSize",
        "ColorBarFontName", "ColorBarFontAngle", "ColorBarFontWeight", "ColorBarMatch",
        "ColorBarFlip", "ColorBarWidth", "ColorBarMaximiseHeight", "ColorBarCLim", "ColorBarCLim0",
        "ColorBarVerticalSpacing", "ColorBarDiscrete"}},
      {"Period", {"date1", "date2", "hour1", "hour2"}},
      {"IsochronalProperties", {"grid", "sunheight", "nightcolor", "period"}},
      {"EnergyEvolutionProperties",
       {"type", "mode", "selected", "night", "nightcolor", "aspect", "real_color_curve",
        "real_color_surf", "max_color_curve", "max_color_surf", "vmax", "grid", "colormap"}},
      {"LastCopyOperation",
       {"nbcopy", "translation", "dx", "dy", "dz", "rotation", "alpha", "xrot", "yrot"}},
      {"PerspectiveProperties",
       {"GroundColor", "DisplayGround", "SkyColor", "DisplaySky", "DisplayHorizon", "ViewAngle",
        "View", "Position", "SensitivityD", "SensitivityA"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hg::getappdata(fig, c.key).field_names(), c.fields) << c.key;

  // The first colour bar record is checked by value, and the MCO one by comparing it whole with
  // the first. A default changed for only one of the two therefore fails at that comparison.
  const rt::Value cb = hg::getappdata(fig, "ColorBarProperties");
  EXPECT_EQ(cb.field("ColorBarPosition"), rt::Value("UL"));
  EXPECT_EQ(cb.field("ColorBarMatch"), rt::Value(0));
  EXPECT_EQ(hg::getappdata(fig, "ColorBarPropertiesMCO"), cb);
  const rt::Value period = hg::getappdata(fig, "Period");
  // The two dates are compared with each other and not with a fixed day, so the test makes no
  // assumption about which date a new window starts with.
  EXPECT_EQ(period.field("date1"), period.field("date2"));
  EXPECT_EQ(period.field("hour2"), rt::Value(24));
  const rt::Value energy = hg::getappdata(fig, "EnergyEvolutionProperties");
  // The four curve and surface colours are compared exactly, so each channel is again a division
  // by 255 and not a rounded decimal.
  EXPECT_EQ(energy.field("real_color_curve"), row({0, 60.0 / 255, 174.0 / 255}));
  EXPECT_EQ(energy.field("real_color_surf"), row({1.0 / 255, 140.0 / 255, 193.0 / 255}));
  EXPECT_EQ(energy.field("max_color_curve"), row({199.0 / 255, 1.0 / 255, 14.0 / 255}));
  EXPECT_EQ(energy.field("max_color_surf"), row({249.0 / 255, 125.0 / 255, 0}));
  const rt::Value persp = hg::getappdata(fig, "PerspectiveProperties");
  EXPECT_EQ(persp.field("Position"), row({0, 0, 1.65}));
  EXPECT_EQ(persp.field("SkyColor"), row({112.0 / 255, 182.0 / 255, 252.0 / 255}));
}

// Two windows are made so that the naming rule is tried on more than one figure. The property and
// callback checks that follow the loop use only the first.
TEST_F(MainWindowTest, WindowPropertiesAndCallbacks) {
  const hg::Handle a = gn::createmainwindow();
  const hg::Handle b = gn::createmainwindow();
  for (hg::Handle fig : {a, b}) {
    std::smatch m;
    const std::string name = hg::get_string(fig, "Name");
    // regex_match has to consume the whole name, so text before or after the digits is refused.
    // The assertion must come before stoi, which throws on an empty capture; a name that does not
    // match ends the test here instead.
    ASSERT_TRUE(std::regex_match(name, m, std::regex("gnomara([0-9]+)"))) << name;
    EXPECT_LE(std::stoi(m[1]), 10000);
  }
  // Handles are floating-point numbers, and a whole one equals its own floor. The check passes
  // only for a handle with a fractional part.
  EXPECT_NE(a, std::floor(a));  // no integer handle
  EXPECT_EQ(hg::get_string(a, "Visible"), "off");
  EXPECT_EQ(hg::get(a, "Position"), row({1, 1, 1024, 768}));
  EXPECT_EQ(hg::get_string(a, "Tag"), "Gnomara");
  EXPECT_EQ(hg::get_string(a, "BusyAction"), "cancel");
  EXPECT_EQ(hg::get_string(a, "Interruptible"), "off");
  // Pairs an event property with the command text expected in it. The text is compared character
  // by character, inner quotes included, so renaming an action means changing it here too.
  struct Case {
    const char* prop;
    const char* command;
  };
  for (const Case& c :
       {Case{"KeyPressFcn", "gnomara('Keyboard')"}, Case{"ButtonDownFcn", "gnomara('StartRZM')"},
        Case{"CloseRequestFcn", "gnomara('Close')"}, Case{"ResizeFcn", "gnomara('UpdateFigure')"},
        Case{"WindowButtonMotionFcn", "gnomara('PointerPosition')"}})
    EXPECT_EQ(hg::get_callback(a, c.prop).text(), c.command) << c.prop;
  // Controls made in the window are not interruptible and drop events while busy.
  const hg::Handle slider = hg::getappdata(a, "handles").field("timeslider").scalar();
  // One slider stands for the window's controls here. It is looked up through the handle table, so
  // this part also needs the "timeslider" field to hold a single handle.
  EXPECT_EQ(hg::get_string(slider, "BusyAction"), "cancel");
  EXPECT_EQ(hg::get_string(slider, "Interruptible"), "off");
  EXPECT_EQ(hg::get_string(slider, "FontWeight"), "light");
}

// Tests only that the table has a field for each tag. That the stored handles work is left to the
// tests that read properties through them, such as those for the sliders and the layout.
TEST_F(MainWindowTest, HandleTableHasEveryToolReadoutAndSlider) {
  const hg::Handle fig = gn::createmainwindow();
  const rt::Value handles = hg::getappdata(fig, "handles");
  for (const char* tag : {"new",
                          "open",
                          "save",
                          "saveas",
                          "print",
                          "SaveView",
                          "SelectView",
                          "graphicsettings",
                          "editcolors",
                          "editcolormap",
                          "windowcolor",
                          "updates",
                          "image",
                          "towns",
                          "horizontalpanel",
                          "verticalpanel",
                          "prism",
                          "stl",
                          "solarpanel",
                          "horizontalmesh",
                          "verticalmesh",
                          "InteractiveMultiSelection",
                          "ListSelection",
                          "exportstl",
                          "exportcsv",
                          "help",
                          "MainToolBar",
                          "Xposition",
                          "Yposition",
                          "Zposition",
                          "grid",
                          "gridS",
                          "objectcolor",
                          "objectheight",
                          "object",
                          "mode",
                          "indicateurM",
                          "projection",
                          "projectionF",
                          "cameramode",
                          "cameramodeF",
                          "fonctions",
                          "views",
                          "latitudeT",
                          "latitudeslider",
                          "dateT",
                          "dateslider",
                          "timeT",
                          "timeslider",
                          "MidV",
                          "MidH",
                          "Left",
                          "Right",
                          "Bottom",
                          "latitude",
                          "date",
                          "currentdate",
                          "heure",
                          "currenttime",
                          "gsize",
                          "stereography",
                          "equivalent",
                          "orthographic",
                          "KEf12",
                          "KF27",
                          "ISO45",
                          "Vnorthup",
                          "Vsaved2D3D",
                          "axesS",
                          "axes2D",
                          "axes3D"})
    EXPECT_TRUE(handles.has_field(tag)) << tag;
  // Presets share a tag: the field holds them all.
  struct Group {
    const char* tag;
    std::size_t n;
  };
  // Counts the handles inside each shared field: one preset too many or too few changes the
  // number. The seven "preL" entries are the ones from North Pole to South Pole in the latitude
  // menu, which SlidersAndTheirMenus lists by label.
  for (const Group& g : {Group{"preL", 7}, Group{"preD", 4}, Group{"preT", 3}, Group{"preG", 5}})
    EXPECT_EQ(hg::handles_of(handles.field(g.tag)).size(), g.n) << g.tag;
  // The toolbar tools are reached through the table; the bar itself through its own key.
  EXPECT_EQ(hg::getappdata(fig, "handleMainToolBar"), handles.field("MainToolBar"));
}

// Has two parts: the range, step, tooltip and command of the three sliders, then the context menu
// on the latitude label, entry by entry.
TEST_F(MainWindowTest, SlidersAndTheirMenus) {
  const hg::Handle fig = gn::createmainwindow();
  const rt::Value h = hg::getappdata(fig, "handles");
  // The step holds two fractions of the slider's range, the small move first. For latitude the
  // range is 90 - (-90) = 180, so 1/180 moves by one unit and 5/180 by five.
  struct Case {
    const char* tag;
    double min, max, value;
    std::vector<double> step;
    const char* tooltip;
  };
  for (const Case& c :
       {Case{
            "latitudeslider", -90, 90, 0, {1.0 / 180, 5.0 / 180}, "Move slider to change latitude"},
        // The first refresh gives the date and time sliders the sun's range at latitude 0.
        Case{"dateslider",
             -23.5,
             23.5,
             0,
             {5.0 / 365, 15.0 / 365},
             "Move slider to change solar date"},
        Case{"timeslider", -90, 90, 0, {1.0 / 48, 1.0 / 24}, "Move slider to change solar time"}}) {
    const hg::Handle s = h.field(c.tag).scalar();
    // The limits get a tolerance of 0.001 because the refresh computes the date and time ranges.
    // The value and the step are compared exactly.
    EXPECT_NEAR(hg::get_double(s, "Min"), c.min, 1e-3) << c.tag;
    EXPECT_NEAR(hg::get_double(s, "Max"), c.max, 1e-3) << c.tag;
    EXPECT_EQ(hg::get_double(s, "Value"), c.value) << c.tag;
    EXPECT_EQ(hg::get(s, "SliderStep"), row(c.step)) << c.tag;
    EXPECT_EQ(hg::get_string(s, "TooltipString"), c.tooltip);
    EXPECT_EQ(hg::get_callback(s, "Callback").text(), "gnomara('Set')");
  }
  // The latitude menu, in order (children are listed newest first).
  const hg::Handle label = h.field("latitudeT").scalar();
  EXPECT_EQ(hg::get_string(label, "String"), "L");
  // The menu's handle is stored as a plain number in the label's UIContextMenu property, which is
  // why it is read with get_double. The list is reversed afterwards so that the comparison reads
  // from top to bottom.
  std::vector<hg::Handle> items = hg::allchild(hg::get_double(label, "UIContextMenu"));
  std::reverse(items.begin(), items.end());
  // Each entry is folded into one "label|tag|separator" string, so three properties are checked in
  // a single ordered comparison. An entry without a tag leaves two bars together, as in "--
  // Latitude menu --||off".
  std::vector<std::string> got;
  for (hg::Handle i : items)
    if (hg::get_string(i, "Tag") != "preTOWN")  // the recent towns follow the database
      got.push_back(hg::get_string(i, "Label") + "|" + hg::get_string(i, "Tag") + "|" +
                    hg::get_string(i, "Separator"));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "-- Latitude menu --||off", "Set latitude|latitude|on", "North Pole|preL|on",
                     "Arctic circle|preL|off", "Tropic of Cancer|preL|off", "Equator|preL|off",
                     "Tropic of Capricorn|preL|off", "Antarctic circle|preL|off",
                     "South Pole|preL|off", "Select town|towns|on", "Configuration|config|on"}));
  // After the reversal the front item is the menu's title line. It is disabled, so it shows as a
  // heading and cannot be chosen.
  EXPECT_EQ(hg::get_string(items.front(), "Enable"), "off");
}

// The background patch is tested twice: once as window creation leaves it, and once after new
// limits and a direct call to updatepatch2d. The second pass shows that the size is worked out
// from the current limits and not kept from creation.
TEST_F(MainWindowTest, ThePlanHasAWhiteBackgroundThatFollowsItsLimits) {
  const hg::Handle fig = gn::createmainwindow();
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle bg = hg::getappdata(fig, "patch2D").scalar();
  // Stops the test if the record holds no live patch, since everything below reads properties of
  // this handle.
  ASSERT_TRUE(hg::ishandle(bg));
  EXPECT_EQ(hg::get_double(bg, "Parent"), ax);
  EXPECT_EQ(hg::get_string(bg, "Tag"), "patch2D");
  EXPECT_EQ(hg::get(bg, "FaceColor"), row({1, 1, 1}));
  EXPECT_EQ(hg::get_string(bg, "HitTest"), "off");
  // Two triangles, [1 2 3; 1 3 4] of the corners, each face with its own corner copies.
  const auto expect_square = [bg](double x1, double x2, double y1, double y2) {
    // With corners 1 (x1,y1), 2 (x2,y1), 3 (x2,y2) and 4 (x1,y2), the first triangle 1 2 3 gives
    // x1, x2, x2 and the second, 1 3 4, gives x1, x2, x1. The y values follow in the same way, so
    // each array has six entries where a shared-corner square would need four.
    const std::vector<double> x = {x1, x2, x2, x1, x2, x1}, y = {y1, y1, y2, y1, y2, y2};
    const rt::Value X = hg::get(bg, "XData"), Y = hg::get(bg, "YData"), Z = hg::get(bg, "ZData");
    // Three rows by two faces gives six elements, which makes the indexing below valid. ASSERT
    // leaves only this lambda, so after a failure here the test itself carries on with its next
    // statement.
    ASSERT_EQ(X.rows(), 3u);
    ASSERT_EQ(X.numel(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      // The corners come from arithmetic on the limits and may differ in the last bits, so they
      // get a tiny tolerance. The depth is a constant and is compared exactly.
      EXPECT_NEAR(X[i], x[i], 1e-12) << i;
      EXPECT_NEAR(Y[i], y[i], 1e-12) << i;
      EXPECT_EQ(Z[i], -1000) << i;
    }
  };
  // The layout of the new window has fitted it already: its limits, 1 % larger.
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  // 0.005 of the span goes on each side, which makes the whole 1 % larger.
  const double mx = (xl[1] - xl[0]) * 0.005, my = (yl[1] - yl[0]) * 0.005;
  expect_square(xl[0] - mx, xl[1] + mx, yl[0] - my, yl[1] + my);
  // Both spans are now 10, so the margin is 10 * 0.005 = 0.05. The x limits 0 and 10 become -0.05
  // and 10.05, and the y limits -5 and 5 become -5.05 and 5.05.
  hg::set(ax, {{"XLim", row({0, 10})}, {"YLim", row({-5, 5})}});
  gn::updatepatch2d(fig);
  expect_square(-0.05, 10.05, -5.05, 5.05);
}

// Pins pixel positions for the default window size only. The rectangles depend on one another, so
// a change to one width or height usually means new numbers for its neighbours.
TEST_F(MainWindowTest, ViewsFramesAndSlidersAreLaidOutForTheWindowSize) {
  const hg::Handle fig = gn::createmainwindow();
  const rt::Value h = hg::getappdata(fig, "handles");
  // A position is left, bottom, width, height, measured from the bottom left. The numbers
  // interlock: the 3D view ends at 25 + 359 = 384, where MidH begins, and MidH ends at 384 + 24 =
  // 408, where the sun chart begins. The 12-pixel slider row at 390 leaves 6 pixels above and
  // below inside MidH. It also spans the chart's width, from 656 to 916 + 100 = 1016.
  struct Case {
    const char* tag;
    std::vector<double> position;
  };
  // 1024 x 768: a 360-pixel sun chart at the top right, the 3D view under it, the plan on
  // the left above the bottom bar, the slider row centred under the chart.
  for (const Case& c : {Case{"axesS", {656, 408, 360, 361}}, Case{"axes2D", {8, 25, 640, 744}},
                        Case{"axes3D", {656, 25, 360, 359}}, Case{"MidH", {648, 384, 376, 24}},
                        Case{"Bottom", {0, 0, 1025, 25}}, Case{"latitudeT", {656, 390, 20, 12}},
                        Case{"timeslider", {916, 390, 100, 12}}})
    EXPECT_EQ(hg::get(h.field(c.tag).scalar(), "Position"), row(c.position)) << c.tag;
}

// Covers the failure path: the user is shown a box, the call ends in an exception, and no
// half-built main window stays behind.
TEST_F(MainWindowTest, MissingIconLibraryMakesNoWindow) {
  // Points GNOMARA at a freshly created directory with nothing in it. The folder itself exists, so
  // the failure comes from its missing contents and not from a bad path.
  const auto empty_install = app.home() / "install";
  std::filesystem::create_directories(empty_install);
  env.set("GNOMARA", empty_install.string());
  std::string shown;
  // The handler has to be registered before the call, because the box is up while createmainwindow
  // is still running and must be answered for it to go on. It reads the box's title before
  // clicking, while the box is certain to exist. It captures by reference, so "shown" must outlive
  // the call.
  app.whenWaiting([&] {
    const hg::Handle box = hg::findall(hg::kRoot, {{"Tag", rt::Value("OKButton")}}).at(0);
    shown = hg::get_string(hg::ancestor_figure(box), "Name");
    app.click(box);
  });
  EXPECT_THROW(gn::createmainwindow(), rt::RuntimeError);
  // A title was recorded only if the handler ran and found the button. This separates a failure
  // that told the user from one that merely threw.
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(mainwindows().empty());
}

}  // namespace
