/*
 * Drives the selection window with scripted clicks, keys and typed text, then checks its lists,
 * the objects of the main window and the number of refreshes asked for. SelectObjects swaps the
 * window's services for counters and a small deletion of its own, while DeleteSelected counts and
 * passes each call on, so that the installed deletion runs. Opening the window blocks, so a
 * script, and the answer to a dialog it will raise, is queued before the call that waits for it.
 * The services are shared by the whole program, so both fixtures put them back in TearDown. The
 * last test checks safefilename without a window.
 */
#include "selection/listselection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/objectsmenu.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/objectdeletion.hpp"
#include "platform/graphics/events.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/realmeshlinks.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// Corners run counterclockwise from the lower left one, a row each: square(10, 0, 2) gives (10,0),
// (12,0), (12,2), (10,2). The tests space their squares 10 apart with a side of 4 at most, so that
// objects never touch.
rt::Value square(double x, double y, double s = 4) {
  return rt::Matrix({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}).to_value();
}

// A main window with named objects, the selection window opened on it and driven by a
// script; the main window's refreshes counted instead of run.
struct SelectObjects : gn::testing::MainWindowFixture {
  hg::Handle ax2 = NAN;
  // Copied when the fixture is constructed, before SetUp installs the counters, so TearDown can
  // put the former services back.
  gn::SelectionServices saved = gn::selection_services();
  // The first three count only calls made with the mode "force"; scenes and menus count every
  // call.
  int cuts = 0, masks = 0, shadows = 0, scenes = 0, menus = 0;
  std::vector<std::string> deleted;
  std::vector<hg::Handle> unselected;

  void SetUp() override {
    MainWindowFixture::SetUp();
    ax2 = tagged("axes2D");
    // No sun and the view point high above the objects: no shadow or mask tool runs.
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    // The empty members at the end keep their defaults. The lambdas hold this fixture's address,
    // so they must not stay installed once the test is over.
    gn::set_selection_services(
        {.updatemesh0 = [this](hg::Handle, const std::string& m) { cuts += m == "force"; },
         .updatemasks = [this](hg::Handle, const std::string& m) { masks += m == "force"; },
         .updateshadows = [this](hg::Handle, const std::string& m) { shadows += m == "force"; },
         .updatescene = [this](hg::Handle) { ++scenes; },
         .updateobjectsmenu = [this](hg::Handle) { ++menus; },
         .unselectobject = [this](hg::Handle f) { unselected.push_back(f); },
         .deleteobjects =
             [this](const std::vector<hg::Handle>& hs, hg::Handle f) {
               // The list can hold a panel and its mesh together. Removing the panel removes the
               // mesh too, so a later handle may already be dead and is skipped.
               for (hg::Handle h : hs)
                 if (hg::ishandle(h)) remove(h, f);
             },
         .focusplan = {},
         .mcopy = {},
         .setmodeobject = {},
         .updateselectedobject = {}});
  }
  void TearDown() override {
    gn::set_selection_services(saved);
    gn::set_file_dialog_hooks({});
  }
  // The deletion the window asks for: the object, and the meshes tied to it with it.
  void remove(hg::Handle h, hg::Handle f) {
    // The name is read while the object still exists, and before its meshes are removed, so
    // deleted lists a carrier ahead of the meshes tied to it.
    deleted.push_back(name(h));
    for (hg::Handle m : hg::handles_of(hg::getappdata(h, "mesh_handles")))
      if (hg::ishandle(m)) remove(m, f);
    // The triangles leave the scene set while the patch and its record still exist; the 3D
    // counterpart goes next and the plan patch, which holds its handle, goes last.
    gn::updatetriangles(f, h);
    const rt::Value h3 = hg::getappdata(h, "handle3D");
    if (hg::ishandle(h3)) hg::delete_object(h3.scalar());
    hg::delete_object(h);
  }
  static std::string name(hg::Handle h) { return gn::getappdata1(h, "nom").str(); }
  // Gives the first plan child of that name, or NAN when there is none, which ishandle then
  // reports as no object.
  hg::Handle named(const std::string& n) const {
    for (hg::Handle h : hg::allchild(ax2))
      if (hg::getappdata(h, "nom") == rt::Value(n)) return h;
    return NAN;
  }
  // Relies on the search listing the latest object first, so call it right after creating one.
  // With no object of the kind, at() throws and the test fails.
  hg::Handle newest(const char* kind) const {
    return hg::findall(ax2, {{"Tag", rt::Value(kind)}}).at(0);
  }
  // Writes the record and the patch directly, without renameobject, so a carrier's mesh_names
  // would not follow. Use it on objects that are not meshes tied to a carrier.
  void rename(hg::Handle h, const std::string& n) {
    hg::setappdata(h, "nom", rt::Value(n));
    hg::set(h, "UserData", n);
  }
  // NAN once the window is closed, so the tests check for closing with ishandle(window()).
  static hg::Handle window() {
    const std::vector<hg::Handle> f = hg::findall(
        hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value("ListSelection")}});
    return f.empty() ? NAN : f.front();
  }
  static hg::Handle control(const char* tag) {
    return hg::findall(window(), {{"Tag", rt::Value(tag)}}).at(0);
  }
  static std::vector<std::string> items(const char* list) {
    return hg::get(control(list), "String").cellstr_items();
  }
  void press(const char* tag) { app.click(control(tag)); }
  // Runs the script in the open window, then closes it with Esc if it is still open.
  void run(std::function<void()> script) {
    // The script must be queued first, because listselection returns only after the window is
    // closed. The handle check is for scripts that close the window themselves, where there is
    // nothing left to send Esc to.
    app.whenWaiting([this, script] {
      script();
      if (hg::ishandle(window())) app.key(window(), 27);
    });
    gn::listselection();
  }
};

