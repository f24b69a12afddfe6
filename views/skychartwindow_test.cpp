// The separate sky-chart window opened from a real main window: its copy of the chart,
// registration, square resize, sharp edges and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "scene/modelwindow_testutil.hpp"
#include "views/skychartwindow.hpp"
#include "views/viewbackgrounds.hpp"
#include "views/viewkeys.hpp"
#include "views/views_testutil.hpp"

namespace {

using gn::testing::ViewsTest;
using rt::Value;

// Opening takes the recorded size as it stands: 500 by 300 stays unsquared, since only a resize
// makes the window square.
TEST_F(ViewsTest, KeyOneOpensASkyChartWindowOfTheMainWindow) {
  hg::setappdata(fig, "FigureSize1D", Value::row({500, 300}));
  const hg::Handle w1 = skychart();
  ASSERT_TRUE(hg::ishandle(w1));
  EXPECT_EQ(hg::get_string(w1, "Visible"), "on");
  const Value p = hg::get(w1, "Position");
  EXPECT_EQ(p[2], 500);
  EXPECT_EQ(p[3], 300);
  EXPECT_EQ(hg::get_string(w1, "Name").find("untitled.gnomara (Projection)  -  GNOMARA "), 0u);
  const hg::Handle ax = hg::getappdata(w1, "axesS").scalar();
  EXPECT_EQ(hg::get_double(ax, "Parent"), w1);
  // The chart's record still names the main window's plan axes, so code acting on axes2D from this
  // window would change the main plan.
  EXPECT_EQ(hg::getappdata(w1, "axes2D"), hg::getappdata(fig, "axes2D"));
  EXPECT_EQ(hg::getappdata(w1, "ShowTitle"), Value(0.0));
  EXPECT_EQ(hg::get_string(hg::getappdata(w1, "title")[1], "Visible"), "off");
  // A click on the copied sun marker hides it, not the main window's.
  const hg::Handle sun = hg::getappdata(w1, "handles").field("sun").scalar();
  hg::get_callback(sun, "ButtonDownFcn").run();
  EXPECT_EQ(hg::get_string(sun, "Visible"), "off");
  // The sun was just found hidden in the copy, so this expects "on" for the main window's own
  // marker, which shows that the two are separate objects.
  EXPECT_EQ(hg::get_string(hg::getappdata(fig, "handles").field("sun").scalar(), "Visible"),
            hg::get_string(sun, "Visible") == "off" ? "on" : "off");

  hg::figure(fig);
  const hg::Handle w2 = skychart();
  // The main window lists its charts in opening order. Closing w1 takes out that entry alone, and
  // the main window itself stays open.
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara1D"), Value::row({w1, w2}));
  hg::figure(fig);
  app.close(w1);
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara1D"), Value::row({w2}));
  EXPECT_TRUE(hg::ishandle(fig));
}

TEST_F(ViewsTest, ResizingSquaresTheSkyChartWindow) {
  const hg::Handle w = skychart();
  // An off-origin corner is set first, so that a resize that moved the window would show in the
  // checks of p[0] and p[1].
  hg::set(w, "Position", Value::row({100, 120, 500, 500}));
  // The main window is made current so that the resize has to act on the window it is given and
  // not on the current one.
  hg::figure(fig);
  hg::resize(w, 640, 480);
  const Value p = hg::get(w, "Position");
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[1], 120);
  EXPECT_EQ(p[2], 480);
  EXPECT_EQ(p[3], 480);
  EXPECT_EQ(hg::get_string(fig, "Tag"), "Gnomara");
}

// Checks sharpedgeangle alone, then through the dialog. Typed numbers are rounded and then held
// within the range: 33.5 gives 34, 0.4 rounds to 0 and is raised to 1, and 95 is lowered to 90.
// Infinity and NaN count as no number, like plain letters.
TEST_F(ViewsTest, LimitAngleIsAWholeDegreeFromOneToNinety) {
  struct Case {
    const char* typed;
    bool number;
    double alpha;
  };
  for (const Case& c :
       {Case{"95", true, 90}, Case{"0.4", true, 1}, Case{"33.5", true, 34}, Case{"-5", true, 1},
        Case{"abc", false, 0}, Case{"Inf", false, 0}, Case{"NaN", false, 0}}) {
    double a = 0;
    EXPECT_EQ(gn::sharpedgeangle(c.typed, a), c.number) << c.typed;
    if (c.number) {
      EXPECT_EQ(a, c.alpha) << c.typed;
    }
  }
  const hg::Handle w = skychart();
  // The answer has to be prepared before the key is sent, because the key handler stays in the
  // dialog until it is closed. The field starts with the window's present angle, 20.
  app.whenWaiting([this] {
    EXPECT_EQ(hg::get_string(app.byTag("Edit1"), "String"), "20");
    hg::set(app.byTag("Edit1"), "String", "33.5");
    app.click(app.byTag("OK"));
  });
  app.key(w, 'E');
  EXPECT_EQ(hg::getappdata(w, "SharpEdgeAngle"), Value(34.0));
  // The new angle goes into the chart's record only; the main window keeps its 20.
  EXPECT_EQ(hg::getappdata(fig, "SharpEdgeAngle"), Value(20.0));
}

