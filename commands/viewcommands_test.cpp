/*
 * Checks the view commands at two levels. The free functions are run on tables of numbers; the
 * commands are run through the menu item or control that carries their tag, and judged by the
 * model keys, the graphics objects and the modified flag they leave. An answer to a field or
 * dialog is prepared before the command that asks for it runs, and saved() clears the modified
 * flag where a test needs a fresh start. The last two tests change the scene or the selection
 * while updates are off, then switch them on again.
 */
#include "commands/viewcommands.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"

namespace {

TEST(PresetView, AzimuthsFollowTheSiteNorth) {
  struct Case {
    const char* tag;
    double north, azimuth, elevation;
  };
  // Azimuths are not wrapped into 0 to 360: "Vnorthwest" is at position 7, so a north angle of 30
  // gives 180 - 315 - 30 = -165. "ISO45" keeps 135 with the same north angle, because isometric
  // views ignore it.
  const std::vector<Case> cases = {
      {"Vnorth", 30, 150, 0},    {"Vnortheast", 30, 105, 0},  {"Veast", 30, 60, 0},
      {"Vsoutheast", 30, 15, 0}, {"Vsouth", 30, -30, 0},      {"Vsouthwest", 30, -75, 0},
      {"Vwest", 30, -120, 0},    {"Vnorthwest", 30, -165, 0}, {"Vsouth", 0, 0, 0},
      {"ISO45", 30, 135, 45},    {"ISO135", 0, 45, 45},       {"ISO225", 0, -45, 45},
      {"ISO315", 0, -135, 45},   {"Vnorthup", 30, 0, 90},
  };
  for (const Case& c : cases) {
    const std::optional<gn::PresetView> v = gn::presetview(c.tag, c.north);
    ASSERT_TRUE(v) << c.tag;
    EXPECT_NEAR(v->azimuth, c.azimuth, 1e-9) << c.tag;
    EXPECT_NEAR(v->elevation, c.elevation, 1e-9) << c.tag;
  }
  // An unknown tag gives no view at all, rather than a default one.
  EXPECT_FALSE(gn::presetview("Vup", 0));
}

TEST(PresetView, TopViewsTurnTheCameraUpVector) {
  struct Case {
    const char* tag;
    double north;
    std::array<double, 3> up;
  };
  // The sine and cosine of 45 degrees: with north at 45, "Vnorthup" points the up vector at 90 -
  // 45 = 45 degrees.
  const double h = std::sqrt(0.5);
  const std::vector<Case> cases = {{"Vnorthup", 0, {0, 1, 0}},
                                   {"Veastup", 0, {1, 0, 0}},
                                   {"Vsouthup", 0, {0, -1, 0}},
                                   {"Vwestup", 0, {-1, 0, 0}},
                                   {"Vnorthup", 45, {h, h, 0}}};
  for (const Case& c : cases) {
    const auto v = gn::presetview(c.tag, c.north);
    // Both levels are checked before they are read, since a compass or isometric view is found but
    // has no up vector.
    ASSERT_TRUE(v && v->up) << c.tag;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR((*v->up)[i], c.up[i], 1e-12) << c.tag;
  }
}

TEST(GridSpacing, TypedCentimetresBecomePositiveMetres) {
  struct Case {
    double typed, metres;
  };
  // 0 and 0.05 are both raised to the least spacing of 0.1 cm, which is 0.001 m, and -50 only
  // loses its sign.
  for (const Case& c : {Case{0, 0.001}, Case{-50, 0.5}, Case{12.5, 0.125}, Case{0.05, 0.001}})
    EXPECT_NEAR(gn::gridspacing(c.typed), c.metres, 1e-15) << c.typed;
}

// The colour chooser answers with a fixed colour, or as cancelled.
struct ColourChooser : hg::StdDialogs {
  // Empty until a test sets it, so the chooser answers as cancelled by default.
  std::optional<std::array<double, 3>> answer;
  std::vector<std::string> titles;
  std::vector<std::string> open_files(const Filters&, const std::string&, const std::string&,
                                      bool) override {
    // The dialogs other than the colour chooser answer as cancelled, with an empty list here and
    // no value below.
    return {};
  }
  std::optional<hg::SaveChoice> save_file(const Filters&, const std::string&, const std::string&,
                                          const SaveName&) override {
    return std::nullopt;
  }
  std::optional<std::array<double, 3>> color(const std::array<double, 3>&,
                                             const std::string& title) override {
    // The title is recorded before the answer is given, so cancelled calls are listed too.
    titles.push_back(title);
    return answer;
  }
  std::optional<hg::Font> font(const hg::Font&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> folder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

struct ViewCommands : gn::testing::CommandsTest {
  ColourChooser chooser;
  void SetUp() override {
    CommandsTest::SetUp();
    // Only the address is handed over, so the chooser has to be taken out of use in TearDown,
    // before the fixture that holds it is destroyed.
    hg::set_std_dialogs(&chooser);
  }
  void TearDown() override { hg::set_std_dialogs(nullptr); }
};

// With the origin at 5, a typed 100 means 105, which the plan's limit brings down to 40. The
// read-out then shows 40 - 5 = 35, padded to eight characters.
TEST_F(ViewCommands, ATypedXIsKeptInsideThePlanAndShownFromTheOrigin) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  hg::set(ax, "XLim", rt::Value::row({-10, 40}));
  hg::setappdata(fig, "Xorigin", rt::Value(5));
  answerField("100");
  EXPECT_TRUE(run(control("Xposition")));
  EXPECT_EQ(key("ViewPointPosition")[0], 40);
  EXPECT_EQ(hg::get_string(control("Xposition"), "String"), "   35.00 [m]");
  EXPECT_EQ(hg::get_double(control("viewpoint"), "XData"), 40);
  EXPECT_TRUE(modified());
}

TEST_F(ViewCommands, ATypedYThatLeavesThePointInPlaceIsNoChange) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  hg::set(ax, "YLim", rt::Value::row({-10, 40}));
  answerField("0");
  // The command still runs to its end and reports true, though the value is the same; only the
  // modified flag tells that nothing changed.
  EXPECT_TRUE(run(control("Yposition")));
  EXPECT_FALSE(modified());
  answerField("");
  EXPECT_FALSE(run(control("Yposition")));
}

TEST_F(ViewCommands, ATypedHeightIsLimited) {
  struct Case {
    const char* typed;
    double z;
  };
  // The last case shows that a height may be typed as a product: "1.5*2" is read as 3.
  for (const Case& c : {Case{"2000", 1000}, Case{"-3", 0}, Case{"1.5*2", 3}}) {
    // Clears the flag left by the case before, so that each height has to mark the model itself.
    saved();
    answerField(c.typed);
    EXPECT_TRUE(run(control("Zposition")));
    EXPECT_EQ(key("ViewPointPosition")[2], c.z) << c.typed;
    EXPECT_TRUE(modified());
  }
  for (const auto& e : app.errors()) ADD_FAILURE() << e;
  answerField("high");
  EXPECT_FALSE(run(control("Zposition")));
  // The refused text leaves the 3 of the last case above in place.
  EXPECT_EQ(key("ViewPointPosition")[2], 3);
}

TEST_F(ViewCommands, HidingTheGridKeepsItsSpacingAndASpacingShowsItAgain) {
  hg::setappdata(fig, "GridSize", rt::Value(0.5));
  run(item("grid"));
  EXPECT_EQ(key("GridSize"), rt::Value(-0.5));
  run(item("grid"));
  EXPECT_EQ(key("GridSize"), rt::Value(0.5));
  // Hidden once more, so the positive 0.001 below shows both the lower limit and the grid's
  // return.
  run(item("grid"));
  answerDialog("0");
  EXPECT_TRUE(run(item("gsize")));
  EXPECT_EQ(key("GridSize"), rt::Value(0.001));
  run(item("grid"));
  EXPECT_TRUE(run(item("preG", "200.0")));
  EXPECT_EQ(key("GridSize"), rt::Value(2));
}

TEST_F(ViewCommands, ACancelledColourChangesNothing) {
  const rt::Value before = key("ViewPointColor");
  EXPECT_FALSE(run(item("color_view_point")));
  EXPECT_EQ(key("ViewPointColor"), before);
  EXPECT_FALSE(modified());
  // From here the chooser answers with red, so the same command now stores a colour and marks the
  // model.
  chooser.answer = std::array<double, 3>{1, 0, 0};
  EXPECT_TRUE(run(item("color_view_point")));
  EXPECT_EQ(key("ViewPointColor"), rt::Value::row({1, 0, 0}));
  EXPECT_TRUE(modified());
  EXPECT_EQ(chooser.titles.back(), "Select view point color");
}

TEST_F(ViewCommands, TheProjectionCommandsOpenTheirWindows) {
  auto windows = [](const char* tag) {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}}).size();
  };
  run(item("isochrone"));
  EXPECT_EQ(windows("IsochronalProjection"), 1u);
  // A second run must not leave two windows with the same tag.
  run(item("isochrone"));
  EXPECT_EQ(windows("IsochronalProjection"), 1u);
  run(item("perspective"));  // an empty scene: nothing to look at, no window
  EXPECT_EQ(windows("Perspective"), 0u);
}

