// The object property dialog on a main window: each kind's layout, the values typed and
// chosen there, the drawings it adds to the plan and the 3D view, and its closing.
#include "objectedit/propertydialog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "mesh/trianglegeometry.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/propertychanges.hpp"
#include "objectedit/propertylayouts.hpp"
#include "objectedit/propertyrefresh.hpp"
#include "objectedit/propertyservices.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/stopnotice.hpp"
#include "view3d/view3d_testutil.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

// Drives a dialog that holds up its caller until it closes. edit() queues the steps first, then
// opens the dialog, and the steps run while it is open. Checks on controls therefore belong inside
// the steps, and checks on what closing leaves behind come after edit() returns.
struct PropertyDialog : gn::testing::MainWindowFixture {
  // The plan axes and the 3D axes, read from the main figure. Objects and temporary drawings are
  // looked up under one or the other, so a test can tell in which view something was drawn.
  hg::Handle ax2 = 0, ax3 = 0;

  // The base set-up has to come first: the lines after it already read from fig.
  void SetUp() override {
    MainWindowFixture::SetUp();
    ax2 = hg::getappdata(fig, "axes2D").scalar();
    ax3 = hg::getappdata(fig, "axes3D").scalar();
    // The scene's refreshes (masks through their console tool) are not what is tested here.
    hg::setappdata(fig, "NoUpdates", Value(1.0));
  }

  // Matches come newest first, so the first one is the object created last. With no match, at(0)
  // throws and the test fails here rather than on a wrong handle.
  hg::Handle newest(const char* kind) const {
    return hg::findobj(ax2, {{"Tag", Value(kind)}}).at(0);
  }
  // Creates one object of the kind and returns its plan handle. A name that fits none of the tests
  // creates nothing, so newest() then throws or returns an older object.
  hg::Handle make(const char* kind) {
    const std::string k = kind;
    if (k == "Hpanel") gn::createhorizontalpanel(fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    if (k == "Vpanel") gn::createverticalpanel(fig, points({{0, 0}, {4, 0}}));
    if (k == "Prism") gn::createprism(fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
    if (k == "Spanel") gn::createsolarpanel(fig, points({{0, -6}, {3, -6}}));
    if (k == "Hmesh")
      gn::createhorizontalmesh(fig, points({{-8, -8}, {-2, -8}, {-2, -2}, {-8, -2}}));
    if (k == "Vmesh") gn::createverticalmesh(fig, points({{6, -6}, {10, -6}}));
    if (k == "Image") gn::createimage(fig, Value::zeros({4, 6, 3}), 1.0, "Photo");
    // A mesh on a model's face needs the model first, so "Smesh" passes through this line and the
    // next, and leaves an STL object in the scene as well.
    if (k == "STL" || k == "Smesh") stl(1);
    if (k == "Smesh") gn::createmeshonstlface(fig, newest("STL"), 1);
    return newest(kind);
  }
  // An STL model with n selected regions, all of its two faces.
  hg::Handle stl(std::size_t n) {
    // Triangles 1-2-3 and 1-3-4 share a diagonal and form a 3 by 3 square, with vertex numbers
    // counted from 1. All four vertices lie at z = 2, which the test of the ground item relies on.
    gn::createstl(fig, gn::testing::withselections(
                           gn::testing::stlrecord(
                               "Roof", Matrix({{1, 2, 3}, {1, 3, 4}}),
                               Matrix({{20, 0, 2}, {23, 0, 2}, {23, 3, 2}, {20, 3, 2}}), {0, 0, 1}),
                           n));
    return newest("STL");
  }

  // Searched from the root because the dialog is a window of its own. It throws when no dialog is
  // open, so it can be called only from within the steps of edit().
  static hg::Handle dialog() {
    return hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}}).at(0);
  }
  static std::vector<hg::Handle> all(const char* tag) {
    return hg::findall(dialog(), {{"Tag", Value(tag)}});
  }
  // Returns the newest control with the tag. Where several share one, as the side boxes of a prism
  // do, use all() and pick by label or UserData.
  static hg::Handle control(const char* tag) { return all(tag).at(0); }
  static std::string text(const char* tag) { return hg::get_string(control(tag), "String"); }
  static std::string enable(const char* tag) { return hg::get_string(control(tag), "Enable"); }

  // Opens the dialog of ho (selected first), runs the steps and closes it with Esc.
  void edit(hg::Handle ho, const std::function<void()>& steps) {
    // The call that opens the dialog is given no handle, so the object has to be the selected one
    // beforehand.
    gn::setmodeobject(ho);
    // Queued before the dialog opens, because the opening call does not return until the dialog is
    // closed. Capturing by reference works since the steps run before edit() returns.
    app.whenWaiting([&] {
      steps();
      // The steps may have closed the dialog themselves; dialog() would then throw, so Esc is sent
      // only if the window is still there.
      if (!hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}}).empty())
        hg::key(dialog(), hg::key_of_character(27));
    });
    hg::figure(fig);
    gn::editselectedobject("init");
  }
  // A right click on a read-out, then the text typed into the field laid over it.
  void type(const char* tag, const std::string& typed) {
    // The typing is queued before the click because the click itself waits on the field it opens.
    // The text is captured by copy, so the queued step does not depend on the caller's string.
    app.whenWaiting([this, typed] { app.typeInto(app.byTag("TempEditButton"), typed); });
    app.click(control(tag), hg::Button::Right);
  }
  // Picks an item of a quick menu by its tag. When several items share the tag, this takes the
  // newest; the label is then needed to tell them apart.
  void choose(const char* tag) { hg::choose(hg::findall(dialog(), {{"Tag", Value(tag)}}).at(0)); }
  static double num(hg::Handle h, const char* key) { return hg::getappdata(h, key).scalar(); }
};

