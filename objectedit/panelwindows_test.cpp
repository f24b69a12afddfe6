// The openings editor and its size dialog, driven from a real main window the way a user
// drives them: opening on a panel, the tool bar, the grid, adding, selecting, moving, copying,
// resizing and deleting openings, the exact values of the size dialog, and what reaches the
// panel when the editor is updated or closed.
#include "objectedit/panelwindows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app_testutil.hpp"
#include "app/objectsmenu.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/windowsize.hpp"
#include "platform/graphics/events.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/objectkinds.hpp"
#include "scene/openings.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace {

using rt::Value;
// In an opening's position, given as left, right, bottom and top distances to the edges of the
// face, NaN marks a side that is not anchored.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Values compared with NaN equal to NaN.
void expectsame(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& what = "") {
  // A fatal assertion in a helper returns from the helper alone, which is enough here: it keeps
  // the loop from indexing past the shorter vector.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // NaN compares unequal to itself and would fail the tolerance check, so an expected NaN has to
    // be tested separately.
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "] " << got[i];
    else
      EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
  }
}

// Holds the main window hfig and the editor ed. The helpers below read ed, so a test must assign
// the result of open() to it before it uses ax(), label(), windows() or add().
struct PanelWindowsEditor : gn::testing::MainWindowTest {
  hg::Handle hfig = 0;
  void SetUp() override {
    MainWindowTest::SetUp();
    hfig = gn::createmainwindow();
    hg::setappdata(hfig, "ActiveSun", Value(0.0));
  }
  void TearDown() override {
    // An error raised inside a callback is collected by app instead of reaching the test body, so
    // it is turned into a failure here.
    for (const std::string& e : app.errors()) ADD_FAILURE() << "callback error: " << e;
  }
  hg::Handle newest(const char* kind) const {
    // Taking element 0 relies on findobj listing the latest child first, the same order that
    // windows() and controlpoints() reverse. With no such object, at(0) throws.
    return hg::findobj(gn::appnumber(hfig, "axes2D"), {{"Tag", Value(kind)}}).at(0);
  }
  // A wall 4 m long and 3 m high.
  hg::Handle wall() {
    // The height must be in place before the panel is created, because the creation call receives
    // only the outline.
    hg::setappdata(hfig, "ObjectHeight", Value(3.0));
    gn::createverticalpanel(hfig, rt::Matrix({{0, 0}, {4, 0}}).to_value());
    return newest("Vpanel");
  }
  // The editor opened on panel h; 0 when none opens.
  hg::Handle open(hg::Handle h) {
    // The init call gets no handle, so the panel is passed through SelectedObject and the main
    // window through CurrentFigure; both must be set first.
    hg::setappdata(hfig, "SelectedObject", Value(h));
    hg::set(hg::kRoot, "CurrentFigure", Value(hfig));
    gn::panelwindows("init");
    const auto f = hg::findall(hg::kRoot, {{"Tag", Value("PanelWindows")}});
    // The front entry is the wanted editor only while a single one exists, which is why tests
    // close or delete the previous editor before opening another.
    return f.empty() ? 0 : f.front();
  }
  hg::Handle ed = 0;
  hg::Handle ax() const { return gn::appnumber(ed, "axes"); }
  hg::Handle label(const char* tag) const { return gn::handleof(ed, tag); }
  std::vector<hg::Handle> windows() const {
    std::vector<hg::Handle> h = hg::findobj(ax(), {{"Tag", Value("window")}});
    // Reversed into order of creation: index 0 is the opening added first, and a fresh one comes
    // last.
    std::reverse(h.begin(), h.end());
    return h;
  }
  std::vector<hg::Handle> controlpoints() const {
    std::vector<hg::Handle> h = hg::findobj(ax(), {{"Tag", Value("controlpoint")}});
    // Reversed like windows(), which gives the order bottom, right, top, left that the tests
    // index.
    std::reverse(h.begin(), h.end());
    return h;
  }
  Value record(hg::Handle w) const { return hg::get(w, "UserData"); }
  std::vector<double> position(hg::Handle w) const {
    return record(w).field("position").to_doubles();
  }
  hg::Handle selected() const {
    const Value s = hg::getappdata(ed, "SelectedWindow");
    // With nothing selected the stored value does not have exactly one element, and this reports
    // 0.
    return s.numel() == 1 ? s.scalar() : 0;
  }
  // The editor opened again on its panel holding the one opening r; that opening's patch.
  hg::Handle add(const Value& r) {
    // The panel's handle is kept in the editor, so it must be read before the editor is deleted.
    // The list is then replaced on the panel and drawn afresh by open(), which makes handles taken
    // from the old editor invalid.
    const hg::Handle hs = gn::appnumber(ed, "handleObject");
    hg::setappdata(hs, "windows", gn::windowlist({r}));
    hg::delete_object(ed);
    ed = open(hs);
    return windows().at(0);
  }
  std::string grid() const { return hg::get_string(label("grid"), "String"); }
  std::size_t gridnodes() const {
    const auto g = hg::findobj(ax(), {{"Tag", Value("grille")}});
    // Counts the drawn nodes, both directions together; a hidden or refused grid has no such
    // object and counts 0.
    return g.empty() ? 0 : hg::get(g.at(0), "XData").numel();
  }
  hg::Handle menuitem(const char* label) const {
    // The match is on the exact label. The spacing presets are labelled in centimetres, so "25"
    // stands for 0.25 m.
    for (hg::Handle h : hg::findall(ed, {{"Type", Value("uimenu")}}))
      if (hg::get_string(h, "Label") == label) return h;
    return 0;
  }
};

