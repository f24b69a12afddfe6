// The objects menu and the custom-view submenus of the main window.
#include "app/objectsmenu.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "ui/appdata.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace {

// Test fixture that reaches the menus the way the user does, through the objects text and its
// context menu. The helpers read the live menu on each call, so a handle or label list taken
// before a refresh must be fetched again after it.
struct Menus : gn::testing::MainWindowFixture {
  // The items of a menu in the order the user sees them (creation order).
  static std::vector<hg::Handle> items(hg::Handle menu) {
    // allchild gives the newest child first, so the list is reversed to compare with the order on
    // screen.
    std::vector<hg::Handle> c = hg::allchild(menu);
    std::reverse(c.begin(), c.end());
    return c;
  }
  static std::vector<std::string> labels(hg::Handle menu) {
    std::vector<std::string> l;
    for (hg::Handle h : items(menu)) l.push_back(hg::get_string(h, "Label"));
    return l;
  }
  // Finds the submenu of one kind by its label, starting from the context menu attached to the
  // "object" text. Without a match it returns NAN, which works as "none" because a handle is a
  // floating-point number.
  hg::Handle kind(const char* label) const {
    const hg::Handle menu = hg::get(handles.field("object").scalar(), "UIContextMenu").scalar();
    for (hg::Handle h : hg::allchild(menu))
      if (hg::get_string(h, "Label") == label) return h;
    return NAN;
  }
  // Adds a unit-square horizontal panel and returns its handle. The creator's result is not used;
  // the panel is looked up by tag in the plan axes, and front() has to be the one just made, which
  // the tests that add to existing panels rely on.
  hg::Handle panel(const std::string& name) {
    const rt::Value square = rt::Matrix({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).to_value();
    gn::createhorizontalpanel(fig, square, 0, 0, rt::Value::row({1, 0, 0}), name);
    const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
    return hg::findall(ax, {{"Tag", rt::Value("Hpanel")}}).front();
  }
};

// The panels are made as b, A, a, so neither creation order nor its reverse gives the expected
// list. By character code A (65) comes before a (97) and b (98).
TEST_F(Menus, ObjectsAreListedByCharacterCode) {
  for (const char* name : {"b", "A", "a"}) panel(name);
  gn::updateobjectsmenu(fig);
  gn::updateobjectsmenu(fig);  // rebuilt, not doubled
  EXPECT_EQ(labels(kind("Horizontal panels")), (std::vector<std::string>{"A", "a", "b"}));
  for (const char* k : {"Vertical panels", "Prisms", "Images"})
    EXPECT_TRUE(items(kind(k)).empty()) << k;
}

TEST_F(Menus, EntriesOfAnObjectCarryItAndItsState) {
  const hg::Handle h = panel("p");
  // Only visible2D is left on, so a "show (2D)" mark read from active or visible3D would come out
  // as off.
  hg::setappdata(h, "active", 0.0);
  hg::setappdata(h, "visible3D", 0.0);
  hg::setappdata(h, "visible2D", 1.0);
  gn::updateobjectsmenu(fig);
  const std::vector<hg::Handle> entry = items(kind("Horizontal panels"));
  // Stops the test here if the entry is missing, because front() on an empty vector is undefined.
  ASSERT_EQ(entry.size(), 1u);
  std::vector<std::string> got;
  for (hg::Handle e : items(entry.front())) {
    // Label, tag, separator and check mark are joined into one string per operation, so a single
    // comparison covers all four and their order.
    got.push_back(hg::get_string(e, "Label") + "|" + hg::get_string(e, "Tag") + "|" +
                  hg::get_string(e, "Separator") + "|" + hg::get_string(e, "Checked"));
    EXPECT_EQ(hg::get(e, "UserData"), rt::Value(h));
  }
  EXPECT_EQ(
      got, (std::vector<std::string>{"select|preOBJ1|off|off", "edit properties|preOBJ2|off|off",
                                     "edit windows|preOBJ3|off|off", "active|preOBJ4|on|off",
                                     "show (2D)|preOBJ5|off|on", "show (3D)|preOBJ6|off|off",
                                     "focus on|preOBJ7|on|off", "!!! delete !!!|preOBJ20|on|off"}));
}

TEST_F(Menus, SavedViewsGoToTheSubmenuOfWhatTheyHold) {
  // Five views in seven columns, stored column by column: the cell of row r and zero-based column
  // c has index r + 5c. The name is in column 0, the camera in column 1 and the plan limits in
  // column 6, so view 2 fills cells 2, 7 and 32. Cells left unset stay empty, and that is what
  // decides the submenu.
  rt::Value views = rt::Value::cell(5, 7);
  const auto row = [&](std::size_t r, const char* name, bool camera, bool plan) {
    views.set_cell(r, rt::Value(name));
    if (camera) views.set_cell(r + 5, rt::Value::row({1, 2, 3}));
    if (plan) views.set_cell(r + 6 * 5, rt::Value::row({0, 10}));
  };
  row(0, "plan", false, true);
  row(1, "camera", true, false);
  row(2, "both", true, true);
  // A view with neither part must appear in none of the three submenus, which the exact lists
  // below check.
  row(3, "neither", false, false);
  row(4, "plan", false, true);  // same name twice: both listed
  hg::setappdata(fig, "SavedViews", views);
  gn::updateviewmenu(fig);
  gn::updateviewmenu(fig);
  const auto sub = [&](const char* tag) { return labels(handles.field(tag).scalar()); };
  EXPECT_EQ(sub("Vsaved2D"), (std::vector<std::string>{"plan", "plan"}));
  EXPECT_EQ(sub("Vsaved3D"), (std::vector<std::string>{"camera"}));
  EXPECT_EQ(sub("Vsaved2D3D"), (std::vector<std::string>{"both"}));
  const hg::Handle e = items(handles.field("Vsaved3D").scalar()).front();
  EXPECT_EQ(hg::get_string(e, "Tag"), "CustomView");

  // With no saved views at all, the entries from the earlier refresh have to go as well.
  hg::setappdata(fig, "SavedViews", rt::Value());
  gn::updateviewmenu(fig);
  EXPECT_TRUE(sub("Vsaved2D").empty());
}

}  // namespace