using Names = std::vector<std::string>;

TEST_F(SelectObjects, ScriptedListActions) {
  gn::createprism(fig, square(0, 0));
  rename(newest("Prism"), "build1");
  gn::createprism(fig, square(10, 0));
  rename(newest("Prism"), "build2");
  gn::createhorizontalpanel(fig, square(20, 0));
  rename(newest("Hpanel"), "roof");
  gn::createhorizontalmesh(fig, square(30, 0));
  rename(newest("Hmesh"), "field");
  // Set at the end of the script. Without it a script that never ran would go unnoticed, its
  // expectations simply not being evaluated.
  bool ran = false;
  run([&] {
    EXPECT_EQ(unselected, std::vector<hg::Handle>{fig}) << "the edited object is let go first";
    const Names all = items("objects");
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(items("selected").empty());
    EXPECT_EQ(hg::get_string(control("active"), "Enable"), "off") << "nothing selected";
    EXPECT_EQ(hg::get_string(control("Vpanel"), "Enable"), "off") << "an absent kind";

    // The filter narrows the available list only. Both prisms match and the newer one comes first.
    app.typeInto(control("filter"), "build*");
    EXPECT_EQ(items("objects"), (Names{"build2", "build1"}));
    press("add_all");
    EXPECT_EQ(items("selected"), (Names{"build2", "build1"}));
    EXPECT_TRUE(items("objects").empty());
    // With the filter cleared, the two prisms stay away from the available list because they are
    // already selected.
    app.typeInto(control("filter"), "");
    EXPECT_EQ(items("objects"), (Names{"roof", "field"}));

    press("Hmesh");  // the kind switched off: gone from the available list only
    EXPECT_EQ(items("objects"), (Names{"roof"}));
    press("add_all");
    // The selected list keeps the window's own order of objects, not the order of adding: roof was
    // added last, yet it stands before the prisms as it does in the available list.
    EXPECT_EQ(items("selected"), (Names{"roof", "build2", "build1"}));
    EXPECT_EQ(hg::get_string(control("active"), "Enable"), "on");

    // The Hmesh toggle is still off here, so field does not come back to the available list until
    // that toggle is pressed again.
    press("remove_all");  // whatever the toggles
    EXPECT_TRUE(items("selected").empty());
    EXPECT_EQ(items("objects"), (Names{"roof", "build2", "build1"}));
    press("Hmesh");
    app.select(control("objects"), Names{"build1", "field"});
    press("add");
    EXPECT_EQ(items("selected"), (Names{"build1", "field"}));
    // After an add, the highlighted row of the available list is also its top visible row.
    EXPECT_EQ(hg::get(control("objects"), "Value"), hg::get(control("objects"), "ListboxTop"));

    app.select(control("selected"), "field");  // a single press changes nothing
    EXPECT_EQ(items("selected"), (Names{"build1", "field"}));
    app.doubleClick(control("selected"), "field");
    EXPECT_EQ(items("selected"), (Names{"build1"}));
    app.select(control("selected"), "build1");
    press("remove1");
    EXPECT_TRUE(items("selected").empty());

    const double width = hg::pixel_position(window())[2];
    press("show_selection");
    // Showing the preview makes the window three times as wide, and hiding it must give back
    // exactly the starting width.
    EXPECT_DOUBLE_EQ(hg::pixel_position(window())[2], 3 * width);
    press("show_selection");
    EXPECT_DOUBLE_EQ(hg::pixel_position(window())[2], width);
    ran = true;
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(hg::ishandle(window())) << "Esc closes the window";
}

TEST_F(SelectObjects, ActiveOnAMixedSelectionActivatesAllWithOneRecompute) {
  gn::createprism(fig, square(0, 0));
  const hg::Handle a = newest("Prism");
  gn::createprism(fig, square(10, 0));
  const hg::Handle b = newest("Prism");
  // b is inactive: out of the scene set.
  gn::updatetriangles(fig, b);
  hg::setappdata(b, "active", rt::Value(0.0));
  // a is flagged inactive while its triangles are still in the set (an object being edited
  // comes back this way): activating it must not add them a second time.
  hg::setappdata(a, "active", rt::Value(0.0));
  // Back to active before the window opens, so that add_all finds a true mix: a active, b
  // inactive.
  hg::setappdata(a, "active", rt::Value(1.0));
  run([&] {
    press("add_all");
    EXPECT_EQ(hg::get(control("active"), "ForegroundColor"), rt::Value::row({0.5, 0.5, 0.5}))
        << "a mixed selection is ticked in grey";
    // Changed behind the window's back after the mixed state was checked. Both flags are now 0,
    // but the triangles of a are still in the scene set while those of b are not.
    hg::setappdata(a, "active", rt::Value(0.0));
    press("active");
  });
  const rt::Value indices = gn::getappdata1(fig, "Indices");
  // Indices has one row per object in the set, so a third row would mean that a was added twice.
  ASSERT_EQ(indices.rows(), 2u) << "each prism once in the scene set";
  EXPECT_EQ(gn::appnumber(a, "active"), 1);
  EXPECT_EQ(gn::appnumber(b, "active"), 1);
  EXPECT_EQ(hg::get_string(b, "LineStyle"), "-");
  // One refresh of the whole scene for the press, although two objects were activated.
  EXPECT_EQ(scenes, 1);
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 0);

  run([&] {
    press("add_all");
    press("active");  // all active: all inactive
  });
  EXPECT_TRUE(gn::getappdata1(fig, "Indices").isempty());
  EXPECT_EQ(hg::get_string(a, "LineStyle"), "--");
  // The counter is not reset between the runs: one refresh from the first press and one from this
  // one.
  EXPECT_EQ(scenes, 2);
}

// ASCII STL writes one "facet normal" line per triangle, so this is the triangle count. A file
// that can't be opened gives 0.
std::size_t facets(const fs::path& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("facet normal") != std::string::npos) ++n;
  return n;
}