TEST_F(PanelWindowsEditor, OpensOnAWallWithItsFaceAndAddsNewOpeningsInTheMiddle) {
  ed = open(wall());
  ASSERT_NE(ed, 0);
  EXPECT_EQ(hg::get_string(ed, "Name"), "Edit windows for panel \"Vpanel0001\"");
  EXPECT_EQ(hg::get_string(ed, "WindowStyle"), "modal");
  EXPECT_EQ(hg::get(ax(), "XLim"), Value::row({0, 4}));
  EXPECT_EQ(hg::get(ax(), "YLim"), Value::row({0, 3}));
  EXPECT_EQ(hg::get(ax(), "XTick"), Value::row({0, 4}));
  // No spacing stored yet: the first of the presets below the smaller side, kept on the panel.
  EXPECT_EQ(hg::getappdata(ed, "GridSize"), Value(0.1));
  EXPECT_EQ(hg::getappdata(newest("Vpanel"), "gsize"), Value(0.1));
  EXPECT_EQ(grid(), "ON");
  EXPECT_EQ(hg::get_string(label("gridS"), "String"), "10.0 [cm]");

  app.click(label("Rwindow"));
  app.click(label("Cwindow"));
  ASSERT_EQ(windows().size(), 2u);
  const Value r = record(windows()[0]), c = record(windows()[1]);
  EXPECT_EQ(r.field("type"), Value("rectangle"));
  EXPECT_NEAR(r.field("L").scalar(), 4.0 / 3, 1e-12);
  EXPECT_NEAR(r.field("H").scalar(), 1, 1e-12);
  // Each side is a third of the face, 4/3 by 1, and the distances left and bottom are a third as
  // well, which puts the centre at (2, 1.5).
  expectsame(r.field("position").to_doubles(), {4.0 / 3, NaN, 1, NaN}, "rectangle");
  EXPECT_EQ(c.field("type"), Value("circle"));
  EXPECT_EQ(c.field("radius"), Value(1.0));
  EXPECT_EQ(c.field("npoint"), Value(8.0));
  EXPECT_EQ(c.field("start"), Value(22.5));
  // The distances refer to the circle's bounding box: centre (2, 1.5) less radius 1 gives left 1
  // and bottom 0.5.
  expectsame(c.field("position").to_doubles(), {1, NaN, 0.5, NaN}, "circle");
  EXPECT_EQ(hg::get(windows()[1], "Vertices").rows(), 8u);
  EXPECT_EQ(selected(), 0) << "a new opening is not selected";
}

