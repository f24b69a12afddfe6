// The sun chart as drawn: pictures at two latitudes, kept as build/screenshots/sunchart-*.png.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "sunchart/chartwindow_testutil.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/sunstatechains.hpp"

namespace {

// Draws the chart in a Qt window and checks colours around chosen chart points in the captured
// frame. A test calls draw(), takes a frame, converts chart points with pixel() and searches
// around them with near(); save() then keeps the picture.
class SunChartPicture : public hgqt::testing::QtTest {
 protected:
  // The chart alone in a window of its size, the sun at tau, sigma.
  hg::Handle draw(double latitude, double tau, double sigma) {
    const hg::Handle hfig = gn::testing::chartwindow(latitude);
    // The sun's keys are set before the two refreshes, which receive only the window.
    hg::setappdata(hfig, "tauS", tau);
    hg::setappdata(hfig, "sigmaS", sigma);
    gn::generatets(hfig);
    gn::updatesdt(hfig);
    settle();
    return hfig;
  }
  // Figure pixel of a chart point (the chart axes fill [1 1 360 360], data -1.2..1.2).
  static std::pair<std::size_t, std::size_t> pixel(double x, double y) {
    // Rows count down from the top while chart y grows upwards. The point (0, -1) gives fx = 181
    // and fy = 31, hence row 331 and column 180.
    const double fx = 1 + (x + 1.2) / 2.4 * 360, fy = 1 + (y + 1.2) / 2.4 * 360;
    return {static_cast<std::size_t>(362 - fy), static_cast<std::size_t>(fx - 1)};
  }
  static std::array<double, 3> rgb(const rt::Value& m, std::size_t r, std::size_t c) {
    // The frame is stored down the columns, one colour plane after another, so a pixel's red,
    // green and blue lie one plane apart.
    const std::size_t rows = m.dims()[0], plane = rows * m.dims()[1];
    return {m[r + c * rows], m[r + c * rows + plane], m[r + c * rows + 2 * plane]};
  }
  // Some pixel within 3 pixels of (r, c) satisfies the test.
  template <class F>
  static bool near(const rt::Value& m, std::pair<std::size_t, std::size_t> rc, F test) {
    // The point must lie at least 3 pixels inside the frame, because the offsets are added to
    // unsigned indices without a bounds test.
    for (int dr = -3; dr <= 3; ++dr)
      for (int dc = -3; dc <= 3; ++dc)
        if (test(rgb(m, rc.first + dr, rc.second + dc))) return true;
    return false;
  }
  static void save(hg::Handle hfig, const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / name;
    hgqt::print_figure(hfig, file.string(), "-dpng", 96);
    // The size only shows that a picture was written; its content is not compared.
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
  }
};

bool yellow(const std::array<double, 3>& c) {
  return c[0] > 200 && c[1] > 200 && c[2] < 80;
}
bool dark(const std::array<double, 3>& c) {
  return c[0] < 100 && c[1] < 100 && c[2] < 100;
}

TEST_F(SunChartPicture, Latitude45) {
  const hg::Handle hfig = draw(45, 10, -45);
  const rt::Value m = hgqt::getframe(hfig);
  // pixel() counts rows down from 362, so the frame height is checked before a colour is read.
  ASSERT_EQ(m.dims()[0], 362u);
  const hg::Handle sun = hg::findall(hfig, {{"Tag", "sun"}}).front();
  EXPECT_TRUE(near(m, pixel(hg::get_double(sun, "XData"), hg::get_double(sun, "YData")), yellow))
      << "the sun marker";
  EXPECT_TRUE(near(m, pixel(0, -1), dark)) << "the horizon at South";
  EXPECT_TRUE(near(m, pixel(0.6, 0.6), [](auto c) { return !dark(c) && !yellow(c); }))
      << "open sky";
  save(hfig, "sunchart-45.png");
}

TEST_F(SunChartPicture, Latitude0) {
  const hg::Handle hfig = draw(0, -20, 30);
  const rt::Value m = hgqt::getframe(hfig);
  EXPECT_TRUE(near(m, pixel(0.5, 0), dark)) << "the straight equinox path";
  save(hfig, "sunchart-0.png");
}

}  // namespace
