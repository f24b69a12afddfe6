// Key F4 of a 3D window: its camera to every sister window, its map settings to the sisters
// that show a map of the same projection.
#include "view3d/sisterwindows3d.hpp"

#include <gtest/gtest.h>

#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

// Three 3D windows A, B, C of a main window whose horizontal mesh shows a sun map.
struct Sisters3D : gn::testing::View3DTest {
  gn::testing::SceneWindow w;
  hg::Handle A = NAN, B = NAN, C = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    w = gn::testing::makemodelwindow();
    gn::testing::everykind(w.fig);
    hg::setappdata(w.fig, "ProjectionType", rt::Value("stereography"));
    for (hg::Handle* h : {&A, &B, &C}) {
      hg::figure(w.fig);
      gn::gnomara3d();
      *h = windows3d().front();  // the newest first
    }
  }
  static rt::Value camera(hg::Handle f) { return hg::get(axes(f), "CameraPosition"); }
};

TEST_F(Sisters3D, CameraToAllMapSettingsToTheMapsOfTheSameProjection) {
  ASSERT_NE(hg::getappdata(A, "ismesh"), rt::Value(0.0));
  hg::set(axes(A),
          {{"CameraPosition", rt::Value::row({-30, -40, 50})}, {"CLim", rt::Value::row({2, 9})}});
  hg::setappdata(A, "IsochronalMapType", rt::Value(2.0));
  hg::setappdata(A, "IsochronalMapMean", rt::Value(1.0));
  const rt::Value cmap = rt::Matrix(256, 3, 0.25).to_value();
  hg::setappdata(A, "ColorMap", cmap);
  hg::setappdata(C, "ismesh", rt::Value(0.0));  // a plain model view
  const rt::Value cbefore = hg::getappdata(C, "ColorMap");
  gn::keyboardfunction3d("", "f4", A);
  for (hg::Handle h : {B, C}) EXPECT_EQ(camera(h), rt::Value::row({-30, -40, 50}));
  for (hg::Handle h : {A, B}) {
    EXPECT_EQ(hg::getappdata(h, "IsochronalMapType"), rt::Value(2.0));
    EXPECT_EQ(hg::getappdata(h, "IsochronalMapMean"), rt::Value(1.0));
    EXPECT_EQ(hg::getappdata(h, "ColorMap"), cmap);
    EXPECT_EQ(hg::getappdata(h, "ColorBarProperties").field("ColorBarCLim"),
              rt::Value::row({2, 9}));
  }
  EXPECT_EQ(hg::getappdata(C, "ColorMap"), cbefore);
  EXPECT_EQ(hg::getappdata(C, "IsochronalMapType"), hg::getappdata(w.fig, "IsochronalMapType"));
  // The main window keeps its camera.
  EXPECT_NE(camera(w.fig), rt::Value::row({-30, -40, 50}));
}

TEST_F(Sisters3D, OtherProjectionsClosedWindowsAndLoneWindows) {
  hg::setappdata(B, "ProjectionType", rt::Value("equivalent"));
  hg::setappdata(A, "ColorMap", rt::Matrix(256, 3, 0.25).to_value());
  const rt::Value bmap = hg::getappdata(B, "ColorMap");
  hg::delete_object(C);  // still listed by the main window
  hg::set(axes(A), "CameraPosition", rt::Value::row({-3, -4, 5}));
  gn::copyproperties3d(A);
  EXPECT_EQ(camera(B), rt::Value::row({-3, -4, 5}));
  EXPECT_EQ(hg::getappdata(B, "ColorMap"), bmap);
  // Without a main window F4 does nothing.
  hg::setappdata(A, "handleGnomara", rt::Value());
  hg::set(axes(A), "CameraPosition", rt::Value::row({1, 2, 3}));
  gn::copyproperties3d(A);
  EXPECT_EQ(camera(B), rt::Value::row({-3, -4, 5}));
}

}  // namespace