TEST_F(ViewCommands, TheOriginMovesToTheViewPoint) {
  // The height of 1.5 plays no part: the origin has only x and y.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({3, -4, 1.5}));
  EXPECT_TRUE(run(item("set_origin_view_point")));
  EXPECT_EQ(key("Xorigin"), rt::Value(3));
  EXPECT_EQ(key("Yorigin"), rt::Value(-4));
  EXPECT_TRUE(modified());
}

TEST_F(ViewCommands, TheNorthViewLooksFromTheSiteNorth) {
  hg::setappdata(fig, "NorthAngle", rt::Value(30));
  run(item("Vnorth"));
  const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
  // The first compass view has no step to take off, so the azimuth is 180 - 30 = 150.
  EXPECT_EQ(hg::get(ax3, "View"), rt::Value::row({150, 0}));
  EXPECT_EQ(hg::get_string(ax3, "CameraPositionMode"), "manual");
}

TEST_F(ViewCommands, TheCameraModeTurnsOnlyInTheStereographicProjection) {
  run(item("cameramode"));
  EXPECT_EQ(key("CameraMode"), rt::Value("sun"));
  run(item("cameramode"));
  EXPECT_EQ(key("CameraMode"), rt::Value("normal"));
  run(item("orthographic"));
  // Changing the projection marks the model modified, so the flag is cleared before the check that
  // the camera command leaves it alone.
  saved();
  EXPECT_TRUE(run(item("cameramode")));
  EXPECT_EQ(key("CameraMode"), rt::Value("normal"));
  EXPECT_FALSE(modified());
}

