// The plan and sky-chart windows opened by the keys of a real main window, drawn on screen;
// their pictures are kept in build/screenshots/planwindow.png and skychart.png (the screen).
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>

#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/masks.hpp"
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

// The sky chart's sharp edges (Xav, Yav) walked a pixel at a time: where each step falls in the
// picture, and whether some pixel at most a pixel away from it is black.
struct EdgeStep {
  QPoint at;
  bool black = false;
};
std::vector<EdgeStep> edgesteps(hg::Handle chart, hg::Handle axs, const QImage& picture) {
  const std::vector<double> X = gn::getappdata1(chart, "Xav").to_doubles(),
                            Y = gn::getappdata1(chart, "Yav").to_doubles();
  std::vector<EdgeStep> steps;
  for (std::size_t k = 0; k + 1 < X.size(); ++k) {
    if (std::isnan(X[k]) || std::isnan(X[k + 1])) continue;
    const QPoint a = pixelof(axs, X[k], Y[k], picture.height()),
                 b = pixelof(axs, X[k + 1], Y[k + 1], picture.height());
    const int n = std::max({1, std::abs(b.x() - a.x()), std::abs(b.y() - a.y())});
    for (int i = 0; i < n; ++i) {
      const QPoint p(a.x() + (b.x() - a.x()) * i / n, a.y() + (b.y() - a.y()) * i / n);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = picture.valid(p.x() + dx, p.y() + dy) &&
                  qGray(picture.pixel(p.x() + dx, p.y() + dy)) < 40;
      steps.push_back({p, found});
    }
  }
  return steps;
}

std::size_t edgepixels(hg::Handle chart, hg::Handle axs, const QImage& picture) {
  const std::vector<EdgeStep> steps = edgesteps(chart, axs, picture);
  return static_cast<std::size_t>(
      std::count_if(steps.begin(), steps.end(), [](const EdgeStep& s) { return s.black; }));
}

// The sharp edges where they cross the sky mask, as `shown` has them against `unoutlined` (the
// same chart with the masks drawn without their outlines): the steps on the mask that are black
// there, and the breaks, runs of such steps that `shown` does not draw black; the steps not
// black there (edges behind the mask), and those of them that `shown` draws black. The mask's
// pixels are those of `bare` (the chart without the edges) in a colour of the mask's faces.
struct EdgeBreaks {
  std::size_t steps = 0, breaks = 0, hidden = 0, showing = 0;
};
EdgeBreaks edgebreaks(hg::Handle chart, hg::Handle axs, hg::Handle masks, const QImage& shown,
                      const QImage& unoutlined, const QImage& bare) {
  const rt::Matrix colours = rt::Matrix::from_value(hg::get(masks, "FaceVertexCData"));
  auto on_mask = [&](QPoint p) {
    if (!bare.valid(p)) return false;
    const QColor c = bare.pixelColor(p);
    for (std::size_t r = 0; r < colours.rows; ++r)
      if (std::abs(c.redF() - colours(r, 0)) < 0.01 &&
          std::abs(c.greenF() - colours(r, 1)) < 0.01 && std::abs(c.blueF() - colours(r, 2)) < 0.01)
        return true;
    return false;
  };
  const std::vector<EdgeStep> want = edgesteps(chart, axs, unoutlined),
                              got = edgesteps(chart, axs, shown);
  EdgeBreaks e;
  bool broken = false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!want[i].black || !on_mask(want[i].at)) {
      e.hidden += on_mask(want[i].at);
      e.showing += on_mask(want[i].at) && got[i].black;
      broken = false;
      continue;
    }
    ++e.steps;
    e.breaks += !got[i].black && !broken;
    broken = !got[i].black;
  }
  return e;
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

  // The sky chart with the masks of both objects in it.
  gn::updatemasks(fig, "exact");
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('1'));
  const hg::Handle chart = newest("Gnomara1D");
  ASSERT_TRUE(hg::ishandle(chart));
  EXPECT_FALSE(gn::getappdata1(chart, "Xav").isempty());
  const hg::Handle axs = gn::getappdata1(chart, "axesS").scalar();
  const std::vector<hg::Handle> masks = hg::findall(axs, {{"Tag", rt::Value("masks")}});
  ASSERT_EQ(masks.size(), 1u);
  ASSERT_FALSE(hg::get(masks[0], "Faces").isempty());
  // What the screen shows of the chart, the chart's window on top.
  hg::set(chart, "Visible", "on");
  settle();
  QWidget* area = widget(chart);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(activate(chart));
  auto screen = [&] {
    settle();
    return hgqt::testing::on_screen(area, area->rect());
  };
  const QImage sky = screen();
  save_screen(area, "skychart");

  // The edges draw black wherever they cross the mask, as over the mask's faces alone: the
  // outlines that close the seams between the mask's pieces hide none of them.
  const std::size_t edged = edgepixels(chart, axs, sky);
  EXPECT_GT(edged, 20u);
  hg::set(masks[0], "EdgeColor", "none");
  const QImage unoutlined = screen();
  hg::set(masks[0], "EdgeColor", "flat");
  hg::key(chart, hg::key_of_character('e'));
  const QImage bare = screen();
  save_screen(area, "skychart-noedges");
  const EdgeBreaks over = edgebreaks(chart, axs, masks[0], sky, unoutlined, bare);
  EXPECT_GT(over.steps, 100u);
  EXPECT_EQ(over.breaks, 0u) << "of " << over.steps << " pixels of edge over the mask";
  EXPECT_GT(over.hidden, 100u);
  EXPECT_EQ(over.showing, 0u) << "of " << over.hidden << " pixels of edge behind the mask";

  // "e" takes the sharp edges off the chart, and "e" again brings them back.
  EXPECT_LT(edgepixels(chart, axs, bare), edged / 4);
  hg::key(chart, hg::key_of_character('e'));
  EXPECT_GT(edgepixels(chart, axs, screen()), edged * 3 / 4);
}

}  // namespace
