/*
 * Builds a complete main window for each test and checks its two command bars through the graphics
 * objects themselves: order, tags, texts, positions, callbacks and context menus. Objects are
 * mostly found through the "handles" struct that createmainwindow stores on the window once the
 * bars and sliders exist. The window has already had its first refresh by then, so some expected
 * texts and colours are those the refresh wrote, not those the bar was built with. Positions and
 * labels are written out as literals, so a change of layout or wording in the bars has to be
 * repeated here.
 */
#include "app/maintoolbars.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

struct Bars : gn::testing::MainWindowTest {
  hg::Handle fig = NAN;
  void SetUp() override {
    // This override replaces the base set-up, which gtest would otherwise run, so it has to be
    // called by hand.
    MainWindowTest::SetUp();
    fig = gn::createmainwindow();
  }
  // The struct's fields are the tags. This suits a tag carried by one object; a shared one such as
  // preG holds several handles and is read with handles_of.
  hg::Handle tagged(const char* tag) const {
    return hg::getappdata(fig, "handles").field(tag).scalar();
  }
  // Children in creation order.
  static std::vector<hg::Handle> in_order(hg::Handle h) {
    // The child list starts with the newest object, hence the reversal.
    std::vector<hg::Handle> c = hg::allchild(h);
    std::reverse(c.begin(), c.end());
    return c;
  }
};

TEST_F(Bars, ToolBarHasItsToolsInOrder) {
  const std::vector<hg::Handle> tools = in_order(tagged("MainToolBar"));
  ASSERT_EQ(tools.size(), 26u);
  // A space follows each tag, so the expected strings below end with one too.
  std::string tags, separated;
  for (hg::Handle t : tools) {
    tags += hg::get_string(t, "Tag") + " ";
    if (hg::get_string(t, "Separator") == "on") separated += hg::get_string(t, "Tag") + " ";
    EXPECT_EQ(hg::get(t, "CData").dims(), (rt::Dims{16, 16, 3})) << hg::get_string(t, "Tag");
    // The help tool has its own command; the other 25 share one and differ by their tag.
    const std::string expected =
        hg::get_string(t, "Tag") == "help" ? "gnomara('Help')" : "gnomara('Set')";
    EXPECT_EQ(hg::get_callback(t, "ClickedCallback").text(), expected);
  }
  EXPECT_EQ(tags,
            "new open save saveas print SaveView SelectView graphicsettings editcolors "
            "editcolormap windowcolor updates image towns horizontalpanel verticalpanel prism "
            "stl solarpanel horizontalmesh verticalmesh InteractiveMultiSelection "
            "ListSelection exportstl exportcsv help ");
  EXPECT_EQ(separated,
            "open save print SaveView graphicsettings updates image towns horizontalpanel stl "
            "solarpanel horizontalmesh InteractiveMultiSelection exportstl help ");
  EXPECT_EQ(hg::get_string(tools[2], "TooltipString"), "Save model (F12)");
  EXPECT_EQ(hg::get_string(tools[25], "TooltipString"), "Gnomara manual");
}

TEST_F(Bars, BottomBarPairsSitSideBySide) {
  std::vector<hg::Handle> frames;
  // The window also holds the layout frames MidV, MidH, Left, Right and Bottom, so the bar's
  // frames are picked by their bottom edge. Position is left, bottom, width, height, and index 1
  // must be 3 pixels.
  for (hg::Handle c : in_order(fig))
    if (hg::type_of(c) == "uicontrol" && hg::get_string(c, "Style") == "frame" &&
        hg::get(c, "Position")[1] == 3)
      frames.push_back(c);
  // Stops the test on a wrong count, because the loop below indexes 14 frames.
  ASSERT_EQ(frames.size(), 14u);
  // Left edges in pixels. The swatch frame at 313 is 19 wide and the next starts at 335, which
  // leaves a gap of 3.
  const std::vector<double> x = {8, 81, 154, 227, 260, 313, 335, 408, 561, 634, 757, 840, 913, 986};
  struct Text {
    const char* tag;
    const char* string;
  };
  // The window's first refresh has rewritten the view-point height, grid, object height and
  // projection read-outs from the record.
  const std::vector<Text> texts = {{"Xposition", "0.00 [m]"},
                                   {"Yposition", "0.00 [m]"},
                                   {"Zposition", "    0.00 [m]"},
                                   {"grid", "ON"},
                                   {"gridS", " 1.00 [m]"},
                                   {"objectcolor", "OO"},
                                   {"objectheight", "    3.00 [m]"},
                                   {"object", "none"},
                                   {"mode", "none"},
                                   {"indicateurM", "--"},
                                   {"projection", "Stereographic"},
                                   {"cameramode", "normal"},
                                   {"fonctions", "functions"},
                                   {"views", "views"}};
  // Frame i and text i belong together, as both lists run from left to right. The text starts 2
  // pixels inside its frame: Xposition at 8 + 2 = 10.
  for (std::size_t i = 0; i < 14; ++i) {
    const rt::Value f = hg::get(frames[i], "Position");
    EXPECT_EQ(f[0], x[i]) << i;
    EXPECT_EQ(f[3], 19) << i;
    EXPECT_EQ(hg::get_string(frames[i], "HitTest"), "off");
    const hg::Handle t = tagged(texts[i].tag);
    EXPECT_EQ(hg::get_string(t, "String"), texts[i].string) << texts[i].tag;
    const rt::Value p = hg::get(t, "Position");
    EXPECT_EQ(p[0], x[i] + 2) << texts[i].tag;
  }
  // The colour swatch is square, painted in the object colour by the refresh.
  const rt::Value swatch = hg::get(frames[5], "Position");
  EXPECT_EQ(swatch[2], swatch[3]);
  // The frame starts at 313, 3 and is 19 square, so a 15-pixel swatch at 315, 5 leaves a 2-pixel
  // border on all four sides.
  EXPECT_EQ(hg::get(tagged("objectcolor"), "Position"), rt::Value::row({315, 5, 15, 15}));
  EXPECT_EQ(hg::get(tagged("objectcolor"), "BackgroundColor"), hg::getappdata(fig, "ObjectColor"));
  EXPECT_EQ(hg::get(tagged("grid"), "Position"), rt::Value::row({229, 4, 26, 17}));
  EXPECT_EQ(frames[10], tagged("projectionF"));
  EXPECT_EQ(frames[11], tagged("cameramodeF"));
  // Read-outs that are clicked send the command; those with menus only open them.
  EXPECT_EQ(hg::get_callback(tagged("Zposition"), "ButtonDownFcn").text(), "gnomara('Set')");
  EXPECT_TRUE(hg::get_callback(tagged("gridS"), "ButtonDownFcn").empty());
  EXPECT_TRUE(hg::get(tagged("mode"), "UIContextMenu").is_scalar());
  // The mode read-out has a menu attached from the start, but it holds no items in a new window.
  EXPECT_TRUE(hg::allchild(hg::get_double(tagged("mode"), "UIContextMenu")).empty());
}

