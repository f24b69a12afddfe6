// Pixel probes of rendered axes.
#include "platform/graphics/qt/axesview.hpp"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/drawlist.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/sys.hpp"

namespace hgqt {
namespace {

constexpr int kW = 320, kH = 240;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

rt::Value col(std::vector<double> v) { return rt::Value::column(v); }
rt::Value row(std::vector<double> v) { return rt::Value::row(v); }
// A table of `cols` columns from its rows listed one after the other.
rt::Value table(const std::vector<double>& rows, std::size_t cols) {
  const std::size_t r = rows.size() / cols;
  std::vector<double> cm(rows.size());
  for (std::size_t i = 0; i < r; ++i)
    for (std::size_t c = 0; c < cols; ++c) cm[i + c * r] = rows[i * cols + c];
  return rt::Value::matrix(r, cols, cm);
}

class AxesViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hgqt::testing::ensure_application(); }
  void SetUp() override {
    hg::reset();
    hg::set_error_sink([this](const std::string& m) { errors.push_back(m); });
    fig = hg::figure({{"Position", row({100, 100, kW, kH})}, {"Color", row({1, 1, 1})}});
    // The plot box covers figure pixels 40..280 x 40..200, data [0 1] x [0 1].
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", row({40, 40, 240, 160})},
                        {"XLim", row({0, 1})}, {"YLim", row({0, 1})}});
    area = std::make_unique<QWidget>();
    area->resize(kW, kH);
    view = static_cast<AxesView*>(create_axes_view(ax, area.get()));
    area->show();
    settle();  // each test starts on a window on the screen, its view ready to draw
  }
  void TearDown() override {
    area.reset();
    hg::reset();
    hg::set_error_sink([](const std::string&) {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  static void settle() { testing::settle(); }
  // The window's picture, as getframe takes it.
  QImage frame() {
    settle();
    return render_area(area.get(), 1.0);
  }
  // Colour at a figure pixel (from the lower left).
  static QColor at(const QImage& img, double fx, double fy) {
    return img.pixelColor(static_cast<int>(std::floor(fx)) - 1, kH - static_cast<int>(std::floor(fy)));
  }
  // Colour at a data point of the axes.
  QColor at_data(const QImage& img, double x, double y, double z = 0) {
    const hg::Vec3 p = hg::data_to_pixel(view->draw_list().look().view, {x, y, z});
    return at(img, p.x, p.y);
  }
  // The view's picture with `shown` visible and `hidden` not.
  QImage picture_with(hg::Handle shown, hg::Handle hidden) {
    hg::set(hidden, "Visible", "off");
    hg::set(shown, "Visible", "on");
    settle();
    return view->render_image(1.0);
  }
  // How many pixels of `a` differ from `b`, and how many of `a` pass `count`.
  template <class Count>
  static std::pair<int, int> compare(const QImage& a, const QImage& b, Count count) {
    EXPECT_EQ(a.size(), b.size());
    int differ = 0, counted = 0;
    for (int py = 0; py < a.height(); ++py)
      for (int px = 0; px < a.width(); ++px) {
        differ += a.pixel(px, py) != b.pixel(px, py);
        counted += count(a.pixel(px, py));
      }
    return {differ, counted};
  }
  hg::Handle square(double x0, double x1, double y0, double y1, double z, const hg::Arg& color) {
    return hg::patch(ax, {{"XData", col({x0, x1, x1, x0})}, {"YData", col({y0, y0, y1, y1})},
                          {"ZData", col({z, z, z, z})}, {"FaceColor", color}, {"EdgeColor", "none"}});
  }

  // A surface of some 85,000 vertices in many colours: enough for the view to keep its picture.
  hg::Handle big_surface() {
    std::vector<double> x, y, z;
    const std::size_t n = 120;
    std::vector<double> faces;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        x.push_back(double(i) / (n - 1));
        y.push_back(double(j) / (n - 1));
        z.push_back(0.1 * hg::peaks(6 * x.back() - 3, 6 * y.back() - 3));
      }
    const std::size_t nf = 2 * (n - 1) * (n - 1);
    faces.resize(3 * nf);
    std::vector<double> c(nf);
    std::size_t t = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = 0; j + 1 < n; ++j) {
        const double a = double(i * n + j + 1), b = a + 1, d = a + double(n), e = d + 1;
        for (const auto& tri : {std::array<double, 3>{a, b, e}, std::array<double, 3>{a, e, d}}) {
          for (std::size_t q = 0; q < 3; ++q) faces[t + q * nf] = tri[q];
          c[t] = double(t % 64 + 1);
          ++t;
        }
      }
    rt::Matrix v(n * n, 3);
    for (std::size_t k = 0; k < n * n; ++k) v(k, 0) = x[k], v(k, 1) = y[k], v(k, 2) = z[k];
    return hg::patch(ax, {{"Vertices", v.to_value()}, {"Faces", rt::Value::matrix(nf, 3, faces)},
                          {"FaceVertexCData", col(c)}, {"FaceColor", "flat"}, {"EdgeColor", "none"},
                          {"CDataMapping", "direct"}});
  }

  // Two frames once the view settled, after which it keeps a picture of what stays (see
  // drew_from_layer; a picture at scale 1 leaves that as it is), then the triangles of a full
  // drawing.
  std::size_t kept_then_whole() {
    settle();
    view->grab_frame();
    view->grab_frame();
    view->render_image(1.0);  // every object drawn
    return view->triangles_drawn();
  }

  hg::Handle fig = 0, ax = 0;
  std::unique_ptr<QWidget> area;
  AxesView* view = nullptr;
  std::vector<std::string> errors;
};

TEST_F(AxesViewTest, HigherZCoversLowerWhateverTheOrder) {
  for (bool red_first : {true, false}) {
    for (hg::Handle c : hg::allchild(ax))
      if (hg::type_of(c) == "patch") hg::delete_object(c);
    if (red_first) {
      square(0.1, 0.6, 0.2, 0.8, 10, "r");
      square(0.4, 0.9, 0.2, 0.8, 0, "b");
    } else {
      square(0.4, 0.9, 0.2, 0.8, 0, "b");
      square(0.1, 0.6, 0.2, 0.8, 10, "r");
    }
    const QImage img = frame();
    EXPECT_EQ(at_data(img, 0.5, 0.5), QColor(255, 0, 0)) << "red first: " << red_first;
    EXPECT_EQ(at_data(img, 0.8, 0.5), QColor(0, 0, 255));
    EXPECT_EQ(at_data(img, 0.2, 0.5), QColor(255, 0, 0));
    EXPECT_EQ(at_data(img, 0.5, 0.9), QColor(255, 255, 255)) << "the axes colour";
  }
}

TEST_F(AxesViewTest, IndexedColoursUseTheLimitsAndTheFigureMap) {
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 1, 0, 1, 1, 0}));  // blue, yellow
  hg::set(ax, "CLim", row({0, 1}));
  hg::patch(ax, {{"Vertices", rt::Value::matrix(4, 2, {0.1, 0.4, 0.4, 0.1, 0.2, 0.2, 0.8, 0.8})},
                 {"Faces", row({1, 2, 3, 4})}, {"FaceVertexCData", 1.0}, {"FaceColor", "flat"}});
  hg::patch(ax, {{"Vertices", rt::Value::matrix(4, 2, {0.6, 0.9, 0.9, 0.6, 0.2, 0.2, 0.8, 0.8})},
                 {"Faces", row({1, 2, 3, 4})}, {"FaceVertexCData", 0.0}, {"FaceColor", "flat"}});
  QImage img = frame();
  EXPECT_EQ(at_data(img, 0.25, 0.5), QColor(255, 255, 0));
  EXPECT_EQ(at_data(img, 0.75, 0.5), QColor(0, 0, 255));
  // The map changes, the picture follows.
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 1, 0, 0, 0, 0}));
  img = frame();
  EXPECT_EQ(at_data(img, 0.25, 0.5), QColor(1 * 255, 0, 0));
}

// Two surfaces in one plane, triangulated differently (a fine grid, then two triangles over
// it, as a shadow over a measuring mesh at its height): the one drawn later covers the other
// wholly, in a slanted perspective view, opaque or translucent, without stripes of the first.
TEST_F(AxesViewTest, CoplanarSurfacesDrawInTheirOrderWithoutStripes) {
  constexpr int n = 24;
  std::vector<double> v, f;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.insert(v.end(), {double(i) / n, double(j) / n, 0.3});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
      f.insert(f.end(), {a, b, d, a, d, c});
    }
  hg::set(ax, {{"ZLim", row({0, 1})}, {"View", row({30, 25})}, {"Projection", "perspective"}});
  hg::patch(ax, {{"Vertices", table(v, 3)}, {"Faces", table(f, 3)}, {"FaceColor", row({0, 0, 1})},
                 {"EdgeColor", "none"}});
  const hg::Handle over = hg::patch(
      ax, {{"Vertices", table({0, 0, 0.3, 1, 0, 0.3, 1, 1, 0.3, 0, 1, 0.3}, 3)},
           {"Faces", table({1, 2, 3, 1, 3, 4}, 3)}, {"FaceColor", row({1, 0, 0})},
           {"EdgeColor", "none"}});
  for (const double alpha : {1.0, 0.5}) {
    hg::set(over, "FaceAlpha", alpha);
    const QImage img = frame();
    int blue = 0, probes = 0;
    for (int j = 1; j < 40; ++j)
      for (int i = 1; i < 40; ++i, ++probes) {
        const QColor c = at_data(img, i / 40.0, j / 40.0, 0.3);
        if (alpha == 1.0 ? c.blue() > 0 : c.red() < 100) ++blue;
      }
    EXPECT_EQ(blue, 0) << "of " << probes << " probes, alpha " << alpha;
  }
}