TEST_F(SelectObjects, ExportWritesOneAsciiSolidOfTheSelectedObjects) {
  gn::createprism(fig, square(0, 0));
  const hg::Handle a = newest("Prism");
  gn::createprism(fig, square(10, 0, 2));
  const hg::Handle b = newest("Prism");
  // The separators in this name would lead out of the chosen folder if it were used as a path.
  // Each becomes an underscore, which gives house_.._.._etc.
  rename(b, "house/../../etc");
  // The file must hold the triangles of both prisms, so the expected count is the sum of the rows
  // of their tri tables.
  const std::size_t nf = gn::getappdata1(a, "tri").rows() + gn::getappdata1(b, "tri").rows();
  const fs::path dir = app.home();
  gn::testing::ScriptedDialogs dialogs;
  dialogs.folder = dir.string();
  dialogs.name = "both";
  // A reference, so it also sees the start path added by the second run: starts[0] is from the
  // export of two objects, starts[1] from that of one.
  const std::vector<std::string>& starts = dialogs.starts;
  run([&] {
    press("add_all");
    press("export");
  });
  EXPECT_EQ(dialogs.title, "Export to STL");
  ASSERT_TRUE(fs::exists(dir / "both.stl"));
  EXPECT_EQ(facets(dir / "both.stl"), nf);
  {
    std::ifstream in(dir / "both.stl");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("solid", 0), 0u) << "ASCII STL";
  }
  // One object: its name, made a plain file name, is proposed.
  run([&] {
    app.select(control("objects"), name(b));
    press("add");
    press("export");
  });
  EXPECT_EQ(dialogs.title, "Export to STL");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(fs::path(starts[0]).extension(), ".stl") << "several objects, no model file: no name";
  EXPECT_EQ(fs::path(starts[1]).filename().string(), "house_.._.._etc.stl");
  EXPECT_EQ(fs::path(starts[1]).parent_path(), fs::path(starts[0]));
}

