// The 3D axes with their marker, lights and empty patches; the sun light; the view-point
// marker.
#include "view3d/axes3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

// Members are initialised in the order they are declared, so the headless application exists
// before the figure, and the figure before the axes.
struct Axes3dTest : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::Handle ax = gn::createaxes3d(fig);

  // The handles record is taken after createaxes3d has run, because the functions under test look
  // up the light and the marker in it. Empty X and Y stand for a window without a scene.
  void SetUp() override {
    hg::setappdata(fig, "axes3D", rt::Value(ax));
    hg::setappdata(fig, "handles", hg::guihandles(fig));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1, 2, 3}));
    hg::setappdata(fig, "ViewPoint3D", 1.0);
    hg::setappdata(fig, "X", rt::Value());
    hg::setappdata(fig, "Y", rt::Value());
  }
  // With at(0) a missing tag throws and fails the test, where an unchecked index would read past
  // the end.
  hg::Handle tagged(const char* tag) const {
    return hg::findall(ax, {{"Tag", rt::Value(tag)}}).at(0);
  }
};

TEST_F(Axes3dTest, AxesHoldTheirObjectsAndAFixedCamera) {
  std::map<std::string, int> kinds;
  for (hg::Handle h : hg::allchild(ax))
    if (hg::type_of(h) != "text") ++kinds[hg::type_of(h)];  // the axes' own labels
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"light", 2}, {"line", 1}, {"patch", 5}}))
      << "the framing square is gone";
  for (const char* mode : {"CameraViewAngleMode", "CameraPositionMode", "CameraTargetMode"})
    EXPECT_EQ(hg::get_string(ax, mode), "manual") << mode;
  // The target's x and y are 0 because the framing square was centred on the origin.
  const std::vector<double> target = hg::get(ax, "CameraTarget").to_doubles();
  EXPECT_NEAR(target[0], 0, 1e-9);
  EXPECT_NEAR(target[1], 0, 1e-9);
  for (const char* tag : {"shadows3D", "Sshadows3D", "Solidshadows3D", "SSolidshadows3D",
                          "sharp_edges"}) {
    EXPECT_TRUE(hg::get(tagged(tag), "Faces").isempty()) << tag;
    EXPECT_EQ(hg::get_string(tagged(tag), "HitTest"), "off") << tag;
  }
  EXPECT_EQ(hg::get(tagged("lightA"), "Color").to_doubles(), (std::vector<double>{.3, .3, .3}));
  // Straight overhead means no x or y part. Only the sign of z is checked, since the distance of
  // an infinite light carries no meaning.
  const std::vector<double> up = hg::get(tagged("lightA"), "Position").to_doubles();
  EXPECT_NEAR(up[0], 0, 1e-9);
  EXPECT_NEAR(up[1], 0, 1e-9);
  EXPECT_GT(up[2], 0);
}

TEST_F(Axes3dTest, SunLightStandsOnTheSunDirectionFromTheViewPoint) {
  hg::setappdata(fig, "directionS", rt::Value::row({0, 0, 1}));
  gn::updatelight(fig);
  // The height is 3 + 1e6 * 1; x and y keep the view point's values because the direction has no
  // part there.
  EXPECT_EQ(hg::get(tagged("light"), "Position").to_doubles(),
            (std::vector<double>{1, 2, 1000003}));
}

TEST_F(Axes3dTest, MarkerArmsFollowTheSceneOrTheAxes) {
  // Limits 40 wide leave the default arm of 10 uncapped, so x runs from 1 - 10 to 1 + 10.
  hg::set(ax, {{"XLim", rt::Value::row({-20, 20})}, {"YLim", rt::Value::row({-20, 20})}});
  gn::showviewpoint3d(fig);
  const hg::Handle m = tagged("viewpoint3D");
  EXPECT_EQ(hg::get_string(m, "Visible"), "on");
  // No scene: arms of 10 m (the axes span 40 m).
  EXPECT_EQ(hg::get(m, "XData").to_doubles(), (std::vector<double>{-9, 11, 1, 1, 1}));
  // The y arm fills the last two points, 2 - 10 and 2 + 10, while the third z value of 0 is the
  // foot on the ground.
  EXPECT_EQ(hg::get(m, "YData").to_doubles(), (std::vector<double>{2, 2, 2, -8, 12}));
  EXPECT_EQ(hg::get(m, "ZData").to_doubles(), (std::vector<double>{3, 3, 0, 3, 3}));

  // Extents of 4 and 6 show that the larger one sets the arms of both directions.
  hg::setappdata(fig, "X", rt::Value::column({0, 4}));
  hg::setappdata(fig, "Y", rt::Value::column({0, 6}));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 0}));
  gn::showviewpoint3d(fig);
  EXPECT_EQ(hg::get(m, "XData").to_doubles(), (std::vector<double>{-6, 6, 0, 0, 0}));
  EXPECT_EQ(hg::get(m, "ZData").to_doubles(), (std::vector<double>{0, 0, 0, 0, 0}))
      << "on the ground the middle point meets the arms' crossing";

  // The limits are now 3 and 2 wide, below the scene's 6, so the cap of 3 applies.
  hg::set(ax, {{"XLim", rt::Value::row({0, 3})}, {"YLim", rt::Value::row({0, 2})}});
  gn::showviewpoint3d(fig);
  EXPECT_EQ(hg::get(m, "XData").to_doubles(), (std::vector<double>{-3, 3, 0, 0, 0}))
      << "arms no longer than the axes span";

  // Switching the marker off must clear its coordinates as well as hide it.
  hg::setappdata(fig, "ViewPoint3D", 0.0);
  gn::showviewpoint3d(fig);
  EXPECT_EQ(hg::get_string(m, "Visible"), "off");
  EXPECT_TRUE(hg::get(m, "XData").isempty());
}

}  // namespace