// A map's colours recoloured in place (positions kept on the GPU) show at once, and a later
// move of its vertices still shows.
TEST_F(AxesViewTest, AMapRecolouredInPlaceShowsItsNewColoursAndLaterMoves) {
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 1, 0, 1, 1, 0}));  // blue, yellow
  hg::set(ax, "CLim", row({0, 1}));
  const hg::Handle map = hg::patch(
      ax, {{"Vertices", table({0.1, 0.2, 0.4, 0.2, 0.4, 0.8, 0.1, 0.8}, 2)},
           {"Faces", table({1, 2, 3, 1, 3, 4}, 3)}, {"FaceVertexCData", col({0.1, 0.2, 0.1, 0.2})},
           {"FaceColor", "interp"}, {"EdgeColor", "none"}});
  EXPECT_EQ(at_data(frame(), 0.25, 0.5), QColor(0, 0, 255));
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {1, 0, 0, 0, 0, 0}));  // red, black
  EXPECT_EQ(at_data(frame(), 0.25, 0.5), QColor(255, 0, 0));
  hg::set(map, "Vertices", table({0.6, 0.2, 0.9, 0.2, 0.9, 0.8, 0.6, 0.8}, 2));
  const QImage moved = frame();
  EXPECT_EQ(at_data(moved, 0.75, 0.5), QColor(255, 0, 0));
  EXPECT_EQ(at_data(moved, 0.25, 0.5), QColor(255, 255, 255)) << "gone from where it was";
}

// The same under a light: the lit colours come from the new ones, not from those lit before.
TEST_F(AxesViewTest, ALitMapRecolouredInPlaceShowsItsNewColours) {
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 1, 0, 1, 1, 0}));  // blue, yellow
  hg::set(ax, "CLim", row({0, 1}));
  hg::patch(ax, {{"Vertices", table({0.1, 0.2, 0.4, 0.2, 0.4, 0.8, 0.1, 0.8}, 2)},
                 {"Faces", table({1, 2, 3, 1, 3, 4}, 3)}, {"FaceVertexCData", col({0.1, 0.2, 0.1, 0.2})},
                 {"FaceColor", "interp"}, {"EdgeColor", "none"}, {"FaceLighting", "flat"}});
  hg::light(ax, {{"Position", row({0, 0, 1})}, {"Style", "infinite"}});
  const QColor blue = at_data(frame(), 0.25, 0.5);
  EXPECT_GT(blue.blue(), blue.red() + 60);
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {1, 0, 0, 0, 0, 0}));  // red, black
  const QColor red = at_data(frame(), 0.25, 0.5);
  EXPECT_GT(red.red(), red.blue() + 60) << red.name().toStdString();
}

TEST_F(AxesViewTest, InterpolatedFaceBlendsItsVertexColours) {
  hg::patch(ax, {{"Vertices", rt::Value::matrix(4, 2, {0, 1, 1, 0, 0, 0, 1, 1})},
                 {"Faces", row({1, 2, 3, 4})},
                 {"FaceVertexCData", rt::Value::matrix(4, 3, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0})},
                 {"FaceColor", "interp"}, {"EdgeColor", "none"}});
  const QImage img = frame();
  const QColor left = at_data(img, 0.05, 0.5), mid = at_data(img, 0.5, 0.5),
               right = at_data(img, 0.95, 0.5);
  EXPECT_GT(left.red(), 230);
  EXPECT_GT(right.blue(), 230);
  EXPECT_NEAR(mid.red(), 128, 12);
  EXPECT_NEAR(mid.blue(), 128, 12);
  EXPECT_EQ(mid.green(), 0);
  EXPECT_GT(at_data(img, 0.3, 0.5).red(), mid.red());
}

TEST_F(AxesViewTest, GouraudSphereIsBrighterFacingTheLight) {
  const hg::Grid g = hg::sphere(24);
  hg::set(ax, {{"XLim", row({-1, 1})}, {"YLim", row({-1, 1})}, {"ZLim", row({-1, 1})},
               {"View", row({0, 0})}, {"DataAspectRatio", row({1, 1, 1})}});
  hg::surface(ax, {{"XData", g.x.to_value()}, {"YData", g.y.to_value()}, {"ZData", g.z.to_value()},
                   {"FaceColor", row({0.8, 0.8, 0.8})}, {"EdgeColor", "none"},
                   {"FaceLighting", "gouraud"}});
  hg::light(ax, {{"Position", row({1, 0, 0})}, {"Style", "infinite"}});
  const QImage img = frame();
  // Seen from -y: +x is on the right.
  const QColor lit = at_data(img, 0.7, -1, 0), dark = at_data(img, -0.7, -1, 0);
  EXPECT_GT(lit.lightness(), dark.lightness() + 60) << lit.name().toStdString() << " "
                                                    << dark.name().toStdString();
  EXPECT_NE(dark, QColor(255, 255, 255)) << "the far side is drawn, ambient only";
}

TEST_F(AxesViewTest, PicturesKeepTheirRowOrder) {
  // Row 1 of a picture lies along the first y: red green / blue white.
  const rt::Value pic = rt::Value::array({2, 2, 3}, {1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1});
  hg::image(ax, {{"CData", pic}, {"XData", row({0.125, 0.375})}, {"YData", row({0.125, 0.375})}});
  hg::surface(ax, {{"XData", rt::Value::matrix(2, 2, {0.5, 0.5, 1, 1})},
                   {"YData", rt::Value::matrix(2, 2, {0, 0.5, 0, 0.5})},
                   {"ZData", rt::Value::zeros({2, 2})}, {"CData", pic}, {"FaceColor", "texturemap"},
                   {"EdgeColor", "none"}});
  // An indexed image through the figure map, direct mapping.
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {1, 1, 0, 0, 0, 1}));  // red, magenta
  hg::image(ax, {{"CData", rt::Value::matrix(2, 2, {1, 2, 2, 1})}, {"XData", row({0.625, 0.875})},
                 {"YData", row({0.625, 0.875})}});
  const QImage img = frame();
  EXPECT_EQ(at_data(img, 0.1, 0.1), QColor(255, 0, 0));
  EXPECT_EQ(at_data(img, 0.4, 0.1), QColor(0, 255, 0));
  EXPECT_EQ(at_data(img, 0.1, 0.4), QColor(0, 0, 255));
  EXPECT_EQ(at_data(img, 0.4, 0.4), QColor(255, 255, 255));
  EXPECT_EQ(at_data(img, 0.52, 0.02), QColor(255, 0, 0)) << "texture: first row at the first y";
  EXPECT_EQ(at_data(img, 0.98, 0.02), QColor(0, 255, 0));
  EXPECT_EQ(at_data(img, 0.52, 0.48), QColor(0, 0, 255));
  EXPECT_EQ(at_data(img, 0.6, 0.6), QColor(255, 0, 0));
  EXPECT_EQ(at_data(img, 0.9, 0.6), QColor(255, 0, 255));
}

TEST_F(AxesViewTest, BackFacesUnlitOrReverseLit) {
  // Two squares seen from above, one listed counter-clockwise and one clockwise: one shows
  // its front, the other its back.
  const hg::Handle ccw = hg::patch(ax, {{"XData", col({0.1, 0.4, 0.4, 0.1})}, {"YData", col({0.2, 0.2, 0.8, 0.8})},
                                        {"FaceColor", row({1, 1, 1})}, {"EdgeColor", "none"}});
  const hg::Handle cw = hg::patch(ax, {{"XData", col({0.6, 0.6, 0.9, 0.9})}, {"YData", col({0.2, 0.8, 0.8, 0.2})},
                                       {"FaceColor", row({1, 1, 1})}, {"EdgeColor", "none"}});
  hg::light(ax, {{"Position", row({0, 0, 1})}});
  hg::set(ax, "Color", row({0, 0, 0}));
  const QImage lit = frame();
  EXPECT_GT(at_data(lit, 0.25, 0.5).lightness(), 200) << "reverse lit: both lit";
  EXPECT_GT(at_data(lit, 0.75, 0.5).lightness(), 200);
  hg::set(std::vector<hg::Handle>{ccw, cw}, "BackFaceLighting", "unlit");
  const QImage img = frame();
  const int a = at_data(img, 0.25, 0.5).lightness(), b = at_data(img, 0.75, 0.5).lightness();
  EXPECT_GT(std::max(a, b), 200) << "the front stays lit";
  EXPECT_LT(std::min(a, b), 100) << "the back has ambient light only";
  hg::set(std::vector<hg::Handle>{ccw, cw}, "FaceLighting", "none");
  EXPECT_EQ(at_data(frame(), 0.25, 0.5), QColor(255, 255, 255));
}

TEST_F(AxesViewTest, NaNBreaksALineIntoTwoPieces) {
  hg::line(ax, {{"XData", row({0.1, 0.4, kNaN, 0.6, 0.9})}, {"YData", row({0.5, 0.5, 0.5, 0.5, 0.5})},
                {"Color", row({0, 0, 0})}, {"LineWidth", 3}});
  const QImage img = frame();
  auto inked = [&](double x) {
    for (int dy = -3; dy <= 3; ++dy) {
      const hg::Vec3 p = hg::data_to_pixel(view->draw_list().look().view, {x, 0.5, 0});
      if (at(img, p.x, p.y + dy).lightness() < 100) return true;
    }
    return false;
  };
  EXPECT_TRUE(inked(0.25));
  EXPECT_FALSE(inked(0.5));
  EXPECT_TRUE(inked(0.75));
  EXPECT_FALSE(inked(0.05));
}

