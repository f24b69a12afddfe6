// A prism's shadows in plan and 3D and its sky mask on the sun chart, drawn in a real main
// window; the picture is kept in build/screenshots/shadows_masks.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::testing::pixelof;

using ShadowsGui = gn::testing::MapsGuiTest;

TEST_F(ShadowsGui, PrismShadowsAndMask) {
  const hg::Handle fig = gn::createmainwindow();
  gn::createprism(fig, rt::Matrix({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}).to_value());
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, -4, 1}));
  hg::setappdata(fig, "SolidShadows", 1.0);
  const double e = 40 * M_PI / 180, a = 200 * M_PI / 180;  // sun in the south-south-west
  hg::setappdata(
      fig, "directionS",
      rt::Value::row({std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)}));
  gn::updatemesh0(fig);
  gn::updateshadows(fig);
  gn::updatemasks(fig, "exact");
  const rt::Value h = gn::getappdata1(fig, "handles");
  for (const char* p : {"shadows2D", "shadows3D", "Solidshadows3D", "masks"})
    EXPECT_FALSE(hg::get(gn::getfield1(h, p).scalar(), "Faces").isempty()) << p;

  const QImage picture = showandsave(fig, "shadows_masks");
  ASSERT_FALSE(picture.isNull());
  // North of the prism, inside its plan shadow (the sun is in the south-south-west), the
  // translucent grey lies over the white plan.
  const hg::Handle ax2 = gn::getappdata1(fig, "axes2D").scalar();
  const QColor shadow = picture.pixelColor(pixelof(ax2, 0.5, 3, picture.height()));
  EXPECT_LT(shadow.red(), 230) << "no plan shadow";
  EXPECT_GT(shadow.red(), 100) << "the plan shadow is not translucent";
  EXPECT_EQ(shadow.red(), shadow.blue());
}

}  // namespace