// Both windows get a saved view with plan limits, so that F1 and F2 would have something to act on
// if they reached planfunctionkey. F1 would then move IndiceView from 0 to 1, and F2 would save a
// view.
TEST_F(ViewsTest, FunctionKeysOfTheSkyChartLeaveTheMainPlanAlone) {
  const hg::Handle w = skychart();
  Value views = Value::cell(1, 7);
  views.cell_ref(0) = Value("view1");
  // Counted from zero, cell 5 of this single row is the one planfunctionkey tests to see whether a
  // view has plan limits.
  views.cell_ref(5) = Value::row({0, 1});
  views.cell_ref(6) = Value::row({0, 1});
  hg::setappdata(fig, "SavedViews", views);
  hg::setappdata(w, "SavedViews", views);
  hg::setappdata(fig, "IndiceView", Value(0.0));
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const Value xlim = hg::get(ax, "XLim");
  // These events carry a key name and no character, the form in which skykeys returns at once.
  for (const char* key : {"f1", "f2"}) app.key(w, hg::KeyEvent{0, key, {}});
  EXPECT_EQ(hg::get(ax, "XLim"), xlim);
  EXPECT_EQ(hg::getappdata(fig, "IndiceView"), Value(0.0));
  EXPECT_EQ(hg::getappdata(fig, "SavedViews"), views);
  // A plain copy window of the chart that routes keys here is not a sky-chart window.
  hg::setappdata(w, "DisplaySharpEdges", Value(1.0));
  hg::set(w, "Tag", "CopyGnomara");
  // With the tag changed, keyboardfunction1d returns before it reads the key; otherwise "e" would
  // have turned the 1 into 0.
  gn::keyboardfunction1d("e", "", w);
  EXPECT_EQ(hg::getappdata(w, "DisplaySharpEdges"), Value(1.0));
}

TEST_F(ViewsTest, SharpEdgesOfAWallAboveTheViewPoint) {
  const hg::Handle w = skychart();
  // A wall 5 m north of the view point, from the view point's height 1.5 m to 3 m, as the
  // cut leaves it: two triangles of one plane.
  hg::setappdata(w, "X0", Value::matrix(4, 1, {-1, 1, 1, -1}));
  hg::setappdata(w, "Y0", Value::matrix(4, 1, {5, 5, 5, 5}));
  hg::setappdata(w, "Z0", Value::matrix(4, 1, {1.5, 1.5, 3, 3}));
  // Values run down the columns and vertices count from 1, so the triangles are 1-2-3 and 1-3-4.
  // Their shared diagonal 1-3 is no sharp edge, as both normals are (0, -1, 0) and the angle
  // between them is 0, under the limit of 20.
  hg::setappdata(w, "Faces0", Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}));
  hg::setappdata(w, "Fnormals0", Value::matrix(2, 3, {0, 0, -1, -1, 0, 0}));
  hg::setappdata(w, "ViewPointPosition", Value::row({0, 0, 1.5}));
  hg::setappdata(w, "MaskPrecision", Value(10.0));
  hg::setappdata(w, "SharpEdgeAngle", Value(20.0));
  hg::setappdata(w, "ProjectionType", Value("stereography2"));
  hg::setappdata(w, "NorthAngle", Value(0.0));
  gn::computesharpedges1d(w);
  // Three free edges (the one along the horizon dropped), 15 points and a break each.
  const Value X = hg::getappdata(w, "Xav"), Y = hg::getappdata(w, "Yav"),
              Z = hg::getappdata(w, "Zav");
  // Three edges of 16 entries make 48, with the breaks at 15, 31 and 47. The assertion stops the
  // test before the loops below index past a shorter result.
  ASSERT_EQ(X.numel(), 48u);
  for (std::size_t e = 0; e < 3; ++e) EXPECT_TRUE(std::isnan(X[16 * e + 15]));
  // Depth -1 - distance while everything is within 1000 m; North up.
  for (std::size_t i = 0; i < 48; ++i) {
    if (std::isnan(X[i])) continue;
    // No point of the wall is nearer than 5 m, so the depths are at most -1 - 5 = -6.
    EXPECT_LT(Z[i], -5);
    EXPECT_GT(Y[i], 0);
  }
  // North at 90°: a point along the plan +x lands on the chart's +y axis.
  hg::setappdata(w, "X0", Value::matrix(4, 1, {5, 5, 5, 5}));
  hg::setappdata(w, "Y0", Value::matrix(4, 1, {-1, 1, 1, -1}));
  // The wall now stands 5 m along +x and reaches 1 m to each side, so its bearings stay within
  // about 11° of that axis.
  hg::setappdata(w, "NorthAngle", Value(90.0));
  gn::computesharpedges1d(w);
  const Value X2 = hg::getappdata(w, "Xav"), Y2 = hg::getappdata(w, "Yav");
  for (std::size_t i = 0; i < X2.numel(); ++i)
    if (!std::isnan(X2[i])) {
      // The turned points must lie within 45° of the chart's +y axis; the small tolerance absorbs
      // rounding.
      EXPECT_GT(Y2[i], std::abs(X2[i]) - 1e-9);
    }
  // "e" hides the line and shows it again with the window's foreground colour.
  gn::updatefigure1d(w);
  const hg::Handle line = hg::findall(w, {{"Tag", Value("sharp_edges")}})[0];
  app.key(w, 'e');
  EXPECT_TRUE(hg::get(line, "XData").isempty());
  app.key(w, 'e');
  EXPECT_EQ(hg::get(line, "XData").numel(), 48u);
  // No cut mesh: no edges.
  hg::setappdata(w, "Faces0", Value());
  // The 48 entries of the earlier run are still stored, so an empty result shows that computing
  // without faces clears them.
  gn::computesharpedges1d(w);
  EXPECT_TRUE(hg::getappdata(w, "Xav").isempty());
}

}  // namespace

