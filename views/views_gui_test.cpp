// The plan and sky-chart windows opened by the keys of a real main window, drawn on screen;
// their pictures are kept in build/screenshots/planwindow.png and skychartwindow.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>

#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"
#include "views/planwindow.hpp"

namespace {

using gn::testing::pixelof;

using ViewsGui = gn::testing::MapsGuiTest;

hg::Handle newest(const char* tag) {
  const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}});
  return w.empty() ? NAN : w.front();
}

// The points of the sky chart's sharp edges (Xav, Yav) drawn in black: some black pixel at
// most a pixel away from where the point falls in the picture.
std::size_t edgepixels(hg::Handle chart, hg::Handle axs, const QImage& picture) {
  const std::vector<double> X = gn::getappdata1(chart, "Xav").to_doubles(),
                            Y = gn::getappdata1(chart, "Yav").to_doubles();
  std::size_t black = 0;
  for (std::size_t k = 0; k < X.size(); ++k) {
    if (std::isnan(X[k])) continue;
    const QPoint p = pixelof(axs, X[k], Y[k], picture.height());
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx)
        found = picture.valid(p.x() + dx, p.y() + dy) &&
                qGray(picture.pixel(p.x() + dx, p.y() + dy)) < 40;
    black += found;
  }
  return black;
}

TEST_F(ViewsGui, PlanAndSkyChartWindowsOfAMainWindow) {
  const hg::Handle fig = gn::createmainwindow();
  // Objects drawn with the view point above them (no mask to compute), then the view point
  // brought down beside them and the sun low in the south-west.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  gn::createprism(fig, rt::Matrix({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}).to_value());
  gn::createhorizontalpanel(fig, rt::Matrix({{-8, -9}, {-4, -9}, {-4, -5}, {-8, -5}}).to_value());
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, -4, 1}));
  const double e = 40 * M_PI / 180, a = 200 * M_PI / 180;
  hg::setappdata(
      fig, "directionS",
      rt::Value::row({std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)}));
  gn::updatemesh0(fig);
  gn::updateshadows(fig);
  hg::setappdata(fig, "ActiveSun", 1.0);
  hg::setappdata(fig, "Shadow2D", 1.0);

  hg::figure(fig);
  hg::key(fig, hg::key_of_character('2'));
  const hg::Handle plan = newest("Gnomara2D");
  ASSERT_TRUE(hg::ishandle(plan));
  const hg::Handle ax = gn::getappdata1(plan, "axes2D").scalar();
  hg::set(ax, {{"XLim", rt::Value::row({-12, 12})}, {"YLim", rt::Value::row({-12, 12})}});
  gn::updatefigure2d(plan);
  const QImage picture = showandsave(plan, "planwindow");
  ASSERT_FALSE(picture.isNull());
  // North-north-east of the prism lies its translucent shadow over the white plan; the
  // prism's own outline is drawn in its colour.
  const QColor shadow = picture.pixelColor(pixelof(ax, 0.5, 3, picture.height()));
  EXPECT_LT(shadow.red(), 230) << "no plan shadow";
  EXPECT_GT(shadow.red(), 100) << "the plan shadow is not translucent";
  const QColor white = picture.pixelColor(pixelof(ax, 9, -10, picture.height()));
  EXPECT_EQ(white, QColor(Qt::white));

  hg::figure(fig);
  hg::key(fig, hg::key_of_character('1'));
  const hg::Handle chart = newest("Gnomara1D");
  ASSERT_TRUE(hg::ishandle(chart));
  EXPECT_FALSE(gn::getappdata1(chart, "Xav").isempty());
  const QImage sky = showandsave(chart, "skychartwindow");
  ASSERT_FALSE(sky.isNull());

  // "e" takes the sharp edges off the chart, and "e" again brings them back.
  const hg::Handle axs = gn::getappdata1(chart, "axesS").scalar();
  const std::size_t edged = edgepixels(chart, axs, sky);
  EXPECT_GT(edged, 20u);
  hg::key(chart, hg::key_of_character('e'));
  const QImage bare = showandsave(chart, "skychartwindow-noedges");
  EXPECT_LT(edgepixels(chart, axs, bare), edged / 4);
  hg::key(chart, hg::key_of_character('e'));
  EXPECT_GT(edgepixels(chart, axs, showandsave(chart, "skychartwindow")), edged * 3 / 4);
}

}  // namespace
