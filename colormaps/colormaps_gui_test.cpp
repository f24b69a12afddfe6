// The colour tools drawn on screen: a view window with its colour bar, a coarse map over it, the
// colour picker, the colour-map chooser, the colour-bar properties dialog and the colour-map
// editor with its strip and read-out. Their pictures are kept in build/screenshots.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colorbarproperties.hpp"
#include "colormaps/colormapchooser.hpp"
#include "colormaps/colormapeditor.hpp"
#include "colormaps/colormaps_testutil.hpp"
#include "colormaps/colorpicker.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"

namespace {

struct ColourWindows : hgqt::testing::QtTest {
  gn::testing::EnvGuard env;
  std::filesystem::path home;
  hg::Handle view = 0;

  void SetUp() override {
    QtTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "gnomara-colours-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    home = tmpl;
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home.string());
    ASSERT_EQ(gn::createconfiggnomara(), 0);
    hg::register_dispatcher("gnomara", 2, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.at(0).str() == "SetSCO") gn::selectcolor("set");
      return {};
    });
    view = mapwindow();
  }
  void TearDown() override {
    hg::unregister_dispatcher("gnomara");
    QtTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  // A shown view window with a colour-mapped surface in its 3D axes.
  static hg::Handle mapwindow() {
    const hg::Handle fig = gn::testing::ColourTest::viewwindow(520, 400);
    hg::set(fig, {{"Color", rt::Value::row({0.3, 0.3, 0.35})},
                  {"Position", rt::Value::row({300, 300, 520, 400})}});
    const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
    hg::set(ax, {{"Units", "pixels"},
                 {"Position", rt::Value::row({120, 40, 300, 320})},
                 {"Visible", "off"}});
    std::vector<double> verts, cdata, faces;
    const int n = 30;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = i / double(n), y = j / double(n);
        verts.insert(verts.end(), {x, y, 0});
        cdata.push_back(24 * std::exp(-8 * ((x - 0.4) * (x - 0.4) + (y - 0.6) * (y - 0.6))));
      }
    rt::Matrix V(verts.size() / 3, 3), F(2 * n * n, 3);
    for (std::size_t k = 0; k < V.rows; ++k)
      for (std::size_t c = 0; c < 3; ++c) V(k, c) = verts[3 * k + c];
    std::size_t f = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
        F(f, 0) = a, F(f, 1) = b, F(f, 2) = d, ++f;
        F(f, 0) = a, F(f, 1) = d, F(f, 2) = c, ++f;
      }
    hg::patch(ax, {{"Faces", F.to_value()},
                   {"Vertices", V.to_value()},
                   {"FaceVertexCData", rt::Value::column(cdata)},
                   {"CData", rt::Value::column(cdata)},
                   {"FaceColor", "interp"},
                   {"EdgeColor", "none"}});
    hg::setappdata(fig, "ColorMapColors",
                   hg::copper(16).rows_of({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).to_value());
    hg::setappdata(fig, "WindowsColors",
                   hg::vga().rows_of({2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15}).to_value());
    gn::gnomaracolorbar(fig);
    return fig;
  }

  // Runs `then` on the window tagged `tag` once it is shown (while its opener waits).
  void whenShown(const char* tag, std::function<void(hg::Handle)> then) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, tag, then] {
      const std::vector<hg::Handle> f = hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}});
      if (f.empty() || hg::get_string(f[0], "Visible") != "on") return;
      timer->stop();
      timer->deleteLater();
      then(f[0]);
    });
    timer->start(50);
  }
};

TEST_F(ColourWindows, TheBarBesideAMap) {
  gn::testing::ColourTest::setting(view, "ColorBarPosition", rt::Value("UR"));
  gn::gnomaracolorbar("refresh", view);
  const QImage picture = showandsave(view, "colorbar");
  ASSERT_FALSE(picture.isNull());
  // The column's top is red (the highest value of Blue2red), its foot blue.
  const std::vector<hg::Handle> p = gn::testing::ColourTest::parts(view);
  const hg::Rect c = hg::pixel_position(p[0]);
  const int x = int(c[0] + c[2] / 2);
  const QColor top = picture.pixelColor(x, picture.height() - int(c[1] + c[3] - 3));
  const QColor foot = picture.pixelColor(x, picture.height() - int(c[1] + 3));
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.blue(), 60);
  EXPECT_GT(foot.blue(), 200);
  EXPECT_LT(foot.red(), 60);
}

TEST_F(ColourWindows, ThePicker) {
  hg::set(hg::kRoot, "PointerLocation", rt::Value::row({600, 600}));
  QImage picture;
  whenShown("SelectColor", [&](hg::Handle fig) {
    picture = showandsave(fig, "selectcolor");
    for (const hg::Handle b : hg::findall(fig, {{"Tag", rt::Value("precolor")}})) {
      const rt::Value pos = hg::get(b, "Position");
      if (pos[0] == 10 + 6 * 19 && pos[1] == 68) hg::activate(b);
    }
  });
  const rt::Value col = gn::selectcolor(view);
  EXPECT_EQ(col.to_doubles(), (std::vector<double>{251.0 / 255, 228.0 / 255, 0}));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 245);
  EXPECT_EQ(picture.height(), 92);
}