TEST_F(PanelWindowsEditor, OpensFromTheEntryEditWindowsOfTheObjectsMenu) {
  const hg::Handle w = wall();
  gn::updateobjectsmenu(hfig);
  // Several entries can share the tag, one per object, so the entry of this wall is told apart by
  // the panel handle in its UserData.
  hg::Handle entry = 0;
  for (hg::Handle h : hg::findall(hfig, {{"Tag", Value("preOBJ3")}}))
    if (hg::get(h, "UserData") == Value(w)) entry = h;
  ASSERT_NE(entry, 0);
  app.click(entry);
  const auto f = hg::findall(hg::kRoot, {{"Tag", Value("PanelWindows")}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(hg::getappdata(f[0], "handleObject"), Value(w));
  EXPECT_EQ(hg::getappdata(hfig, "SelectedObject"), Value(w));
}

TEST_F(PanelWindowsEditor, OpensOnADoubleClickOnTheSelectedPanel) {
  const hg::Handle w = wall();
  gn::updateobjectsmenu(hfig);
  for (hg::Handle h : hg::findall(hfig, {{"Tag", Value("preOBJ1")}}))
    if (hg::get(h, "UserData") == Value(w)) app.click(h);
  // The double click is meant to act on a panel that is already selected, so this must hold before
  // going on.
  ASSERT_EQ(hg::getappdata(hfig, "SelectedObject"), Value(w));
  app.doubleClick(w);
  const auto f = hg::findall(hg::kRoot, {{"Tag", Value("PanelWindows")}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(hg::getappdata(f[0], "handleObject"), Value(w));
}

// The first click of the double click arms a drag of the object's mode; released without a
// motion it changes nothing, and the second click opens the editor.
TEST_F(PanelWindowsEditor, OpensOnADoubleClickInEveryEditMode) {
  const hg::Handle w = wall();
  for (const char* mode : {"move", "lift", "height", "rotate", "resize"}) {
    SCOPED_TRACE(mode);
    // Selects the wall again if an earlier pass left nothing selected. The mode is stored after
    // this, so that the mode named by the loop is the one in force at the double click.
    if (hg::getappdata(hfig, "SelectedObject").isempty()) gn::setmodeobject(w);
    hg::setappdata(w, "mode", Value(mode));
    // Taken after the mode is stored and before the click, so a difference in altitude or height
    // can come only from the armed drag.
    const Value before = hg::getappdata(w);
    app.doubleClick(w);
    const auto f = hg::findall(hg::kRoot, {{"Tag", Value("PanelWindows")}});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(hg::getappdata(w, "altitude"), before.field("altitude"));
    EXPECT_EQ(hg::getappdata(w, "height"), before.field("height"));
    // An empty release callback shows that the armed drag was ended and cannot act on a later
    // button release.
    EXPECT_EQ(hg::get_callback(hfig, "WindowButtonUpFcn").text(), "");
    // Escape closes the editor; otherwise the next pass would find two of them, or a stale one.
    app.key(f[0], 27);
  }
}

TEST_F(PanelWindowsEditor, OpensOnlyOnPanels) {
  gn::createprism(hfig, rt::Matrix({{0, 0}, {4, 0}, {4, 4}}).to_value());
  // A prism is no panel, so init opens no editor and open() returns 0.
  EXPECT_EQ(open(newest("Prism")), 0);
  gn::createhorizontalpanel(hfig, rt::Matrix({{0, 0}, {2, 0}, {2, 1}, {0, 1}}).to_value());
  const hg::Handle roof = newest("Hpanel");
  ed = open(roof);
  ASSERT_NE(ed, 0);
  EXPECT_EQ(hg::get(ax(), "XLim"), Value::row({0, 2}));
  EXPECT_EQ(hg::get(ax(), "YLim"), Value::row({0, 1}));
  app.key(ed, 27);
  // Turned a quarter, the face is the turned outline from its least corner: 1 by 2.
  hg::setappdata(roof, "alpha", Value(90.0));
  ed = open(roof);
  // A tolerance is needed here, unlike for the unturned face, because the turned corners come from
  // rounded trigonometry.
  EXPECT_NEAR(hg::get(ax(), "XLim")[1], 1, 1e-12);
  EXPECT_NEAR(hg::get(ax(), "YLim")[1], 2, 1e-12);
  const rt::Matrix v = rt::Matrix::from_value(
      hg::get(hg::findobj(ax(), {{"Tag", Value("Plimits")}}).at(0), "Vertices"));
  // Turned clockwise, the corners (0,0), (2,0), (2,1), (0,1) become (0,0), (0,-2), (1,-2), (1,0).
  // Raising them by 2 brings the least corner to the origin and gives this list, so the order of
  // the vertices is checked too.
  const double want[4][2] = {{0, 2}, {0, 0}, {1, 0}, {1, 2}};
  ASSERT_EQ(v.rows, 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(v(i, 0), want[i][0], 1e-12) << i;
    EXPECT_NEAR(v(i, 1), want[i][1], 1e-12) << i;
    EXPECT_EQ(v(i, 2), 1) << i;
  }
}

TEST_F(PanelWindowsEditor, FirstGridSpacingFollowsTheSmallerSide) {
  struct Case {
    double Lp, Hp, g;
  };
  // Either side can be the smaller one: 0.08 by 5 gives 0.05 and 5 by 0.03 gives 0.025. The
  // spacing must be strictly less than that side, so a side of exactly 0.1 gets 0.05 and not 0.1.
  for (const Case& c : {Case{4, 3, 0.1}, Case{0.08, 5, 0.05}, Case{5, 0.03, 0.025},
                        Case{0.02, 0.02, 0.0125}, Case{0.01, 3, 0.001}, Case{0.1, 1, 0.05}})
    EXPECT_DOUBLE_EQ(gn::firstgridspacing(c.Lp, c.Hp), c.g) << c.Lp << " " << c.Hp;
}

TEST_F(PanelWindowsEditor, GridTooFineForTheFaceIsNotDrawnAndSaysSo) {
  struct Case {
    double length, height;
    const char* message;
  };
  // The smaller side decides and is the one named in the message. At 0.01 m, sides of 2.5 and 1.2
  // are refused, while 0.9 is accepted although the other side is 1.5.
  for (const Case& c :
       {Case{2.5, 3,
             " Grid size too small (0.01) compared to view area length (2.5) ... Not "
             "displaying grid.\n"},
        Case{1.5, 1.2,
             " Grid size too small (0.01) compared to view area length (1.2) ... Not "
             "displaying grid.\n"},
        Case{1.5, 0.9, ""}}) {
    hg::setappdata(hfig, "ObjectHeight", Value(c.height));
    gn::createverticalpanel(hfig, rt::Matrix({{0, 10}, {c.length, 10}}).to_value());
    ed = open(newest("Vpanel"));
    // A negative spacing means a hidden grid whose magnitude is kept, so the click below shows a
    // 0.01 m grid without going through the spacing dialog.
    hg::setappdata(ed, "GridSize", Value(-0.01));
    ::testing::internal::CaptureStdout();
    app.click(label("grid"));  // shows the hidden grid
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
    // The star tells a grid that is switched on but not drawn from one that is visible.
    EXPECT_EQ(grid(), *c.message ? "ON*" : "ON");
    // Nodes include both ends: 1.5 / 0.01 + 1 = 151 along the length and 0.9 / 0.01 + 1 = 91 along
    // the height.
    EXPECT_EQ(gridnodes(), *c.message ? 0u : 151u * 91u);
    EXPECT_EQ(hg::getappdata(ed, "GridSize"), Value(0.01)) << "the spacing stays";
    app.key(ed, 27);
  }
}

TEST_F(PanelWindowsEditor, GridSpacingFromTheDialogThePresetsAndTheSwitch) {
  ed = open(wall());
  struct Case {
    const char* typed;
    double g;
    const char* label;
  };
  // The cases build on one another and are typed in centimetres. "-5" counts by its magnitude,
  // 0.05 m; "0.01" would be 0.0001 m and is raised to 0.001; "abc" and an empty entry keep that
  // value; "2*100" is evaluated to 2 m; "Inf" is refused and leaves 2 m.
  for (const Case& c : {Case{"-5", 0.05, " 5.0 [cm]"}, Case{"0.01", 0.001, " 0.1 [cm]"},
                        Case{"abc", 0.001, " 0.1 [cm]"}, Case{"", 0.001, " 0.1 [cm]"},
                        Case{"2*100", 2, " 2.00 [m]"}, Case{"Inf", 2, " 2.00 [m]"}}) {
    // The answer has to be arranged before the click on the menu, because that click does not
    // return until the dialog is dealt with.
    app.whenWaiting([&] {
      const hg::Handle dlg = hg::findall(hg::kRoot, {{"Tag", Value("Grid spacing")}}).at(0);
      app.typeInto(hg::findall(dlg, {{"Tag", Value("Edit1")}}).at(0), c.typed);
      app.click(hg::findall(dlg, {{"Tag", Value("OK")}}).at(0));
    });
    app.click(menuitem("set spacing"));
    EXPECT_DOUBLE_EQ(hg::getappdata(ed, "GridSize").scalar(), c.g) << c.typed;
    EXPECT_EQ(hg::get_string(label("gridS"), "String"), c.label) << c.typed;
  }
  app.click(menuitem("25"));
  EXPECT_EQ(hg::getappdata(ed, "GridSize"), Value(0.25));
  EXPECT_EQ(hg::get_string(label("gridS"), "String"), "25.0 [cm]");
  for (const char* p : {"10", "25", "50", "100", "200"})
    EXPECT_EQ(hg::get_string(menuitem(p), "Checked"), std::string(p) == "25" ? "on" : "off") << p;
  const std::size_t nodes = gridnodes();
  // At 0.25 m the 4 by 3 face has 4 / 0.25 + 1 = 17 by 3 / 0.25 + 1 = 13 nodes.
  EXPECT_EQ(nodes, 17u * 13u);
  app.click(label("grid"));
  EXPECT_EQ(grid(), "OFF");
  EXPECT_EQ(gridnodes(), 0u);
  // The switch flips the sign alone, so the spacing survives being hidden and comes back on the
  // next click.
  EXPECT_EQ(hg::getappdata(ed, "GridSize"), Value(-0.25));
  EXPECT_EQ(hg::get_string(menuitem("25"), "Checked"), "on") << "the magnitude stays";
  app.click(label("grid"));
  EXPECT_EQ(hg::getappdata(ed, "GridSize"), Value(0.25));
  EXPECT_EQ(gridnodes(), nodes);
  // Closed with the grid hidden: the panel remembers, and the next opening shows no grid.
  app.click(label("grid"));
  // Read now, since the editor that holds the panel's handle is gone after the key.
  const hg::Handle hs = gn::appnumber(ed, "handleObject");
  app.key(ed, 27);
  EXPECT_EQ(hg::getappdata(hs, "gsize"), Value(-0.25));
  ed = open(hs);
  EXPECT_EQ(grid(), "OFF");
  EXPECT_EQ(gridnodes(), 0u);
  // Choosing a preset stores a positive spacing, so it also shows a grid that was hidden.
  app.click(menuitem("10"));
  EXPECT_EQ(grid(), "ON");
  EXPECT_EQ(hg::get_string(menuitem("25"), "Checked"), "off");
}

TEST_F(PanelWindowsEditor, SelectingDeletingAndTheRightClick) {
  ed = open(wall());
  app.click(label("Rwindow"));
  const hg::Handle w = windows().at(0);
  // Delete with nothing selected asks nothing (a question would wait here with no answer).
  app.key(ed, 127);
  EXPECT_EQ(windows().size(), 1u);
  // The new rectangle sits in the middle of the 4 by 3 wall, so this point is inside it.
  app.clickAt(ax(), 2, 1.5);
  EXPECT_EQ(selected(), w);
  EXPECT_EQ(hg::get_double(w, "LineWidth"), 2);
  ASSERT_EQ(controlpoints().size(), 4u);
  // Bottom, right, top, left: the middles of the sides of the 1.333 x 1 rectangle.
  const double xs[] = {2, 4.0 / 3 + 4.0 / 3, 2, 4.0 / 3}, ys[] = {1, 1.5, 2, 1.5};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(hg::get_double(controlpoints()[k], "XData"), xs[k], 1e-12) << k;
    EXPECT_NEAR(hg::get_double(controlpoints()[k], "YData"), ys[k], 1e-12) << k;
  }
  // A click on the bare face unselects.
  app.clickAt(ax(), 0.2, 0.2);
  EXPECT_EQ(selected(), 0);
  EXPECT_TRUE(controlpoints().empty());
  EXPECT_EQ(hg::get_double(w, "LineWidth"), 0.5);

  app.clickAt(ax(), 2, 1.5);
  // The answer is queued first because the key press waits inside the question. It serves one
  // question, so the second press below gets its own.
  app.whenWaiting([&] { app.click(app.byTag("Btn2")); });  // "No"
  app.key(ed, 127);
  EXPECT_EQ(windows().size(), 1u);
  app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // "Yes"
  app.key(ed, 127);
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(selected(), 0);

  // A right click opens the size dialog and leaves no opening selected.
  app.click(label("Cwindow"));
  app.clickAt(ax(), 2, 1.5, 0, hg::Button::Right);
  EXPECT_EQ(selected(), 0);
  const auto dlg = hg::findall(hg::kRoot, {{"Name", Value("Window size & position")}});
  ASSERT_EQ(dlg.size(), 1u);
  // The dialog keeps the handle of its opening, so it has a target although the editor shows none
  // selected.
  EXPECT_EQ(hg::getappdata(dlg[0], "window"), Value(windows().at(0)));
}

TEST_F(PanelWindowsEditor, SnappingToTheGrid) {
  struct Case {
    double x, y, g, sx, sy;
  };
  // A negative spacing, that of a hidden grid, and zero both leave the point unsnapped. Halves
  // round away from zero: at 0.5, the point (0.25, -0.25) goes to (0.5, -0.5).
  for (const Case& c : {Case{1.234, 0.567, 0.1, 1.2, 0.6}, Case{1.234, 0.567, -0.1, 1.234, 0.567},
                        Case{0.25, -0.25, 0.5, 0.5, -0.5}, Case{1.234, 0.567, 0, 1.234, 0.567}}) {
    const auto p = gn::snaptogrid(c.x, c.y, c.g);
    EXPECT_NEAR(p[0], c.sx, 1e-12) << c.g;
    EXPECT_NEAR(p[1], c.sy, 1e-12) << c.g;
  }
}

TEST_F(PanelWindowsEditor, AMovedWindowKeepsItsAnchors) {
  struct Case {
    const char* what;
    Value record;
    double dx, dy;
    std::vector<double> position;
  };
  // Width 1 with right distance 1 on a face 4 wide starts at x = 2. Moved by 0.5 it leaves 0.5 on
  // the right, and the bottom goes from 0.5 to 0.7.
  const Value rect = gn::rectanglewindow(1, 1, {NaN, 1, 0.5, NaN});
  const Value circ = gn::circlewindow(0.5, 8, 22.5, {NaN, 1, NaN, 1});
  // With both sides of an axis given, left and bottom win and the others are cleared to NaN, even
  // without a motion.
  const Value both = gn::rectanglewindow(1, 1, {0.5, 9, 1, 9});
  for (const Case& c : {Case{"rectangle anchored right", rect, 0.5, 0.2, {NaN, 0.5, 0.7, NaN}},
                        Case{"circle anchored right and top", circ, -1, 0, {NaN, 2, NaN, 1}},
                        Case{"circle without motion", circ, 0, 0, {NaN, 1, NaN, 1}},
                        Case{"both numbers, no motion", both, 0, 0, {0.5, NaN, 1, NaN}}}) {
    // The displaced outline is built from the record itself, and movedwindow must work the new
    // distances out from it and the 4 by 3 face.
    gn::PlanPolygon o = gn::windowposition(c.record, 4, 3).outline;
    for (double& x : o.x) x += c.dx;
    for (double& y : o.y) y += c.dy;
    expectsame(gn::movedwindow(c.record, o.x, o.y, 4, 3).field("position").to_doubles(), c.position,
               c.what);
  }
}

TEST_F(PanelWindowsEditor, DraggingMovesTheWindowWithinThePointersReach) {
  ed = open(wall());
  app.click(menuitem("10"));
  const hg::Handle w = add(gn::rectanglewindow(1, 1, {NaN, 1, 0.5, NaN}));
  // From (2.5, 1) to (3.04, 1.16): snapped to (3.0, 1.2), a move of (+0.5, +0.2).
  app.drag(ax(), {{2.5, 1, 0}, {2.8, 1.1, 0}, {3.04, 1.16, 0}});
  // The right distance shrinks by the move, 1 - 0.5 = 0.5, while the bottom distance grows, 0.5 +
  // 0.2 = 0.7; the anchors stay right and bottom.
  expectsame(position(w), {NaN, 0.5, 0.7, NaN});
  EXPECT_EQ(selected(), w);
  EXPECT_EQ(controlpoints().size(), 4u) << "redrawn at the new place";
  // If the motion callback stayed set after the release, the window would go on following the
  // pointer.
  EXPECT_EQ(hg::get_string(ed, "WindowButtonMotionFcn"), "");
  // Beyond the right edge the pointer is held at x = 4: the window moves by 1 only, and its
  // right part stands out of the face.
  app.drag(ax(), {{3, 1.2, 0}, {5, 1.2, 0}, {6, 1.2, 0}});
  // The distance goes negative, 0.5 - 1 = -0.5, and is stored that way rather than clamped to the
  // face.
  expectsame(position(w), {NaN, -0.5, 0.7, NaN});
}

TEST_F(PanelWindowsEditor, ShiftDraggingLeavesACopyBehind) {
  ed = open(wall());
  const hg::Handle w = add(gn::circlewindow(0.5, 8, 22.5, {1, NaN, 1, NaN}));
  // The circle spans 1 to 2 both ways, so the press at its centre hits it; the first modifier flag
  // is Shift.
  app.drag(ax(), {{1.5, 1.5, 0}, {2.5, 1.5, 0}}, hg::Button::Left, {true, false, false});
  ASSERT_EQ(windows().size(), 2u);
  // The dragged patch keeps its handle and takes the move of 1; the copy is the new patch and
  // therefore comes last in windows().
  expectsame(position(w), {2, NaN, 1, NaN});
  const hg::Handle copy = windows()[1];
  expectsame(position(copy), {1, NaN, 1, NaN});
  // Both reach the panel on closing.
  const hg::Handle hs = gn::appnumber(ed, "handleObject");
  app.key(ed, 27);
  EXPECT_EQ(gn::windowcount(hg::getappdata(hs, "windows")), 2u);
}

TEST_F(PanelWindowsEditor, DraggingASideResizesTheRectangleButNotBelowItsLeastSize) {
  ed = open(wall());
  app.click(menuitem("10"));
  // Left 1 and top 1 on a face 3 high put the rectangle at x 1 to 2 and y 1 to 2.
  const hg::Handle w = add(gn::rectanglewindow(1, 1, {1, NaN, NaN, 1}));
  // Control points exist only for the selected opening, so it must be selected before a side can
  // be dragged.
  app.clickAt(ax(), 1.5, 1.5);
  ASSERT_EQ(controlpoints().size(), 4u);
  // The top side (control point 3) from y 2 up to 2.5.
  std::vector<std::string> shown;
  hg::Handle top = controlpoints()[2];
  // The press lands on the control point of the top side and arms resizing, not moving; the
  // callback checked next tells the two apart.
  app.pressAt(ax(), 1.5, 2);
  ASSERT_EQ(hg::get_string(ed, "WindowButtonMotionFcn"), "gnomara('moveCPWIN')");
  // Motion events take pixels, so the target is converted from face coordinates. Press, motion and
  // release are sent separately to look at the state in the middle of the drag.
  const auto px = hg::data_to_pixels(ax(), 1.5, 2.5);
  hg::motion(ed, px[0], px[1]);
  shown = {hg::get_string(label("indicateur1"), "String"),
           hg::get_string(label("indicateur2"), "String")};
  // The read-outs follow the drag before the release: width 1 unchanged, height 2.5 - 1 = 1.5.
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "1.5"}));
  EXPECT_NEAR(hg::get_double(top, "YData"), 2.5, 1e-12);
  app.releaseAt(ax(), 1.5, 2.5);
  EXPECT_NEAR(record(w).field("H").scalar(), 1.5, 1e-12);
  // The opening stays anchored at the top, so the distance is recomputed as 3 - 2.5 = 0.5.
  expectsame(position(w), {1, NaN, NaN, 0.5});
  const rt::Matrix v = rt::Matrix::from_value(hg::get(w, "Vertices"));
  // The opposite side must not move: the bottom vertex stays at y 1 while the top one goes to 2.5.
  EXPECT_NEAR(v(0, 1), 1, 1e-12);
  EXPECT_NEAR(v(2, 1), 2.5, 1e-12);
  EXPECT_EQ(hg::get_string(label("indicateur1"), "String"), "--");
  ASSERT_EQ(controlpoints().size(), 4u);
  EXPECT_NEAR(hg::get_double(controlpoints()[2], "YData"), 2.5, 1e-12);
  // The points of the neighbouring sides are placed again too: the middle of 1 and 2.5 is 1.75.
  EXPECT_NEAR(hg::get_double(controlpoints()[1], "YData"), 1.75, 1e-12);

  // The left side dragged onto and past the right side: the steps that would leave less than
  // the least width are refused, so the rectangle keeps 0.1 m.
  app.drag(ax(), {{1, 1.75, 0}, {1.9, 1.75, 0}, {2, 1.75, 0}, {3, 1.75, 0}});
  // The step to x 1.9 leaves 2 - 1.9 = 0.1 and is the last one accepted; the steps to 2 and 3
  // would leave 0 and -1.
  EXPECT_NEAR(record(w).field("L").scalar(), 0.1, 1e-12);
  EXPECT_NEAR(position(w)[0], 1.9, 1e-12);
}