// The size and title are copied out during the steps and compared afterwards, when the window no
// longer exists. The width is 245 for each kind; the height depends on the kind.
TEST_F(PropertyDialog, EachKindHasItsLayoutSizeAndTitle) {
  struct Case {
    const char* kind;
    double h;
    const char* title;
  };
  // The first entry has to name Case, since the element type of the list is deduced from it; the
  // entries after it can then be plain braces.
  for (const Case& c : {Case{"Hpanel", 193, "Object properties"},
                        {"Vpanel", 193, "Object properties"},
                        {"Hmesh", 173, "Object properties"},
                        {"Vmesh", 173, "Object properties"},
                        {"Smesh", 143, "Object properties"},
                        {"Image", 123, "Image properties"},
                        {"Spanel", 363, "Object properties"},
                        {"Prism", 249, "Object properties"}}) {
    SCOPED_TRACE(c.kind);
    const hg::Handle ho = make(c.kind);
    hg::Rect r{};
    std::string title;
    edit(ho, [&] {
      r = hg::pixel_position(dialog());
      title = hg::get_string(dialog(), "Name");
      EXPECT_EQ(hg::get_string(dialog(), "WindowStyle"), "modal");
      EXPECT_EQ(text("name"), hg::getappdata(ho, "nom").str());
    });
    EXPECT_EQ(r[2], 245);
    EXPECT_EQ(r[3], c.h);
    EXPECT_EQ(title, c.title);
    // Ends the selection so that the next kind starts from a main window with nothing selected.
    gn::unselectobject(fig);
  }
}

// Three regions make the window 277 high against 163 with none. A prism with three sides gives
// 221, 28 less than the 249 of the four-sided one in the layout test.
TEST_F(PropertyDialog, StlAndPrismWindowsGrowWithTheirLines) {
  struct Case {
    std::size_t n;
    double h;
  };
  for (const Case& c : {Case{0, 163}, {3, 277}}) {
    const hg::Handle ho = stl(c.n);
    // The case without regions is stored as an empty value, so the dialog has to cope with an
    // empty field and not just with a short list.
    if (c.n == 0) hg::setappdata(ho, "mesh_selection", Value());
    double h = 0;
    std::vector<std::string> lines;
    edit(ho, [&] {
      h = hg::pixel_position(dialog())[3];
      if (c.n > 0)
        for (hg::Handle b : all("mesh_selection")) lines.push_back(hg::get_string(b, "String"));
    });
    EXPECT_EQ(h, c.h) << c.n << " selections";
    EXPECT_EQ(lines.size(), c.n);
    gn::unselectobject(fig);
  }
  // A prism with 3 vertices: one line "1", "2", "3", "roof".
  gn::createprism(fig, points({{0, 0}, {4, 0}, {2, 3}}));
  std::vector<std::string> boxes;
  double h = 0;
  edit(newest("Prism"), [&] {
    h = hg::pixel_position(dialog())[3];
    // The sides are collected before the roof, so "roof" ends the expected list although the boxes
    // within each tag come newest first.
    for (const char* tag : {"mesh_side", "mesh_roof"})
      for (hg::Handle b : all(tag)) boxes.push_back(hg::get_string(b, "String"));
  });
  EXPECT_EQ(h, 221);
  EXPECT_EQ(boxes, (std::vector<std::string>{"3", "2", "1", "roof"}));  // newest first
}

TEST_F(PropertyDialog, StlRegionLinesThatDoNotFitScroll) {
  // Set before the dialog opens, as its height is limited by the screen: 0.95 * 768 = 729.6,
  // rounded down to 729. Thirty region lines need more than that, which brings in the scroll bar.
  hg::set(hg::kRoot, "ScreenSize", Value::row({1, 1, 1024, 768}));
  const hg::Handle ho = stl(30);
  edit(ho, [&] {
    EXPECT_EQ(hg::pixel_position(dialog())[3], std::floor(0.95 * 768));
    // Finds a line by the region number in its UserData, counted from 1, because the order of the
    // handles is not the order on screen. NaN stands for a line that was not found.
    auto line = [&](std::size_t i) {
      for (hg::Handle b : all("mesh_selection"))
        if (hg::get_double(b, "UserData") == static_cast<double>(i)) return b;
      return hg::Handle(NAN);
    };
    EXPECT_EQ(hg::get_string(line(1), "Visible"), "on");
    EXPECT_EQ(hg::get_string(line(30), "Visible"), "off");
    hg::activate_with_value(control("selection_scroll"), 0);  // the bar at its bottom
    EXPECT_EQ(hg::get_string(line(30), "Visible"), "on");
    EXPECT_EQ(hg::get_string(line(1), "Visible"), "off");
    // The last line must be fully inside the window once scrolled to: its lower edge stays at
    // least 2 pixels up.
    EXPECT_GE(hg::pixel_position(line(30))[1], 2);
  });
  EXPECT_TRUE(app.errors().empty());
}