TEST_F(SelectObjects, DeletingEveryListedObjectClosesTheWindow) {
  // The deletion refreshes the main window itself; the window forces the refreshes only
  // while the main window's updates are off.
  for (const double off : {0.0, 1.0}) {
    SCOPED_TRACE(off);
    gn::createprism(fig, square(0, 0));
    gn::createprism(fig, square(10, 0));
    gn::setnoupdates(fig, rt::Value(off));
    // Both counters are cleared on each pass because the fixture, and so its counts, lives through
    // the whole loop.
    scenes = 0;
    deleted.clear();
    app.whenWaiting([&] {
      press("add_all");
      press("delete");
    });
    // The second queued step answers the question raised by the delete press. No Esc is sent, so
    // listselection returns only if the window closes by itself once no object is left.
    app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // "Yes"
    gn::listselection();
    gn::setnoupdates(fig, rt::Value(0.0));
    EXPECT_FALSE(hg::ishandle(window()));
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_TRUE(hg::findall(ax2, {{"Tag", rt::Value("Prism")}}).empty());
    // This fixture's deletion refreshes nothing, so a counted refresh comes from the window
    // itself: one with updates off, none with updates on.
    EXPECT_EQ(scenes, off == 1 ? 1 : 0);
  }
}

// The window's deletion through the object editing itself: the main window's scene and
// objects menu are refreshed once for all the objects deleted, not once per object.
struct DeleteSelected : gn::testing::MainWindowFixture {
  gn::EditServices saved;
  gn::SelectionServices savedselection = gn::selection_services();
  int cuts = 0, masks = 0, shadows = 0, menus = 0;