TEST_F(PanelWindowsEditor, UpdateAppliesAndClosingWithoutAChangeLeavesThePanelAlone) {
  const hg::Handle hs = wall();
  // Kept from before the opening exists, to show later that updating rebuilt the panel's mesh.
  const Value tri = hg::getappdata(hs, "tri");
  const hg::Handle h3 = gn::appnumber(hs, "handle3D");
  ed = open(hs);
  app.click(label("Rwindow"));
  app.click(label("update"));
  ASSERT_TRUE(hg::ishandle(ed)) << "the editor stays open";
  EXPECT_EQ(gn::windowcount(hg::getappdata(hs, "windows")), 1u);
  EXPECT_NE(hg::getappdata(hs, "tri"), tri);
  app.key(ed, 27);
  EXPECT_FALSE(hg::ishandle(ed));

  // Opened and closed again without a change: the mesh and 3D patch are not rebuilt.
  const std::uint64_t stamp = hg::change_stamp(h3);
  const Value before = hg::getappdata(hs, "windows");
  hg::setappdata(hfig, "SaveStatus", Value(1.0));
  ed = open(hs);
  app.close(ed);
  EXPECT_FALSE(hg::ishandle(ed));
  EXPECT_EQ(hg::change_stamp(h3), stamp);
  EXPECT_EQ(hg::getappdata(hs, "windows"), before);
}