// Calls the reader directly, without a dialog. Out-of-range numbers move to the nearest limit: -3
// becomes 0 for an altitude and 0.5 becomes 0.1 for "retrait". Of several numbers the first
// counts, and a comma separates, so "1,5" gives 1. Simple arithmetic is worked out: (1+2)/2 = 1.5.
// Words, NaN and 1e999, which is too large for a double, give no value at all.
TEST_F(PropertyDialog, TypedValuesAreReadSafelyAndClamped) {
  struct Case {
    const char* tag;
    const char* typed;
    std::optional<double> want;
  };
  for (const Case& c : {Case{"altitude", "-3", 0.0},
                        {"height", "0.001", 0.01},
                        {"width", "0.1", 0.2},
                        {"retrait", "0.5", 0.1},
                        {"altitude", "1 2 3", 1.0},
                        {"altitude", "1,5", 1.0},
                        {"height", "2*3", 6.0},
                        {"height", "(1+2)/2", 1.5},
                        {"altitude", "abc", std::nullopt},
                        {"height", "NaN", std::nullopt},
                        {"width", "1e999", std::nullopt},
                        {"altitude", "exit", std::nullopt}}) {
    const std::optional<gn::TypedLimits> l = gn::typedlimits(c.tag);
    // Must stop the test when there are no limits, because the next line dereferences them.
    ASSERT_TRUE(l) << c.tag;
    EXPECT_EQ(gn::typednumber(c.typed, l->lo, l->hi), c.want) << c.tag << " " << c.typed;
  }
  // A name is free text, so it has no numeric limits.
  EXPECT_FALSE(gn::typedlimits("name"));
}

TEST_F(PropertyDialog, TypingInTheDialogEditsTheObjectAndKeepsTheUsedValues) {
  const hg::Handle ho = make("Vpanel");
  // Both lists are emptied so that what they hold afterwards comes from the typing below alone.
  hg::setappdata(fig, "UsedElevations", Value());
  hg::setappdata(fig, "UsedHeights", Value());
  edit(ho, [&] {
    type("altitude", "2*3");
    EXPECT_EQ(num(ho, "altitude"), 6);
    // The read-out shows two decimals, padded on the left to seven characters, followed by the
    // unit. The spaces are part of the expected text.
    EXPECT_EQ(text("altitude"), "   6.00 [m]");
    type("altitude", "-3");
    EXPECT_EQ(num(ho, "altitude"), 0);
    type("height", "0.001");
    EXPECT_EQ(num(ho, "height"), 0.01);
    EXPECT_EQ(text("height"), "   0.01 [m]");
    type("height", "abc");  // no number: nothing
    EXPECT_EQ(num(ho, "height"), 0.01);
  });
  // The lists keep the values after clamping, sorted: 6 and then -3, clamped to 0, give {0, 6}.
  // The height 0.001 is kept as 0.01, and "abc" adds nothing. usedvalues() merges both lists in
  // ascending order.
  EXPECT_EQ(hg::getappdata(fig, "UsedElevations"), Value::row({0, 6}));
  EXPECT_EQ(hg::getappdata(fig, "UsedHeights"), Value(0.01));
  EXPECT_EQ(gn::usedvalues(fig), (std::vector<double>{0, 0.01, 6}));
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), Value(0.0));
}

// The value 3 is in both lists but may appear once in a menu, so {3, 1.5} and {3, 0.25} give 0.25,
// 1.50, 3.00. The elevation menu of an STL model puts two ground items before them, and the model
// has no menu of heights.
TEST_F(PropertyDialog, QuickMenusListTheUsedValuesOnce) {
  hg::setappdata(fig, "UsedHeights", Value::row({3, 1.5}));
  hg::setappdata(fig, "UsedElevations", Value::row({3, 0.25}));
  const hg::Handle stlobj = stl(1);
  std::vector<std::string> elevations, heights;
  // Inserting at the front turns the newest-first children back into the order in which the items
  // were created.
  auto labels = [](const char* menu) {
    std::vector<std::string> v;
    for (hg::Handle h : hg::allchild(hg::findall(dialog(), {{"Tag", Value(menu)}}).at(0)))
      v.insert(v.begin(), hg::get_string(h, "Label"));  // children are newest first
    return v;
  };
  edit(stlobj, [&] {
    elevations = labels("ListOfElevations");
    EXPECT_TRUE(hg::findall(dialog(), {{"Tag", Value("ListOfHeights")}}).empty());
    EXPECT_EQ(hg::get_string(control("altitudeT"), "TooltipString"), "Right click for quick menu");
  });
  EXPECT_EQ(elevations,
            (std::vector<std::string>{"ground (z=0)", "ground (zmin=0)", "0.25", "1.50", "3.00"}));
  gn::unselectobject(fig);
  const hg::Handle wall = make("Vpanel");
  edit(wall, [&] {
    heights = labels("ListOfHeights");
    choose("preE0");
    EXPECT_EQ(num(wall, "altitude"), 0);
    // The label alone could also match an item of the elevation menu, which lists the same used
    // values; the tag settles that a height is chosen.
    app.click(hg::findall(dialog(), {{"Label", Value("3.00")}, {"Tag", Value("preHeight")}}).at(0));
    EXPECT_EQ(num(wall, "height"), 3);
  });
  EXPECT_EQ(heights, (std::vector<std::string>{"0.25", "1.50", "3.00"}));
}