  // The refreshes run, counted, whether the object editing or the window asks for them.
  void SetUp() override {
    MainWindowFixture::SetUp();
    saved = gn::edit_services();  // as the program installs them
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    gn::set_edit_services(
        {.updateshadows = [this](hg::Handle f) { ++shadows, saved.updateshadows(f); },
         .updatemasks = [this](hg::Handle f, const std::string& m,
                               hg::Handle h) { ++masks, saved.updatemasks(f, m, h); },
         .updatemesh0 = [this](hg::Handle f) { ++cuts, saved.updatemesh0(f); },
         .updateobjectsmenu = [this](hg::Handle f) { ++menus, saved.updateobjectsmenu(f); }});
    // Starts as a copy of the installed services so that the members not replaced below,
    // deleteobjects among them, stay as they were.
    gn::SelectionServices counted = savedselection;
    counted.updatemesh0 = [this](hg::Handle f, const std::string& m) {
      ++cuts, savedselection.updatemesh0(f, m);
    };
    counted.updatemasks = [this](hg::Handle f, const std::string& m) {
      ++masks, savedselection.updatemasks(f, m);
    };
    counted.updateshadows = [this](hg::Handle f, const std::string& m) {
      ++shadows, savedselection.updateshadows(f, m);
    };
    // Counts one of each kind, so a full refresh weighs the same in the totals as three separate
    // ones.
    counted.updatescene = [this](hg::Handle f) {
      ++cuts, ++masks, ++shadows, savedselection.updatescene(f);
    };
    gn::set_selection_services(counted);
  }
  void TearDown() override {
    gn::set_edit_services(saved);
    gn::set_selection_services(savedselection);
  }
};

TEST_F(DeleteSelected, ManyObjectsRefreshTheMainWindowOnce) {
  const hg::Handle ax2 = tagged("axes2D");
  for (int i = 0; i < 4; ++i) gn::createprism(fig, square(10.0 * i, 0));
  gn::createhorizontalpanel(fig, square(50, 0));
  const hg::Handle panel = hg::findall(ax2, {{"Tag", rt::Value("Hpanel")}}).at(0);
  gn::createmeshonhpanel(fig, panel);  // goes with its panel
  gn::updateobjectsmenu(fig);
  // Building the model may already have asked for refreshes, and filling the menu did. Only those
  // caused by the deletion may count.
  menus = cuts = masks = shadows = 0;
  app.whenWaiting([&] {
    app.click(hg::findall(SelectObjects::window(), {{"Tag", rt::Value("add_all")}}).at(0));
    // Queued inside the script and before the delete press, because that press does not return
    // until the question is answered.
    app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // "Yes"
    app.click(hg::findall(SelectObjects::window(), {{"Tag", rt::Value("delete")}}).at(0));
  });
  gn::listselection();
  // The mesh is checked as well: it sits on the panel and must be gone along with it.
  for (const char* kind : {"Prism", "Hpanel", "Hmesh"})
    EXPECT_TRUE(hg::findall(ax2, {{"Tag", rt::Value(kind)}}).empty()) << kind;
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(shadows, 1);
  EXPECT_EQ(masks, 1);
  // The submenus of the kinds stay in the menu. It is their entries that must be gone, so the
  // children of each label are looked at.
  const hg::Handle menu = hg::get(handles.field("object").scalar(), "UIContextMenu").scalar();
  for (hg::Handle k : hg::allchild(menu)) {
    const std::string label = hg::get_string(k, "Label");
    if (label == "Prisms" || label == "Horizontal panels") {
      EXPECT_TRUE(hg::allchild(k).empty()) << label;
    }
  }
}

// What a main window shows of its model: the scene triangle set (each object's patch named by
// the object's name), the view-point cut, the names left in the plan, the objects menu's
// entries, and the drag outlines.
std::vector<rt::Value> modelof(hg::Handle f) {
  const hg::Handle ax2 = gn::getappdata1(f, "axes2D").scalar();
  std::vector<rt::Value> out;
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "X0", "Faces0"})
    out.push_back(hg::getappdata(f, k));
  rt::Matrix rows = rt::Matrix::from_value(hg::getappdata(f, "Indices"));
  std::vector<std::string> owners;
  // Column 9, counted from 0, holds the handle of the owning object. Its name is recorded apart
  // and the cell set to 0, or the two windows could never match.
  for (std::size_t r = 0; r < rows.rows; ++r)
    owners.push_back(gn::getappdata1(rows(r, 9), "nom").str()), rows(r, 9) = 0;
  out.push_back(rows.to_value());
  out.push_back(rt::Value::cellstr(owners));
  std::vector<std::string> names, entries;
  for (hg::Handle h : hg::allchild(ax2))
    if (hg::isappdata(h, "nom")) names.push_back(gn::getappdata1(h, "nom").str());
  out.push_back(rt::Value::cellstr(names));
  const hg::Handle object = hg::getappdata(f, "handles").field("object").scalar();
  for (hg::Handle kind : hg::allchild(hg::get(object, "UIContextMenu").scalar()))
    for (hg::Handle entry : hg::allchild(kind))
      entries.push_back(hg::get_string(kind, "Label") + "/" + hg::get_string(entry, "Label"));
  out.push_back(rt::Value::cellstr(entries));
  out.push_back(rt::Value(double(hg::findobj(ax2, {{"Tag", rt::Value("shadowcopy")}}).size())));
  return out;
}

