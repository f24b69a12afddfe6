// The main window's layout: the sun chart's side and the minimum height, the plan at equal
// scale, and bringing a window back on the screen.
#include "app/mainlayout.hpp"

#include <gtest/gtest.h>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

TEST(Layout, SunChartSideFollowsTheWindowHeight) {
  struct Case {
    double H, ep, hb, side;
  };
  for (const Case& c : {Case{768, 8, 25, 360}, Case{768, 0, 25, 360}, Case{1000, 8, 25, 451},
                        Case{1200, 10, 30, 540}, Case{400, 8, 25, 360}})
    EXPECT_EQ(gn::sunchartside(c.H, c.ep, c.hb), c.side) << c.H;
}

TEST(Layout, EqualScaleKeepsTheSpanOfTheNarrowSide) {
  struct Case {
    std::array<double, 4> lim;
    double ratio;
    std::array<double, 4> want;
  };
  for (const Case& c : {
           // Taller than wide: the x span stays, y widens about its centre.
           Case{{-10, 10, 0, 10}, 2, {-10, 10, -15, 25}},
           // Wider than tall: the y span stays, x follows.
           Case{{0, 100, -5, 5}, 0.5, {40, 60, -5, 5}},
           Case{{-1, 1, -1, 1}, 1, {-1, 1, -1, 1}},
       }) {
    const std::array<double, 4> got = gn::equalscalelimits(c.lim, c.ratio);
    EXPECT_EQ(got, c.want);
    // One metre is as long in x as in y on a plan area `ratio` times as high as wide.
    EXPECT_DOUBLE_EQ((got[3] - got[2]) / (got[1] - got[0]), c.ratio);
  }
}

TEST(Layout, WindowsPartlyOffTheScreenAreMovedBack) {
  struct Case {
    std::array<double, 4> pos;
    bool moved;
  };
  for (const Case& c : {Case{{1, 1, 1024, 768}, false}, Case{{0, 1, 1024, 768}, true},
                        Case{{1, 0, 1024, 768}, true}, Case{{897, 1, 1024, 768}, false},
                        Case{{898, 1, 1024, 768}, true}, Case{{1, 267, 1024, 768}, false},
                        Case{{1, 268, 1024, 768}, true}})
    EXPECT_EQ(gn::offscreen(c.pos, 1920, 1080), c.moved) << c.pos[0] << " " << c.pos[1];
}

struct MainLayout : gn::testing::MainWindowFixture {
  rt::Value position(const char* tag) const { return hg::get(tagged(tag), "Position"); }
};

TEST_F(MainLayout, TallWindowGetsALargerChartAndALowOneIsRaised) {
  hg::set(fig, "Position", rt::Value::row({1, 1, 1200, 1000}));
  gn::updatefigure(fig);
  EXPECT_EQ(position("axesS"), rt::Value::row({1200 - 8 - 451, 1000 - 451, 451, 452}));

  hg::set(fig, "Position", rt::Value::row({100, 50, 1024, 400}));
  gn::updatefigure(fig);
  EXPECT_EQ(hg::get(fig, "Position"), rt::Value::row({100, 50, 1024, 432}));
  EXPECT_EQ(position("axesS"), rt::Value::row({656, 72, 360, 361}));
}

TEST_F(MainLayout, PlanKeepsEqualScaleAndTheGridFollows) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  hg::set(ax, {{"XLim", rt::Value::row({-10, 10})}, {"YLim", rt::Value::row({-10, 10})}});
  hg::setappdata(fig, "GridSize", 1.0);
  gn::updatefigure(fig);
  // 640 x 743 pixels of plan: x stays, y widens.
  const double ratio = 743.0 / 640.0;
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({-10, 10}));
  const rt::Value yl = hg::get(ax, "YLim");
  EXPECT_DOUBLE_EQ(yl[1] - yl[0], 20 * ratio);
  EXPECT_DOUBLE_EQ(yl[0] + yl[1], 0);
  EXPECT_EQ(hg::get(ax, "PlotBoxAspectRatio"), rt::Value::row({1, ratio, 1}));
  const hg::Handle grille = hg::getappdata(fig, "handles").field("grille").scalar();
  EXPECT_EQ(hg::get(grille, "XData").numel(), 21u * 23u);
}

TEST_F(MainLayout, WindowAboveTheScreenTopIsBroughtBack) {
  hg::set(hg::kRoot, "ScreenSize", rt::Value::row({1, 1, 1280, 1024}));
  hg::set(fig, "Position", rt::Value::row({10, 400, 1024, 768}));
  gn::updatefigure(fig);
  const rt::Value p = hg::get(fig, "Position");
  EXPECT_LE(p[1] + p[3], 1025);
  EXPECT_GE(p[0], 1);
}

// In a window narrower than the bottom bar every read-out is narrowed alike, so that the last
// ("views") still ends inside the window; a wide window gets the bar as it was built.
TEST_F(MainLayout, TheBottomBarFitsANarrowWindow) {
  auto right_end = [&](const char* tag) {
    const rt::Value p = position(tag);
    return p[0] + p[2];
  };
  const rt::Value built = position("views");
  for (const double L : {800.0, 640.0, 1024.0, 1400.0}) {
    hg::set(fig, "Position", rt::Value::row({1, 1, L, 700}));
    gn::updatefigure(fig);
    EXPECT_LE(right_end("views"), L) << L;
    EXPECT_LT(right_end("fonctions"), position("views")[0]) << "read-outs in order, apart " << L;
    const rt::Value frame = hg::get(hg::getappdata(tagged("views"), "BarFrame").scalar(), "Position");
    EXPECT_EQ(frame[0] + 2, position("views")[0]) << "the frame follows its text " << L;
    if (L >= 1024) {
      EXPECT_EQ(position("views"), built) << "room enough: as built " << L;
    }
  }
}

}  // namespace