// Markers as objects of their own, many of one look (the control points of a long outline),
// go to the GL together, yet each still covers the ones made before it.
TEST_F(AxesViewTest, ManyMarkerObjectsDrawTogetherInTheirOrder) {
  square(0.05, 0.95, 0.3, 0.7, 0, "g");
  const std::size_t n = 40;
  auto x = [](std::size_t k) { return 0.1 + 0.02 * double(k); };  // closer than a marker's size
  const QColor colours[] = {QColor(255, 0, 0), QColor(0, 0, 255)};
  for (std::size_t k = 0; k < n; ++k) {
    const QColor& c = colours[k % 2];
    const rt::Value rgb = row({c.redF(), c.greenF(), c.blueF()});
    hg::line(ax, {{"XData", x(k)}, {"YData", 0.5}, {"ZData", 1.0}, {"LineStyle", "none"},
                  {"Marker", "s"}, {"MarkerSize", 6.0}, {"MarkerFaceColor", rgb},
                  {"MarkerEdgeColor", rgb}});
  }
  const QImage img = frame();
  EXPECT_LE(view->draw_calls(), 3u) << "one call for the markers, not one each";
  for (std::size_t k = 0; k + 1 < n; ++k) {
    EXPECT_EQ(at_data(img, x(k), 0.5, 1), colours[k % 2]) << k;
    // Between two neighbours the later one is on top.
    EXPECT_EQ(at_data(img, (x(k) + x(k + 1)) / 2, 0.5, 1), colours[(k + 1) % 2]) << k;
  }
  EXPECT_EQ(at_data(img, 0.5, 0.4), QColor(0, 255, 0));
}

// Ink of a text: the columns of each glyph group and their lowest ink row.
struct Glyph {
  int left, right, bottom;
};
std::vector<Glyph> glyphs(const QImage& img, QRect r) {
  std::vector<Glyph> out;
  bool in = false;
  for (int x = r.left(); x <= r.right(); ++x) {
    int bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
      if (img.pixelColor(x, y).lightness() < 128) bottom = y;
    if (bottom >= 0 && !in) out.push_back({x, x, bottom}), in = true;
    else if (bottom >= 0) out.back().right = x, out.back().bottom = std::max(out.back().bottom, bottom);
    else in = false;
  }
  return out;
}

TEST_F(AxesViewTest, TexSuperscriptIsRaised) {
  const hg::Handle t = hg::text(ax, {{"String", "x^{2}"}, {"Position", row({0.3, 0.5, 0})},
                                     {"FontSize", 30}, {"HorizontalAlignment", "left"}});
  const QRect box(46, 46, 228, 148);  // inside the plot box, clear of its lines and ticks
  std::vector<Glyph> g = glyphs(frame(), box);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_LT(g[1].bottom, g[0].bottom - 8) << "the 2 sits well above the baseline";
  hg::set(t, "Interpreter", "none");
  hg::set(t, "String", "x2");
  g = glyphs(frame(), box);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[1].bottom, g[0].bottom, 1);
}

TEST_F(AxesViewTest, TextUnitsAndAlignment) {
  // A right-aligned text in normalized units ends at the right edge of the plot box.
  hg::text(ax, {{"String", "MMM"}, {"Units", "normalized"}, {"Position", row({1, 0.5, 0})},
                {"HorizontalAlignment", "right"}, {"FontSize", 20}});
  const QImage img = frame();
  const std::vector<Glyph> g = glyphs(img, QRect(40, 40, 270, 160));
  ASSERT_FALSE(g.empty());
  EXPECT_NEAR(g.back().right, 279, 4);
}

TEST_F(AxesViewTest, TextBoxAndRotation) {
  // A framed text on a yellow ground, turned upright about its anchor (its left end).
  const hg::Handle t = hg::text(ax, {{"String", "MMMM"}, {"Units", "pixels"}, {"Position", row({120, 20, 0})},
                                     {"FontSize", 14}, {"BackgroundColor", "y"}, {"EdgeColor", "k"}});
  QImage img = frame();
  auto extent = [&](const QImage& im) {
    int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (im.pixelColor(x, y) == QColor(255, 255, 0))
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
  };
  const QRect flat = extent(img);
  ASSERT_TRUE(flat.isValid());
  EXPECT_GT(flat.width(), 2 * flat.height());
  // The anchor is 120 pixels right of the box's left edge at figure x 40.
  EXPECT_NEAR(flat.left(), 40 + 120 - 2, 3) << "the margin of 2 pixels";
  hg::set(t, "Rotation", 90);
  const QRect upright = extent(frame());
  ASSERT_TRUE(upright.isValid());
  EXPECT_GT(upright.height(), 2 * upright.width());
  EXPECT_NEAR(upright.height(), flat.width(), 2);
}

TEST_F(AxesViewTest, PickingTheCentreOfAPatch) {
  const hg::Handle p = square(0.2, 0.6, 0.2, 0.6, 0, "g");
  square(0.7, 0.9, 0.2, 0.6, 0, "m");
  settle();
  EXPECT_EQ(view->pick(40 + 0.4 * 240, 40 + 0.4 * 160), p);
  EXPECT_TRUE(std::isnan(view->pick(40 + 0.4 * 240, 40 + 0.8 * 160)));
}

TEST_F(AxesViewTest, ChangesRebuildOnlyTheirObject) {
  auto serials = [&] {
    std::map<hg::Handle, std::uint64_t> out;
    for (const DrawItem* it : view->draw_list().items()) out[it->handle] = it->serial;
    return out;
  };
  std::vector<hg::Handle> ps;
  for (int i = 0; i < 4; ++i) ps.push_back(square(0.1 * i, 0.1 * i + 0.05, 0.2, 0.6, 0, "g"));
  frame();
  auto before = serials();
  hg::set(ps[2], "FaceColor", "r");
  const QImage img = frame();
  auto after = serials();
  EXPECT_EQ(at_data(img, 0.225, 0.4), QColor(255, 0, 0));
  for (hg::Handle p : ps) EXPECT_EQ(after[p] != before[p], p == ps[2]);
  const hg::Handle added = square(0.6, 0.9, 0.2, 0.6, 0, "b");
  hg::set(ax, "XGrid", "on");
  frame();
  before = after;
  after = serials();
  EXPECT_EQ(after.size(), 5u);
  for (hg::Handle p : ps) EXPECT_EQ(after[p], before[p]) << "a new child and the grid rebuild no other";
  EXPECT_TRUE(after.count(added));
  hg::delete_object(ps[0]);
  EXPECT_EQ(at_data(frame(), 0.025, 0.4), QColor(255, 255, 255));
}

TEST_F(AxesViewTest, HiddenAxesStillDrawTheirChildren) {
  square(0.2, 0.6, 0.2, 0.6, 0, "r");
  hg::set(ax, "Visible", "off");
  const QImage img = frame();
  EXPECT_EQ(at_data(img, 0.4, 0.4), QColor(255, 0, 0));
  EXPECT_EQ(at_data(img, 0.8, 0.8), QColor(255, 255, 255)) << "no axes colour";
  hg::set(fig, "Color", row({0, 0, 0}));
  EXPECT_EQ(at_data(frame(), 0.8, 0.8), QColor(0, 0, 0));
}

TEST_F(AxesViewTest, ScreenPictureMatchesTheOffscreenOne) {
  square(0.2, 0.6, 0.2, 0.6, 0, "r");
  hg::text(ax, {{"String", "\\alpha_1"}, {"Position", row({0.7, 0.7, 0})}, {"FontSize", 16}});
  hg::line(ax, {{"XData", row({0, 1})}, {"YData", row({0, 1})}, {"Marker", "o"}, {"MarkerSize", 10}});
  const QImage shown = view->grab_frame().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = view->render_image(1.0);
  ASSERT_EQ(shown.size(), drawn.size());
  int differ = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != drawn.pixel(x, y);
  EXPECT_LT(differ, shown.width() * shown.height() / 100);
  // A scene for the eye.
  hg::set(ax, {{"XGrid", "on"}, {"YGrid", "on"}, {"Box", "on"}});
  hg::set(hg::get(ax, "Title").scalar(), "String", "Sun height 30^{\\circ}");
  hg::set(hg::get(ax, "XLabel").scalar(), "String", "x (m)");
  hg::set(hg::get(ax, "YLabel").scalar(), "String", "y (m)");
  square(0.5, 0.9, 0.1, 0.4, 1, "b");
  frame().save(QString::fromStdString(rt::sys::temp_name("gn_render_", ".png").string()));
}