TEST_F(DeleteSelected, TheWindowLeavesWhatDeletingOneByOneLeaves) {
  // Two main windows holding the same model: prisms, a panel carrying a mesh, a mesh of its
  // own, and a drag outline; the view point stands among the objects.
  const auto make = [](hg::Handle f) {
    hg::setappdata(f, "ActiveSun", rt::Value(0.0));
    hg::setappdata(f, "ViewPointPosition", rt::Value::row({25, 2, 1.5}));
    const hg::Handle ax2 = gn::getappdata1(f, "axes2D").scalar();
    for (int i = 0; i < 5; ++i) gn::createprism(f, square(10.0 * i, 0));
    gn::createhorizontalpanel(f, square(50, 0));
    gn::createmeshonhpanel(f, hg::findall(ax2, {{"Tag", rt::Value("Hpanel")}}).at(0));
    gn::createhorizontalmesh(f, square(60, 0));
    hg::line(ax2, {{"Tag", "shadowcopy"}});
    gn::updatemesh0(f);
    gn::updateobjectsmenu(f);
    return ax2;
  };
  const hg::Handle other = gn::createmainwindow();
  const hg::Handle ax2 = make(fig), otherax = make(other);
  // Checks that both windows start equal; otherwise the comparison at the end would say nothing
  // about the deletion.
  ASSERT_EQ(modelof(fig), modelof(other));
  // Every other object of the plan, the panel (and so its mesh) among them.
  std::vector<std::string> names;
  for (hg::Handle h : hg::allchild(ax2))
    if (hg::isappdata(h, "nom") && hg::get_string(h, "Tag") != "Hmesh")
      names.push_back(gn::getappdata1(h, "nom").str());
  // Goes backwards so that an erase does not shift the names still to be visited. With six names,
  // positions 5, 3 and 1 are dropped unless the name is the panel's, which leaves at least three.
  for (std::size_t i = names.size(); i-- > 0;)
    if (i % 2 == 1 && names[i].find("anel") == std::string::npos) names.erase(names.begin() + i);
  ASSERT_GE(names.size(), 3u);

  // The window opens on the current main window, and creating the second one may have changed
  // which that is.
  hg::figure(fig);
  app.whenWaiting([&] {
    const hg::Handle list = hg::findall(SelectObjects::window(), {{"Tag", rt::Value("objects")}}).at(0);
    app.select(list, names);
    app.click(hg::findall(SelectObjects::window(), {{"Tag", rt::Value("add")}}).at(0));
    app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // "Yes"
    app.click(hg::findall(SelectObjects::window(), {{"Tag", rt::Value("delete")}}).at(0));
    // Objects remain in the plan, so the window is expected to be still open and has to be closed
    // for listselection to return.
    if (hg::ishandle(SelectObjects::window())) app.key(SelectObjects::window(), 27);
  });
  gn::listselection();
  // The same names are deleted singly in the other window. The break matters: deleting the panel
  // takes its mesh too, so the rest of the child list just walked may hold dead handles.
  for (const std::string& n : names)
    for (hg::Handle h : hg::allchild(otherax))
      if (hg::isappdata(h, "nom") && gn::getappdata1(h, "nom").str() == n) {
        gn::deleteobject(h, other);
        break;
      }
  EXPECT_EQ(modelof(fig), modelof(other));
  // Two meshes were made: the one on the panel is gone and the free-standing one remains.
  EXPECT_EQ(hg::findall(ax2, {{"Tag", rt::Value("Hmesh")}}).size(), 1u) << "the panel's went";
}

