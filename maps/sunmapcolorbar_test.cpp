// A sun map computed by the real tool, shown with the colour bar of the main window: the
// bar's limits are the map's smallest and largest hours, its labels clock times, its title
// the unit; a map chosen with the F5 key recolours it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/dispatcher.hpp"
#include "colormaps/colorbar.hpp"
#include "colormaps/colortables.hpp"
#include "config/texthelpers.hpp"
#include "maps/maps_testutil.hpp"
#include "maps/objectmap.hpp"
#include "platform/graphics/events.hpp"
#include "scene/horizontalmesh.hpp"
#include "ui/appdata.hpp"

namespace {

using SunMapColorBar = gn::testing::MapsWindowTest;

TEST_F(SunMapColorBar, TheBarShowsTheMapsLimitsAndUnit) {
  hg::setappdata(hfig, "Latitude", rt::Value(45.0));
  rt::Value period = gn::getappdata1(hfig, "Period");
  period.set_field("date1", rt::Value(0.0));
  period.set_field("date2", rt::Value(0.0));
  hg::setappdata(hfig, "Period", period);
  hg::setappdata(hfig, "IsochronalMapType", rt::Value(1.0));
  prism({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  const hg::Handle mesh = gn::createhorizontalmesh(
      hfig, rt::Matrix({{-8, 1.5}, {8, 1.5}, {8, 12}, {-8, 12}}).to_value());
  ASSERT_EQ(gn::updatemap(mesh), 0);
  const std::vector<double> hours = gn::getappdata1(mesh, "cdata").to_doubles();
  const auto [lo, hi] = std::minmax_element(hours.begin(), hours.end());
  ASSERT_LT(*lo + 1, *hi) << "the prism's shadow makes hours differ";

  gn::gnomaracolorbar(hfig);
  const hg::Handle ax3 = gn::getappdata1(hfig, "axes3D").scalar();
  EXPECT_EQ(hg::get(ax3, "CLim").to_doubles(), (std::vector<double>{*lo, *hi}));
  const hg::Handle frame = gn::colorbarframe(hfig);
  const std::vector<hg::Handle> parts =
      hg::handles_of(hg::get(frame, "UserData").field("children"));
  ASSERT_EQ(parts.size(), 11u);  // column, 9 labels, title
  EXPECT_EQ(hg::get_string(parts[1], "String"), gn::hourstring(*lo));
  EXPECT_EQ(hg::get_string(parts[9], "String"), gn::hourstring(*hi));
  EXPECT_EQ(hg::get_string(parts[10], "String"), "hours");
  // Upper left of the main window, inside its margin.
  const hg::Rect f = hg::pixel_position(frame), w = hg::pixel_position(hfig);
  EXPECT_EQ(f[0], 4);
  EXPECT_EQ(f[1] + f[3], w[3] - 4);

  // The main window's F5 key: a map from the library recolours the window and its bar.
  const rt::Value column = hg::get(parts[0], "CData");
  app.whenWaiting([&] {
    const hg::Handle chooser = app.byTag("SelectColorMap");
    for (const hg::Handle b : hg::findall(chooser, {{"Tag", rt::Value("cmap")}}))
      if (hg::get_string(b, "String") == "GrayLevels") app.click(b);
    app.close(chooser);
  });
  hg::setappdata(hfig, "SaveStatus", rt::Value(1));
  hg::key(hfig, hg::KeyEvent{0, "f5", {}});
  const rt::Value grey = hg::get(hfig, "Colormap");
  EXPECT_EQ(grey.at(0, 0), 32.0 / 255);
  EXPECT_EQ(grey.at(255, 0), 224.0 / 255);
  EXPECT_EQ(hg::getappdata(hfig, "SaveStatus"), rt::Value(0));
  // The bar was redrawn: its column shows the grey levels.
  const rt::Value now = hg::get(hg::handles_of(hg::get(frame, "UserData").field("children"))[0], "CData");
  EXPECT_NE(now, column);
  const std::size_t pixels = now.dims()[0] * now.dims()[1];
  ASSERT_EQ(now.numel(), 3 * pixels);
  for (std::size_t k = 0; k < pixels; ++k) {
    EXPECT_EQ(now[k], now[k + pixels]) << k;
    EXPECT_EQ(now[k], now[k + 2 * pixels]) << k;
  }
}

}  // namespace