TEST_F(PropertyDialog, RenamingToANameInUseSaysSoAndChangesNothing) {
  const hg::Handle a = make("Hpanel");
  const hg::Handle b = make("Vpanel");
  const std::string other = hg::getappdata(a, "nom").str(), own = hg::getappdata(b, "nom").str();
  std::string message;
  edit(b, [&] {
    // Two steps are queued in the order in which the program will wait: first on the text field,
    // then on the message box that answers the name already in use. Swapped, each would look for
    // the wrong window.
    app.whenWaiting([&] { app.typeInto(app.byTag("TempEditButton"), other); });
    app.whenWaiting([&] {
      const hg::Handle box = hg::gcf();
      message = hg::get_string(box, "Name");
      // Enter closes the message box. Without it the click below would not return.
      hg::key(box, hg::key_of_character(13));
    });
    app.click(control("name"), hg::Button::Right);
    EXPECT_EQ(hg::getappdata(b, "nom").str(), own);
    type("name", "Garden wall");
    EXPECT_EQ(text("name"), "Garden wall");
  });
  EXPECT_EQ(message, "Object name");
  EXPECT_EQ(hg::getappdata(b, "nom").str(), "Garden wall");
  EXPECT_EQ(hg::get(b, "UserData"), Value("Garden wall"));
  // The fixture's own text() hides the base one and reads the dialog, which is closed by now. The
  // qualified call reads the main window, which must show the new name too.
  EXPECT_EQ(MainWindowFixture::text("object"), "Garden wall");
}

TEST_F(PropertyDialog, SolarPanelOrientationAndSliderRanges) {
  const hg::Handle sp = make("Spanel");
  edit(sp, [&] {
    choose("preSPA270");
    // alpha is measured from South against the bearing shown to the user: 180 - 270 = -90 here,
    // and 180 - 180 = 0 further down.
    EXPECT_EQ(num(sp, "alpha"), -90);
    EXPECT_EQ(text("azimuthT"), "    270 [°]");
    // Rounded, the slider's right end reads as North does: a bearing from 0 to 359.
    hg::activate_with_value(control("azimuthS"), 359.6);
    EXPECT_EQ(text("azimuthT"), "      0 [°]");
    hg::activate_with_value(control("azimuthS"), 180);
    EXPECT_EQ(num(sp, "alpha"), 0);
    const hg::Handle s = control("elevationS");
    EXPECT_EQ(hg::get_double(s, "Min"), 0);
    EXPECT_EQ(hg::get_double(s, "Max"), 89);
    EXPECT_EQ(all("preSPW").size(), 11u);
    EXPECT_EQ(all("preSPH").size(), 19u);
    EXPECT_EQ(all("preSPI").size(), 9u);
    // The mesh size slider can be used only when the panel carries a map, so the expected state is
    // taken from the record.
    EXPECT_EQ(enable("meshsizeS"), hg::getappdata(sp, "ismap").scalar() == 1 ? "on" : "off");
  });
  // A record whose inclination range is empty still gets a slider that can move.
  gn::unselectobject(fig);
  // Written while the dialog is closed, so that it is opened on a range whose two ends are equal.
  hg::setappdata(sp, "phimin", Value(30.0));
  hg::setappdata(sp, "phimax", Value(30.0));
  edit(sp, [&] {
    const hg::Handle s = control("elevationS");
    EXPECT_LT(hg::get_double(s, "Min"), hg::get_double(s, "Max"));
    // Slider steps are fractions of the range, so a range of zero length is the case that could
    // make them infinite.
    EXPECT_TRUE(std::isfinite(hg::get(s, "SliderStep")[0]));
  });
  // An upper end that is not above the lower one is replaced by the lower end plus 1: (5, 5) ends
  // at 6 and (2, 1) at 3. A proper range, however short, is left alone.
  EXPECT_EQ(gn::sliderrange(5, 5).max, 6);
  EXPECT_EQ(gn::sliderrange(2, 1).max, 3);
  EXPECT_EQ(gn::sliderrange(0.1, 0.2).max, 0.2);
}

// The plan direction a solar panel faces: away from the side its upper edge rises to.
std::array<double, 2> facing(hg::Handle sp) {
  const Matrix P = Matrix::from_value(hg::getappdata(sp, "polygone"));
  // Rows 0 and 1 are the lower edge and rows 2 and 3 the upper one, so (rx, ry) runs from the
  // middle of the lower edge to the middle of the upper, seen in plan. If the upper edge lies to
  // the North, the result is (0, -1). The panel has to lean: with one edge right above the other,
  // r is 0 and the result is NaN.
  const double rx = (P(2, 0) + P(3, 0) - P(0, 0) - P(1, 0)) / 2;
  const double ry = (P(2, 1) + P(3, 1) - P(0, 1) - P(1, 1)) / 2;
  const double r = std::hypot(rx, ry);
  return {-rx / r, -ry / r};
}

// The mean of the values stored under `key`.
double mean(hg::Handle h, const char* key) {
  const Value v = hg::getappdata(h, key);
  double s = 0;
  // An empty value leaves 0 / 0, a NaN, which fails any nearness check it is used in.
  for (std::size_t i = 0; i < v.numel(); ++i) s += v[i];
  return s / static_cast<double>(v.numel());
}