// ---- the size dialog ----------------------------------------------------------------------

struct WindowSizeDialog : PanelWindowsEditor {
  hg::Handle dlg = 0, w = 0;
  // The order matters: add() reopens the editor, so w must be taken from its result, and the right
  // click on that patch then opens the dialog.
  void opendialog(const Value& r) {
    ed = open(wall());
    w = add(r);
    app.click(w, hg::Button::Right);
    dlg = hg::findall(hg::kRoot, {{"Name", Value("Window size & position")}}).at(0);
  }
  hg::Handle text(const char* tag) const { return hg::findobj(dlg, {{"Tag", Value(tag)}}).at(0); }
  std::string shown(const char* tag) const { return hg::get_string(text(tag), "String"); }
  // Grey marks a distance that is worked out from the others instead of being stored as an anchor.
  bool grey(const char* tag) const {
    return hg::get(text(tag), "Color") == Value::row({0.65, 0.65, 0.65});
  }
  // Types into the entry that a click on the value text opens.
  void type(const char* tag, const char* typed) {
    // The click on the value waits until its entry is finished, so the typing is arranged
    // beforehand.
    app.whenWaiting([this, typed] { app.typeInto(app.byTag("TempEditButton"), typed); });
    app.click(text(tag));
  }
  double left() const { return rt::Matrix::from_value(hg::get(w, "Vertices"))(0, 0); }
};