TEST_F(SelectObjects, ObjectsDeletedWithTheSelectedOnesLeaveTheListsAtOnce) {
  gn::createhorizontalpanel(fig, square(0, 0));
  const hg::Handle panel = newest("Hpanel");
  rename(panel, "roof");
  gn::createmeshonhpanel(fig, panel);
  gn::createprism(fig, square(10, 0));
  rename(newest("Prism"), "house");
  // Read now because the mesh will no longer exist when its name is compared after the run.
  const std::string mesh = name(newest("Hmesh"));
  run([&] {
    EXPECT_EQ(items("objects").size(), 3u);
    app.select(control("objects"), "roof");
    press("add");
    app.whenWaiting([&] { app.click(app.byTag("Btn1")); });
    press("delete");
    EXPECT_EQ(items("objects"), (Names{"house"})) << "the tied mesh went with its panel";
    EXPECT_TRUE(items("selected").empty());
  });
  // Only roof was selected. The mesh comes second because remove notes the carrier before going
  // through its meshes.
  EXPECT_EQ(deleted, (Names{"roof", mesh}));
  EXPECT_FALSE(hg::ishandle(named(mesh)));
}

TEST_F(SelectObjects, RenamingATiedMeshKeepsItsTieByName) {
  gn::createhorizontalpanel(fig, square(0, 0));
  const hg::Handle panel = newest("Hpanel");
  gn::createmeshonhpanel(fig, panel);
  const hg::Handle mesh = newest("Hmesh");
  const std::string other = name(panel);
  run([&] {
    app.select(control("objects"), name(mesh));
    // Two answers are queued and used in turn: the first gives the panel's own name and is
    // refused, the second answers the question when it is put again.
    app.whenWaiting([&] {  // another object's name is refused: asked again
      hg::set(app.byTag("Edit1"), "String", other);
      app.click(app.byTag("OK"));
    });
    app.whenWaiting([&] {
      hg::set(app.byTag("Edit1"), "String", "lawn");
      app.click(app.byTag("OK"));
    });
    app.key(window(), 'r');
    EXPECT_EQ(items("objects"), (Names{other, "lawn"}));
  });
  EXPECT_EQ(name(mesh), "lawn");
  EXPECT_EQ(hg::get_string(mesh, "UserData"), "lawn");
  // The carrier's list must follow the new name, since it is all that the last part of the test
  // has left to restore the tie.
  EXPECT_EQ(gn::getappdata1(panel, "mesh_names").cellstr_items(), (Names{"lawn"}));
  // One refresh of the objects menu for the accepted name; the refused one causes none.
  EXPECT_EQ(menus, 1);
  // As after reading the model back: the stored handle names nothing, the name ties again.
  hg::setappdata(panel, "mesh_handles", rt::Value(123456.5));
  hg::setappdata(mesh, "hreal", rt::Value());
  // Both handles of the tie are now useless, so only "lawn" in the panel's mesh_names can lead to
  // the mesh. Both directions must be restored.
  EXPECT_TRUE(gn::updaterealmeshes(fig).empty());
  EXPECT_EQ(gn::getappdata1(panel, "mesh_handles"), rt::Value(mesh));
  EXPECT_EQ(gn::getappdata1(mesh, "hreal"), rt::Value(panel));
}

TEST_F(SelectObjects, ObjectsOfTheSameNameAreTakenOneByOne) {
  gn::createprism(fig, square(0, 0));
  rename(newest("Prism"), "twin");
  gn::createprism(fig, square(10, 0));
  const hg::Handle second = newest("Prism");
  rename(second, "twin");
  run([&] {
    // Picked by row, since selecting by the text "twin" could not tell the two prisms apart.
    hg::activate_with_value(control("objects"), 1);  // the newer prism, listed first
    press("add");
    EXPECT_EQ(items("selected"), (Names{"twin"}));
    EXPECT_EQ(items("objects"), (Names{"twin"}));
    // isel runs parallel to hobj, one flag per object: the first row is selected and the second is
    // not, although their names are equal.
    EXPECT_EQ(gn::getappdata1(window(), "isel"), rt::Value::column({1, 0}));
    EXPECT_EQ(gn::getappdata1(window(), "hobj")[0], second);
  });
}