// What changed while the updates were off is what the shadows show once they are on again:
// the prism drawn meanwhile casts, the one deleted meanwhile does not.
TEST_F(ViewCommands, UpdatesTurnedBackOnShowTheSceneAsItIsNow) {
  const double c45 = std::sqrt(0.5);
  // The direction has no x component, so a shadow keeps to the x range of the prism that casts it.
  // The checks at the end rely on this to tell the two prisms apart.
  hg::setappdata(fig, "directionS", rt::Value::row({0, -c45, c45}));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));  // no mask tool run
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  auto prism = [&](double x) {
    gn::createprism(fig, rt::Matrix({{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}}).to_value());
    // When the second prism is drawn the first still exists, so taking the first match relies on
    // the newest object being listed first.
    return hg::findobj(ax, {{"Tag", rt::Value("Prism")}}).at(0);
  };
  const hg::Handle gone = prism(0);
  const hg::Handle updates = item("updates");
  run(updates);
  ASSERT_EQ(key("NoUpdates"), rt::Value(1.0));
  const hg::Handle drawn = prism(20);
  gn::deleteobject(gone, fig);
  run(updates);
  ASSERT_EQ(key("NoUpdates"), rt::Value(0.0));

  // Column 9 holds the handle of the object a row belongs to; a single row is expected, for the
  // prism that is left.
  EXPECT_EQ(rt::Matrix::from_value(key("Indices")).col(9), std::vector<double>{drawn});
  const hg::Handle shadow = hg::getappdata(fig, "handles").field("shadows3D").scalar();
  const rt::Matrix v = rt::Matrix::from_value(hg::get(shadow, "Vertices"));
  // Without vertices the loop below would pass without checking anything.
  ASSERT_GT(v.rows, 0u) << "the prism drawn meanwhile casts its shadow";
  for (std::size_t i = 0; i < v.rows; ++i) {
    EXPECT_GE(v(i, 0), 20) << "no shadow of the prism deleted meanwhile";
    EXPECT_LE(v(i, 0), 24);
  }
}