TEST_F(WindowSizeDialog, ShowsTheDistancesAnchoredSidesInBlack) {
  opendialog(gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN}));
  EXPECT_EQ(shown("xg"), "0.5");
  // The distances not stored follow from the 4 by 3 face: 4 - 0.5 - 1 = 2.5 on the right and 3 - 1
  // - 2 = 0 at the top.
  EXPECT_EQ(shown("xd"), "2.5");
  EXPECT_EQ(shown("yb"), "1");
  EXPECT_EQ(shown("yh"), "0");
  EXPECT_EQ(shown("L"), "1");
  EXPECT_EQ(shown("H"), "2");
  EXPECT_FALSE(grey("xg"));
  EXPECT_TRUE(grey("xd"));
  EXPECT_FALSE(grey("yb"));
  EXPECT_TRUE(grey("yh"));
  const hg::Rect e = hg::pixel_position(ed), d = hg::pixel_position(dlg);
  // The dialog stands 6 pixels to the right of the editor, with the upper edges level; a position
  // is left, bottom, width, height.
  EXPECT_EQ(d[0], e[0] + e[2] + 6);
  EXPECT_EQ(d[1] + d[3], e[1] + e[3]);
}

TEST_F(WindowSizeDialog, TypedDistancesAnchorTheirSide) {
  opendialog(gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN}));
  type("xd", "1");
  // Typing a right distance moves the anchor there and clears the left one, which is then shown as
  // 4 - 1 - 1 = 2.
  expectsame(position(w), {NaN, 1, 1, NaN});
  EXPECT_EQ(shown("xg"), "2");
  EXPECT_TRUE(grey("xg"));
  EXPECT_EQ(shown("xd"), "1");
  EXPECT_FALSE(grey("xd"));
  EXPECT_NEAR(left(), 2, 1e-12) << "moved right by 1.5";
  struct Case {
    const char* tag;
    const char* typed;
    std::vector<double> position;
  };
  // The cases build on one another. Expressions are evaluated, "4 5" takes its first number, and
  // "abc", an empty entry and "NaN" change nothing. Distances of 6 and -1 are accepted although
  // the opening then leaves the face.
  for (const Case& c : {Case{"yh", "0.5", {NaN, 1, NaN, 0.5}},
                        Case{"xg", "2*3", {6, NaN, NaN, 0.5}}, Case{"yb", "4 5", {6, NaN, 4, NaN}},
                        Case{"xg", "abc", {6, NaN, 4, NaN}}, Case{"xg", "", {6, NaN, 4, NaN}},
                        Case{"xg", "NaN", {6, NaN, 4, NaN}}, Case{"xg", "-1", {-1, NaN, 4, NaN}}}) {
    type(c.tag, c.typed);
    expectsame(position(w), c.position, std::string(c.tag) + " " + c.typed);
  }
}