TEST_F(Bars, FunctionItemsNameTheKeyTheyRun) {
  const hg::Handle menu = hg::get_double(tagged("fonctions"), "UIContextMenu");
  std::size_t keys = 0;
  for (hg::Handle item : in_order(menu)) {
    const std::string tag = hg::get_string(item, "Tag");
    const std::string label = hg::get_string(item, "Label");
    if (tag.empty()) continue;  // the title
    ++keys;
    EXPECT_EQ(hg::get_callback(item, "Callback").text(), "gnomara('Set')") << tag;
    // The label's first word names the key. Without a space, find returns npos and the whole label
    // is taken.
    const std::string first = label.substr(0, label.find(' '));
    // KF is followed by a character code: KF9 must read TAB, KF27 ESC, and KF65 would read A.
    if (tag.starts_with("KF")) {
      const int code = std::stoi(tag.substr(2));
      const std::string key = code == 9 ? "TAB" : code == 27 ? "ESC" : std::string(1, char(code));
      EXPECT_EQ(first, key) << tag;
    } else {
      // KE is followed by the key's name, compared in capitals; control is the exception and is
      // shown as CTRL.
      ASSERT_TRUE(tag.starts_with("KE")) << tag;
      std::string key = tag.substr(2);
      std::transform(key.begin(), key.end(), key.begin(), ::toupper);
      EXPECT_EQ(first, key == "CONTROL" ? "CTRL" : key) << tag;
    }
  }
  // Titles are not counted. Without this check an empty menu would pass, since the loop would
  // compare nothing.
  EXPECT_EQ(keys, 35u);
}

TEST_F(Bars, MenusOfTheBottomBar) {
  struct Case {
    const char* text;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"gridS", {"-- Grid spacing --", "Set spacing", "12.5", "25.0", "50.0", "100.0", "200.0"}},
      {"object",
       {"-- Objects --", "Horizontal panels", "Vertical panels", "Prisms", "STL models",
        "Solar panels", "Horizontal meshes", "Vertical meshes", "Surface meshes", "Images"}},
      {"projection",
       {"-- Projection --", "Stereographic", "Equivalent", "Orthographic", "Edit skyline"}},
      {"views",
       {"-- Predefined views --", "Isometric view", "From cardinal points", "From top",
        "Custom 2D views", "Custom 3D views", "Custom 2D/3D views"}},
  };
  // Whole label lists are compared, so an added, missing or moved item fails. Only direct children
  // are read, which is why ISO45, checked below, is in none of the lists.
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (hg::Handle i : in_order(hg::get_double(tagged(c.text), "UIContextMenu")))
      labels.push_back(hg::get_string(i, "Label"));
    EXPECT_EQ(labels, c.labels) << c.text;
  }
  // Objects entries are found by label and carry no command until objects exist.
  for (hg::Handle i : in_order(hg::get_double(tagged("object"), "UIContextMenu"))) {
    EXPECT_EQ(hg::get_string(i, "Tag"), "");
    EXPECT_TRUE(hg::get_callback(i, "Callback").empty());
  }
  EXPECT_EQ(hg::get_string(tagged("ISO45"), "Label"), " 45\u00b0");
  std::vector<std::string> grid;
  // The five spacing presets share the tag preG. Sorting makes the check independent of their
  // order: exactly one of them carries a separator.
  for (hg::Handle i : hg::handles_of(hg::getappdata(fig, "handles").field("preG")))
    grid.push_back(hg::get_string(i, "Separator"));
  std::sort(grid.begin(), grid.end());
  EXPECT_EQ(grid, (std::vector<std::string>{"off", "off", "off", "off", "on"}));
}

}  // namespace
