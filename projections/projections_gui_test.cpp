// The projection windows opened by the keys of a real main window and drawn on screen: the
// isochronal and perspective windows (keys 7 and 8), and the sphere, gnomonic and sky-chart-in-
// relief windows and the factor by pixel count (expert keys #, ", @ and £). Their pictures
// are kept in build/screenshots (isochronal.png, perspective.png, sphere.png, gnomonic.png,
// skychart3d.png).
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>
#include <vector>

#include "app/mainwindow.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "maps/masks.hpp"
#include "maps/maskseam_testutil.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "sunchart/projectionswitch.hpp"
#include "ui/appdata.hpp"
#include "ui/windowpictures.hpp"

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
  // The texts over the map read on the screen as in the picture.
  const std::vector<double> texts = hgqt::testing::text_agreements_on_screen(w);
  EXPECT_FALSE(texts.empty());
  for (const double agreement : texts) EXPECT_GT(agreement, hgqt::testing::kTextReads);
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

// The expert keys of the snapshot windows.
struct SnapshotGui : ProjectionsGui {
  void SetUp() override {
    ProjectionsGui::SetUp();
    env.set("GNOMARA_SPECIAL_KEYS", "1");
  }
  // Pixels of the picture that differ from the colour at its corner (the background).
  static int drawn(const QImage& picture) {
    const QColor background = picture.pixelColor(1, 1);
    int n = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) n += picture.pixelColor(x, y) != background;
    return n;
  }
};

TEST_F(SnapshotGui, SphereWindowOfAMainWindow) {
  const hg::Handle fig = townwindow();
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('#'));
  const hg::Handle w = newest("SphereProjection");
  ASSERT_TRUE(hg::ishandle(w));
  const QImage picture = showandsave(w, "sphere");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(drawn(picture), picture.width() * picture.height() / 40) << "the hemisphere and curves";
}

TEST_F(SnapshotGui, GnomonicWindowOfAMainWindow) {
  const hg::Handle fig = townwindow();
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('"'));
  const hg::Handle w = newest("GnomonicProjection");
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_DOUBLE_EQ(hg::get(gn::getappdata1(w, "axes3D").scalar(), "XLim")[1], 2.3523150547392273);
  const QImage picture = showandsave(w, "gnomonic");
  ASSERT_FALSE(picture.isNull());
  // The zenith is free; the eastern block, 6 m away, rises at the right of the square (plan x
  // to the right, not turned by the North angle) and the western one at the left.
  const QColor zenith = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  const int y = picture.height() / 2 + 10;
  EXPECT_NE(picture.pixelColor(picture.width() * 19 / 20, y), zenith);
  EXPECT_NE(picture.pixelColor(picture.width() / 40, y), zenith);
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 8), zenith)
      << "the northern block, 14 m away, is lower than 12 degrees";
}

TEST_F(SnapshotGui, SkyChartInReliefOfAMainWindow) {
  const hg::Handle fig = townwindow();
  gn::changeprojection(fig, "equivalent");
  hg::figure(fig);
  hg::key(fig, hg::key_of_character('@'));
  const hg::Handle w = newest("Projection3D");
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Name"), "Equivalent projection in 3D space");
  const QImage picture = showandsave(w, "skychart3d");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(drawn(picture), picture.width() * picture.height() / 40) << "the masks and cylinder";
}

// The factor counted in the measuring window's own pixels, read from the box it shows.
struct PixelCountGui : SnapshotGui {
  void SetUp() override {
    SnapshotGui::SetUp();
    gn::set_picture_hooks({[](hg::Handle f) { return hgqt::getframe(f); }, {}, {}});
  }
  void TearDown() override {
    gn::set_picture_hooks({});
    SnapshotGui::TearDown();
  }
  std::string measure(hg::Handle fig) {
    std::string shown;
    whenShown("", [&shown](hg::Handle box) {
      const rt::Value text =
          hg::get(hg::findall(box, {{"Tag", rt::Value("MessageBox")}}).at(0), "String");
      for (std::size_t i = 0; i < text.numel(); ++i) shown += (i ? "|" : "") + text.cell_at(i).str();
      hg::delete_object(box);
    });
    hg::figure(fig);
    hg::key(fig, hg::key_of_character(163));
    EXPECT_TRUE(tagged_figure("ComputeFactorByPixels") == 0) << "the measuring window is closed";
    return shown;
  }
  hg::Handle scene(std::vector<double> vp) {
    const hg::Handle fig = gn::createmainwindow();
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    gn::createprism(fig, rt::Matrix({{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}).to_value());
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row(vp));
    gn::updatemesh0(fig, "force");
    gn::updatemasks(fig, "force");
    return fig;
  }
};

TEST_F(PixelCountGui, AnEmptyMaskLeavesTheWholeDiscFree) {
  EXPECT_EQ(measure(scene({0, 0, 50})), "Projection: Stereography|Factor: 100.00 %");
}

TEST_F(PixelCountGui, AFullMaskLeavesNothingFree) {
  EXPECT_EQ(measure(scene({0, 0, 1})), "Projection: Stereography|Factor: 0.00 %");
}

// Masks of two towers meeting along one ray from the view point: the picture the factor is
// counted on (masks black, the disc's free part white, limits -1..1 over the whole window)
// shows no free pixel between them. Without edges on the black copy 7 show on this ray.
TEST_F(PixelCountGui, MasksMeetingAlongOneRayLeaveNoFreePixelBetweenThem) {
  const gn::testing::SeamRay ray{1, 3};
  const hg::Handle fig = gn::testing::seamwindow(ray);
  std::vector<rt::Value> frames;
  gn::set_picture_hooks({[&frames](hg::Handle f) {
                           frames.push_back(hgqt::getframe(f));
                           return frames.back();
                         },
                         {},
                         {}});
  measure(fig);
  ASSERT_EQ(frames.size(), 2u) << "with the masks, then without";
  const double rows = static_cast<double>(frames[0].dims()[0]);
  const double cols = static_cast<double>(frames[0].dims()[1]);
  ASSERT_EQ(rows, cols) << "a square window";
  EXPECT_EQ(gn::testing::whiteonseam(frames[0], ray, cols / 2, rows / 2, cols / 2), 0u);
}

}  // namespace