// Turns the panel by menu and by slider, and resizes it after each turn, because a resize rebuilds
// the outline and could lose the direction. Bearings run clockwise from North: 90 is (1, 0), 0 is
// (0, 1), 270 is (-1, 0) and 180 is (0, -1).
TEST_F(PropertyDialog, SolarPanelFacesTheChosenSideThroughItsResizes) {
  struct Case {
    const char* tag;
    double azimuth;  // of the slider; NaN: the item of the quick menu
    double fx, fy;
  };
  const double nan = std::nan("");
  const hg::Handle sp = make("Spanel");
  edit(sp, [&] {
    double width = 3;
    for (const Case& c : {Case{"preSPA90", nan, 1, 0},
                          {"preSPA0", nan, 0, 1},
                          {"azimuthS", 270, -1, 0},
                          {"preSPA180", nan, 0, -1},
                          {"azimuthS", 90, 1, 0}}) {
      SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.azimuth));
      if (std::isnan(c.azimuth))
        choose(c.tag);
      else
        hg::activate_with_value(control(c.tag), c.azimuth);
      // Run twice for each direction, once after the turn and once after the new width has been
      // typed.
      auto check = [&] {
        const std::array<double, 2> f = facing(sp);
        EXPECT_NEAR(f[0], c.fx, 1e-9);
        EXPECT_NEAR(f[1], c.fy, 1e-9);
        const Matrix n = Matrix::from_value(hg::getappdata(sp, "vnor"));  // it leans that way
        // The outline alone cannot tell which side is the front. A normal pointing backwards would
        // give a negative product here.
        EXPECT_GT(n(0, 0) * c.fx + n(0, 1) * c.fy, 0.5);
        // The map mesh covers the panel itself, not its mirror image.
        const Matrix P = Matrix::from_value(hg::getappdata(sp, "polygone"));
        EXPECT_NEAR(mean(sp, "Xm"), (P(0, 0) + P(1, 0) + P(2, 0) + P(3, 0)) / 4, 1e-6);
        EXPECT_NEAR(mean(sp, "Ym"), (P(0, 1) + P(1, 1) + P(2, 1) + P(3, 1)) / 4, 1e-6);
      };
      check();
      // Each case types a new width, 3.5 up to 5.5, so that a resize really takes place. Halves
      // are exact in a double, which allows the exact comparison below.
      width += 0.5;
      type("width", rt::num2str(width));
      // Inside a lambda this leaves just the steps; edit() still closes the dialog afterwards.
      ASSERT_EQ(num(sp, "width"), width);
      check();
    }
  });
}

// A size whose map mesh cannot be made is refused with a message; the panel stays as it was.
TEST_F(PropertyDialog, ASolarPanelSizeWithoutAMapMeshIsRefusedWithAMessage) {
  const hg::Handle sp = make("Spanel");
  // Both values are set before the snapshot below, so any difference found later can come only
  // from the refused height.
  gn::updateselectedobject(sp, "retrait", Value(0.1), fig);
  gn::updateselectedobject(sp, "width", Value(0.2), fig);
  const char* keys[] = {"height", "width", "size", "retrait", "polygone", "Xm", "Ym", "trim"};
  std::vector<Value> before;
  for (const char* k : keys) before.push_back(hg::getappdata(sp, k));
  std::string message;
  edit(sp, [&] {
    // The first queued step types the height, the second answers the error box that follows. Both
    // must be in place before the right click, which returns only when the two windows have been
    // dealt with.
    app.whenWaiting([this] { app.typeInto(app.byTag("TempEditButton"), "0.2000001"); });
    app.whenWaiting([&] {
      const hg::Handle box = hg::findall(hg::kRoot, {{"Name", Value("Error")}}).at(0);
      for (const hg::Handle t : hg::findall(box, {{"Tag", Value("MessageBox")}})) {
        // The message may be one string or a cell of lines; both forms are joined into one text to
        // search.
        const Value lines = hg::get(t, "String");
        if (lines.is_char()) message += lines.str();
        for (std::size_t i = 0; lines.is_cell() && i < lines.numel(); ++i)
          message += lines.cell_at(i).str() + " ";
      }
      app.click(app.byTag("OKButton"));
    });
    app.click(control("height"), hg::Button::Right);
  });
  EXPECT_NE(message.find("too many cells"), std::string::npos) << message;
  // The outline and the map mesh are compared along with the sizes, so a change that was applied
  // halfway would show up as well.
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(hg::getappdata(sp, keys[i]), before[i]) << keys[i];
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(PropertyDialog, VerticalPanelShowsItsMeshSideWhileOpen) {
  // The arrow is a single line of five points: from the middle of the side, (2, 0), to the tip at
  // (2, 1), then round the two barbs at y = 0.8 and back to the tip. A side of -1 mirrors it, with
  // the tip at y = -1.
  const auto a = gn::panelarrow(0, 0, 4, 0, 1);
  const std::array<std::array<double, 2>, 5> want{{{2, 0}, {2, 1}, {1.9, 0.8}, {2.1, 0.8}, {2, 1}}};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(a[k][0], want[k][0], 1e-12) << k;
    EXPECT_NEAR(a[k][1], want[k][1], 1e-12) << k;
  }
  EXPECT_NEAR(gn::panelarrow(0, 0, 4, 0, -1)[1][1], -1, 1e-12);

  gn::createverticalpanel(fig, points({{0, 0}, {4, 0}}));
  const hg::Handle ho = newest("Vpanel");
  edit(ho, [&] {
    const std::vector<hg::Handle> arrow = hg::findobj(ax2, {{"Tag", Value("normal_temp")}});
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_NEAR(hg::get(arrow[0], "YData")[1], 1, 1e-12);
    app.click(control("mesh_flip_normal"));
    EXPECT_EQ(num(ho, "mesh_normal"), -1);
    const std::vector<hg::Handle> flipped = hg::findobj(ax2, {{"Tag", Value("normal_temp")}});
    // Still exactly one arrow: the flip must replace the old drawing, not add a second one.
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_NEAR(hg::get(flipped[0], "YData")[1], -1, 1e-12);
  });
  EXPECT_TRUE(hg::findobj(ax2, {{"Tag", Value("normal_temp")}}).empty());
}

