// The camera helpers: cross product, the orbit's handedness and the arrow-key step that keeps
// the horizon level.
#include "view3d/camera3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

TEST(Camera3D, CrossProduct) {
  EXPECT_EQ(gn::crosssimple({1, 0, 0}, {0, 1, 0}), (std::array<double, 3>{0, 0, 1}));
  // The factor of 2 shows that the result is not normalised.
  EXPECT_EQ(gn::crosssimple({0, 0, 1}, {2, 0, 0}), (std::array<double, 3>{0, 2, 0}));
}

struct Orbit3D : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure();
  hg::Handle ax = hg::axes(fig);
  void SetUp() override {
    hg::setappdata(fig, "axes3D", rt::Value(ax));
    hg::set(ax, {{"DataAspectRatio", rt::Value::row({1, 1, 1})},
                 {"CameraTarget", rt::Value::row({0, 0, 0})},
                 {"CameraPosition", rt::Value::row({10, 0, 10})},
                 {"CameraUpVector", rt::Value::row({0.3, 0, 1})},
                 {"CameraViewAngle", rt::Value(10.0)}});
  }
  std::vector<double> get(const char* p) const { return hg::get(ax, p).to_doubles(); }
  // The azimuth of the camera about the target, degrees.
  double azimuth() const {
    // This is the angle in the horizontal plane only, so it is meaningless for a camera straight
    // above the target.
    const std::vector<double> p = get("CameraPosition");
    return std::atan2(p[1], p[0]) * 180 / M_PI;
  }
};

TEST_F(Orbit3D, ObliqueViewsStandUprightBeforeTurning) {
  struct Case {
    const char* name;
    std::array<double, 2> d;
    std::vector<double> up0, up;
    double turn;
  };
  // Upside down, the angle of 5 is negated before the orbit about z, so the azimuth ends at -5 and
  // the up vector points down.
  for (const Case& c : {Case{"left arrow", {5, 0}, {0.3, 0, 1}, {0, 0, 1}, 5},
                        {"upside down", {5, 0}, {0.3, 0, -1}, {0, 0, -1}, -5}}) {
    SCOPED_TRACE(c.name);
    // Each case needs the starting camera again, since the previous one has turned it.
    SetUp();
    hg::set(ax, "CameraUpVector", rt::Value::row(c.up0));
    gn::rotatefunck3d(c.d, fig);
    EXPECT_NEAR(azimuth(), c.turn, 1e-9);
    const std::vector<double> up = get("CameraUpVector");
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(up[i], c.up[i], 1e-9);
    // An orbit may move neither the target nor the view angle.
    EXPECT_EQ(hg::get(ax, "CameraTarget"), rt::Value::row({0, 0, 0}));
    EXPECT_EQ(hg::get(ax, "CameraViewAngle"), rt::Value(10.0));
  }
}

TEST_F(Orbit3D, AViewStraightDownKeepsItsUpVector) {
  // Straight above the target, the cross product of the vertical and the line of sight is zero, so
  // the levelling is skipped.
  hg::set(ax, {{"CameraPosition", rt::Value::row({0, 0, 10})},
               {"CameraUpVector", rt::Value::row({0, 1, 0})}});
  gn::rotatefunck3d({90, 0}, fig);
  const std::vector<double> up = get("CameraUpVector");
  // The up vector turns with the orbit but was never set to the vertical.
  EXPECT_NEAR(up[2], 0, 1e-9);
  // Only the length is checked: the quarter turn may point the vector anywhere in the horizontal
  // plane, but it must not shrink.
  EXPECT_NEAR(std::hypot(up[0], up[1]), 1, 1e-9);
}

TEST_F(Orbit3D, ReversedAxesTurnTheOtherWay) {
  struct Case {
    const char *xdir, *ydir;
    double turn;
  };
  // One reversed axis makes the axes left-handed and turns 10 into -10; a second reversal restores
  // the handedness and with it the sign.
  for (const Case& c :
       {Case{"normal", "normal", 10}, {"reverse", "normal", -10}, {"reverse", "reverse", 10}}) {
    SetUp();
    // The up vector is set upright here because camorbit5, unlike rotatefunck3d, does not level
    // it.
    hg::set(ax,
            {{"XDir", c.xdir}, {"YDir", c.ydir}, {"CameraUpVector", rt::Value::row({0, 0, 1})}});
    gn::camorbit5(ax, 10, 0, "data", "z");
    EXPECT_NEAR(azimuth(), c.turn, 1e-9) << c.xdir << c.ydir;
  }
}

}  // namespace