namespace {

// The "convert" entry of a prism, as the user chooses it from the objects menu.
TEST_F(Menus, ConvertReplacesAPrismByItsPanelsInTheSceneAndTheMenu) {
  const rt::Value square = rt::Matrix({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).to_value();
  gn::createprism(fig, square);
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle prism = hg::findall(ax, {{"Tag", rt::Value("Prism")}}).front();
  // The name is kept twice, as "nom" and as UserData, and the tests set both together. It returns
  // below in the question and as the ending of the new panels' names.
  hg::setappdata(prism, "nom", rt::Value("P"));
  hg::set(prism, "UserData", rt::Value("P"));
  gn::updateobjectsmenu(fig);
  const std::vector<hg::Handle> entry = items(kind("Prisms"));
  ASSERT_EQ(entry.size(), 1u);
  // NAN marks "not found yet"; the assertion after the loop keeps an invalid handle from being
  // clicked.
  hg::Handle convert = NAN;
  for (hg::Handle e : items(entry.front()))
    if (hg::get_string(e, "Label") == "convert") convert = e;
  ASSERT_FALSE(std::isnan(convert));
  std::string question;
  // The answer is registered before the click on "convert", because the question comes up during
  // that click and has to be answered there. The text is read before "Yes" is clicked, while the
  // box still exists.
  app.whenWaiting([&] {
    for (const std::string& l : rt::to_strings(hg::get(app.byTag("Question"), "String")))
      question += l;
    app.click(app.byTag("Btn1"));  // "Yes"
  });
  app.click(convert);
  // The message calls front() on the errors, which is sound because the streamed part is evaluated
  // only when the check fails, and then the list is not empty.
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  EXPECT_EQ(question, "Convert prism P to single panels?");
  EXPECT_FALSE(hg::ishandle(prism));
  EXPECT_TRUE(items(kind("Prisms")).empty());
  // A square base has four sides, so the prism becomes one roof panel and four walls, each with
  // the prism's name P at its end.
  EXPECT_EQ(labels(kind("Horizontal panels")), std::vector<std::string>{"RoofP"});
  EXPECT_EQ(labels(kind("Vertical panels")),
            (std::vector<std::string>{"Wall1P", "Wall2P", "Wall3P", "Wall4P"}));
}


// Everything the objects menu shows, kind by kind: each entry's name, and under it each
// operation's label, tag, rule, check mark and object.
std::vector<std::string> menushown(const Menus& m) {
  // The object's handle is part of each operation's line, so two entries with the same name still
  // differ if they point at different objects or are listed in another order.
  std::vector<std::string> out;
  for (const char* k : {"Horizontal panels", "Vertical panels", "Prisms", "Images"})
    for (hg::Handle entry : Menus::items(m.kind(k))) {
      out.push_back(std::string(k) + "/" + hg::get_string(entry, "Label"));
      for (hg::Handle e : Menus::items(entry))
        out.push_back("  " + hg::get_string(e, "Label") + "|" + hg::get_string(e, "Tag") + "|" +
                      hg::get_string(e, "Separator") + "|" + hg::get_string(e, "Checked") + "|" +
                      std::to_string(hg::get(e, "UserData").scalar()));
    }
  return out;
}

// Objects added, deleted, renamed and switched in a random order: after each change the menu
// shows what a menu made anew from the plan shows.
TEST_F(Menus, ChangedMenuShowsWhatAMenuMadeAnewShows) {
  // A fixed seed repeats the same sequence of changes on each run, so a failure reported with its
  // step number can be reproduced.
  std::mt19937 random(84);
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const auto objects = [&] { return hg::findall(ax, {{"Tag", rt::Value("Hpanel")}}); };
  // Needs a non-empty list, since size() - 1 would wrap round for an empty one. The switch below
  // ensures this by choosing case 0, which adds a panel, whenever no object is left.
  const auto any = [&](const std::vector<hg::Handle>& hs) {
    return hs[std::uniform_int_distribution<std::size_t>(0, hs.size() - 1)(random)];
  };
  // Only six names, a to f, are possible, so the eight panels made first already include
  // duplicates and equal names are tested throughout.
  const auto name = [&] { return std::string(1, char('a' + random() % 6)); };
  for (int i = 0; i < 8; ++i) panel(name());
  gn::updateobjectsmenu(fig);
  for (int step = 0; step < 120; ++step) {
    // Listed anew at each step, because an earlier step may have deleted objects whose handles
    // would then be invalid.
    const std::vector<hg::Handle> hs = objects();
    switch (hs.empty() ? 0 : random() % 5) {
      case 0:
        panel(name());
        break;
      case 1:
        hg::delete_object(any(hs));
        break;
      case 2: {
        const hg::Handle h = any(hs);
        const std::string n = name();
        hg::setappdata(h, "nom", rt::Value(n));
        hg::set(h, "UserData", rt::Value(n));
        break;
      }
      case 3: {
        const hg::Handle h = any(hs);
        const char* key = std::array{"active", "visible2D", "visible3D"}[random() % 3];
        // Flips the chosen state: any non-zero value becomes 0, and 0 becomes 1.
        hg::setappdata(h, key, rt::Value(gn::getappdata1(h, key).scalar() != 0 ? 0.0 : 1.0));
        break;
      }
      default:  // several at once, as a batch refreshes once
        // Adds 0 to 23 panels, so a refresh with nothing changed is covered too.
        for (auto k = random() % 24; k > 0; --k) panel(name());
        break;
    }
    // The first refresh updates the menu left by the previous step, and its content is recorded.
    // Then the menu entries, not the objects, are deleted, so the second refresh has to build them
    // from nothing. Both must show the same.
    gn::updateobjectsmenu(fig);
    const std::vector<std::string> changed = menushown(*this);
    hg::delete_objects(items(kind("Horizontal panels")));
    gn::updateobjectsmenu(fig);
    ASSERT_EQ(changed, menushown(*this)) << "step " << step;
  }
}

// A change of one object changes its entry only: the entries of the others stay the same
// menu items (a model of thousands of objects is not listed again for one change).
TEST_F(Menus, OneChangedObjectChangesItsEntryOnly) {
  // The names leave gaps, so that the new panel d lands between c and e and not at the end.
  for (const char* n : {"a", "c", "e"}) panel(n);
  gn::updateobjectsmenu(fig);
  const std::vector<hg::Handle> before = items(kind("Horizontal panels"));
  const hg::Handle d = panel("d");
  gn::updateobjectsmenu(fig);
  std::vector<hg::Handle> after = items(kind("Horizontal panels"));
  ASSERT_EQ(labels(kind("Horizontal panels")), (std::vector<std::string>{"a", "c", "d", "e"}));
  // This compares handles, not labels: index 2 is the new d, and the other three must be the very
  // items that existed before.
  EXPECT_EQ((std::vector<hg::Handle>{after[0], after[1], after[3]}), before);

  // Renaming d to b moves its entry from index 2 to index 1, past c. The untouched entries are now
  // at 0, 2 and 3, and their handles must still match.
  hg::setappdata(d, "nom", rt::Value("b"));
  hg::set(d, "UserData", rt::Value("b"));
  gn::updateobjectsmenu(fig);
  ASSERT_EQ(labels(kind("Horizontal panels")), (std::vector<std::string>{"a", "b", "c", "e"}));
  after = items(kind("Horizontal panels"));
  EXPECT_EQ((std::vector<hg::Handle>{after[0], after[2], after[3]}), before);

  hg::setappdata(d, "active", rt::Value(0.0));
  gn::updateobjectsmenu(fig);
  after = items(kind("Horizontal panels"));
  EXPECT_EQ((std::vector<hg::Handle>{after[0], after[2], after[3]}), before);
  // Index 3 is the fourth operation, "active", after select, edit properties and edit windows.
  EXPECT_EQ(hg::get_string(items(after[1])[3], "Checked"), "off") << "its check mark follows";
}

// The check marks show the records, whoever switches a state: an operation chosen from the
// menu switches its object off, another window (the "Select objects" window) switches it back
// on and brings the menu up to date.
TEST_F(Menus, CheckMarksShowTheRecordsWhoeverSwitches) {
  const hg::Handle h = panel("p");
  gn::updateobjectsmenu(fig);
  // Looks the item up again on each call, since a refresh may replace the items of a changed
  // object. at() throws if the entry or the tag is missing, where [] would be undefined.
  const auto item = [&](const char* tag) {
    return hg::findall(items(kind("Horizontal panels")).at(0), {{"Tag", rt::Value(tag)}}).at(0);
  };
  for (const auto& [tag, key] :
       {std::pair{"preOBJ4", "active"}, {"preOBJ5", "visible2D"}, {"preOBJ6", "visible3D"}}) {
    // A new panel starts with all three states on, so one click must bring the record to 0. The
    // mark is checked without a refresh from the test, so the operation itself has to update the
    // menu.
    app.click(item(tag));
    ASSERT_TRUE(app.errors().empty()) << app.errors().front();
    EXPECT_EQ(hg::getappdata(h, key), rt::Value(0.0)) << tag;
    EXPECT_EQ(hg::get_string(item(tag), "Checked"), "off") << tag;
    // Writes the record directly, without the menu; only the refresh that follows can bring the
    // mark back.
    hg::setappdata(h, key, rt::Value(1.0));
    gn::updateobjectsmenu(fig);
    EXPECT_EQ(hg::get_string(item(tag), "Checked"), "on") << tag;
    // After both kinds of switching, the updated menu must equal one built from nothing, as in the
    // random test.
    const std::vector<std::string> shown = menushown(*this);
    hg::delete_objects(items(kind("Horizontal panels")));
    gn::updateobjectsmenu(fig);
    EXPECT_EQ(shown, menushown(*this)) << tag;
  }
}

}  // namespace