TEST_F(PropertyDialog, SolarMapResultLine) {
  struct Case {
    const char* projection;
    double E;
    const char* text;
  };
  for (const Case& c : {Case{"stereography", 2500, "Solar radiation: 2.500 MWh"},
                        {"stereography", 1500, "Solar radiation: 1500.00 KWh"},
                        {"stereography", 2000, "Solar radiation: 2000.00 KWh"},
                        {"equivalent", 0, "Sky factor: from 1.00% to 2.50%"},
                        {"orthographic", 0, "View factor: from 1.00% to 2.50%"},
                        {"stereography2", 0, "Stereo factor: from 1.00% to 2.50%"}})
    EXPECT_EQ(gn::mapresult(c.projection, c.E, 1, 2.5), c.text);
  EXPECT_EQ(gn::mapname("stereography2", false), "stereo factor");
  EXPECT_EQ(gn::mapname("stereography2", true), "");
}

TEST_F(PropertyDialog, SolarPanelMapTotalIsShownInTheDialog) {
  const hg::Handle sp = make("Spanel");
  hg::setappdata(sp, "ismap", Value(1.0));
  const Matrix tri = Matrix::from_value(hg::getappdata(sp, "trim"));
  const std::vector<double> X = hg::getappdata(sp, "Xm").to_doubles(),
                            Y = hg::getappdata(sp, "Ym").to_doubles(),
                            Z = hg::getappdata(sp, "Zm").to_doubles();
  double area = 0;
  for (const double a : gn::mesh_areatri3d(tri, X, Y, Z)) area += a;
  // The area divides the energy below, so the test stops here if the mesh has none.
  ASSERT_GT(area, 0);
  struct Case {
    double E;
    const char* text;
  };
  for (const Case& c :
       {Case{2500, "Solar radiation: 2.500 MWh"}, {1500, "Solar radiation: 1500.00 KWh"}}) {
    hg::setappdata(sp, "cdata", Value::column(std::vector<double>(X.size(), 50)));
    // Each node gets E / area, so that adding it up over the whole panel gives E back: (2500 /
    // area) * area = 2500. The constant 50 in cdata must not influence the total shown.
    hg::setappdata(sp, "cdata2", Value::column(std::vector<double>(X.size(), c.E / area)));
    std::string shown;
    edit(sp, [&] {
      shown = text("result");
      EXPECT_EQ(hg::findobj(ax3, {{"Tag", Value("mapSP_temp")}}).size(), 1u);
      EXPECT_EQ(enable("meshsizeS"), "on");
    });
    EXPECT_EQ(shown, c.text);
    // The coloured map is a temporary drawing in the 3D view and has to go when the dialog closes.
    EXPECT_TRUE(hg::findobj(ax3, {{"Tag", Value("mapSP_temp")}}).empty());
    gn::unselectobject(fig);
  }
}

TEST_F(PropertyDialog, PrismSideNumbersAndHiddenObjectOnClosing) {
  gn::createprism(fig, points({{0, 0}, {4, 0}, {5, 2}, {2, 4}, {-1, 2}}));
  const hg::Handle ho = newest("Prism");
  std::vector<std::string> labels;
  edit(ho, [&] {
    for (hg::Handle t : hg::findobj(ax2, {{"Tag", Value("prisme_temp")}}))
      labels.insert(labels.begin(), hg::get_string(t, "String"));
    // The newest label belongs to side 5, which closes the outline from (-1, 2) back to (0, 0);
    // its middle is at x = -0.5.
    const hg::Handle last = hg::findobj(ax2, {{"Tag", Value("prisme_temp")}}).at(0);
    EXPECT_NEAR(hg::get(last, "Position")[0], -0.5, 1e-12);  // between vertex 5 and vertex 1
    app.click(control("show2D"));
    EXPECT_EQ(hg::get_string(ho, "Visible"), "on");  // hidden only when the dialog closes
  });
  EXPECT_EQ(labels, (std::vector<std::string>{" 1 ", " 2 ", " 3 ", " 4 ", " 5 "}));
  EXPECT_TRUE(hg::findobj(ax2, {{"Tag", Value("prisme_temp")}}).empty());
  EXPECT_EQ(hg::get_string(ho, "Visible"), "off");
  // An object hidden on closing must not stay selected.
  EXPECT_TRUE(hg::getappdata(fig, "SelectedObject").isempty());
}

// Creates and deletes the mesh within one opening of the dialog: the controls have to lock and
// unlock at once, without being opened again.
TEST_F(PropertyDialog, LinkedObjectsLockTheirGeometry) {
  const hg::Handle ho = make("Hpanel");
  edit(ho, [&] {
    EXPECT_EQ(enable("name"), "on");
    EXPECT_EQ(enable("height"), "off");  // a horizontal panel has no height
    EXPECT_EQ(text("height"), "--");
    app.click(control("mesh_create"));
    EXPECT_EQ(enable("name"), "off");
    EXPECT_EQ(enable("altitude"), "off");
    EXPECT_EQ(hg::get_double(control("mesh_create"), "Value"), 1);
    app.click(control("mesh_delete"));
    EXPECT_EQ(enable("name"), "on");
    EXPECT_EQ(hg::get_double(control("mesh_delete"), "Value"), 1);
  });
  EXPECT_TRUE(hg::findobj(ax2, {{"Tag", Value("Hmesh")}}).empty());
}