// Texts painted over the view's own frame read on the screen as in the view's picture,
// whatever the frame drew before them: a map coloured through a texture of the colour map, a
// picture, the value labels over them and the tick labels.
TEST_F(AxesViewTest, TextsOnTheScreenReadAsInThePicture) {
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 1, 0, 1, 1, 0}));  // blue, yellow
  hg::set(ax, "CLim", row({0, 1}));
  const hg::Handle map = hg::patch(
      ax, {{"Vertices", table({0.1, 0.2, 0.4, 0.2, 0.4, 0.8, 0.1, 0.8}, 2)},
           {"Faces", table({1, 2, 3, 1, 3, 4}, 3)}, {"FaceVertexCData", col({0.1, 0.9, 0.1, 0.9})},
           {"FaceColor", "interp"}, {"EdgeColor", "none"}});
  const hg::Handle picture = hg::image(
      ax, {{"CData", rt::Value::array({1, 3, 3}, {1, 0, 1, 0, 1, 1, 1, 0, 0})},
           {"XData", row({0.5, 0.9})}, {"YData", row({0.1, 0.2})}});
  hg::text(ax, {{"String", "FLEGPR 123"}, {"Position", row({0.45, 0.5, 0})}, {"FontSize", 14}});
  hg::text(ax, {{"String", "RGB: 12 200 7"}, {"Position", row({0.45, 0.35, 0})},
                {"FontName", "courier"}, {"FontSize", 8}});
  for (const hg::Handle shown : {map, picture}) {
    hg::set(map, "Visible", shown == map ? "on" : "off");
    hg::set(picture, "Visible", shown == picture ? "on" : "off");
    settle();
    const QRect inside = view->rect() & QRect(-view->pos(), area->size());
    EXPECT_EQ(testing::shapes_apart(testing::on_screen(view, inside), view->render_image(1.0).copy(inside)), 0)
        << (shown == map ? "over a map" : "over a picture");
  }
}

// Flat-lit roofs of a stepped town, two triangles each: as one patch its equal corners are
// drawn once through an index list; drawn one triangle per patch nothing is shared. Both
// pictures are the same, pixel for pixel.
TEST_F(AxesViewTest, FlatLitFacesDrawnFromSharedCornersMatchFacesDrawnAlone) {
  hg::set(ax, {{"View", row({-37.5, 30})}, {"ZLim", row({0, 1})}, {"XTick", rt::Value::empty()},
               {"YTick", rt::Value::empty()}, {"ZTick", rt::Value::empty()}});
  const std::size_t n = 12, nf = 2 * n * n;
  rt::Matrix v(4 * n * n, 3);
  std::vector<double> faces(3 * nf);
  for (std::size_t k = 0; k < n * n; ++k) {
    const double x = double(k % n) / double(n), y = double(k / n) / double(n), d = 0.8 / double(n);
    const double corners[4][2] = {{0, 0}, {d, 0}, {d, d}, {0, d}};
    for (std::size_t c = 0; c < 4; ++c)
      v(4 * k + c, 0) = x + corners[c][0], v(4 * k + c, 1) = y + corners[c][1],
                  v(4 * k + c, 2) = 0.1 * double(k % 7) + 0.02 * corners[c][0] / d;
    const double a = double(4 * k + 1);
    const double tri[2][3] = {{a, a + 1, a + 2}, {a, a + 2, a + 3}};
    for (std::size_t r = 0; r < 2; ++r)
      for (std::size_t q = 0; q < 3; ++q) faces[2 * k + r + q * nf] = tri[r][q];
  }
  const hg::PropList look{{"FaceColor", row({0.8, 0.6, 0.3})}, {"EdgeColor", "none"},
                          {"FaceLighting", "flat"}};
  const hg::Handle whole = hg::patch(ax, look);
  hg::set(whole, {{"Vertices", v.to_value()}, {"Faces", rt::Value::matrix(nf, 3, faces)}});
  EXPECT_FALSE(build_item(whole, {}).tri_index.empty());
  std::vector<hg::Handle> alone;
  for (std::size_t j = 0; j < nf; ++j) {
    rt::Matrix one(3, 3);
    for (std::size_t q = 0; q < 3; ++q)
      for (std::size_t c = 0; c < 3; ++c)
        one(q, c) = v(static_cast<std::size_t>(faces[j + q * nf]) - 1, c);
    const hg::Handle h = hg::patch(ax, look);
    hg::set(h, {{"Vertices", one.to_value()}, {"Faces", row({1, 2, 3})}, {"Visible", "off"}});
    alone.push_back(h);
  }
  hg::light(ax, {{"Position", row({0.3, -1, 0.8})}});
  settle();
  const QImage shared = view->render_image(1.0);
  hg::set(whole, "Visible", "off");
  for (hg::Handle h : alone) hg::set(h, "Visible", "on");
  settle();
  const QImage apart = view->render_image(1.0);
  ASSERT_EQ(shared.size(), apart.size());
  int differ = 0, lit = 0;
  for (int py = 0; py < shared.height(); ++py)
    for (int px = 0; px < shared.width(); ++px) {
      differ += shared.pixel(px, py) != apart.pixel(px, py);
      lit += shared.pixel(px, py) != qRgb(255, 255, 255) && qRed(shared.pixel(px, py)) > qBlue(shared.pixel(px, py));
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 1000);
}

// Blocks of a town flattened into a plan: roofs and walls, the walls' corners two by two at
// one point. Drawn as one-colour triangles the walls are left out; drawn with interpolated
// colours (all the same) every face is drawn. Unlit or flat-lit, the pictures are the same,
// pixel for pixel: faces with two corners at one point cover no pixel.
TEST_F(AxesViewTest, PlanFacesWithCornersAtOnePointAreLeftOutUnseen) {
  hg::set(ax, {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}});
  const std::size_t n = 9;
  std::vector<double> v;  // x, y, z rows
  std::vector<std::array<double, 3>> faces;
  for (std::size_t k = 0; k < n * n; ++k) {
    const double x = 0.05 + 0.1 * double(k % n), y = 0.05 + 0.1 * double(k / n), d = 0.07;
    const double corner[4][2] = {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}};
    const double first = double(v.size() / 3 + 1);
    for (int level = 0; level < 2; ++level)  // ground then roof, flattened to one height
      for (const auto& c : corner) v.insert(v.end(), {c[0], c[1], 0.5});
    faces.push_back({first + 4, first + 5, first + 6});
    faces.push_back({first + 4, first + 6, first + 7});
    for (double w = 0; w < 4; ++w) {
      const double a = first + w, b = first + std::fmod(w + 1, 4);
      faces.push_back({a, b, b + 4});
      faces.push_back({a, b + 4, a + 4});
    }
  }
  const std::size_t nv = v.size() / 3, nf = faces.size();
  std::vector<double> vcm(3 * nv), fcm(3 * nf), grey(3 * nv, 0.6);
  for (std::size_t r = 0; r < nv; ++r)
    for (std::size_t c = 0; c < 3; ++c) vcm[r + c * nv] = v[3 * r + c];
  for (std::size_t r = 0; r < nf; ++r)
    for (std::size_t c = 0; c < 3; ++c) fcm[r + c * nf] = faces[r][c];
  const rt::Value V = rt::Value::matrix(nv, 3, vcm), F = rt::Value::matrix(nf, 3, fcm);
  const hg::Handle solid = hg::patch(ax, {{"Vertices", V}, {"Faces", F}, {"FaceColor", row({0.6, 0.6, 0.6})},
                                          {"EdgeColor", "none"}});
  const hg::Handle interp = hg::patch(ax, {{"Vertices", V}, {"Faces", F}, {"FaceColor", "interp"},
                                           {"FaceVertexCData", rt::Value::matrix(nv, 3, grey)},
                                           {"EdgeColor", "none"}, {"Visible", "off"}});
  hg::light(ax, {{"Position", row({0.3, -1, 0.8})}});
  for (const char* lighting : {"none", "flat"}) {
    hg::set(std::vector<hg::Handle>{solid, interp}, "FaceLighting", lighting);
    auto triangles = [](const DrawItem& it) {
      return it.tri_index.empty() ? it.tri_xyz.size() / 9 : it.tri_index.size() / 3;
    };
    EXPECT_EQ(triangles(build_item(solid, {})), 2 * n * n) << lighting << ": the roofs";
    EXPECT_EQ(triangles(build_item(interp, {})), nf) << lighting;
    const QImage without = picture_with(solid, interp), with = picture_with(interp, solid);
    const auto [differ, grey_px] =
        compare(with, without, [](QRgb q) { return qRed(q) < 250 && qRed(q) == qBlue(q); });
    EXPECT_EQ(differ, 0) << lighting;
    EXPECT_GT(grey_px, 5000) << lighting;
  }
}

