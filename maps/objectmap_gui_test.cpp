// A sun map computed by the real energymap tool on a measuring mesh north of a prism, on the
// shortest day: the prism's shadow band shows on the mesh in the 3D view of the main window.
// The picture is kept in build/screenshots/sunmap_shadow_band.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/controlsrefresh.hpp"
#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/objectmap.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace {

using ObjectMapGui = gn::testing::MapsGuiTest;

TEST_F(ObjectMapGui, PrismShadowBandOnASunMap) {
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "Latitude", rt::Value(45.0));
  rt::Value period = gn::getappdata1(fig, "Period");
  period.set_field("date1", rt::Value(0.0));  // the 21st of December
  period.set_field("date2", rt::Value(0.0));
  hg::setappdata(fig, "Period", period);
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, -8, 0.1}));
  gn::updateviewpoint(fig);
  gn::createprism(fig, rt::Matrix({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}).to_value());
  const hg::Handle mesh = gn::createhorizontalmesh(
      fig, rt::Matrix({{-8, 1.5}, {8, 1.5}, {8, 12}, {-8, 12}}).to_value());
  ASSERT_EQ(gn::updatemap(mesh), 0);

  // Behind the prism (north, |x| small) the sun is hidden around noon; far to the side not.
  const std::vector<double> X = gn::getappdata1(mesh, "X").to_doubles(),
                            Y = gn::getappdata1(mesh, "Y").to_doubles(),
                            H = gn::getappdata1(mesh, "cdata").to_doubles();
  ASSERT_EQ(H.size(), X.size());
  double behind = 1e9, aside = 0;
  for (std::size_t i = 0; i < X.size(); ++i) {
    if (std::abs(X[i]) < 1.5 && Y[i] < 5) behind = std::min(behind, H[i]);
    if (std::abs(X[i]) > 7) aside = std::max(aside, H[i]);
  }
  EXPECT_GT(aside, 7) << "a winter day at 45 degrees has more than 7 hours of sun";
  EXPECT_LT(behind, aside - 3) << "the prism's shadow band";

  const hg::Handle ax3 = gn::getappdata1(fig, "axes3D").scalar();
  hg::set(ax3, {{"CameraTarget", rt::Value::row({0, 5, 0})},
                {"CameraPosition", rt::Value::row({25, -30, 35})},
                {"CameraUpVector", rt::Value::row({0, 0, 1})},
                {"CameraViewAngle", 25.0}});
  const QImage picture = showandsave(fig, "sunmap_shadow_band");
  ASSERT_FALSE(picture.isNull());
  // The map's colours fill part of the 3D view: many different colours of the colour map.
  const hg::Rect r = hg::pixel_position(gn::getappdata1(fig, "axes3D").scalar());
  std::set<QRgb> colours;
  for (int x = int(r[0]); x < int(r[0] + r[2]); x += 2)
    for (int y = picture.height() - int(r[1] + r[3]); y < picture.height() - int(r[1]); y += 2)
      colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 30u) << "no coloured map in the 3D view";
}

}  // namespace