// A right click on a disabled read-out opens no field and leaves it disabled: the values of a
// panel carrying a mesh stay those of its mesh.
TEST_F(PropertyDialog, LockedValuesCannotBeTyped) {
  const hg::Handle prism = make("Prism");
  // The prism and the wall get their meshes before the loop, since carrying a mesh is what locks
  // their values.
  gn::createmeshonprism(fig, prism);
  const hg::Handle wall = make("Vpanel");
  gn::createmeshonvpanel(fig, wall);
  std::size_t locked = 0;
  for (const char* kind : {"Prism", "Vpanel", "Vmesh", "Hpanel", "Image", "STL", "Hmesh", "Smesh"}) {
    SCOPED_TRACE(kind);
    const std::string k = kind;
    // The vertical mesh is the one the wall already carries, not a new one, so its values are tied
    // to that wall.
    const hg::Handle ho = k == "Prism"    ? prism
                          : k == "Vpanel" ? wall
                          : k == "Vmesh"  ? hg::getappdata(wall, "mesh_handles")[0]
                                          : make(kind);
    edit(ho, [&] {
      for (const hg::Handle h : hg::findall(dialog(), {{"Style", Value("text")}})) {
        // Keeps just the read-outs that are disabled and have a click action. Plain labels would
        // open no field anyway and prove nothing.
        if (hg::get_string(h, "Enable") != "off" || hg::get_callback(h, "ButtonDownFcn").empty())
          continue;
        const std::string tag = hg::get_string(h, "Tag");
        ++locked;
        // The whole record is compared, so a change to a field other than the clicked one is
        // noticed too.
        const Value before = hg::getappdata(ho);
        app.click(h, hg::Button::Right);
        EXPECT_EQ(hg::get_string(h, "Enable"), "off") << tag;
        EXPECT_TRUE(hg::findall(dialog(), {{"Tag", Value("TempEditButton")}}).empty()) << tag;
        EXPECT_EQ(hg::getappdata(ho), before) << tag;
      }
    });
    gn::unselectobject(fig);
  }
  // Without this count the test would pass even if the filter above let nothing through. Three
  // values on each of three objects make 9.
  EXPECT_GE(locked, 9u);  // name, elevation and height of the prism, the wall and its mesh
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(PropertyDialog, PrismFaceBoxesActOnTheirOwnMesh) {
  const hg::Handle ho = make("Prism");
  // Entries count from 1. The list may be shorter than the entry asked for, so the length is
  // checked before the element is read; a handle to a deleted mesh counts as no mesh.
  auto live = [&](std::size_t entry) {
    const Value m = hg::getappdata(ho, "mesh_handles");
    return entry <= m.numel() && hg::ishandle(m[entry - 1]);
  };
  // Picks the box by its label, because the boxes come newest first and position would give the
  // sides in reverse.
  auto side = [](double k) {
    for (hg::Handle b : all("mesh_side"))
      if (hg::get_string(b, "String") == rt::num2str(k)) return b;
    return hg::Handle(NAN);
  };
  edit(ho, [&] {
    app.click(side(3));
    EXPECT_TRUE(live(4));  // side 3 is entry 4: the roof comes first
    EXPECT_FALSE(live(1));
    EXPECT_EQ(hg::get_double(side(3), "Value"), 1);
    app.click(control("mesh_roof"));
    EXPECT_TRUE(live(1));
    // The second click takes the roof mesh away again and must leave the mesh of side 3 in place,
    // which also keeps the prism locked.
    app.click(control("mesh_roof"));
    EXPECT_FALSE(live(1));
    EXPECT_TRUE(live(4));
    EXPECT_EQ(enable("name"), "off");  // a prism carrying a mesh is locked
  });
}

TEST_F(PropertyDialog, KeysReachTheMainWindowAndShow3DActsAtOnce) {
  std::vector<std::string> keys;
  // The first service receives the keys the dialog passes on. Character and key name are joined
  // with a bar, so F1, which has no character, is recorded as "|f1".
  gn::set_property_services({[&](const std::string& cc, const std::string& ck, hg::Handle) {
                               keys.push_back(cc + "|" + ck);
                             },
                             {},
                             {}});
  const hg::Handle ho = make("Vpanel");
  const hg::Handle h3 = hg::getappdata(ho, "handle3D").scalar();
  edit(ho, [&] {
    hg::key(dialog(), hg::key_of_character(28));
    hg::KeyEvent f1;
    f1.key = "f1";
    hg::key(dialog(), f1);
    // An ordinary letter must not be passed on; the count of two below depends on it.
    hg::key(dialog(), hg::key_of_character('a'));
    app.click(control("show3D"));
    EXPECT_EQ(hg::get_string(h3, "Visible"), "off");
    EXPECT_EQ(num(ho, "visible3D"), 0);
  });
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].front(), '\x1c');
  EXPECT_EQ(keys[1], "|f1");
}