TEST_F(WindowSizeDialog, TypedSizesBelowTheLeastSizeAreIgnored) {
  opendialog(gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN}));
  struct Case {
    const char* tag;
    const char* typed;
    double L, H;
  };
  // The least size is 0.01 and is itself allowed, while 0.005, 0 and -2 leave the value of the
  // previous case in place.
  for (const Case& c : {Case{"L", "1.5", 1.5, 2}, Case{"H", "0", 1.5, 2}, Case{"L", "-2", 1.5, 2},
                        Case{"H", "0.005", 1.5, 2}, Case{"H", "0.01", 1.5, 0.01}}) {
    type(c.tag, c.typed);
    EXPECT_DOUBLE_EQ(record(w).field("L").scalar(), c.L) << c.tag << " " << c.typed;
    EXPECT_DOUBLE_EQ(record(w).field("H").scalar(), c.H) << c.tag << " " << c.typed;
  }
}

TEST_F(WindowSizeDialog, OnlyOneTypedEntryAtATime) {
  opendialog(gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN}));
  std::size_t entries = 0;
  app.whenWaiting([&] {
    app.click(text("yb"));  // a second value clicked while the first entry is open
    entries = hg::findall(dlg, {{"Tag", Value("TempEditButton")}}).size();
    app.typeInto(app.byTag("TempEditButton"), "1");
  });
  app.click(text("xd"));
  EXPECT_EQ(entries, 1u);
  // The text typed belongs to the first value clicked, the right distance; the bottom distance
  // keeps its 1.
  expectsame(position(w), {NaN, 1, 1, NaN});
}

