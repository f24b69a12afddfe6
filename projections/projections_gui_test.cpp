// The isochronal and perspective windows opened by the keys 7 and 8 of a real main window and
// drawn on screen; their pictures are kept in build/screenshots/isochronal.png and
// perspective.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>

#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace {

using ProjectionsGui = gn::testing::MapsGuiTest;

hg::Handle newest(const char* tag) {
  const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}});
  return w.empty() ? NAN : w.front();
}

// Two blocks, east and west of the view point, a third straight ahead to the north.
hg::Handle townwindow() {
  const hg::Handle fig = gn::createmainwindow();
  hg::set(fig, "Name", "town.gnomara  -  GNOMARA 4.2");
  hg::setappdata(fig, "Latitude", rt::Value(45.0));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  gn::createprism(fig, rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}}).to_value());
  gn::createprism(fig, rt::Matrix({{-14, -6}, {-8, -6}, {-8, 2}, {-14, 2}}).to_value());
  gn::createprism(fig, rt::Matrix({{-4, 15}, {4, 15}, {4, 22}, {-4, 22}}).to_value());
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
  gn::updatemesh0(fig);
  return fig;
}

TEST_F(ProjectionsGui, IsochronalWindowOfAMainWindow) {
  const hg::Handle fig = townwindow();
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('7'));
  const hg::Handle w = newest("IsochronalProjection");
  ASSERT_TRUE(hg::ishandle(w));
  // The emissivity map (key m twice) under the masks of the blocks.
  hg::key(w, hg::key_of_character('m'));
  hg::key(w, hg::key_of_character('m'));
  const hg::Handle ax = gn::getappdata1(w, "axes").scalar();
  EXPECT_FALSE(hg::findall(ax, {{"Tag", rt::Value("mask")}}).empty());
  const QImage picture = showandsave(w, "isochronal");
  ASSERT_FALSE(picture.isNull());
  // Noon of 21 June at latitude 45 (y = 0 on the December-cut chart is 21 December): the
  // map's colour, not the white background.
  const QColor noon = picture.pixelColor(gn::testing::pixelof(ax, 12, 182.5 + 182.5, picture.height()));
  EXPECT_FALSE(noon.red() > 250 && noon.green() > 250 && noon.blue() > 250);
}

TEST_F(ProjectionsGui, PerspectiveWindowOfAMainWindow) {
  const hg::Handle fig = townwindow();
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('8'));
  const hg::Handle w = newest("Perspective");
  ASSERT_TRUE(hg::ishandle(w));
  const QImage picture = showandsave(w, "perspective");
  ASSERT_FALSE(picture.isNull());
  // Sky at the top, ground at the bottom, the northern block in the middle.
  const QColor top = picture.pixelColor(picture.width() / 2, 5);
  const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() - 5);
  EXPECT_GT(top.blue(), top.red());
  EXPECT_GT(bottom.red(), bottom.blue());
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2 - 10);
  EXPECT_NE(middle, top);
}

}  // namespace