// The selected object's tinted shadows go with its selection: ended while the updates are
// off, nothing of it stays drawn, then or when they come back on (with nothing selected, with
// the sun switched off meanwhile, or with an object that casts no shadow selected).
TEST_F(ViewCommands, ASelectionEndedWhileUpdatesAreOffLeavesNoShadowOfItsOwn) {
  const double c45 = std::sqrt(0.5);
  hg::setappdata(fig, "directionS", rt::Value::row({0, -c45, c45}));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));  // no mask tool run
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  gn::createprism(fig, rt::Matrix({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).to_value());
  const hg::Handle prism = hg::findobj(ax, {{"Tag", rt::Value("Prism")}}).at(0);
  gn::createhorizontalmesh(fig, rt::Matrix({{10, 0}, {14, 0}, {14, 4}, {10, 4}}).to_value());
  const hg::Handle mesh = hg::findobj(ax, {{"Tag", rt::Value("Hmesh")}}).at(0);
  // Adds up the face entries of the three graphics objects that draw the selection's shadows; zero
  // means that none of them shows anything.
  const auto tinted = [&] {
    std::size_t n = 0;
    for (const char* p : {"Sshadows3D", "SSolidshadows3D", "Sshadows2D"})
      n += hg::get(hg::getappdata(fig, "handles").field(p).scalar(), "Faces").numel();
    return n;
  };
  const hg::Handle updates = item("updates");
  struct Case {
    const char* what;
    hg::Handle next;  // selected after the prism, NaN for none
    double sun;       // ActiveSun when the updates come back on
  };
  for (const Case& c : {Case{"nothing selected", NAN, 1}, Case{"the sun off", NAN, 0},
                        Case{"a mesh selected", mesh, 1}}) {
    // The case with the sun off leaves ActiveSun at 0, so it is set again before the prism is
    // selected.
    hg::setappdata(fig, "ActiveSun", rt::Value(1.0));
    gn::setmodeobject(prism);
    // Makes sure there is a tinted shadow to lose, or the zero counts below would prove nothing.
    ASSERT_GT(tinted(), 0u) << c.what;
    run(updates);
    ASSERT_EQ(key("NoUpdates"), rt::Value(1.0));
    gn::unselectobject(fig);
    // NaN stands for no object, and since it compares unequal even to itself it has to be tested
    // with isnan.
    if (!std::isnan(c.next)) gn::setmodeobject(c.next);
    hg::setappdata(fig, "ActiveSun", rt::Value(c.sun));
    // Checked before the updates return, so the shadow must go with the selection itself and not
    // wait for the next recomputation.
    EXPECT_EQ(tinted(), 0u) << c.what << ", updates off";
    run(updates);
    ASSERT_EQ(key("NoUpdates"), rt::Value(0.0));
    EXPECT_EQ(tinted(), 0u) << c.what << ", updates on again";
    // Ends the selection of the mesh, where there is one, so that no case hands a selected object
    // to the next.
    gn::unselectobject(fig);
  }
}

}  // namespace