// The texts of the newest figure's text controls.
std::string boxtext() {
  const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
  std::string out;
  for (const char* type : {"text", "uicontrol"})
    for (hg::Handle t : hg::findall(figs.front(), {{"Type", rt::Value(type)}})) {
      const rt::Value v = hg::get(t, "String");
      if (v.is_cell())
        for (const std::string& line : v.cellstr_items()) out += line + "|";
      else if (v.is_char())
        out += v.str() + "|";
    }
  return out;
}

TEST_F(SelectObjects, CopyRefusesLinkedObjectsAndKeepsTheWindow) {
  gn::createhorizontalpanel(fig, square(0, 0));
  rename(newest("Hpanel"), "roof");
  gn::createmeshonhpanel(fig, newest("Hpanel"));
  gn::createprism(fig, square(10, 0));
  std::string box;
  run([&] {
    press("add_all");
    app.whenWaiting([&] {
      box = boxtext();
      // Deleting the newest figure closes the message box and lets the copy press return. The text
      // has to be read before that.
      hg::delete_object(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).front());
    });
    press("copy");
    EXPECT_TRUE(hg::ishandle(window()));
  });
  // The panel and the mesh tied to it are both linked.
  EXPECT_NE(box.find("2 linked objects among selected ones. Unable to perform copy."),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("roof"), std::string::npos) << box;
}

TEST_F(SelectObjects, AColourMapGivesEachObjectOneOfItsColoursResampled) {
  for (double x : {0.0, 10.0, 20.0}) gn::createprism(fig, square(x, 0));
  run([&] {
    press("add_all");
    // What the colour-map chooser does once the user picked a map for this window.
    const hg::Handle chooser = hg::figure({{"Tag", "SelectColorMap"}, {"Visible", "off"}});
    hg::setappdata(chooser, "gnomara", rt::Value(window()));
    hg::setappdata(window(), "ColorMap", rt::Matrix({{0, 0, 0}, {1, 1, 1}}).to_value());
    gn::listselection(rt::Value("cmap"));
    hg::delete_object(chooser);
  });
  const rt::Matrix indices = rt::Matrix::from_value(gn::getappdata1(fig, "Indices"));
  ASSERT_EQ(indices.rows, 3u);
  std::multiset<double> greys;
  for (std::size_t r = 0; r < 3; ++r) {
    // The map is grey, so the first and third colour columns of a row must be equal.
    EXPECT_EQ(indices(r, 6), indices(r, 8));
    greys.insert(indices(r, 6));
  }
  // Two map rows, black and white, are resampled to three objects: 0, 0.5 and 1. A multiset is
  // compared because which object gets which grey is left open.
  EXPECT_EQ(greys, (std::multiset<double>{0, 0.5, 1}));
  // One forced refresh for the whole selection, not one per recoloured object.
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(masks, 1);
}

// Separators, wildcards and control characters are each replaced by one underscore in place, and
// dots inside a name are kept, so "../x" gives ".._x". A name of only dots or blanks would be no
// usable file name and becomes "object".
TEST(SafeFileName, PlainNamesFromObjectNames) {
  struct Case {
    const char* name;
    const char* file;
  };
  for (const Case& c : {Case{"house", "house"},
                        {"a/b", "a_b"},
                        {"../x", ".._x"},
                        {"..", "object"},
                        {"  ", "object"},
                        {"a\\b", "a_b"},
                        {"t\x01t", "t_t"},
                        {"build*?", "build__"},
                        {"caf\u00e9", "caf_"},
                        {"\u00e0 la", "\u00e0 la"}})
    EXPECT_EQ(gn::safefilename(c.name), c.file) << c.name;
}

}  // namespace
