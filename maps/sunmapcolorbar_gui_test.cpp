// A sun map computed by the real tool in the main window's 3D view, with the colour bar
// beside it. The picture is kept in build/screenshots/sunmap_colorbar.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <vector>

#include "app/mainwindow.hpp"
#include "colormaps/colorbar.hpp"
#include "config/texthelpers.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/objectmap.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace {

using SunMapColorBarGui = gn::testing::MapsGuiTest;

TEST_F(SunMapColorBarGui, TheBarBesideTheMap) {
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "Latitude", rt::Value(45.0));
  hg::setappdata(fig, "IsochronalMapType", rt::Value(1.0));
  gn::createprism(fig, rt::Matrix({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}).to_value());
  const hg::Handle mesh = gn::createhorizontalmesh(
      fig, rt::Matrix({{-8, 1.5}, {8, 1.5}, {8, 12}, {-8, 12}}).to_value());
  ASSERT_EQ(gn::updatemap(mesh), 0);
  const hg::Handle ax3 = gn::getappdata1(fig, "axes3D").scalar();
  hg::set(ax3, {{"CameraTarget", rt::Value::row({0, 5, 0})},
                {"CameraPosition", rt::Value::row({25, -30, 35})},
                {"CameraUpVector", rt::Value::row({0, 0, 1})},
                {"CameraViewAngle", 25.0}});
  gn::gnomaracolorbar(fig);
  const QImage picture = showandsave(fig, "sunmap_colorbar");
  ASSERT_FALSE(picture.isNull());
  const std::vector<double> hours = gn::getappdata1(mesh, "cdata").to_doubles();
  const std::vector<hg::Handle> parts =
      hg::handles_of(hg::get(gn::colorbarframe(fig), "UserData").field("children"));
  EXPECT_EQ(hg::get_string(parts[9], "String"),
            gn::hourstring(*std::max_element(hours.begin(), hours.end())));
  // The column's top shows the colour of the longest hours: red.
  const hg::Rect c = hg::pixel_position(parts[0]);
  const QColor top =
      picture.pixelColor(int(c[0] + c[2] / 2), picture.height() - int(c[1] + c[3] - 2));
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.blue(), 60);
}

}  // namespace