// A map stopped from the dialog's wait window says so once that window is closed.
TEST_F(PropertyDialog, AStoppedMapSaysSoOnceItsWaitWindowIsClosed) {
  gn::set_property_services({{},
                             [](hg::Handle) {
                               gn::saystopped({"Map stopped",
                                               "The map of A was stopped before it was computed.",
                                               {"The map stays empty."}});
                               return 1;
                             },
                             {}});
  const hg::Handle ho = make("Hmesh");
  std::vector<gn::testing::SeenBox> seen;
  // Starts as true so that the check also fails when the queued step never runs.
  bool waitwindow = true;
  edit(ho, [&] {
    app.whenWaiting([&] {
      // Looked up at the moment the message is on screen, which is what shows that the wait window
      // was closed before it.
      waitwindow = !hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}}).empty();
      seen.push_back(gn::testing::seenbox(app.byTag("MessageBox")));
      app.click(app.byTag("OKButton"));
    });
    app.click(control("updatemap"));
  });
  gn::set_property_services({});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(waitwindow);
  EXPECT_EQ(seen[0].title, "Map stopped");
  EXPECT_FALSE(seen[0].error);
}

TEST_F(PropertyDialog, GroundOfAnStlModelPutsItsLowestVertexOnZero) {
  const hg::Handle ho = stl(1);  // its vertices 2 m above its base
  edit(ho, [&] {
    choose("preE00");
    const std::vector<double> Z = hg::getappdata(ho, "Z").to_doubles();
    // The model is moved by its lowest vertex: the square at z = 2 has to come down to 0, within
    // rounding.
    EXPECT_NEAR(*std::min_element(Z.begin(), Z.end()), 0, 1e-12);
    EXPECT_EQ(text("height"), "--");
    EXPECT_EQ(enable("height"), "off");
    EXPECT_EQ(hg::findobj(ax3, {{"Tag", Value("stl_temp")}}).size(), 1u);
  });
  EXPECT_TRUE(hg::findobj(ax3, {{"Tag", Value("stl_temp")}}).empty());
}

TEST_F(PropertyDialog, MeshLayoutFollowsTheProjectionAndClampsTheSize) {
  hg::setappdata(fig, "ProjectionType", Value("equivalent"));
  const hg::Handle ho = make("Hmesh");
  // Far beyond the slider's range and set before opening. The slider has to stop at its maximum,
  // while the record keeps the 1000.
  hg::setappdata(ho, "size", Value(1000.0));
  edit(ho, [&] {
    EXPECT_EQ(hg::get_string(control("eevol"), "Visible"), "off");
    EXPECT_EQ(hg::get_string(control("evol"), "Visible"), "off");
    EXPECT_EQ(text("maptype"), "Map type: sky factor");
    const hg::Handle s = control("meshsizeS");
    EXPECT_LT(hg::get_double(s, "Min"), hg::get_double(s, "Max"));
    EXPECT_EQ(hg::get_double(s, "Value"), hg::get_double(s, "Max"));
    EXPECT_EQ(text("height"), "--");
    EXPECT_EQ(enable("heightT"), "off");
    // The expected text is built from the mesh itself, one node for each X and one triangle for
    // each row of tri, so it holds whatever mesh the object was given.
    const std::string counts = rt::sprintf(
        "%i nodes (%i triangles)", {Value(static_cast<double>(hg::getappdata(ho, "X").numel())),
                                    Value(static_cast<double>(hg::getappdata(ho, "tri").rows()))});
    EXPECT_EQ(text("nodesfaces"), counts);
  });
  EXPECT_EQ(num(ho, "size"), 1000);  // the record keeps its value until a size is chosen
}

TEST_F(PropertyDialog, ImageTransparency) {
  const hg::Handle ho = make("Image");
  const hg::Handle h3 = hg::getappdata(ho, "handle3D").scalar();
  edit(ho, [&] {
    const hg::Handle s = control("transparencyS");
    EXPECT_EQ(hg::get_double(s, "Min"), 0.2);
    // For a range from 0.2 to 1, which is 0.8 long, these fractions are steps of 0.05 and 0.1.
    EXPECT_EQ(hg::get(s, "SliderStep"), Value::row({0.0625, 0.125}));
    hg::activate_with_value(s, 0.45);
    EXPECT_EQ(text("transparencyT"), "0.45");
    // The plan and the 3D drawing both follow the slider while the dialog is still open.
    EXPECT_EQ(hg::get_double(ho, "FaceAlpha"), 0.45);
    EXPECT_EQ(hg::get_double(h3, "FaceAlpha"), 0.45);
    EXPECT_EQ(enable("height"), "off");
    EXPECT_EQ(enable("active"), "off");
    EXPECT_TRUE(all("color").empty());
  });
  EXPECT_EQ(num(ho, "transparency"), 0.45);
}

TEST_F(PropertyDialog, ColoursFromThePalettesAndEscCloses) {
  const hg::Handle ho = make("Prism");
  edit(ho, [&] {
    const hg::Handle b = all("pcolor").back();  // the first created: the wheel's first colour
    const Value col = hg::get(b, "BackgroundColor");
    app.click(b);
    EXPECT_EQ(hg::getappdata(ho, "couleur"), col);
    // Compares the colour button with the drawing, so the dialog and the plan cannot show
    // different colours after a choice.
    EXPECT_EQ(hg::get(control("color"), "BackgroundColor"), hg::get(ho, "FaceColor"));
  });
  // The steps left the dialog open, so it is the Esc sent by edit() that has closed it.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}}).empty());
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
