// Map values of a measuring mesh drawn in colour through the window's colour map.
#include <filesystem>

#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace {

using gn::testing::points;

class MeasuringMeshWindow : public hgqt::testing::QtTest {};

// The mean colour (0..255) of a block of pixels around (row, col).
std::array<double, 3> colourat(const rt::Value& m, std::size_t row, std::size_t col) {
  const std::size_t rows = m.dims()[0], plane = rows * m.dims()[1];
  std::array<double, 3> c{};
  for (std::size_t r = row - 3; r <= row + 3; ++r)
    for (std::size_t k = col - 3; k <= col + 3; ++k)
      for (std::size_t i = 0; i < 3; ++i) c[i] += m[r + k * rows + i * plane] / 49;
  return c;
}

TEST_F(MeasuringMeshWindow, MapValuesColourTheMeshThroughTheColourMap) {
  const gn::testing::SceneWindow w = gn::testing::makescenewindow();
  hg::set(w.fig, {{"Position", rt::Value::row({50, 50, 600, 600})},
                  {"Color", rt::Value::row({1, 1, 1})},
                  {"Colormap", hg::colormap_by_name("jet", 64)->to_value()}});
  hg::set(w.ax2, {{"Visible", "off"}, {"Position", rt::Value::row({0, 0, 0.01, 0.01})}});
  hg::set(w.ax3, {{"Position", rt::Value::row({0.05, 0.05, 0.9, 0.9})},
                  {"DataAspectRatio", rt::Value::row({1, 1, 1})},
                  {"View", rt::Value::row({0, 90})},
                  {"Visible", "off"}});

  // A 10 m square mesh whose values grow from west (0) to east (10): a map as the map
  // computation leaves it on the record.
  const hg::Handle h =
      gn::createhorizontalmesh(w.fig, points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  rt::Value rec = gn::testing::storedrecord(h);
  rec.set_field("cdata", hg::getappdata(h, "X"));
  rec.set_field("nom", "Map");
  hg::delete_objects({h, hg::getappdata(h, "handle3D").scalar()});
  gn::createhorizontalmesh(w.fig, rec);

  hg::set(w.fig, "Visible", "on");
  settle();
  const rt::Value m = hgqt::getframe(w.fig);
  const std::filesystem::path shots =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(shots);
  hgqt::imwrite(m, (shots / "measuringmesh.png").string(), "png");

  // Seen from above, the west edge shows the low end of the colour map (blue), the middle its
  // centre (green to yellow), the east edge its high end (red), with no wire frame over them.
  const std::size_t rows = m.dims()[0], cols = m.dims()[1];
  const std::array<double, 3> west = colourat(m, rows / 2, cols * 15 / 100);
  const std::array<double, 3> middle = colourat(m, rows / 2, cols / 2);
  const std::array<double, 3> east = colourat(m, rows / 2, cols * 85 / 100);
  EXPECT_GT(west[2], 120);
  EXPECT_LT(west[0], 60);
  EXPECT_GT(middle[1], 150);
  EXPECT_GT(east[0], 120);
  EXPECT_LT(east[2], 60);
}

}  // namespace
