/*
 * Checks the colour bar from the outside: a test builds a view window, writes its settings and
 * colour data, runs a create, refresh or delete action or a simulated drag, then reads back the
 * controls, the axes' limits, the figure's colour map and the renderer. The window is the shared
 * state, so a changed setting shows after the next redraw, and steps within a test build on the
 * earlier ones. Expected positions are worked out by hand from margins of 4 pixels and a column 20
 * wide. The last test calls the picture and resampling functions directly, without a window.
 */
#include "colormaps/colorbar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "colormaps/colormaps_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using Strings = std::vector<std::string>;
using gn::testing::ColourTest;

// The helpers find the axes through the window's `axes3D` appdata, the same entry the redraw uses,
// so what they read is what the bar has set.
struct ColorBar : ColourTest {
  // A patch of the window's axes holding these colour values.
  static hg::Handle mapped(hg::Handle fig, const std::vector<double>& cdata) {
    // One triangle is enough because the tests look at the range of the colour values, not at the
    // drawing. The number of values need not match the three vertices: some cases pass two or
    // none.
    const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
    return hg::patch(ax, {{"Faces", rt::Value::row({1, 2, 3})},
                          {"Vertices", rt::Matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).to_value()},
                          {"CData", rt::Value::column(cdata)},
                          {"FaceColor", "interp"}});
  }
  static rt::Value clim(hg::Handle fig) {
    return hg::get(hg::getappdata(fig, "axes3D").scalar(), "CLim");
  }
  static hg::Rect frame(hg::Handle fig) { return hg::pixel_position(gn::colorbarframe(fig)); }
};

