// A scene of one object of each kind drawn in the plan and 3D axes of a real window.
#include <cmath>
#include <filesystem>
#include <tuple>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/prism.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::points;

class SceneWindow : public hgqt::testing::QtTest {};

// How many pixels of the columns c0..c1 show the colour rgb (0..255) lit at some strength:
// a multiple of it, within 12 in each channel.
std::size_t count(const rt::Value& m, std::size_t c0, std::size_t c1, std::array<double, 3> rgb) {
  const std::size_t rows = m.dims()[0], plane = rows * m.dims()[1];
  const double norm2 = rgb[0] * rgb[0] + rgb[1] * rgb[1] + rgb[2] * rgb[2];
  std::size_t n = 0;
  for (std::size_t c = c0; c < c1; ++c)
    for (std::size_t r = 0; r < rows; ++r) {
      const std::array<double, 3> p{m[r + c * rows], m[r + c * rows + plane],
                                    m[r + c * rows + 2 * plane]};
      const double s = (p[0] * rgb[0] + p[1] * rgb[1] + p[2] * rgb[2]) / norm2;
      bool near = s > 0.3;
      for (std::size_t k = 0; k < 3; ++k) near = near && std::abs(p[k] - s * rgb[k]) <= 12;
      n += near;
    }
  return n;
}

TEST_F(SceneWindow, OneObjectOfEachKindInPlanAndIn3D) {
  const gn::testing::SceneWindow w = gn::testing::makescenewindow();
  hg::set(w.fig, {{"Position", rt::Value::row({50, 50, 1200, 600})},
                  {"Color", rt::Value::row({1, 1, 1})}});
  hg::set(w.ax2, {{"DataAspectRatio", rt::Value::row({1, 1, 1})}});
  hg::set(w.ax3,
          {{"DataAspectRatio", rt::Value::row({1, 1, 1})}, {"View", rt::Value::row({-37.5, 30})}});
  hg::light(w.ax3, {{"Position", rt::Value::row({-1, -2, 3})}});

  // A picture of 200 x 100 pixels at 0.5 m: a grey field with a green band.
  rt::Value picture = rt::Value::zeros({100, 200, 3}, rt::ClassId::UInt8);
  for (std::size_t r = 0; r < 100; ++r)
    for (std::size_t c = 0; c < 200; ++c) {
      const bool band = r >= 40 && r < 60;
      picture.set(r + c * 100, band ? 60 : 200);
      picture.set(r + c * 100 + 20000, band ? 160 : 200);
      picture.set(r + c * 100 + 40000, band ? 60 : 200);
    }
  gn::createimage(w.fig, picture, 0.5, "site");
  gn::createhorizontalpanel(w.fig, points({{10, 5}, {35, 5}, {35, 20}, {10, 20}}));
  hg::setappdata(w.fig, "ObjectColor", rt::Value::row({0.8, 0.1, 0.1}));
  hg::setappdata(w.fig, "ObjectHeight", 6.0);
  gn::createverticalpanel(w.fig, points({{45, 5}, {90, 5}}));
  hg::setappdata(w.fig, "ObjectColor", rt::Value::row({0.2, 0.3, 0.9}));
  hg::setappdata(w.fig, "ObjectHeight", 12.0);
  gn::createprism(w.fig, points({{55, 25}, {85, 25}, {85, 45}, {70, 48}, {55, 45}}));

  hg::set(w.fig, "Visible", "on");
  settle();
  const rt::Value m = hgqt::getframe(w.fig);
  const std::filesystem::path shots =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(shots);
  hgqt::imwrite(m, (shots / "scene.png").string(), "png");

  // Left half the plan, right half the 3D view: every object shows in both, the panels and
  // the prism in their colours (lit in 3D), the picture with its band.
  const std::size_t half = m.dims()[1] / 2;
  for (const auto& [c0, c1, view] :
       {std::tuple{std::size_t{0}, half, "plan"}, {half, m.dims()[1], "3D"}}) {
    EXPECT_GT(count(m, c0, c1, {255, 155, 0}), 200u) << view << ": horizontal panel";
    EXPECT_GT(count(m, c0, c1, {60, 160, 60}), 200u) << view << ": picture";
    EXPECT_GT(count(m, c0, c1, {51, 77, 230}), 200u) << view << ": prism";
  }
  EXPECT_GT(count(m, 0, half, {204, 26, 26}), 20u) << "plan: the vertical panel's line";
  EXPECT_GT(count(m, half, m.dims()[1], {204, 26, 26}), 200u) << "3D: the vertical panel's wall";
}

}  // namespace