namespace {

TEST_F(ViewsTest, WhiteBackgroundDrawsTheChartInBlack) {
  // The main window is black before the chart opens, so the chart must take over that colour, and
  // the later change to white is a real change.
  hg::setappdata(fig, "BackGroundColor", Value::row({0, 0, 0}));
  const hg::Handle w = skychart();
  const Value white = Value::row({1, 1, 1}), black = Value::row({0, 0, 0});
  EXPECT_EQ(hg::get(w, "Color"), black);
  gn::changebackgroundcolor1d(w, white);
  const rt::Value h = hg::getappdata(w, "handles");
  // A field may hold several handles under one tag; the first stands for them here.
  for (const char* tag : {"cercle1", "Nord", "NordSud"})
    EXPECT_EQ(hg::get(hg::handles_of(h.field(tag)).front(), "Color"), black) << tag;
  // The disc behind the marks takes the background colour itself, not the contrasting one.
  EXPECT_EQ(hg::get(h.field("patch1D").scalar(), "FaceColor"), white);
}


TEST_F(ViewsTest, SkyChartFontKeysAndKeyList) {
  const hg::Handle w = skychart();
  const hg::Handle ax = hg::getappdata(w, "axesS").scalar();
  const std::vector<hg::Handle> texts = hg::findall(ax, {{"Type", Value("text")}});
  // Without a text the loops below would pass without checking anything.
  ASSERT_FALSE(texts.empty());
  hg::set(texts, "FontSize", 12);
  // Sizes follow the table in viewkeys.cpp: 12 goes down to 11, then up to 12 and on to 14, as
  // there is no 13.
  app.key(w, 'f');
  for (hg::Handle t : texts) EXPECT_EQ(hg::get_double(t, "FontSize"), 11);
  app.key(w, 'F');
  app.key(w, 'F');
  for (hg::Handle t : texts) EXPECT_EQ(hg::get_double(t, "FontSize"), 14);
  // "t" is listed but the chart's title stays hidden.
  const Value title = hg::getappdata(w, "ShowTitle");
  app.key(w, 't');
  EXPECT_EQ(hg::getappdata(w, "ShowTitle"), title);
  app.key(w, '?');
  const std::vector<hg::Handle> help = windows("HelpDialog");
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help[0], "Name"), "Available keys for 1D view window");
}


TEST_F(ViewsTest, PrintAndHelpToolsOfThePlanAndSkyChartWindows) {
  // Both windows are opened while the list is built, before the first pass of the loop, so each
  // tool must act on its own window while the other is open too.
  for (const auto& [w, title] : {std::pair{planwindow(), "Available keys for 2D view window"},
                                 std::pair{skychart(), "Available keys for 1D view window"}}) {
    SCOPED_TRACE(title);
    const hg::Handle bar = hg::getappdata(w, "handleMainToolBar").scalar();
    const auto tool = [&](const char* tag) {
      // A tool missing from the bar throws here, so the test fails instead of clicking nothing.
      return hg::findall(bar, {{"Tag", Value(tag)}}).at(0);
    };
    {
      // The block keeps the scripted answers to the print click; a recorded title proves that a
      // dialog was asked for.
      gn::testing::ScriptedDialogs dialogs;  // answers with a cancel
      app.click(tool("print"));
      EXPECT_FALSE(dialogs.title.empty());
    }
    app.click(tool("help"));
    bool shown = false;
    // The first pass may leave its help window open, so the expected title is looked for among all
    // of them instead of counting windows.
    for (hg::Handle h : windows("HelpDialog")) shown = shown || hg::get_string(h, "Name") == title;
    EXPECT_TRUE(shown);
  }
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