// Faces inside the plot box are drawn by the lean shader (no clip box test, no texture
// coordinates); the same faces with one unused vertex outside the box take the full shader.
// Opaque or translucent, unlit or lit, crossing another face in depth: the same pictures.
TEST_F(AxesViewTest, FacesInsideTheBoxDrawnLeanMatchTheFullShader) {
  hg::set(ax, {{"View", row({-30, 40})}, {"ZLim", row({0, 1})}, {"XTick", rt::Value::empty()},
               {"YTick", rt::Value::empty()}, {"ZTick", rt::Value::empty()}});
  const std::size_t n = 20;
  std::vector<double> v, f;
  for (std::size_t i = 0; i <= n; ++i)
    for (std::size_t j = 0; j <= n; ++j) {
      const double x = double(i) / double(n), y = double(j) / double(n);
      v.insert(v.end(), {0.1 + 0.8 * x, 0.1 + 0.8 * y, 0.2 + 0.5 * x * y});
    }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const double a = double(i * (n + 1) + j + 1), b = a + 1, c = a + double(n + 1), d = c + 1;
      f.insert(f.end(), {a, b, d, a, d, c});
    }
  std::vector<double> outside = v;
  outside.insert(outside.end(), {5, 5, 5});
  const hg::Handle lean = hg::patch(ax, {{"Vertices", table(v, 3)}, {"Faces", table(f, 3)}});
  const hg::Handle full = hg::patch(ax, {{"Vertices", table(outside, 3)}, {"Faces", table(f, 3)},
                                         {"Visible", "off"}});
  square(0.3, 0.7, 0.3, 0.7, 0.45, "r");  // through the surface
  hg::light(ax, {{"Position", row({0.3, -1, 0.8})}});
  struct Case {
    const char* what;
    hg::PropList look;
    const char* projection = "orthographic";
  };
  // One-colour faces take a uniform colour, and opaque ones are not blended; in perspective
  // the colour is interpolated with the depth.
  const Case cases[] = {
      {"opaque, unlit", {{"FaceColor", row({0.2, 0.5, 0.9})}, {"EdgeColor", "none"}, {"FaceLighting", "none"}, {"FaceAlpha", 1}}},
      {"opaque, flat lit", {{"FaceColor", row({0.2, 0.5, 0.9})}, {"EdgeColor", "none"}, {"FaceLighting", "flat"}, {"FaceAlpha", 1}}},
      {"translucent", {{"FaceColor", row({0.1, 0.1, 0.1})}, {"EdgeColor", "none"}, {"FaceLighting", "none"}, {"FaceAlpha", 0.4}}},
      {"opaque, unlit, perspective", {{"FaceColor", row({0.7, 0.3, 0.1})}, {"EdgeColor", "none"}, {"FaceLighting", "none"}, {"FaceAlpha", 1}}, "perspective"},
      {"translucent, perspective", {{"FaceColor", row({0.3, 0.6, 0.2})}, {"EdgeColor", "none"}, {"FaceLighting", "none"}, {"FaceAlpha", 0.6}}, "perspective"},
  };
  for (const Case& c : cases) {
    hg::set(ax, "Projection", c.projection);
    for (hg::Handle h : {lean, full}) hg::set(h, c.look);
    const auto [differ, red] = compare(picture_with(lean, full), picture_with(full, lean), [](QRgb q) {
      return qRed(q) > 90 && qGreen(q) < 60 && qBlue(q) < 60;
    });
    EXPECT_EQ(differ, 0) << c.what;
    EXPECT_GT(red, 50) << c.what << ": the square shows through in places";
  }
}

// Edges in the colours of their own faces (a sky mask's, a mask copied in black) go with the
// fast build of one-colour triangles, and an edge that two faces of one colour share is left
// out: the picture is the one all the segments give (edges coloured by corner, here alike),
// pixel for pixel.
TEST_F(AxesViewTest, EdgesInTheirFacesColoursDrawAsTheirSegments) {
  hg::set(ax, {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}, {"ZLim", row({0, 1})}});
  const std::size_t n = 9;
  std::vector<double> v, f, c;
  for (std::size_t i = 0; i <= n; ++i)
    for (std::size_t j = 0; j <= n; ++j) {
      const double x = double(i) / double(n), y = double(j) / double(n);
      v.insert(v.end(), {0.1 + 0.8 * x + 0.05 * y, 0.1 + 0.7 * y + 0.03 * x * x, 0.3 * x * y});
    }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const double a = double(i * (n + 1) + j + 1), b = a + 1, d = a + double(n + 1), e = d + 1;
      f.insert(f.end(), {a, b, e, a, e, d});
      for (int t = 0; t < 2; ++t) c.insert(c.end(), {0.1 * double(i), 0.5 + 0.05 * double(j), 0.3 * t});
    }
  const hg::PropList shape{{"Vertices", table(v, 3)}, {"Faces", table(f, 3)},
                           {"FaceVertexCData", table(c, 3)}, {"FaceLighting", "none"}};
  const hg::Handle outlined = hg::patch(ax, shape), segments = hg::patch(ax, shape);
  const std::vector<double> black(c.size(), 0.0);
  struct Case {
    const char* what;
    hg::PropList outlined, segments;
    std::size_t shared;  // edges shared by faces of one colour
  };
  const Case cases[] = {
      {"one colour a face", {{"FaceColor", "flat"}, {"EdgeColor", "flat"}}, {{"FaceColor", "flat"}, {"EdgeColor", "interp"}}, 0},
      {"black, wide", {{"FaceColor", "k"}, {"EdgeColor", "k"}, {"LineWidth", 3}},
       {{"FaceColor", "flat"}, {"FaceVertexCData", table(black, 3)}, {"EdgeColor", "interp"}, {"LineWidth", 3}},
       n * n + 2 * n * (n - 1)},
  };
  for (const Case& k : cases) {
    hg::set(outlined, k.outlined);
    hg::set(segments, k.segments);
    const DrawItem it = build_item(outlined, {}), all = build_item(segments, {});
    EXPECT_EQ(all.seg_xyz.size() - it.seg_xyz.size(), 2 * 2 * 3 * k.shared) << k.what;
    const auto [differ, drawn] = compare(picture_with(outlined, segments), picture_with(segments, outlined),
                                         [](QRgb q) { return q != qRgb(255, 255, 255); });
    EXPECT_EQ(differ, 0) << k.what;
    EXPECT_GT(drawn, 5000) << k.what;
  }
}

// A line drawn along the border of faces whose edges have their faces' colours shows whole, as
// over faces without edges: the two chains of straight pieces, between points of their own,
// meet at nearly the same depths.
TEST_F(AxesViewTest, ALineAlongEdgesInTheirFacesColoursShowsWhole) {
  hg::set(ax,
          {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}, {"ZLim", row({0, 1})}});
  // A band under a curve whose depth bends, as a sky mask's border does.
  auto curve = [](double t) {
    return hg::Vec3{0.1 + 0.8 * t, 0.55 + 0.25 * std::sin(M_PI * t),
                    0.2 + 0.5 * std::sqrt(0.01 + (t - 0.5) * (t - 0.5))};
  };
  const std::size_t n = 16;
  std::vector<double> v, f, c;
  for (std::size_t k = 0; k <= n; ++k) {
    const hg::Vec3 p = curve(double(k) / double(n));
    v.insert(v.end(), {p.x, p.y, p.z, p.x, p.y - 0.3, p.z - 0.15});
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double a = double(2 * k + 1), b = a + 1, d = a + 2, e = a + 3;
    f.insert(f.end(), {a, d, e, a, e, b});
    for (int t = 0; t < 2; ++t) c.insert(c.end(), {1, 0.6, 0});
  }
  const hg::Handle band = hg::patch(ax, {{"Vertices", table(v, 3)},
                                         {"Faces", table(f, 3)},
                                         {"FaceVertexCData", table(c, 3)},
                                         {"FaceColor", "flat"},
                                         {"EdgeColor", "flat"},
                                         {"FaceLighting", "none"}});
  std::vector<double> lx, ly, lz;
  const std::size_t m = 25;
  for (std::size_t k = 0; k <= m; ++k) {
    const hg::Vec3 p = curve(double(k) / double(m));
    lx.push_back(p.x), ly.push_back(p.y), lz.push_back(p.z);
  }
  hg::line(ax, {{"XData", row(lx)}, {"YData", row(ly)}, {"ZData", row(lz)}, {"Color", "k"}});
  // The line's pixels a pixel apart, and whether some pixel at most a pixel away is black.
  auto breaks = [&](const QImage& img) {
    int missing = 0, steps = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const hg::Vec3 a = hg::data_to_pixel(view->draw_list().look().view, {lx[k], ly[k], lz[k]}),
                     b = hg::data_to_pixel(view->draw_list().look().view,
                                           {lx[k + 1], ly[k + 1], lz[k + 1]});
      const int count =
          static_cast<int>(std::ceil(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))));
      for (int i = 0; i < count; ++i, ++steps) {
        const double s = double(i) / count, px = a.x + s * (b.x - a.x), py = a.y + s * (b.y - a.y);
        bool black = false;
        for (int dy = -1; dy <= 1 && !black; ++dy)
          for (int dx = -1; dx <= 1 && !black; ++dx)
            black = at(img, px + dx, py + dy) == QColor(Qt::black);
        missing += !black;
      }
    }
    EXPECT_GT(steps, 150);
    return missing;
  };
  EXPECT_EQ(breaks(frame()), 0);
  hg::set(band, "EdgeColor", "none");
  EXPECT_EQ(breaks(frame()), 0) << "the line over the faces alone";
}