TEST_F(ColorBar, LimitsLabelsFactorAndClockTimes) {
  struct Case {
    const char* what;
    std::vector<double> cdata;  // empty: a patch without colour data
    // Goes into `ColorBarCLim`. Empty leaves the limits to the colour data; a numeric pair
    // overrides that data.
    rt::Value fixed;
    const char* title;
    double nlab;
    std::vector<double> limits;
    Strings labels;  // then the title, then the factor texts
  };
  // A factor appears from 10000 upwards and from 0.01 downwards, both ends included: 25000 is
  // shown as 2.50 with x10 and 4, 0.005 as 5.00 with x10 and -3. Without a factor the upper limit
  // sets the decimals: two for 9.99, one for 50, none for 500. Equal data values widen to 5..6 so
  // the range is not zero, and a NaN among fixed limits gives 0..1, not the data's 7..9. Clock
  // labels round to the minute: 7.999 hours is 479.94 minutes, hence 08:00.
  const std::vector<Case> cases = {
      {"no colour data", {}, {}, "kW", 5, {0, 1}, {"0.00", "0.25", "0.50", "0.75", "1.00", "kW"}},
      {"one value", {5, 5, 5}, {}, "kW", 3, {5, 6}, {"5.00", "5.50", "6.00", "kW"}},
      {"large values",
       {0, 25000, 100},
       {},
       "kWh/m²",
       3,
       {0, 25000},
       {"0.00", "1.25", "2.50", "kWh/m²", "x10", "4"}},
      {"small values", {0, 0.005}, {}, "%", 2, {0, 0.005}, {"0.00", "5.00", "%", "x10", "-3"}},
      {"limit 0.01 takes a factor",
       {},
       rt::Value::row({0, 0.01}),
       "",
       2,
       {0, 0.01},
       {"0.00", "1.00", "", "x10", "-2"}},
      {"limit 0.011 does not",
       {},
       rt::Value::row({0, 0.011}),
       "",
       2,
       {0, 0.011},
       {"0.00", "0.01", ""}},
      {"limit 10000 takes a factor",
       {},
       rt::Value::row({0, 10000}),
       "",
       2,
       {0, 10000},
       {"0.00", "1.00", "", "x10", "4"}},
      {"limit 9999 does not", {}, rt::Value::row({0, 9999}), "", 2, {0, 9999}, {"0", "9999", ""}},
      {"tens", {}, rt::Value::row({0, 50}), "", 3, {0, 50}, {"0.0", "25.0", "50.0", ""}},
      {"hundreds", {}, rt::Value::row({0, 500}), "", 3, {0, 500}, {"0", "250", "500", ""}},
      {"below ten", {}, rt::Value::row({0, 9.99}), "", 2, {0, 9.99}, {"0.00", "9.99", ""}},
      {"fixed limits with NaN",
       {7, 9},
       rt::Value::row({std::nan(""), 3}),
       "",
       2,
       {0, 1},
       {"0.00", "1.00", ""}},
      {"hours",
       {0, 24},
       {},
       "hours",
       9,
       {0, 24},
       {"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "24:00", "hours"}},
      {"hours rounded to the minute",
       {},
       rt::Value::row({0, 7.999}),
       "h",
       2,
       {0, 7.999},
       {"00:00", "08:00", "h"}},
      {"Hours is no clock title", {0, 24}, {}, "Hours", 2, {0, 24}, {"0.0", "24.0", "Hours"}},
  };
  // Each case gets its own window, so no setting or patch of an earlier case can reach the next
  // one's limits.
  for (const Case& c : cases) {
    const hg::Handle fig = viewwindow();
    mapped(fig, c.cdata.empty() ? std::vector<double>{} : c.cdata);
    setting(fig, "ColorBarCLim", c.fixed);
    setting(fig, "ColorBarTitle", rt::Value(c.title));
    setting(fig, "ColorBarLabels", rt::Value(c.nlab));
    gn::gnomaracolorbar(fig);
    EXPECT_EQ(clim(fig).to_doubles(), c.limits) << c.what;
    // The order counts as well: labels from the lowest value up, then the title, then "x10" and
    // its exponent when there is a factor. An empty title still has its control and so an empty
    // text.
    EXPECT_EQ(texts(fig), c.labels) << c.what;
    hg::delete_object(fig);
  }
}

TEST_F(ColorBar, HiddenPicturesAndOtherObjectsDoNotCount) {
  const hg::Handle fig = viewwindow();
  mapped(fig, {2, 3});
  // The three ranges are nested, so a patch counted by mistake shows in the result: the hidden one
  // would widen 2..3 to -50..100, the one tagged "image" to -70..170.
  hg::set(mapped(fig, {-50, 100}), "Visible", "off");
  hg::set(mapped(fig, {-70, 170}), "Tag", "image");
  gn::gnomaracolorbar(fig);
  EXPECT_EQ(clim(fig).to_doubles(), (std::vector<double>{2, 3}));
}

TEST_F(ColorBar, OneFrameWhateverTheCreationsAndItsPartsInOrder) {
  const hg::Handle fig = viewwindow();
  gn::gnomaracolorbar(fig);
  // The second call finds the bar of the first and must redraw it, not add another.
  gn::gnomaracolorbar(fig);
  EXPECT_EQ(hg::findobj(fig, {{"Tag", rt::Value("GnomaraColorBar")}}).size(), 1u);
  // Column, 9 labels, title: the old parts are gone.
  const std::vector<hg::Handle> p = parts(fig);
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(hg::get_string(p[0], "Style"), "pushbutton");
  // The picture has one row per pixel of the column's height, so it fills the control without
  // scaling.
  EXPECT_EQ(hg::get(p[0], "CData").dims(),
            (rt::Dims{static_cast<std::size_t>(hg::get(p[0], "Position")[3]), 20, 3}));
  // The 11 parts plus the frame itself.
  EXPECT_EQ(hg::findall(fig, {{"Type", rt::Value("uicontrol")}}).size(), 12u);
  // Labels and title take no mouse presses themselves; the press callback that starts a drag sits
  // on the frame. The loop starts at 1 because part 0 is the column.
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_EQ(hg::get_string(p[i], "HitTest"), "off");
  EXPECT_EQ(hg::get_string(gn::colorbarframe(fig), "ButtonDownFcn"), "gnomara('PrepareMoveFCB')");
}

// A bar drawn again keeps its controls where it has as many (a new colour map, new limits),
// makes new ones where their number changes (a factor comes), and shows in every case what a
// bar made afresh shows.
TEST_F(ColorBar, ABarDrawnAgainShowsWhatAFreshBarShows) {
  const hg::Handle fig = viewwindow();
  const hg::Handle p = mapped(fig, {2, 3, 4});
  gn::gnomaracolorbar(fig);
  struct Case {
    const char* what;
    std::function<void()> change;
    // Whether the redraw must keep the very same handles in the same order. It may do so while the
    // number of parts stays at 11; a factor adds two texts and makes it 13.
    bool same_controls;
  };
  // The order matters: all cases run on one window, and "the factor goes" needs the factor that
  // the case before it brought.
  const Case cases[] = {
      {"new colour map",
       [&] { hg::setappdata(fig, "ColorMap", rt::Matrix({{1, 0, 0}, {0, 0, 1}}).to_value()); }, true},
      {"new limits", [&] { hg::set(p, "CData", rt::Value::column({-7, 3, 12})); }, true},
      {"a factor comes", [&] { hg::set(p, "CData", rt::Value::column({0, 25000, 100})); }, false},
      {"the factor goes", [&] { hg::set(p, "CData", rt::Value::column({1, 2, 3})); }, false},
  };
  // "Position" must stay at index 1: the comparison below reads it from there for its tolerance
  // check and skips it in the exact one.
  const char* shown[] = {"Style", "Position", "String", "CData", "FontSize", "HorizontalAlignment",
                         "BackgroundColor", "ForegroundColor", "Enable", "HitTest"};
  for (const Case& c : cases) {
    const std::vector<hg::Handle> before = parts(fig);
    c.change();
    gn::gnomaracolorbar(fig);
    const std::vector<hg::Handle> again = parts(fig);
    EXPECT_EQ(again == before, c.same_controls) << c.what;
    // The values are copied out now because the delete below destroys the controls they are read
    // from.
    std::vector<std::vector<rt::Value>> seen;
    for (const hg::Handle h : again) {
      seen.emplace_back();
      for (const char* name : shown) seen.back().push_back(hg::get(h, name));
    }
    gn::gnomaracolorbar("delete", fig);
    gn::gnomaracolorbar(fig);
    const std::vector<hg::Handle> fresh = parts(fig);
    ASSERT_EQ(fresh.size(), seen.size()) << c.what;
    // Positions are placed from where the frame stands, to the last bits of a pixel.
    for (std::size_t k = 0; k < fresh.size(); ++k) {
      for (std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(hg::get(fresh[k], "Position")[j], seen[k][1][j], 1e-9) << c.what << ", part " << k;
      for (std::size_t i = 0; i < std::size(shown); ++i) {
        if (i == 1) continue;
        EXPECT_EQ(hg::get(fresh[k], shown[i]), seen[k][i]) << c.what << ", part " << k << ", " << shown[i];
      }
    }
    // Counts every control of the window, the frame included, so a part left behind by a redraw or
    // a delete would show here.
    EXPECT_EQ(hg::findall(fig, {{"Type", rt::Value("uicontrol")}}).size(), fresh.size() + 1) << c.what;
  }
}

TEST_F(ColorBar, PlacementByCode) {
  gn::testing::SquareMeasure measure;
  const hg::Handle fig = viewwindow(400, 501);
  setting(fig, "ColorBarTitle", rt::Value("x"));
  // 9 labels 16 high, title 16 high, font 10: height 167 + 8 gaps, 200 with gaps of 4.125.
  setting(fig, "ColorBarVerticalSpacing", rt::Value(4.125));
  struct Case {
    const char* code;
    double x, y;
  };
  // Width: 4 + 20 + 2 + label "0.00" (32) + 2 = 60.
  for (const Case& c :
       {Case{"MR", 400 - 4 - 60, 150.5}, Case{"UR", 336, 501 - 4 - 200}, Case{"BR", 336, 4},
        Case{"UL", 4, 297}, Case{"ML", 4, 150.5}, Case{"BL", 4, 4}}) {
    // The first letter gives the height in the window, the second the side. "M" centres the bar:
    // (501 - 200) / 2 = 150.5, a half pixel that must not be rounded away.
    setting(fig, "ColorBarPosition", rt::Value(c.code));
    gn::gnomaracolorbar(fig);
    EXPECT_EQ(frame(fig), (hg::Rect{c.x, c.y, 60, 200})) << c.code;
    // The labels follow the frame: label 1 at the bottom, beside the column.
    const hg::Rect l1 = hg::pixel_position(parts(fig)[1]);
    // Positions count from 1, hence the - 1 when an offset inside the frame is added to the
    // frame's corner. For "MR" the label starts at 336 - 1 + 26 = 361.
    EXPECT_EQ(l1[0], c.x - 1 + 4 + 20 + 2) << c.code;
    EXPECT_EQ(l1[1], c.y - 1 + 2) << c.code;
  }
}

TEST_F(ColorBar, FittingToTheWindowAndAMinimumInATinyOne) {
  const hg::Handle fig = viewwindow(300, 600);
  setting(fig, "ColorBarMaximiseHeight", rt::Value(1));
  // The height must not depend on the number of labels: 600 less two margins of 4 is 592 each
  // time.
  for (double nlab : {3.0, 9.0, 15.0}) {
    setting(fig, "ColorBarLabels", rt::Value(nlab));
    gn::gnomaracolorbar(fig);
    EXPECT_DOUBLE_EQ(frame(fig)[3], 592) << nlab;
  }
  // Too small for the bar: squeezed, never a negative height, held at the lower margin.
  setting(fig, "ColorBarMaximiseHeight", rt::Value(0));
  // The bar still has the 15 labels of the last pass, so 14 label steps, and the column keeps 14
  // pixels although the window is only 30 high.
  hg::set(fig, "Position", rt::Value::row({100, 100, 300, 30}));
  gn::gnomaracolorbar("refresh", fig);
  const hg::Rect r = frame(fig);
  EXPECT_GT(r[3], 0);
  EXPECT_EQ(r[1] + r[3], 30 - 4);  // "UL": under the top margin
  const std::vector<hg::Handle> p = parts(fig);
  EXPECT_GE(hg::get(p[0], "Position")[3], 14);  // one pixel per label step at least
  EXPECT_EQ(hg::get(p[0], "CData").rows(), 14u);
}

TEST_F(ColorBar, MatchFlipAndRenderer) {
  const hg::Handle fig = viewwindow();
  mapped(fig, {0, 10});
  setting(fig, "ColorBarMatch", rt::Value(1));
  gn::gnomaracolorbar(fig);
  const rt::Matrix cmap = rt::Matrix::from_value(hg::get(fig, "Colormap"));
  // Nine labels enclose eight intervals, and matching gives each interval one colour. Row 0
  // colours the lowest values, so blue comes first and red last.
  ASSERT_EQ(cmap.rows, 8u);
  EXPECT_EQ(cmap.row_values(0), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(cmap.row_values(7), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "zbuffer");
  // Eight bands: each band edge lies at a label centre, to the nearest pixel.
  const std::vector<hg::Handle> p = parts(fig);
  const rt::Value img = hg::get(p[0], "CData");
  const std::size_t Hc = img.rows();
  // Labels are equally high, so the distance between two lower edges is also the distance between
  // their centres.
  const double step = hg::get(p[2], "Position")[1] - hg::get(p[1], "Position")[1];
  // Collects the rows where the colour changes, looking at the first pixel column. The picture is
  // stored column by column, then by channel, so channel ch of row r lies at r + Hc * 20 * ch. The
  // break counts a row once even when several channels change there.
  std::vector<std::size_t> edges;
  for (std::size_t r = 1; r < Hc; ++r)
    for (std::size_t ch = 0; ch < 3; ++ch)
      if (img[r + Hc * 20 * ch] != img[r - 1 + Hc * 20 * ch]) {
        edges.push_back(r);
        break;
      }
  ASSERT_EQ(edges.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(double(edges[k]), (k + 1) * step, 1.0) << k;
  EXPECT_EQ(img[0 + Hc * 20 * 0], 1);  // top: red, the highest value
  // Off again: the window's own renderer and the whole map.
  setting(fig, "ColorBarMatch", rt::Value(0));
  gn::gnomaracolorbar("refresh", fig);
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  EXPECT_EQ(hg::get(fig, "Colormap"), hg::getappdata(fig, "ColorMap"));
  // Flipped: the first colour of the map on top, colouring the highest values.
  setting(fig, "ColorBarFlip", rt::Value(1));
  gn::gnomaracolorbar("refresh", fig);
  EXPECT_EQ(rt::Matrix::from_value(hg::get(fig, "Colormap")).row_values(255),
            (std::vector<double>{0, 0, 1}));
  // The red channel of the top row: 0 because blue is now on top, where it was 1 before the flip.
  EXPECT_EQ(hg::get(parts(fig)[0], "CData")[0 + 0], 0);
  // The map itself is never changed by a redraw; a window that always wants the z-buffer gets it.
  hg::setappdata(fig, "ColorBarAlwaysZbuffer", rt::Value(1));
  gn::gnomaracolorbar("refresh", fig);
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "zbuffer");
  EXPECT_EQ(rt::Matrix::from_value(hg::getappdata(fig, "ColorMap")).row_values(0),
            (std::vector<double>{0, 0, 1}));
}

TEST_F(ColorBar, FactorFontSizes) {
  for (const auto& [size, x10, expo] : {std::tuple{10.0, 8.0, 8.0}, std::tuple{14.0, 12.0, 10.0}}) {
    const hg::Handle fig = viewwindow();
    // The upper limit of 25000 brings the factor, so the last two parts are "x10" and the
    // exponent. Without it they would be a label and the title.
    mapped(fig, {0, 25000});
    setting(fig, "ColorBarFontSize", rt::Value(size));
    gn::gnomaracolorbar(fig);
    const std::vector<hg::Handle> p = parts(fig);
    EXPECT_EQ(hg::get_double(p[p.size() - 2], "FontSize"), x10);
    EXPECT_EQ(hg::get_double(p[p.size() - 1], "FontSize"), expo);
    hg::delete_object(fig);
  }
}

TEST_F(ColorBar, OneColourMapWithMatch) {
  const hg::Handle fig = viewwindow();
  hg::setappdata(fig, "ColorMap", rt::Value::row({0.2, 0.4, 0.6}));
  setting(fig, "ColorBarMatch", rt::Value(1));
  gn::gnomaracolorbar(fig);
  // Matching asks for one colour per label interval, but a single row leaves nothing to
  // interpolate, so the map is that row twice.
  EXPECT_EQ(hg::get(fig, "Colormap"), rt::Matrix({{0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}}).to_value());
}

TEST_F(ColorBar, DeleteRefreshAndMissingSettings) {
  const hg::Handle fig = viewwindow();
  gn::gnomaracolorbar("refresh", fig);  // no bar: nothing drawn, nothing set
  EXPECT_TRUE(std::isnan(gn::colorbarframe(fig)));
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "painters");
  setting(fig, "ColorBarMatch", rt::Value(1));
  gn::gnomaracolorbar(fig);
  gn::gnomaracolorbar("delete", fig);
  EXPECT_TRUE(std::isnan(gn::colorbarframe(fig)));
  EXPECT_TRUE(hg::findall(fig, {{"Type", rt::Value("uicontrol")}}).empty());
  // Delete goes back to the renderer stored in the window's appdata, "opengl", not to the
  // "painters" the figure had before the bar was drawn.
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  gn::gnomaracolorbar("delete", fig);  // twice is harmless
  hg::rmappdata(fig, "ColorMap");
  // The colour map has no default: creating a bar without it throws.
  EXPECT_THROW(gn::gnomaracolorbar(fig), rt::RuntimeError);
}

TEST_F(ColorBar, DragDropsInsideTheMarginsAndKeepsItsPlace) {
  const hg::Handle fig = viewwindow(400, 501);
  gn::gnomaracolorbar(fig);
  const hg::Rect r0 = frame(fig);
  const double x = r0[0] + 2, y = r0[1] + r0[3] / 2;  // on the frame, left of the column
  // The first point is the press and the last the release. The bar moves by their difference, +50
  // and -60, whatever the point between them.
  app.dragPixels(fig, {{x, y}, {x + 30, y - 40}, {x + 50, y - 60}});
  const hg::Rect r1 = frame(fig);
  EXPECT_EQ(r1[0], r0[0] + 50);
  EXPECT_EQ(r1[1], r0[1] - 60);
  // The drop replaces the placement code with the frame's four numbers, which later redraws start
  // from.
  EXPECT_EQ(setting(fig, "ColorBarPosition").to_doubles(),
            (std::vector<double>{r1[0], r1[1], r1[2], r1[3]}));
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "WindowButtonUpFcn"), "");
  // Partly out of the window on the right and the top: back at the margins.
  app.dragPixels(fig, {{r1[0] + 2, r1[1] + 10}, {r1[0] + 2 + 1000, r1[1] + 10 + 1000}});
  const hg::Rect r2 = frame(fig);
  EXPECT_EQ(r2[0], 400 - 4 - r2[2]);
  EXPECT_EQ(r2[1], 501 - 4 - r2[3]);
  // A redraw with other settings keeps the dropped corner.
  setting(fig, "ColorBarLabels", rt::Value(5));
  gn::gnomaracolorbar("refresh", fig);
  EXPECT_EQ(frame(fig)[0], r2[0]);
  EXPECT_EQ(frame(fig)[1] + frame(fig)[3], 501 - 4);
  // A plain click is a drag of length zero: the code becomes a position.
  setting(fig, "ColorBarPosition", rt::Value("BL"));
  gn::gnomaracolorbar("refresh", fig);
  app.dragPixels(fig, {{6, 10}});
  EXPECT_EQ(setting(fig, "ColorBarPosition").to_doubles()[0], 4);
}

TEST_F(ColorBar, ABarTallerThanTheWindowEndsAtTheMargin) {
  const hg::Handle fig = viewwindow(400, 100);
  setting(fig, "ColorBarVerticalSpacing", rt::Value(20));
  // Eight gaps of 20 pixels already come to 160, more than the window's 100, so the bar cannot
  // keep its wanted height between both margins. Dropped 30 pixels higher, it must still end up at
  // the lower margin.
  gn::gnomaracolorbar(fig);
  const hg::Rect r = frame(fig);
  app.dragPixels(fig, {{r[0] + 2, r[1] + 5}, {r[0] + 40, r[1] + 35}});
  EXPECT_EQ(frame(fig)[1], 4);
}

TEST_F(ColorBar, ShiftOrMiddlePressSwitchesToAutomaticLimits) {
  const hg::Handle fig = viewwindow();
  mapped(fig, {1, 2});
  setting(fig, "ColorBarCLim", rt::Value::row({0, 10}));
  gn::gnomaracolorbar(fig);
  EXPECT_EQ(clim(fig).to_doubles(), (std::vector<double>{0, 10}));
  const hg::Rect r = frame(fig);
  // A shift press empties the fixed limits and redraws at once, so the data's 1..2 replaces 0..10
  // without a separate refresh.
  app.dragPixels(fig, {{r[0] + 2, r[1] + 10}}, hg::Button::Left, {.shift = true});
  EXPECT_TRUE(setting(fig, "ColorBarCLim").isempty());
  EXPECT_EQ(clim(fig).to_doubles(), (std::vector<double>{1, 2}));
  // With `ColorBarCLim0` filled, the press puts that pair into `ColorBarCLim` instead of leaving
  // it empty.
  setting(fig, "ColorBarCLim0", rt::Value::row({-1, 5}));
  app.dragPixels(fig, {{r[0] + 2, r[1] + 10}}, hg::Button::Middle);
  EXPECT_EQ(setting(fig, "ColorBarCLim").to_doubles(), (std::vector<double>{-1, 5}));
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
}

TEST(ColorBarPictures, ContinuousAndBandedColumns) {
  const rt::Matrix colm({{1, 0, 0}, {0, 0, 1}});
  // Three rows over two colours put the middle row halfway, red 0.5. The index 2 + 3 * 2 * 2 = 14
  // skips two channels of 6 values each to reach blue in the third row.
  const rt::Value c = gn::interpolation1(3, 2, colm);
  EXPECT_EQ(c.dims(), (rt::Dims{3, 2, 3}));
  EXPECT_EQ(c.at(0, 0), 1);
  EXPECT_EQ(c.at(1, 1), 0.5);
  EXPECT_EQ(c[2 + 3 * 2 * 2], 1);  // blue of the bottom row
  // Four rows for two colours make bands of two rows. The 2 is clamped to 1 and the -1 to 0, which
  // leaves red in the first two rows and zeros in the other ten values.
  const rt::Value b = gn::interpolation2(4, 1, rt::Matrix({{2, 0, 0}, {0, 0, -1}}));
  EXPECT_EQ(b.to_doubles(), (std::vector<double>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(gn::InterpolateColormap(colm, 3).row_values(1), (std::vector<double>{0.5, 0, 0.5}));
  EXPECT_EQ(gn::InterpolateColormap(colm, 1).rows, 2u);
}

}  // namespace
