// The separate plan window opened from a real main window (and from a model file): its
// outlines and record, registration and close, resize rule, focus, shadows, titles and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "app/mainlayout.hpp"
#include "config/parameters.hpp"
#include "maps/valuesatpoints.hpp"
#include "platform/graphics/events.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelfile.hpp"
#include "ui/filechoosers.hpp"
#include "ui/tempedit.hpp"
#include "views/planaxes.hpp"
#include "views/planoutlines.hpp"
#include "views/planwindow.hpp"
#include "views/viewkeys.hpp"
#include "views/views_testutil.hpp"
#include "views/viewtitles.hpp"

namespace {

using gn::testing::ViewsTest;
using rt::Value;

Value row(std::initializer_list<double> v) {
  return Value::row(v);
}

// Each pair is low, then high. The 1e-9 tolerance absorbs the rounding of margins and aspect
// ratios, and since these are EXPECT checks a failure on one limit still reports the other three.
void expect_limits(hg::Handle ax, std::array<double, 2> x, std::array<double, 2> y) {
  const Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  EXPECT_NEAR(xl[0], x[0], 1e-9);
  EXPECT_NEAR(xl[1], x[1], 1e-9);
  EXPECT_NEAR(yl[0], y[0], 1e-9);
  EXPECT_NEAR(yl[1], y[1], 1e-9);
}

TEST_F(ViewsTest, KeyTwoOpensAPlanWindowOfTheMainWindowsObjects) {
  // The order of creation matters below: two Hpanel objects and then the Vpanel, so the Vpanel is
  // expected at index 2 of the list.
  hpanel({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
  hpanel({{20, 0}, {24, 0}, {24, 4}});
  vpanel({{0, 8}, {6, 8}});
  const hg::Handle w = planwindow();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Visible"), "on");
  // The link runs both ways: the main window keeps a row of its plan windows' handles, and the
  // plan window keeps the handle of its main window. Closing depends on both.
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara2D"), Value::row({w}));
  EXPECT_EQ(hg::getappdata(w, "handleGnomara"), Value(fig));
  EXPECT_EQ(hg::get_string(w, "Name"), gn::figurename2d("untitled.gnomara"));
  EXPECT_EQ(hg::getappdata(w, "Directory"), gn::getparameters("ApplicationPath"));
  EXPECT_EQ(hg::getappdata(w, "GridSize"), Value(-1.0));
  // A copy of the main window's keys, overwritten by the window's own.
  EXPECT_EQ(hg::getappdata(w, "ProjectionType"), hg::getappdata(fig, "ProjectionType"));
  // Had the copied record kept the main window's axes handle, drawing in the plan window would
  // land in the wrong figure.
  EXPECT_NE(hg::getappdata(w, "axes2D"), hg::getappdata(fig, "axes2D"));

  const hg::Handle ax = axes2d(w);
  const std::vector<hg::Handle> outlines = hg::handles_of(gn::listrealobjects2d(w));
  // An ASSERT, because the lines below index three outlines and a shorter list would be read past
  // its end.
  ASSERT_EQ(outlines.size(), 3u);
  EXPECT_EQ(hg::get_string(outlines[0], "Tag"), "Hpanel");
  EXPECT_EQ(hg::get_string(outlines[2], "Tag"), "Vpanel");
  const std::vector<hg::Handle> objects = hg::handles_of(gn::listrealobjects2d(fig));
  ASSERT_EQ(objects.size(), 3u);
  // In the main window's order: the one in front there is in front here.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hg::get_double(outlines[i], "Parent"), ax);
    // Called without a key, getappdata returns the whole record, so this compares all of an
    // outline's stored data with that of the object it was drawn from.
    EXPECT_EQ(hg::getappdata(outlines[i]), hg::getappdata(objects[i]))
        << hg::get_string(outlines[i], "UserData");
    EXPECT_EQ(hg::get_string(outlines[i], "HitTest"), "on");
    // A click on an outline calls the plan window's own dispatcher, gnomara2d, not the main
    // window's gnomara.
    EXPECT_EQ(hg::get_callback(outlines[i], "ButtonDownFcn").text(), "gnomara2d('EditObject')");
  }
  // The view point, origin and compass take no click; the view point is hidden.
  EXPECT_EQ(hg::get_string(tagged(ax, "viewpoint")[0], "Visible"), "off");
  EXPECT_EQ(hg::get_callback(tagged(ax, "Xaxis")[0], "ButtonDownFcn").text(), "");
  EXPECT_TRUE(hg::getappdata(w, "handles").field("grid").isempty());
}

TEST_F(ViewsTest, ClosingAWindowUnregistersItWhicheverFigureIsCurrent) {
  const hg::Handle w1 = planwindow();
  // The second window has to be opened from the main window, not from w1, which is why both
  // handles are expected in the main window's list.
  hg::figure(fig);
  const hg::Handle w2 = planwindow();
  // Handles are appended in the order of opening, so closing w1 must take out the first entry and
  // leave w2.
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara2D"), Value::row({w1, w2}));
  hg::figure(fig);  // the main window is current when the first window is closed
  app.close(w1);
  EXPECT_FALSE(hg::ishandle(w1));
  EXPECT_TRUE(hg::ishandle(fig));
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara2D"), Value::row({w2}));
  // With its main window gone, a window simply closes.
  hg::delete_object(fig);
  // The main window's handle stored in w2 is now dead, so closing has to get by without a list to
  // update.
  app.close(w2);
  EXPECT_FALSE(hg::ishandle(w2));
}

// The limits start as a square of 40 by 40 and the ratio is window height over width. At 800x400
// the ratio is 0.5, so y stays at 20 and x grows to 20 / 0.5 = 40; at 400x800 the ratio is 2 and y
// grows to 20 * 2 = 40. Neither axis shrinks, so nothing that was in view is lost.
TEST_F(ViewsTest, ResizingWidensOneLimitToTheWindowsShape) {
  struct Case {
    double w, h;
    std::array<double, 2> x, y;
    double ratio;
  };
  for (const Case& c :
       {Case{800, 400, {-40, 40}, {-20, 20}, 0.5}, Case{400, 800, {-20, 20}, {-40, 40}, 2},
        Case{500, 500, {-20, 20}, {-20, 20}, 1}}) {
    hg::figure(fig);
    const hg::Handle w = planwindow();
    const hg::Handle ax = axes2d(w);
    // Restores the same square start in the new window, so the expected limits depend on the
    // window's shape alone.
    hg::set(ax, {{"XLim", row({-20, 20})}, {"YLim", row({-20, 20})}});
    hg::figure(fig);  // the resize acts on its own window, not the current one
    hg::resize(w, c.w, c.h);
    expect_limits(ax, c.x, c.y);
    EXPECT_EQ(hg::get(ax, "PlotBoxAspectRatio"), row({1, c.ratio, 1})) << c.w;
    // The background follows, 1 % larger.
    const Value X = hg::get(hg::getappdata(w, "patch2D").scalar(), "XData");
    // In the first case the left edge of the background lies at -40 * 1.01 = -40.4.
    EXPECT_NEAR(X[0], c.x[0] * 1.01, 1e-9);
  }
}

// The square framing is widened to the plan's box, so that the plan stays at equal scale.
TEST_F(ViewsTest, KeySixFramesTheMainPlanOnItsObjects) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const Value box = hg::get(ax, "PlotBoxAspectRatio");
  // Height over width of the plan's box, the same convention as the ratio in the resize test.
  const double ratio = box[1] / box[0];
  // With a ratio of 1 the square framing would pass through equalscalelimits unwidened, and the
  // checks below could not tell whether the widening took place.
  ASSERT_NE(ratio, 1) << "a plan box that is not square";
  auto expect_framed = [&](std::array<double, 4> square) {
    const std::array<double, 4> l = gn::equalscalelimits(square, ratio);
    expect_limits(ax, {l[0], l[1]}, {l[2], l[3]});
  };
  app.key(fig, '6');
  // With no objects in the plan, the framing falls back to 20 on either side of the origin.
  expect_framed({-20, 20, -20, 20});
  hpanel({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
  app.key(fig, '6');
  // The outline spans 10 in x and 4 in y. The larger span plus 5 % at both ends gives a side of
  // 11, centred on (5, 2): x runs from 5 - 5.5 to 5 + 5.5 and y from 2 - 5.5 to 2 + 5.5.
  expect_framed({-0.5, 10.5, -3.5, 7.5});
  const Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  // Equal scale means that the limits have the same height to width ratio as the box, so a metre
  // is drawn equally long in both directions.
  EXPECT_NEAR((yl[1] - yl[0]) / (xl[1] - xl[0]), ratio, 1e-12);
  // The background follows the new limits.
  const Value X = hg::get(hg::getappdata(fig, "patch2D").scalar(), "XData");
  // The background is enlarged about the centre of the framing, x = 5, not about the origin: its
  // left edge is the centre less half the width times 1.01.
  EXPECT_NEAR(X[0], 5 - (xl[1] - xl[0]) * 1.01 / 2, 1e-9);
}

TEST_F(ViewsTest, FocusFramesTheGivenObjects) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  vpanel({{2, 3}, {8, 3}});
  // Without a list the plan's own objects are framed. The outline is 6 long at y = 3, so the side
  // is 6 * 1.1 = 6.6 around (5, 3). The result stays square here, although key 6 widens its
  // framing to the box.
  EXPECT_EQ(gn::focuson2d(fig), gn::PlanFocus::Framed);
  expect_limits(ax, {1.7, 8.3}, {-0.3, 6.3});
  // A list: the STL vertices and the prism's outline together.
  const hg::Handle stl = hg::patch(ax, {{"Tag", "STL"}});
  hg::setappdata(stl, "X", row({-10, -9}));
  hg::setappdata(stl, "Y", row({0, 1}));
  const hg::Handle prism = hg::patch(ax, {{"Tag", "Prism"}});
  // The values fill the matrix by columns: x is {0, 10} and y is {0, 2}.
  hg::setappdata(prism, "polygone", Value::matrix(2, 2, {0, 10, 0, 2}));
  EXPECT_EQ(gn::focuson2d(fig, {stl, prism}), gn::PlanFocus::Framed);
  // Together the two objects span -10 to 10 in x and 0 to 2 in y. The side is 20 * 1.1 = 22 around
  // (0, 1), which gives -11 to 11 and 1 - 11 to 1 + 11.
  expect_limits(ax, {-11, 11}, {-10, 12});
  // Outlines reduced to one point change nothing.
  hg::setappdata(prism, "polygone", Value::matrix(2, 2, {3, 3, 1, 1}));
  // Both points are (3, 1), so the span is zero and framing it would give limits of no width. The
  // return value tells the caller that the axes were left alone.
  EXPECT_EQ(gn::focuson2d(fig, {prism}), gn::PlanFocus::Unchanged);
  expect_limits(ax, {-11, 11}, {-10, 12});
}

TEST_F(ViewsTest, EscapeGuardCancelsOnlyThePlanWindowsOwnField) {
  const hg::Handle w = planwindow();
  // A second field is left open in the main window, so that a guard looking beyond its own figure
  // would show up as this field being cancelled.
  const hg::Handle mainfield =
      gn::createtempeditbutton(hg::getappdata(fig, "handles").field("latitudeT").scalar());
  const hg::Handle field = gn::createtempeditbutton(hg::getappdata(w, "title")[1]);
  // The command string carries no handle, so the plan window is made current for the dispatcher to
  // find it.
  hg::figure(w);
  hg::run_command("gnomara2d('Close')");
  EXPECT_TRUE(hg::ishandle(w));  // swallowed while the field is open
  EXPECT_TRUE(hg::ishandle(field));
  // Character 27 is Esc. The guard reads the window's last character to tell a cancel from other
  // commands.
  hg::set(w, "CurrentCharacter", std::string(1, 27));
  hg::run_command("gnomara2d('Close')");
  // The same Close command now cancels the field but still leaves the window open: one Esc is
  // spent on the field and does not close the window as well.
  EXPECT_TRUE(hg::ishandle(w));
  EXPECT_FALSE(hg::ishandle(field));
  EXPECT_TRUE(hg::ishandle(mainfield));
  // The character is replaced by a space, since a leftover Esc would look like a new cancel to the
  // next command.
  EXPECT_EQ(hg::get_string(w, "CurrentCharacter"), " ");
}

TEST_F(ViewsTest, PlanShadowLiesAwayFromTheSunOnTheViewPointsPlane) {
  const hg::Handle w = planwindow();
  // With dz equal to s, the direction (0, -s, s) puts the sun 45 degrees above the horizon on the
  // -y side, so a shadow is as long as the height that casts it.
  const double s = std::sin(std::numbers::pi / 4);
  // Rewrites all the listed keys at each call, so a case does not inherit what the previous one
  // changed. The sun's height dz is the one value that varies.
  const auto setup = [&](double dz) {
    // One triangle with vertices (0, 0, 4.5), (1, 0, 1.5) and (0, 1, 1.5), seen from a view point
    // at height 1.5. Two vertices thus lie in the shadow plane and one is 3 m above it.
    for (const auto& [k, v] :
         std::vector<std::pair<const char*, Value>>{{"ActiveSun", Value(1.0)},
                                                    {"ProjectionType", Value("stereography")},
                                                    {"Faces", row({1, 2, 3})},
                                                    {"Shadow2D", Value(1.0)},
                                                    {"X0", Value::matrix(3, 1, {0, 1, 0})},
                                                    {"Y0", Value::matrix(3, 1, {0, 0, 1})},
                                                    {"Z0", Value::matrix(3, 1, {4.5, 1.5, 1.5})},
                                                    {"Faces0", row({1, 2, 3})},
                                                    {"ViewPointPosition", row({0, 0, 1.5})},
                                                    {"directionS", row({0, -s, dz})},
                                                    {"Shadow2DColor", row({0.2, 0.3, 0.4})},
                                                    {"Shadow2DAlpha", Value(0.25)}})
      hg::setappdata(w, k, v);
  };
  const hg::Handle shadow = hg::getappdata(w, "handles").field("shadows2D").scalar();
  setup(s);
  gn::updateshadows2d(w);
  // The vertex 3 m above the plane lies 3 m away from the sun; the others stay.
  const Value X = hg::get(shadow, "XData"), Y = hg::get(shadow, "YData"),
              Z = hg::get(shadow, "ZData");
  ASSERT_EQ(X.numel(), 3u);
  // The sun is on the -y side, so the vertex at y = 0 moves by 3 / tan(45 degrees) = 3 towards +y,
  // while its x is kept.
  EXPECT_NEAR(Y[0], 3, 1e-12);
  EXPECT_NEAR(X[0], 0, 1e-12);
  EXPECT_NEAR(Y[1], 0, 1e-12);
  EXPECT_EQ(Z[0], 270);
  EXPECT_EQ(hg::get(shadow, "FaceColor"), row({0.2, 0.3, 0.4}));
  // "s" twice restores it; a sun under the horizon or another projection casts none.
  app.key(w, 's');
  // Switching the shadow off empties the patch's data but keeps the patch, so the same handle can
  // be filled again by the next key press.
  EXPECT_TRUE(hg::get(shadow, "XData").isempty());
  app.key(w, 's');
  EXPECT_EQ(hg::get(shadow, "YData").numel(), 3u);
  // The cases are a sun below the horizon, one exactly on it, where a shadow would be infinitely
  // long, and a high sun under a projection that does not show sun shadows.
  for (const auto& [dz, projection] :
       {std::pair{-0.3, "stereography"}, std::pair{0.0, "stereography"},
        std::pair{s, "orthographic"}}) {
    setup(dz);
    // Has to follow setup, which puts "stereography" back.
    hg::setappdata(w, "ProjectionType", Value(projection));
    gn::updateshadows2d(w);
    EXPECT_TRUE(hg::get(shadow, "XData").isempty()) << dz << projection;
  }
}

TEST_F(ViewsTest, TitlesAndNames) {
  EXPECT_EQ(gn::figurename2d("site.gnomara"), "site.gnomara (2D View)  -  GNOMARA 2.6-01");
  EXPECT_EQ(gn::figurename1d("site.gnomara"), "site.gnomara (Projection)  -  GNOMARA 2.6-01");
  const hg::Handle w = planwindow();
  // A pair of handles, of which index 1 is the one that carries the title's text and visibility.
  const Value title = hg::getappdata(w, "title");
  // No value marker when the window was built: no title whatever ShowTitle says.
  EXPECT_EQ(hg::getappdata(w, "isvalue"), Value(0.0));
  EXPECT_EQ(hg::get_string(title[1], "Visible"), "off");
  // The height 1.6 appears with two decimals as "1.60 m", and a grid size of 100 appears as
  // "100x100 grid".
  hg::setappdata(w, "ViewPointPosition", row({0, 0, 1.6}));
  hg::setappdata(w, "FortranGridSize", Value(100.0));
  hg::setappdata(w, "ComputeInProjection", Value(1.0));
  struct Case {
    const char* projection;
    const char* title;
  };
  // With the same settings throughout, the projection alone decides which factor the title names.
  for (const Case& c : {Case{"orthographic", "View factor | 1.60 m | 100x100 grid"},
                        Case{"equivalent", "Sky factor | 1.60 m | 100x100 grid"},
                        Case{"stereography2", "Stereo factor | 1.60 m | 100x100 grid"}}) {
    hg::setappdata(w, "ProjectionType", Value(c.projection));
    EXPECT_EQ(gn::titletext2d(w), c.title);
  }
  hg::setappdata(w, "isvalue", Value(1.0));
  // The count of value markers is now nonzero, so the update both writes the text and shows it.
  // The projection is still the last one of the loop, hence "Stereo factor".
  gn::updatetitle2d(w);
  EXPECT_EQ(hg::get_string(title[1], "String"), "Stereo factor | 1.60 m | 100x100 grid");
  EXPECT_EQ(hg::get_string(title[1], "Visible"), "on");
  app.key(w, 't');
  EXPECT_EQ(hg::get_string(title[1], "Visible"), "off");
  // The sun-map title: the view point after the hours, the day count of a year not capped.
  Value period = hg::getappdata(w, "Period");
  // Days are counted with both ends included, so 0 to 365 gives 366, whereas the hours are a plain
  // difference: 24 - 0 = 24.
  period.set_field("date1", Value(0.0));
  period.set_field("date2", Value(365.0));
  period.set_field("hour1", Value(0.0));
  period.set_field("hour2", Value(24.0));
  hg::setappdata(w, "Period", period);
  hg::setappdata(w, "OneDayPeriod", Value(0.0));
  hg::setappdata(w, "IsochronalMapMean", Value(0.0));
  hg::setappdata(w, "ProjectionType", Value("stereography"));
  const std::string sun = gn::titletext2d(w);
  // Searching for the middle part, separators included, fixes the order of the fields and leaves
  // the start and end of the title open.
  EXPECT_NE(sun.find(" | 366 days | 24 hours | 1.60 m | "), std::string::npos) << sun;
}

TEST_F(ViewsTest, FontKeysSnapToTheTableThenStep) {
  struct Case {
    double s, smaller, greater;
  };
  // A size outside the table is first snapped to a neighbour and then stepped: 13 goes to 12 and
  // on to 11 or 14, 15 goes to 14 and on to 12 or 16. At the ends the step stays put: 8 gets no
  // smaller, and 30 snaps to 24 and gets no greater.
  for (const Case& c : {Case{10, 9, 11}, Case{13, 11, 14}, Case{8, 8, 9}, Case{24, 22, 24},
                        Case{15, 12, 16}, Case{30, 22, 24}}) {
    EXPECT_EQ(gn::fontsizestep(c.s, false), c.smaller) << c.s;
    EXPECT_EQ(gn::fontsizestep(c.s, true), c.greater) << c.s;
  }
  const hg::Handle w = planwindow();
  // The newest text gives the size.
  const hg::Handle t2 = hg::text(axes2d(w), {{"String", "b"}, {"FontSize", 8}});
  // Created last, so its size is the one stepped: 13 becomes 14. The older text takes the same 14
  // rather than stepping from its own 8 to 9.
  const hg::Handle t1 = hg::text(axes2d(w), {{"String", "a"}, {"FontSize", 13}});
  app.key(w, 'F');
  EXPECT_EQ(hg::get_double(t1, "FontSize"), 14);
  EXPECT_EQ(hg::get_double(t2, "FontSize"), 14);
}

TEST_F(ViewsTest, SlashAsksForTheKeyAKeyboardLacks) {
  const hg::Handle w = planwindow();
  const double before = hg::getappdata(w, "Shadow2D").scalar();
  // The answer is set up before the key press, because the dialog waits for input and app.key does
  // not return until it is closed.
  app.whenWaiting([this] {
    hg::set(app.byTag("Edit1"), "String", "se");
    app.click(app.byTag("OK"));
  });
  app.key(w, '/');
  // The flag is 0 or 1, so 1 - before is the toggled value whatever the default is.
  EXPECT_EQ(hg::getappdata(w, "Shadow2D").scalar(), 1 - before);
}

TEST_F(ViewsTest, FunctionKeyOneCyclesTheSavedPlanViewsOfTheMainWindow) {
  const hg::Handle w = planwindow();
  // One row per saved view and seven columns, stored by columns: the cell at row r and column c
  // has index c * 3 + r. Column 0 holds the names and column 5 the plan limits.
  Value views = Value::cell(3, 7);
  for (std::size_t r = 0; r < 3; ++r) views.cell_ref(r) = Value("view" + std::to_string(r + 1));
  views.cell_ref(5 * 3 + 0) = row({0, 1});
  views.cell_ref(5 * 3 + 2) = row({0, 2});  // the second view has no plan limits
  hg::setappdata(fig, "SavedViews", views);
  hg::setappdata(fig, "IndiceView", Value(0.0));
  // The index counts the views that have plan limits, not the rows: 1 is the first row, 2 is the
  // third row, and the next press wraps round to 1.
  for (const double expected : {1.0, 2.0, 1.0}) {
    // A function key produces no character, so the event carries 0 and is recognised by its name.
    app.key(w, hg::KeyEvent{0, "f1", {}});
    EXPECT_EQ(hg::getappdata(fig, "IndiceView"), Value(expected));
  }
}

TEST_F(ViewsTest, ModelFileChosenInTheDialogIsUpgradedInMemoryOnly) {
  // A model of an older program with an image record that lacks its opacity.
  Value model = gn::modelcontent(fig, "");
  model.set_field("Version", Value(2500.0));
  Value image = Value::structure();
  image.set_field("type", Value("Image"));
  image.set_field("nom", Value("Image0001"));
  image.set_field("M", Value::array({2, 2, 3}, std::vector<double>(12, 0.5)));
  image.set_field("scale", Value(1.0));
  image.set_field("position", row({0, 0}));
  image.set_field("alpha", Value(0.0));
  image.set_field("visible2D", Value(1.0));
  Value objects = Value::cell(1, 1);
  objects.cell_ref(0) = image;
  model.set_field("propOBJ", objects);
  // The extension is in capitals on purpose: the window's name is expected to show it in lower
  // case.
  const std::filesystem::path file = app.home() / "site.GNOMARA";
  rt::matfile::save(file, rt::matfile::variables_of(model));
  // Reads the file afresh at each call, in binary, so the two results can be compared byte for
  // byte.
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();

  // Stands in for the open dialog and returns the file name and folder separately, as the real one
  // would. The two other hooks stay unset.
  gn::set_file_dialog_hooks(
      {[&](const Value&, const std::string& title, const std::string&) {
         EXPECT_EQ(title, "Open model");
         return gn::FileChoice{Value(file.filename().string()), Value(file.parent_path().string())};
       },
       nullptr, nullptr});
  // Taken while the main window still exists. The lambda below holds its own copy, so the defaults
  // outlive the figure they came from.
  const Value defaults = hg::getappdata(fig);
  gn::set_mainwindow_defaults([defaults] { return defaults; });
  hg::delete_object(fig);  // no main window is current: the dialog asks for a file
  hg::run_command("gnomara2d");
  // The hook refers to local variables of this test, so it must be removed before they go out of
  // scope.
  gn::set_file_dialog_hooks({});
  const std::vector<hg::Handle> w = windows("Gnomara2D");
  ASSERT_EQ(w.size(), 1u);
  // Opened from a file, the window belongs to no main window, so its back link is empty instead of
  // holding a dead handle.
  EXPECT_TRUE(hg::getappdata(w[0], "handleGnomara").isempty());
  EXPECT_EQ(hg::getappdata(w[0], "Directory"), Value(file.parent_path().string()));
  EXPECT_EQ(hg::get_string(w[0], "Name"), gn::figurename2d("site.gnomara"));
  const std::vector<hg::Handle> images = tagged(axes2d(w[0]), "Image");
  ASSERT_EQ(images.size(), 1u);
  // The saved record has no such field, so the 1 comes from the upgrade done while loading.
  EXPECT_EQ(hg::getappdata(images[0], "transparency"), Value(1.0));
  // The upgraded model must not be written back: the older file stays exactly as it was.
  EXPECT_EQ(bytes(), before);
}

TEST_F(ViewsTest, UnreadableModelFileSaysSoAndOpensNothing) {
  const std::filesystem::path file = app.home() / "broken.gnomara";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // file is opened as a model.
  std::ofstream(file) << "not a model";
  std::string shown;
  // Registered before the call, since the message box blocks until its button is clicked. Filling
  // shown also proves that the box appeared.
  app.whenWaiting([&] {
    shown = hg::get_string(app.byTag("OKButton"), "Tag");
    app.click(app.byTag("OKButton"));
  });
  gn::gnomara2d(file.string());
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(windows("Gnomara2D").empty());
}

}  // namespace

namespace {

TEST_F(ViewsTest, ModelWithARecordTheWindowCannotDrawOpensNoWindow) {
  Value model = gn::modelcontent(fig, "");
  Value bad = Value::structure();
  bad.set_field("type", Value("Hpanel"));  // no outline, no name
  Value objects = Value::cell(1, 1);
  objects.cell_ref(0) = bad;
  model.set_field("propOBJ", objects);
  const std::filesystem::path file = app.home() / "bad.gnomara";
  // The file itself is well formed, so loading succeeds and the failure comes later, when the
  // window draws the record.
  rt::matfile::save(file, rt::matfile::variables_of(model));
  const Value defaults = hg::getappdata(fig);
  gn::set_mainwindow_defaults([defaults] { return defaults; });
  bool told = false;
  app.whenWaiting([&] {
    told = true;
    app.click(app.byTag("OKButton"));
  });
  gn::gnomara2d(file.string());
  EXPECT_TRUE(told);
  // The failure happens with the window partly built, so that figure has to be removed and not
  // left behind.
  EXPECT_TRUE(windows("Gnomara2D").empty());
}

}  // namespace

namespace {

TEST_F(ViewsTest, ValueMarkersAreCopiedAndCountedUnlessTheirValueIsNaN) {
  // One row per point, with its value and two further values in the columns. The first point gets
  // 5, 6 and 7, the second has no value, and the third has 8 and nothing more.
  rt::Matrix V(3, 3, NAN);
  V(0, 0) = 5;
  V(0, 1) = 6;
  V(0, 2) = 7;
  V(1, 0) = NAN;
  V(2, 0) = 8;
  gn::createvalueatpoint(fig, {1, 2, 3}, {1, 2, 3}, V, "create");
  // A record without value1 and value2 is drawn with [value NaN NaN].
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  for (const hg::Handle m : tagged(ax, "ValueAtPoint"))
    if (hg::getappdata(m, "value").scalar() == 8) {
      hg::rmappdata(m, "value1");
      hg::rmappdata(m, "value2");
    }
  const hg::Handle w = planwindow();
  // The key is a count and not a mere flag: the markers 5 and 8 are counted, the point without a
  // value is not.
  EXPECT_EQ(hg::getappdata(w, "isvalue"), Value(2.0));
  std::vector<double> values;
  for (const hg::Handle m : tagged(axes2d(w), "ValueAtPoint")) {
    values.push_back(hg::getappdata(m, "value").scalar());
    if (values.back() == 8) {
      EXPECT_TRUE(std::isnan(hg::getappdata(m, "value1").scalar()));
    }
  }
  // Sorted because the order in which the markers are copied is not what is tested.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<double>{5, 8}));
}

TEST_F(ViewsTest, PlanKeysToggleTheirRecordKeys) {
  const hg::Handle w = planwindow();
  hg::setappdata(w, "ProjectionType", Value("equivalent"));
  hg::setappdata(w, "IsochronalMapType", Value(1.0));
  hg::setappdata(w, "IsochronalMapMean", Value(0.0));
  app.key(w, 'k');
  app.key(w, 'm');
  EXPECT_EQ(hg::getappdata(w, "IsochronalMapType"), Value(2.0));
  EXPECT_EQ(hg::getappdata(w, "IsochronalMapMean"), Value(1.0));
  EXPECT_EQ(hg::getappdata(fig, "IsochronalMapType"), Value(1.0));  // the main window's stays
  // A hidden compass of style 1: "C" shows it in style 2, again "C" keeps it shown in style 1.
  Value compass = hg::getappdata(w, "Compass");
  std::vector<double> c = compass.to_doubles();
  // The sixth entry of the compass record is its visibility: 1 is shown, 0 is hidden.
  c[5] = 0;
  hg::setappdata(w, "Compass", Value::array(compass.dims(), c));
  hg::setappdata(w, "CompassStyle", Value(1.0));
  app.key(w, 'C');
  EXPECT_EQ(hg::getappdata(w, "CompassStyle"), Value(2.0));
  EXPECT_EQ(hg::getappdata(w, "Compass")[5], 1);
  app.key(w, 'C');
  EXPECT_EQ(hg::getappdata(w, "CompassStyle"), Value(1.0));
  EXPECT_EQ(hg::getappdata(w, "Compass")[5], 1);
  // Lower case toggles visibility alone, while the capital changes the style and forces the
  // compass to be shown.
  app.key(w, 'c');
  EXPECT_EQ(hg::getappdata(w, "Compass")[5], 0);
  // The renderer, and Esc ending a drag with the window's renderer back.
  app.key(w, 'r');
  EXPECT_EQ(hg::get_string(w, "Renderer"), "zbuffer");
  EXPECT_EQ(hg::getappdata(w, "Renderer"), Value("zbuffer"));
  // Imitates a drag in progress: the motion callback is installed and the renderer is switched for
  // its duration.
  hg::set(w, {{"WindowButtonMotionFcn", "gnomara('Move2D')"}, {"Renderer", "opengl"}});
  app.key(w, 27);
  EXPECT_EQ(hg::get_callback(w, "WindowButtonMotionFcn").text(), "");
  // The renderer comes back from the window's "Renderer" key, which the r key had set to zbuffer,
  // so that key has to be kept in step with the figure's property.
  EXPECT_EQ(hg::get_string(w, "Renderer"), "zbuffer");
}

TEST_F(ViewsTest, KeyListsAndTheToolbar) {
  const hg::Handle w = planwindow();
  app.key(w, '?');
  const std::vector<hg::Handle> help = windows("HelpDialog");
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help[0], "Name"), "Available keys for 2D view window");
  // The help button shows the same list, brought forward rather than doubled.
  const hg::Handle bar = hg::getappdata(w, "handleMainToolBar").scalar();
  const std::vector<hg::Handle> tools = hg::allchild(bar);
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(hg::get_string(tools[0], "TooltipString"), "Help on 2D window");
  hg::run_callback(tools[0], "ClickedCallback");
  EXPECT_EQ(windows("HelpDialog").size(), 1u);
  // A tool with another tag says so on the console.
  hg::set(tools[1], "Tag", "other");
  ::testing::internal::CaptureStdout();
  hg::run_callback(tools[1], "ClickedCallback");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " fonction inconnue other\n");
}

}  // namespace