// A large object seen in part (a town zoomed in on, a view from within it) draws only the pieces
// of its triangles that reach into the frame: the picture is that of the faces near the view
// alone, pixel for pixel, and far fewer triangles go to the GL.
TEST_F(AxesViewTest, PiecesOfALargeObjectOutOfTheFrameAreLeftOut) {
  hg::set(ax, {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}, {"ZTick", rt::Value::empty()}});
  // Squares in rows along x, each of its own colour; the rows go to the GL one after the other.
  const std::size_t n = 64;
  std::vector<double> v, f, c;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      const double x = double(i) / double(n), y = double(j) / double(n), d = 0.8 / double(n);
      const double first = double(v.size() / 3 + 1);
      for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {d, 0.0}, {d, d}, {0.0, d}})
        v.insert(v.end(), {x + dx, y + dy, 0});
      f.insert(f.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
      for (int t = 0; t < 2; ++t) c.insert(c.end(), {x, y, double((i + j) % 3) / 2});
    }
  // The same squares, only those whose corners all lie in [x0 x1] x [y0 y1].
  auto near = [&](double x0, double x1, double y0, double y1) {
    std::vector<double> nf, nc;
    for (std::size_t t = 0; t < f.size() / 3; ++t) {
      bool in = true;
      for (int k = 0; k < 3; ++k) {
        const std::size_t r = static_cast<std::size_t>(f[3 * t + k]) - 1;
        in = in && v[3 * r] >= x0 && v[3 * r] <= x1 && v[3 * r + 1] >= y0 && v[3 * r + 1] <= y1;
      }
      if (!in) continue;
      nf.insert(nf.end(), {f[3 * t], f[3 * t + 1], f[3 * t + 2]});
      nc.insert(nc.end(), {c[3 * t], c[3 * t + 1], c[3 * t + 2]});
    }
    return hg::patch(ax, {{"Vertices", table(v, 3)}, {"Faces", table(nf, 3)}, {"FaceVertexCData", table(nc, 3)},
                          {"FaceColor", "flat"}, {"EdgeColor", "none"}, {"Visible", "off"}});
  };
  const hg::Handle all = hg::patch(ax, {{"Vertices", table(v, 3)}, {"Faces", table(f, 3)},
                                        {"FaceVertexCData", table(c, 3)}, {"FaceColor", "flat"},
                                        {"EdgeColor", "none"}});
  struct Case {
    const char* what;
    hg::PropList view;
    std::array<double, 4> near;  // x0 x1 y0 y1: a region holding every square in sight
    double most;  // of the triangles drawn
  };
  const Case cases[] = {
      {"a plan zoomed in", {{"XLim", row({0.4, 0.6})}, {"YLim", row({0.49, 0.6})}}, {0.3, 0.7, 0.35, 0.7}, 0.25},
      {"from within, looking along y",
       {{"Projection", "perspective"}, {"CameraPosition", row({0.5, 0.5, 0.05})},
        {"CameraTarget", row({0.5, 0.9, 0})}, {"CameraUpVector", row({0, 0, 1})}, {"CameraViewAngle", 40},
        {"XLim", row({0, 1})}, {"YLim", row({0, 1})}, {"ZLim", row({-1, 1})}},
       {0, 1, 0.45, 1}, 0.75},
  };
  for (const Case& k : cases) {
    hg::set(ax, k.view);
    const hg::Handle part = near(k.near[0], k.near[1], k.near[2], k.near[3]);
    const QImage whole = picture_with(all, part);
    const std::size_t drawn = view->triangles_drawn();
    const auto [differ, coloured] =
        compare(whole, picture_with(part, all), [](QRgb q) { return q != qRgb(255, 255, 255); });
    EXPECT_EQ(differ, 0) << k.what;
    EXPECT_GT(coloured, 5000) << k.what;
    EXPECT_LE(double(drawn), k.most * double(f.size() / 3)) << k.what;
    hg::delete_object(part);
  }
}

// A translucent shadow moving over a square, as with the sun: its vertices change on the
// same face table, so its index list and colours stay in the GPU and only the vertices (and,
// lit, the colours lit from them) are written again. Each frame is the picture of a patch made
// afresh there. Lit, the shadow tilts as it moves, so that its lit colour changes too.
TEST_F(AxesViewTest, ShadowMovedOnItsFacesDrawsAsAFreshPatch) {
  square(0.1, 0.9, 0.1, 0.9, 0, "g");
  const hg::Handle light = hg::light(ax, {{"Visible", "off"}});
  auto corners = [](double dx, double tilt) {
    return rt::Value::matrix(
        4, 3,
        {0.2 + dx, 0.5 + dx, 0.5 + dx, 0.2 + dx, 0.2, 0.2, 0.6, 0.6, 1, 1 + tilt, 1 + tilt, 1});
  };
  struct Case {
    const char* lighting;
    double tilt;  // per unit of dx
  };
  for (const Case& c : {Case{"none", 0}, Case{"flat", 2}}) {
    const bool lit = c.lighting != std::string("none");
    hg::set(light, "Visible", lit ? "on" : "off");
    const hg::PropList look{{"FaceColor", "b"},
                            {"EdgeColor", "none"},
                            {"FaceLighting", c.lighting},
                            {"FaceAlpha", 0.5}};
    const hg::Handle shadow = hg::patch(ax, look);
    hg::set(shadow,
            {{"Faces", rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4})}, {"Vertices", corners(0, 0)}});
    settle();
    const QImage first = view->render_image(1.0);
    for (double dx : {0.1, 0.25, 0.3}) {
      hg::set(shadow, "Vertices", corners(dx, c.tilt * dx));
      settle();
      const QImage moved = view->render_image(1.0);
      EXPECT_NE(moved, first) << c.lighting;
      const hg::Handle fresh = hg::patch(ax, look);
      hg::set(fresh, {{"Faces", rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4})},
                      {"Vertices", corners(dx, c.tilt * dx)}});
      const auto [differ, shaded] = compare(picture_with(fresh, shadow), moved, [](QRgb q) {
        return qRed(q) == 0 && qBlue(q) > 0 && qGreen(q) > 0;  // blue, lit or not, over green
      });
      EXPECT_EQ(differ, 0) << c.lighting << " " << dx;
      EXPECT_GT(shaded, 1000) << c.lighting << " " << dx;
      hg::delete_object(fresh);
      hg::set(shadow, "Visible", "on");
    }
    hg::delete_object(shadow);
  }
}

}  // namespace
}  // namespace hgqt

namespace hgqt {
namespace {

class AxesInAFigureWindow : public testing::QtTest {};

TEST_F(AxesInAFigureWindow, LinesUpWithTheFiguresPixels) {
  const hg::Handle fig = hg::figure({{"Position", row({101, 201, 240, 160})}, {"Color", row({1, 1, 1})}});
  // The plot box spans figure pixels x 11..210 and y 21..120 (from 1 at the bottom left).
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", row({11, 21, 200, 100})},
                                       {"XLim", row({0, 1})}, {"YLim", row({0, 1})}, {"Visible", "off"}});
  hg::patch(ax, {{"XData", col({0.5, 1, 1, 0.5})}, {"YData", col({0.5, 0.5, 1, 1})},
                 {"FaceColor", "r"}, {"EdgeColor", "none"}});
  create_axes_view(ax, widget(fig));
  settle();
  const rt::Value m = getframe(fig);
  ASSERT_EQ(m.dims(), (rt::Dims{160, 240, 3}));
  // Figure pixel (x, y) is picture row 160 - y, column x - 1.
  auto red = [&](int x, int y) {
    const std::size_t r = static_cast<std::size_t>(160 - y), c = static_cast<std::size_t>(x - 1);
    return m[r + c * 160] == 255 && m[r + c * 160 + 160 * 240] == 0;
  };
  EXPECT_TRUE(red(111, 71));
  EXPECT_FALSE(red(110, 71));
  EXPECT_FALSE(red(111, 70));
  EXPECT_TRUE(red(210, 120));
  EXPECT_FALSE(red(211, 120));
  EXPECT_FALSE(red(210, 121));
}

// A large surface that stays, a square that moves through it and one drawn after the square
// elsewhere: the frames drawn from the kept picture of what stays are the full drawings.
TEST_F(AxesViewTest, FramesFromTheKeptPictureMatchFullDrawings) {
  hg::set(ax, {{"View", row({-37.5, 30})}, {"ZLim", row({-1, 1})}, {"XTick", rt::Value::empty()},
               {"YTick", rt::Value::empty()}, {"ZTick", rt::Value::empty()}});
  big_surface();
  const hg::Handle moving = square(0.05, 0.6, 0.05, 0.95, 0, "r");
  square(0.7, 0.9, 0.7, 0.9, 0.05, "g");
  int layered = 0;
  settle();
  for (double h : {0.0, 0.1, -0.2, 0.3, 0.05}) {
    // The frame right after the change: the square is drawn live over the kept picture.
    hg::set(moving, "ZData", col({h, h + 0.1, h, h - 0.1}));
    const QImage shown = view->grab_frame().convertToFormat(QImage::Format_RGB32);
    layered += view->drew_from_layer();
    const QImage drawn = view->render_image(1.0);
    ASSERT_EQ(shown.size(), drawn.size());
    int differ = 0;
    for (int py = 0; py < shown.height(); ++py)
      for (int px = 0; px < shown.width(); ++px) differ += shown.pixel(px, py) != drawn.pixel(px, py);
    EXPECT_EQ(differ, 0) << h;
  }
  EXPECT_GE(layered, 3);
  // While the view moves (a pan), no picture is kept: each would serve one frame only. Once
  // it stands still, the frames start from a kept picture again.
  for (double x0 : {-0.05, -0.1, -0.15, -0.2}) {
    hg::set(ax, "XLim", row({x0, x0 + 1}));
    view->grab_frame();
    EXPECT_FALSE(view->drew_from_layer()) << x0;
  }
  hg::set(moving, "ZData", col({0.2, 0.3, 0.2, 0.1}));
  view->grab_frame();
  hg::set(moving, "ZData", col({0.3, 0.4, 0.3, 0.2}));
  view->grab_frame();
  EXPECT_TRUE(view->drew_from_layer());
}