TEST_F(ColourWindows, TheChooser) {
  QImage picture;
  whenShown("SelectColorMap", [&](hg::Handle fig) {
    picture = showandsave(fig, "selectcolormap");
    hg::delete_object(fig);
  });
  gn::selectcmap(view);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 260);
  EXPECT_EQ(picture.height(), 182);
}

TEST_F(ColourWindows, TheBarProperties) {
  QImage picture;
  whenShown("ColorbarProperties", [&](hg::Handle fig) {
    picture = showandsave(fig, "colorbarproperties");
    hg::delete_object(fig);
  });
  hg::figure(view);
  gn::cbproperties();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 160);
  EXPECT_EQ(picture.height(), 193);
}

// The largest difference of a channel between a pixel and a row of a map.
int offby(const QColor& c, const rt::Matrix& map, std::size_t row) {
  return std::max({std::abs(c.red() - int(std::lround(255 * map(row, 0)))),
                   std::abs(c.green() - int(std::lround(255 * map(row, 1)))),
                   std::abs(c.blue() - int(std::lround(255 * map(row, 2))))});
}

// Faces coloured between their corners' values show the map's own colours, each where its
// value is, not blends of their corners' colours.
TEST_F(ColourWindows, ACoarseMapShowsItsOwnColours) {
  const rt::Matrix coarse({{0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  hg::set(view, "Colormap", coarse.to_value());
  const hg::Handle ax = hg::getappdata(view, "axes3D").scalar();
  hg::set(ax, "CLim", rt::Value::row({0, 24}));
  const QImage picture = showandsave(view, "coarsemap");
  ASSERT_FALSE(picture.isNull());
  // Every pixel of the axes is the window's colour or one of the map's.
  const rt::Matrix ground({{0.3, 0.3, 0.35}});
  const hg::Rect box = hg::pixel_position(ax);
  std::size_t seen[4] = {0, 0, 0, 0}, blends = 0, pixels = 0;
  for (int y = picture.height() - int(box[1] + box[3]) + 2; y < picture.height() - int(box[1]) - 2; ++y)
    for (int x = int(box[0]) + 2; x < int(box[0] + box[2]) - 2; ++x, ++pixels) {
      const QColor c = picture.pixelColor(x, y);
      if (offby(c, ground, 0) <= 2) continue;
      std::size_t best = 0;
      for (std::size_t k = 1; k < 4; ++k)
        if (offby(c, coarse, k) < offby(c, coarse, best)) best = k;
      ++seen[best];
      blends += offby(c, coarse, best) > 8;
    }
  EXPECT_LT(blends, pixels / 1000) << blends << " of " << pixels;
  // Each colour of the map shows: the values run from near 0 to 24 over the square.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_GT(seen[k], pixels / 100) << "colour " << k;
}

// The editor's strip shows its map colour by colour, a map of 256 colours and one of 8; a press
// on the strip shows the read-out of the colour under the pointer below it.
TEST_F(ColourWindows, TheEditorStripAndItsReadOut) {
  const hg::Handle ed = gn::initCCM(view);
  ASSERT_TRUE(hg::ishandle(ed));
  const hg::Handle strip = hg::findall(ed, {{"Tag", rt::Value("axes2")}}).front();
  for (const std::size_t n : {256, 8}) {
    const rt::Matrix M = hg::jet(n);
    hg::set(ed, "Colormap", M.to_value());
    const QImage picture = showandsave(ed, n == 8 ? "ccolormap-8" : "ccolormap");
    ASSERT_FALSE(picture.isNull());
    for (std::size_t k = 0; k < 8; ++k) {
      const double x = (double(k) + 0.5) / 8;
      const QColor c = picture.pixelColor(hgqt::testing::pixelof(strip, x, 0.5, picture.height()));
      const std::size_t row = std::size_t(x * double(n));
      EXPECT_LE(offby(c, M, row), n == 8 ? 2 : 6) << n << " colours, at x = " << x;
    }
  }
  // The read-out hangs below the strip, white on the black window, while the pointer is pressed.
  QWidget* area = widget(ed);
  QWidget* win = window(ed);
  ASSERT_NE(area, nullptr);
  const QPoint at = hgqt::testing::pixelof(strip, 0.3, 0.5, win->height());
  const hg::Rect box = hg::pixel_position(strip);
  auto whites = [&](const QImage& img) {
    std::size_t n = 0;
    for (int y = img.height() - int(box[1]) + 1; y < img.height() - int(box[1]) + 12; ++y)
      for (int x = int(box[0]); x < int(box[0] + box[2]); ++x) n += qGray(img.pixel(x, y)) > 180;
    return n;
  };
  const QPoint in_area = area->mapFrom(win, at);
  QTest::mousePress(area, Qt::LeftButton, {}, in_area);
  QTest::mouseMove(area, in_area + QPoint(3, 0));
  settle();
  EXPECT_EQ(hg::get_string(hg::findall(ed, {{"Tag", rt::Value("indicateurRGB")}}).front(), "Visible"), "on");
  const QImage pressed = showandsave(ed, "ccolormap-readout");
  QTest::mouseRelease(area, Qt::LeftButton, {}, in_area + QPoint(3, 0));
  settle();
  const QImage released = win->grab().toImage();
  EXPECT_GT(whites(pressed), 40u);
  EXPECT_LT(whites(released), 5u);
}

}  // namespace
