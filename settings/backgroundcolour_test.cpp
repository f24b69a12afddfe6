// The main window's background colour and the camera at the view point, on the real window.
#include "settings/backgroundcolour.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "settings/viewpointcamera.hpp"
#include "sunchart/compass.hpp"

namespace {

using Background = gn::testing::CommandsTest;
using Camera = gn::testing::CommandsTest;

// Returns plain doubles so that the tests can compare a colour exactly with a braced list; `prop`
// also serves for edge and face colours and camera vectors.
std::vector<double> colourof(hg::Handle h, const char* prop = "Color") {
  return hg::get(h, prop).to_doubles();
}

// Paints one window with several backgrounds in succession, so each case also has to undo the
// foreground left by the case before it.
TEST_F(Background, TextsAndLinesContrastWithTheBackground) {
  hg::setappdata(fig, "CompassStyle", rt::Value(2.0));
  gn::compassm(fig, "create");
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
  // A mesh showing a map keeps its edges in 3D; the same kind without faces follows.
  const hg::Handle mapped = hg::patch(
      ax3,
      {{"Tag", "Hmesh"}, {"FaceColor", "interp"}, {"EdgeColor", rt::Value::row({0.2, 0.3, 0.4})}});
  const hg::Handle bare = hg::patch(ax3, {{"Tag", "Vmesh"}, {"FaceColor", "none"}});
  const hg::Handle plan = hg::patch(ax2, {{"Tag", "Hmesh"}, {"FaceColor", "interp"}});
  // An edge colour of its own lets the test see that plan panels are left out of the repaint.
  const hg::Handle vpanel =
      hg::patch(ax2, {{"Tag", "Vpanel"}, {"EdgeColor", rt::Value::row({0.1, 0.1, 0.1})}});
  struct Case {
    std::vector<double> background, foreground;
  };
  // The greys 0.79 and 0.8 enclose the switch from white to black foreground, with 0.8 already on
  // the light side. Pure blue also expects black although its mean is only 0.33, below that of the
  // 0.5 grey, which expects white; a rule based on the mean would therefore fail here.
  const Case cases[] = {
      {{1, 1, 1}, {0, 0, 0}},       {{0.5, 0.5, 0.5}, {1, 1, 1}}, {{0.79, 0.79, 0.79}, {1, 1, 1}},
      {{0.8, 0.8, 0.8}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, 0}},       {{0, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const rt::Value colf = rt::Value::row(c.background);
    gn::changebackgroundcolor(fig, colf);
    EXPECT_EQ(key("BackGroundColor"), colf);
    EXPECT_EQ(colourof(fig), c.background);
    for (const char* ax : {"axesS", "axes2D", "axes3D"})
      for (const char* p : {"Color", "XColor", "YColor", "ZColor"})
        EXPECT_EQ(colourof(app.byTag(ax), p), c.background) << ax << p;
    // These two patches take the background itself, one on its face and the other on its edge,
    // unlike the marks checked next.
    EXPECT_EQ(colourof(app.byTag("patch1D"), "FaceColor"), c.background);
    EXPECT_EQ(colourof(app.byTag("patch2D"), "EdgeColor"), c.background);
    for (const char* tag : {"trajectoiresSolaires", "cercle1", "LatitudeVille", "DateHeure",
                            "AubeCrepuscule", "AnglesSolaires", "Nord", "Sud", "Est", "Ouest",
                            "NordSud", "EstOuest", "compass3", "viewpoint3D"})
      for (const hg::Handle h : hg::findall(fig, {{"Tag", rt::Value(tag)}}))
        EXPECT_EQ(colourof(h), c.foreground) << tag;
    EXPECT_EQ(colourof(app.byTag("compass1"), "EdgeColor"), c.foreground);
    EXPECT_EQ(colourof(app.byTag("compass2"), "FaceColor"), c.foreground);
    EXPECT_EQ(colourof(bare, "EdgeColor"), c.foreground);
    EXPECT_EQ(colourof(mapped, "EdgeColor"), (std::vector<double>{0.2, 0.3, 0.4}));
    // On the plan, a mesh showing map colours loses its face and gets the contrasting edge,
    // whereas `mapped`, with the same tag in 3D, keeps both edge and map.
    EXPECT_EQ(hg::get_string(plan, "FaceColor"), "none");
    EXPECT_EQ(colourof(plan, "EdgeColor"), c.foreground);
    EXPECT_EQ(colourof(vpanel, "EdgeColor"), (std::vector<double>{0.1, 0.1, 0.1}));
  }
  EXPECT_FALSE(modified());  // the routine leaves the save status alone
}

// The grid line exists throughout; what decides is `GridSize`. At 0 the line keeps its grey 0.3,
// and at 25 the same black background turns it white.
TEST_F(Background, GridFollowsOnlyWhileItExists) {
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle grid =
      hg::line(ax2, {{"Tag", "grille"}, {"Color", rt::Value::row({0.3, 0.3, 0.3})}});
  hg::setappdata(fig, "GridSize", rt::Value(0.0));
  gn::changebackgroundcolor(fig, rt::Value::row({0, 0, 0}));
  EXPECT_EQ(colourof(grid), (std::vector<double>{0.3, 0.3, 0.3}));
  hg::setappdata(fig, "GridSize", rt::Value(25.0));
  gn::changebackgroundcolor(fig, rt::Value::row({0, 0, 0}));
  EXPECT_EQ(colourof(grid), (std::vector<double>{1, 1, 1}));
}

// From view point (10, -5, 0) the camera rises to height 1.5 and looks one unit along +y, to (10,
// -4, 1.5). The two spellings show that the mode is matched without regard to case.
TEST_F(Camera, OnShoulderStandsAtEyeHeightAboveTheViewPoint) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({10, -5, 0}));
  for (const char* mode : {"on shoulder", "ON SHOULDER"}) {
    // Resetting the lens before each spelling stops the second pass from succeeding on values left
    // by the first.
    hg::set(ax, {{"Projection", "orthographic"}, {"CameraViewAngle", 10}});
    gn::updatecamera(fig, mode);
    EXPECT_EQ(colourof(ax, "CameraPosition"), (std::vector<double>{10, -5, 1.5})) << mode;
    EXPECT_EQ(colourof(ax, "CameraTarget"), (std::vector<double>{10, -4, 1.5})) << mode;
    EXPECT_EQ(hg::get_double(ax, "CameraViewAngle"), 120) << mode;
    EXPECT_EQ(colourof(ax, "CameraUpVector"), (std::vector<double>{0, 0, 1})) << mode;
    EXPECT_EQ(hg::get_string(ax, "Projection"), "perspective") << mode;
  }
  // The other modes leave everything, the perspective of an earlier "on shoulder" too.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 0}));
  // The view point has just moved to the origin, so a camera that followed it in these modes would
  // no longer stand at (10, -5, 1.5).
  for (const char* mode : {"normal", "sun"}) {
    gn::updatecamera(fig, mode);
    EXPECT_EQ(colourof(ax, "CameraPosition"), (std::vector<double>{10, -5, 1.5})) << mode;
    EXPECT_EQ(hg::get_double(ax, "CameraViewAngle"), 120) << mode;
    EXPECT_EQ(hg::get_string(ax, "Projection"), "perspective") << mode;
  }
}

// The dispatcher's camera command cycles "normal" and "sun" and leaves the camera's lens.
TEST_F(Camera, CameraModeCommandLeavesTheLens) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  const rt::Value angle = hg::get(ax, "CameraViewAngle");
  const rt::Value projection = hg::get(ax, "Projection");
  // Each run of the command advances the mode once, so the order of this list matters: "sun" comes
  // first, then the return to "normal".
  for (const char* expected : {"sun", "normal"}) {
    run(item("cameramode"));
    EXPECT_EQ(key("CameraMode").str(), expected);
    EXPECT_EQ(hg::get(ax, "CameraViewAngle"), angle);
    EXPECT_EQ(hg::get(ax, "Projection"), projection);
  }
}

}  // namespace