TEST_F(WindowSizeDialog, CentringKeepsTheAnchorSide) {
  struct Case {
    const char* button;
    std::array<double, 4> before;
    std::vector<double> after;
  };
  // Centred, the 1 by 2 rectangle has (4 - 1) / 2 = 1.5 on both sides and (3 - 2) / 2 = 0.5 above
  // and below. The number goes to whichever side was anchored before.
  for (const Case& c : {Case{"centerx", {0.5, NaN, 1, NaN}, {1.5, NaN, 1, NaN}},
                        Case{"centerx", {NaN, 2.5, 1, NaN}, {NaN, 1.5, 1, NaN}},
                        Case{"centery", {0.5, NaN, NaN, 0}, {0.5, NaN, NaN, 0.5}},
                        Case{"centerxy", {0.5, NaN, 0, NaN}, {1.5, NaN, 0.5, NaN}}}) {
    // Without this, opendialog could pick up the dialog or editor of the previous case.
    if (dlg) hg::delete_object(dlg);
    if (ed) hg::delete_object(ed);
    opendialog(gn::rectanglewindow(1, 2, c.before));
    app.click(text(c.button));
    expectsame(position(w), c.after, c.button);
  }
}

TEST_F(WindowSizeDialog, CircleEdgesAngleAndKeys) {
  opendialog(gn::circlewindow(0.5, 8, 22.5, {1, NaN, 1, NaN}));
  EXPECT_EQ(shown("nT"), "8 edges");
  EXPECT_EQ(shown("tT"), "22.5\xc2\xb0");
  EXPECT_EQ(shown("R"), "0.5");
  // Changing the number of edges must rebuild the outline, checked below by 9 vertices.
  hg::activate_with_value(text("nS"), 9);
  EXPECT_EQ(record(w).field("npoint"), Value(9.0));
  const rt::Matrix v = rt::Matrix::from_value(hg::get(w, "Vertices"));
  ASSERT_EQ(v.rows, 9u);
  for (std::size_t i = 0; i < v.rows; ++i) EXPECT_EQ(v(i, 2), 10);
  hg::activate_with_value(text("tS"), 22.46);
  // The angle is stored rounded, 22.46 as 22.5, and the edge count set before is left alone.
  EXPECT_EQ(record(w).field("start"), Value(22.5));
  EXPECT_EQ(shown("nT"), "9 edges");
  // A click on a read-out text changes nothing.
  const Value before = record(w);
  app.click(text("nT"));
  EXPECT_EQ(record(w), before);
  type("R", "0.25");
  EXPECT_EQ(record(w).field("radius"), Value(0.25));
  app.key(dlg, 'a');
  EXPECT_TRUE(hg::ishandle(dlg));
  app.key(dlg, 27);
  EXPECT_FALSE(hg::ishandle(dlg));
  EXPECT_TRUE(hg::ishandle(ed));
}

}  // namespace