// An object added to a large scene that stays: once it joins the kept picture it is drawn onto
// that picture alone, never the whole scene again, and the frames match full drawings.
TEST_F(AxesViewTest, AnObjectJoiningTheKeptPictureIsDrawnOntoIt) {
  hg::set(ax, {{"View", row({-37.5, 30})},
               {"ZLim", row({-1, 1})},
               {"XTick", rt::Value::empty()},
               {"YTick", rt::Value::empty()},
               {"ZTick", rt::Value::empty()}});
  big_surface();
  square(0.05, 0.6, 0.05, 0.95, 0, "r");
  const std::size_t whole = kept_then_whole();
  ASSERT_TRUE(view->drew_from_layer());
  square(0.7, 0.9, 0.7, 0.9, 0.05, "g");
  // Drawn live over the kept picture, then, unchanged, added to it.
  for (int frame = 0; frame < 2; ++frame) {
    const QImage shown = view->grab_frame().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(view->drew_from_layer()) << frame;
    EXPECT_LT(view->triangles_drawn(), whole / 10) << "the scene drawn again, frame " << frame;
    const QImage drawn = view->render_image(1.0);
    ASSERT_EQ(shown.size(), drawn.size());
    int differ = 0;
    for (int py = 0; py < shown.height(); ++py)
      for (int px = 0; px < shown.width(); ++px)
        differ += shown.pixel(px, py) != drawn.pixel(px, py);
    EXPECT_EQ(differ, 0) << frame;
  }
}

// Many objects that stay, as a plan of many prisms: a change of one of them (a selection
// recolours it), its return to the kept picture and the removal of another draw the picture
// again only where they reach, from the objects reaching there (a thick line with markers over
// them among those), and the frames match full drawings.
TEST_F(AxesViewTest, AChangeInTheKeptPictureIsDrawnAgainWhereItReaches) {
  hg::set(ax,
          {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}, {"ZLim", row({-1, 1})}});
  // 12 x 12 tiles of 20 x 20 squares in two triangles each, each tile over its neighbours'
  // edges and at its own height, in colours that run across it.
  const std::size_t tiles = 12, n = 21;
  std::vector<hg::Handle> tile;
  for (std::size_t i = 0; i < tiles; ++i)
    for (std::size_t j = 0; j < tiles; ++j) {
      const double x0 = double(i) / tiles - 0.01, y0 = double(j) / tiles - 0.01,
                   d = 1.0 / tiles + 0.02;
      const double z = 0.001 * double((i * tiles + j) * 5 % (tiles * tiles));
      std::vector<double> v, f, c;
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
          v.insert(v.end(), {x0 + d * double(a) / (n - 1), y0 + d * double(b) / (n - 1), z});
          c.insert(c.end(), {double(a) / (n - 1), double(b) / (n - 1), double((i + j) % 3) / 2});
        }
      for (std::size_t a = 0; a + 1 < n; ++a)
        for (std::size_t b = 0; b + 1 < n; ++b) {
          const double p = double(a * n + b + 1), q = p + 1, r = p + double(n), s = r + 1;
          f.insert(f.end(), {p, q, s, p, s, r});
        }
      tile.push_back(hg::patch(ax, {{"Vertices", table(v, 3)},
                                    {"Faces", table(f, 3)},
                                    {"FaceVertexCData", table(c, 3)},
                                    {"FaceColor", "interp"},
                                    {"EdgeColor", "none"}}));
    }
  hg::line(ax, {{"XData", row({0.1, 0.45, 0.9})},
                {"YData", row({0.3, 0.41, 0.8})},
                {"ZData", row({0.5, 0.5, 0.5})},
                {"LineWidth", 4},
                {"Marker", "o"},
                {"MarkerSize", 12},
                {"Color", "k"}});
  const std::size_t whole = kept_then_whole();
  ASSERT_TRUE(view->drew_from_layer());
  const hg::Handle changed = tile[5 * tiles + 4], removed = tile[3 * tiles + 7];
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"recoloured", [&] { hg::set(changed, "FaceColor", "r"); }},
      {"back in the kept picture", [] {}},
      {"removed", [&] { hg::delete_object(removed); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    const QImage shown = view->grab_frame().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(view->drew_from_layer()) << what;
    EXPECT_LT(view->triangles_drawn(), whole / 10) << "the scene drawn again: " << what;
    const auto [differ, red] =
        compare(shown, view->render_image(1.0), [](QRgb q) { return q == qRgb(255, 0, 0); });
    EXPECT_EQ(differ, 0) << what;
    EXPECT_GT(red, 100) << what;
  }
}

// Many small objects, each one draw call, are kept in a picture as a large one is: a change of
// one draws it alone, and the frames match full drawings.
TEST_F(AxesViewTest, ManySmallObjectsAreKeptInAPicture) {
  hg::set(ax, {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}});
  std::vector<hg::Handle> squares;
  const int n = 25;  // 625 squares of four corners
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      squares.push_back(square(double(i) / n, double(i + 0.8) / n, double(j) / n,
                               double(j + 0.8) / n, 0.0001 * ((i * n + j) * 7 % (n * n)),
                               row({double(i) / n, double(j) / n, 0.5})));
  const std::size_t whole = kept_then_whole();
  EXPECT_TRUE(view->drew_from_layer());
  hg::set(squares[300], "FaceColor", "r");
  for (int frame = 0; frame < 2; ++frame) {
    const QImage shown = view->grab_frame().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(view->drew_from_layer()) << frame;
    EXPECT_LT(view->triangles_drawn(), whole / 10) << frame;
    EXPECT_EQ(compare(shown, view->render_image(1.0), [](QRgb) { return 0; }).first, 0) << frame;
  }
}

using testing::on_screen;

// The view draws on a window of its own: controls over it must still be seen, wherever they
// come, move or go after the view is shown, and the view must not reach beyond its parent.
TEST_F(AxesViewTest, WidgetsOverTheViewStayInSight) {
  square(0, 1, 0, 1, 0, "r");  // the plot box: x 40 to 280, y 40 to 200 of the area
  settle();
  auto* label = new QLabel("over the plot", area.get());
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 255));
  label->setPalette(pal);
  label->setGeometry(100, 100, 60, 30);
  label->show();
  settle();
  auto colour = [&](int x, int y) { return on_screen(area.get(), QRect(x, y, 1, 1)).pixelColor(0, 0); };
  EXPECT_EQ(colour(120, 110), QColor(0, 0, 255)) << "a control made after the view";
  EXPECT_EQ(colour(70, 60), QColor(255, 0, 0));
  label->move(200, 150);
  settle();
  EXPECT_EQ(colour(120, 110), QColor(255, 0, 0)) << "the view shows again where the control left";
  EXPECT_EQ(colour(220, 160), QColor(0, 0, 255)) << "a control moved over the view";
  label->hide();
  settle();
  EXPECT_EQ(colour(220, 160), QColor(255, 0, 0));
  label->show();
  label->lower();  // now under the view
  settle();
  EXPECT_EQ(colour(220, 160), QColor(255, 0, 0)) << "a control under the view is covered";
  // The screen shows the frame as drawn.
  // The screen shows the frame as drawn, within the area.
  const QRect inside = view->rect() & QRect(-view->pos(), area->size());
  EXPECT_EQ(on_screen(view, inside),
            view->grab_frame().copy(inside).convertToFormat(QImage::Format_RGB32));
  // A view reaching out of its parent is cut at the parent's edge, as a widget is.
  view->move(-40, -40);
  settle();
  EXPECT_EQ(view->grab_frame().isNull(), false);
  const QPoint outside = area->mapToGlobal(QPoint(-5, -5));
  const QImage around = QGuiApplication::primaryScreen()->grabWindow(0, outside.x(), outside.y(), 1, 1).toImage();
  EXPECT_NE(around.pixelColor(0, 0), QColor(255, 0, 0));
}

// Frames are drawn once per turn of the event loop, for the views whose objects changed, and
// a large scene that stays is copied from the kept picture on screen as well.
TEST_F(AxesViewTest, OneFramePerTurnForTheViewsThatChanged) {
  const hg::Handle other_ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", row({250, 10, 60, 40})}});
  auto* other = static_cast<AxesView*>(create_axes_view(other_ax, area.get()));
  big_surface();
  const hg::Handle moving = square(0.05, 0.6, 0.05, 0.95, 0, "r");
  const hg::Handle still = square(0.7, 0.9, 0.7, 0.9, 0.05, "g");
  settle();
  // A picture is kept once the view stood still for a frame: one more frame, nothing changed.
  view->request_frame();
  settle();
  const std::uint64_t mine = view->frames_shown(), theirs = other->frames_shown();
  ASSERT_GT(mine, 0u);
  hg::set(moving, "ZData", col({0.1, 0.2, 0.1, 0.0}));
  hg::set(moving, "FaceColor", "b");
  hg::set(still, "FaceColor", "y");
  QCoreApplication::processEvents();  // one turn of the loop draws and shows the frame
  EXPECT_EQ(view->frames_shown(), mine + 1) << "three changes, one frame";
  settle();
  EXPECT_EQ(view->frames_shown(), mine + 1);
  EXPECT_EQ(other->frames_shown(), theirs) << "nothing of the other view changed";
  EXPECT_TRUE(view->drew_from_layer()) << "the surface was drawn again instead of copied";
}

// A frame the window system alone asks for (a window over the view went away) shows what the
// last one showed, and the next change shows as well.
TEST_F(AxesViewTest, AFrameAskedForWithoutAChangeShowsTheLastPicture) {
  hg::set(ax, {{"XTick", rt::Value::empty()}, {"YTick", rt::Value::empty()}});  // no texts
  const hg::Handle sq = square(0.2, 0.8, 0.2, 0.8, 0, "r");
  settle();
  const QRect inside = view->rect() & QRect(-view->pos(), area->size());
  for (const auto& [colour, rgb] : {std::pair{"g", QColor(0, 255, 0)}, {"b", QColor(0, 0, 255)}}) {
    hg::set(sq, "FaceColor", colour);
    settle();
    const std::uint64_t shown = view->frames_shown();
    view->request_frame();
    settle();
    ASSERT_GT(view->frames_shown(), shown) << colour;
    const QImage screen = on_screen(view, inside).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(compare(screen, view->render_image(1.0).copy(inside), [](QRgb) { return 0; }).first,
              0)
        << colour;
    EXPECT_EQ(at(render_area(area.get(), 1.0), 160, 120), rgb) << colour;
  }
}