namespace {

TEST_F(ViewsTest, PressOnAnOutlineDragsThePlanAndADoubleClickDoesNothing) {
  hpanel({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
  const hg::Handle w = planwindow();
  const hg::Handle ax = axes2d(w);
  const hg::Handle outline = tagged(ax, "Hpanel")[0];
  // Known limits make the plan positions used for the press and the drag fall inside the axes and,
  // at the origin, on the outline.
  hg::set(ax, {{"XLim", row({-20, 20})}, {"YLim", row({-20, 20})}});
  const Value before = hg::get(ax, "XLim");
  app.doubleClick(outline);
  EXPECT_EQ(hg::get(ax, "XLim"), before);
  // If a double click left the motion callback in place, the plan would follow the pointer with no
  // button held.
  EXPECT_NE(hg::get_callback(w, "WindowButtonMotionFcn").text(), "gnomara('Move2D')");
  app.drag(ax, {{0, 0, 300}, {4, 0, 300}, {8, 0, 300}});
  EXPECT_NE(hg::get(ax, "XLim"), before);
  // The release ends the drag.
  EXPECT_NE(hg::get_callback(w, "WindowButtonMotionFcn").text(), "gnomara('Move2D')");
}

// The end of every click or drag redraws the plan grid; the plan window has no grid read-outs
// to write, and the console stays clean.
TEST_F(ViewsTest, ClicksAndDragsInThePlanWindowLeaveTheConsoleClean) {
  hpanel({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
  const hg::Handle w = planwindow();
  const hg::Handle ax = axes2d(w);
  hg::set(ax, {{"XLim", row({-20, 20})}, {"YLim", row({-20, 20})}});
  // The first click falls outside the outline, which reaches 5 from the origin, and the second
  // inside it, so both the background's and the object's click paths are run.
  app.clickAt(ax, 15, 15, 300);
  app.clickAt(ax, 0, 0, 300);  // on the outline
  app.drag(ax, {{12, 12, 300}, {16, 12, 300}});
  // The streamed message is evaluated when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(ViewsTest, PlanWindowKeysSmallerFontWholeModelAndSavedView) {
  hpanel({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
  const hg::Handle w = planwindow();
  const hg::Handle ax = axes2d(w);
  // "f": the texts one size smaller.
  const hg::Handle t = hg::text(ax, {{"String", "a"}, {"FontSize", 10}});
  app.key(w, 'f');
  EXPECT_EQ(hg::get_double(t, "FontSize"), 9);
  // "6": the window's plan back on the whole model.
  hg::set(ax, {{"XLim", row({100, 200})}, {"YLim", row({100, 200})}});
  app.key(w, '6');
  const Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  // Inclusion is checked instead of exact limits, because the margin and the widening depend on
  // the window's shape.
  EXPECT_LE(xl[0], 0);
  EXPECT_GE(xl[1], 10);
  EXPECT_LE(yl[0], 0);
  EXPECT_GE(yl[1], 4);
  // F2: the window's plan limits saved as a new view of the main window.
  ::testing::internal::CaptureStdout();
  app.key(w, hg::KeyEvent{0, "f2", {}});
  ::testing::internal::GetCapturedStdout();
  const Value views = hg::getappdata(fig, "SavedViews");
  ASSERT_TRUE(views.is_cell());
  ASSERT_EQ(views.rows(), 1u);
  // With a single row, the linear index equals the column, so 5 is again the column of the plan
  // limits.
  EXPECT_EQ(views.cell_at(5), hg::get(ax, "XLim"));
  EXPECT_TRUE(views.cell_at(1).isempty());  // no camera part
}

}  // namespace