// While the figure's drawing is held, its views draw nothing, drawnow included; when the last
// of the nested holds ends they draw once, what changed meanwhile included.
TEST_F(AxesViewTest, AHeldFigureDrawsOnceWhenItsLastHoldEnds) {
  const hg::Handle moving = square(0.1, 0.5, 0.1, 0.5, 0, "r");
  settle();
  settle();
  const std::uint64_t mine = view->frames_shown();
  ASSERT_GT(mine, 0u);
  {
    const hg::DrawingHold outer(fig);
    {
      const hg::DrawingHold inner(fig);
      hg::set(moving, "FaceColor", "b");
      hg::drawnow();
      settle();
      EXPECT_EQ(view->frames_shown(), mine) << "drawn while held";
    }
    square(0.6, 0.9, 0.6, 0.9, 0, "g");
    settle();
    EXPECT_TRUE(hg::drawing_held(fig));
    EXPECT_EQ(view->frames_shown(), mine) << "drawn when the inner hold ended";
  }
  EXPECT_FALSE(hg::drawing_held(fig));
  settle();
  EXPECT_EQ(view->frames_shown(), mine + 1);
  const QImage img = frame();
  EXPECT_EQ(at_data(img, 0.3, 0.3), QColor(0, 0, 255));
  EXPECT_EQ(at_data(img, 0.75, 0.75), QColor(0, 255, 0));
  // A hold that outlives its figure is no error.
  const hg::Handle gone = hg::figure();
  {
    const hg::DrawingHold held(gone);
    hg::delete_object(gone);
  }
  EXPECT_FALSE(hg::drawing_held(gone));
}

// While the figure's drawing is held (a model being opened), a view whose window is shown
// anew or laid out again shows on screen what its objects stand on, never black: the figure's
// colour around the plot box, the axes' colour in it. The objects come when the hold ends.
TEST_F(AxesViewTest, AHeldViewShowsItsBackdropOnScreen) {
  const QColor figure(204, 204, 204), box(255, 255, 128);
  hg::set(fig, "Color", row({0.8, 0.8, 0.8}));
  hg::set(ax, "Color", row({1, 1, 0.5}));
  square(0.1, 0.4, 0.1, 0.4, 0, "r");
  struct Case {
    const char* how;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"shown again", [&] { view->hide(), settle(), view->show(); }},
      {"laid out again", [&] { hg::set(ax, "Position", row({30, 30, 260, 180})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    hg::set(ax, "Position", row({40, 40, 240, 160}));
    settle();
    QTest::qWait(50);
    settle();
    {
      const hg::DrawingHold held(fig);
      c.act();
      settle();
      QTest::qWait(50);
      settle();
      const QImage screen = on_screen(area.get(), area->rect());
      const std::filesystem::path dir =
          std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
      std::filesystem::create_directories(dir);
      screen.save(QString::fromStdString((dir / "axesview-held.png").string()));
      EXPECT_EQ(at(screen, 20, 128), figure) << "left of the plot box";
      EXPECT_EQ(at(screen, 150, 28), figure) << "under the plot box";
      EXPECT_EQ(at_data(screen, 0.8, 0.8), box);
      EXPECT_EQ(at_data(screen, 0.6, 0.2), box);
    }
    settle();
    const QImage after = on_screen(area.get(), area->rect());
    EXPECT_EQ(at_data(after, 0.25, 0.25), QColor(255, 0, 0)) << "drawn when the hold ended";
    EXPECT_EQ(at_data(after, 0.8, 0.8), box);
  }
}

// A new colour map of the figure draws again the views that colour something through it, and
// those alone; the figure's renderer changes nothing drawn.
TEST_F(AxesViewTest, ANewColourMapRedrawsOnlyTheViewsColouredThroughIt) {
  const hg::Handle other_ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", row({250, 10, 60, 40})}});
  auto* other = static_cast<AxesView*>(create_axes_view(other_ax, area.get()));
  hg::patch(other_ax, {{"XData", col({0, 1, 1})}, {"YData", col({0, 0, 1})}, {"FaceColor", "g"}});
  hg::patch(ax, {{"XData", col({0.2, 0.8, 0.8})},
                 {"YData", col({0.2, 0.2, 0.8})},
                 {"CData", col({1, 2, 3})},
                 {"FaceColor", "interp"},
                 {"EdgeColor", "none"}});
  hg::set(ax, "CLim", row({1, 3}));
  settle();
  const std::uint64_t mine = view->frames_shown(), theirs = other->frames_shown();
  const QColor before = at_data(frame(), 0.75, 0.25);
  hg::set(fig, "Colormap", rt::Matrix({{1, 0, 0}, {0, 0, 1}}).to_value());
  hg::set(fig, "Renderer", "zbuffer");
  settle();
  EXPECT_EQ(view->frames_shown(), mine + 1) << "the map's view";
  EXPECT_EQ(other->frames_shown(), theirs) << "a view of solid colours";
  const QColor after = at_data(frame(), 0.75, 0.25);
  EXPECT_NE(after, before);
  EXPECT_GT(after.blue(), 200) << "the corner of the highest value takes the map's last row";
  // Colours given to the other view's face through the map: it follows the next map.
  hg::set(hg::get(other_ax, "Children")[0], {{"CData", col({1, 2, 3})}, {"FaceColor", "flat"}});
  settle();
  const std::uint64_t since = other->frames_shown();
  hg::set(fig, "Colormap", rt::Matrix({{0, 1, 0}, {1, 1, 0}}).to_value());
  settle();
  EXPECT_EQ(other->frames_shown(), since + 1);
}

}  // namespace
}  // namespace hgqt

namespace hgqt {
namespace {

// Views changed in the same turn of the event loop: a large frame is drawn on the drawing
// thread while the next view is drawn here, a small one waits until the large ones are handed
// out. What the screen shows is, pixel for pixel, the frame drawn here at once.
class ViewsDrawnInOneTurn : public AxesViewTest {
 protected:
  // An axes of `area` at figure pixels x0.. (160 x 160), without ticks, seen from aside.
  hg::Handle axes_at(double x0) {
    return hg::axes(fig, {{"Units", "pixels"}, {"Position", row({x0, 40, 160, 160})},
                          {"XLim", row({0, 1})}, {"YLim", row({0, 1})}, {"ZLim", row({-1, 1})},
                          {"View", row({-37.5, 30})}, {"XTick", rt::Value::empty()},
                          {"YTick", rt::Value::empty()}, {"ZTick", rt::Value::empty()}});
  }
  // Lifts every vertex of a patch by `dz`.
  static void lift(hg::Handle patch, double dz) {
    rt::Matrix v = rt::Matrix::from_value(hg::get(patch, "Vertices"));
    for (std::size_t k = 0; k < v.rows; ++k) v(k, 2) += dz;
    hg::set(patch, "Vertices", v.to_value());
  }
  // Pixels of the screen that differ from the view's frame drawn here at once.
  static int off_screen_pixels(AxesView* v) {
    const QRect inside = v->rect() & QRect(-v->pos(), v->parentWidget()->size());
    const QImage drawn = v->grab_frame().copy(inside).convertToFormat(QImage::Format_RGB32);
    return compare(on_screen(v, inside), drawn, [](QRgb) { return false; }).first;
  }
};

TEST_F(ViewsDrawnInOneTurn, ShowTheFramesDrawnHere) {
  hg::set(fig, "Position", row({100, 100, 600, kH}));
  area->resize(600, kH);
  hg::set(ax, {{"Position", row({20, 200, 20, 20})}, {"XTick", rt::Value::empty()},
               {"YTick", rt::Value::empty()}});
  const hg::Handle small = square(0.2, 0.6, 0.2, 0.6, 0, "r");
  std::vector<AxesView*> views;
  std::vector<hg::Handle> surfaces;
  for (double x0 : {60.0, 300.0}) {
    ax = axes_at(x0);
    views.push_back(static_cast<AxesView*>(create_axes_view(ax, area.get())));
    surfaces.push_back(big_surface());
    hg::text(ax, {{"String", "over the surface"}, {"Position", row({0.2, 0.5, 0.5})}});
  }
  settle();
  int threaded = 0;
  for (double dz : {0.1, -0.2, 0.15}) {
    hg::set(small, "XData", col({0.2 + dz, 0.6, 0.6, 0.2 + dz}));
    for (hg::Handle s : surfaces) lift(s, dz);
    QCoreApplication::processEvents();  // one turn draws and shows the frames
    for (AxesView* v : views) threaded += v->drew_on_thread();
    EXPECT_FALSE(view->drew_on_thread()) << "a small frame is drawn here";
    for (AxesView* v : {view, views[0], views[1]}) EXPECT_EQ(off_screen_pixels(v), 0) << dz;
  }
  EXPECT_GT(threaded, 0);
  // Drawn here alone, the frames are the same.
  AxesView::set_thread_drawing(false);
  for (hg::Handle s : surfaces) lift(s, 0.05);
  QCoreApplication::processEvents();
  for (AxesView* v : views) {
    EXPECT_FALSE(v->drew_on_thread());
    EXPECT_EQ(off_screen_pixels(v), 0);
  }
  AxesView::set_thread_drawing(true);
}

}  // namespace
}  // namespace hgqt

