// What the main window keeps up to date by the objects an edit changes (the objects menu, the
// names of the plan, the scene triangle set, the drag outline) is, after any sequence of
// edits, what reading the whole model again gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/objectsmenu.hpp"
#include "app/startup.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/plannames.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"
#include "ui/taggedchildren.hpp"

namespace {

using rt::Value;

const std::array<const char*, 7> kSetKeys{"X",        "Y",        "Z",      "Faces",
                                          "Fnormals", "Frontier", "Indices"};

struct EditsInStep : gn::testing::MainWindowFixture {
  hg::Handle ax = 0;
  std::filesystem::path folder;

  void SetUp() override {
    MainWindowFixture::SetUp();
    ax = gn::getappdata1(fig, "axes2D").scalar();
    hg::setappdata(fig, "ActiveSun", Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", Value::row({0, 0, 1e4}));
    folder = app.home() / "models";
    std::filesystem::create_directories(folder);
    gn::install_mainwindow_defaults();  // what an opened model's keys are checked against
  }
  void TearDown() override { gn::set_mainwindow_defaults({}); }

  static std::string name(hg::Handle h) { return gn::getappdata1(h, "nom").str(); }
  static double flag(hg::Handle h, const char* key) {
    const Value v = hg::getappdata(h, key);
    return v.is_numeric() && !v.isempty() && v.scalar() != 0 ? 1 : 0;
  }

  // The menu as shown: kind by kind, each entry's name, the object and states it keeps, and
  // the check marks of its operations.
  std::vector<std::string> shownmenu() const {
    const hg::Handle menu = hg::get(tagged("object"), "UIContextMenu").scalar();
    std::vector<std::string> out;
    for (hg::Handle kind : hg::allchild(menu))
      for (hg::Handle entry : hg::allchild(kind)) {
        std::string line = hg::get_string(kind, "Label") + "/" + hg::get_string(entry, "Label");
        line += " " + rt::debug_text(hg::get(entry, "UserData"));
        for (hg::Handle op : hg::allchild(entry))
          line += " " + hg::get_string(op, "Label") + ":" + hg::get_string(op, "Checked");
        out.push_back(line);
      }
    return out;
  }
  // The same made from the plan's objects: each kind by name, equal names newest first.
  std::vector<std::string> menuofplan() const {
    const std::vector<std::pair<const char*, const char*>> kinds{{"Images", "Image"},
                                                                 {"Surface meshes", "Smesh"},
                                                                 {"Vertical meshes", "Vmesh"},
                                                                 {"Horizontal meshes", "Hmesh"},
                                                                 {"Solar panels", "Spanel"},
                                                                 {"STL models", "STL"},
                                                                 {"Prisms", "Prism"},
                                                                 {"Vertical panels", "Vpanel"},
                                                                 {"Horizontal panels", "Hpanel"}};
    std::vector<std::string> out;
    const hg::Handle menu = hg::get(tagged("object"), "UIContextMenu").scalar();
    for (hg::Handle kindmenu : hg::allchild(menu)) {
      const std::string label = hg::get_string(kindmenu, "Label");
      const auto kind =
          std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return label == k.first; });
      if (kind == kinds.end()) continue;
      std::vector<hg::Handle> objects = hg::findall(ax, {{"Tag", Value(kind->second)}});
      std::stable_sort(objects.begin(), objects.end(),
                       [](hg::Handle a, hg::Handle b) { return name(a) < name(b); });
      // The entries shown last first, as the menu's children are listed.
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const hg::Handle h = *it;
        std::string line = label + "/" + name(h) + " " +
                           rt::debug_text(Value::row(
                               {h, flag(h, "active"), flag(h, "visible2D"), flag(h, "visible3D")}));
        // The operations shown last first, as listed; only three carry a check mark.
        const hg::Handle entry = hg::allchild(kindmenu).empty() ? 0 : hg::allchild(kindmenu)[0];
        for (hg::Handle op : entry ? hg::allchild(entry) : std::vector<hg::Handle>{}) {
          const std::string l = hg::get_string(op, "Label");
          const double on = l == "active"      ? flag(h, "active")
                            : l == "show (2D)" ? flag(h, "visible2D")
                            : l == "show (3D)" ? flag(h, "visible3D")
                                               : 0;
          line += " " + l + ":" + (on ? "on" : "off");
        }
        out.push_back(line);
      }
    }
    return out;
  }

  // The names the plan's objects bear.
  std::vector<std::string> planned() const {
    std::vector<std::string> out;
    for (hg::Handle h : hg::allchild(ax))
      if (hg::isappdata(h, "nom") && hg::get(h, "UserData").is_char())
        out.push_back(hg::get(h, "UserData").str());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The triangle set made anew in a bare window, from the objects the window's set holds, in
  // its order; and whether those are the active objects of the scene but the selected one.
  void expectsetasmadeanew(const std::string& after) {
    const hg::Handle bare = hg::figure({{"Visible", "off"}});
    for (const char* k : kSetKeys) hg::setappdata(bare, k, Value());
    hg::setappdata(bare, "NoUpdates", Value(0.0));
    const Value indices = hg::getappdata(fig, "Indices");
    std::vector<hg::Handle> held;
    for (std::size_t r = 0; r < indices.rows(); ++r) {
      const hg::Handle h = indices.at(r, 9);
      held.push_back(h);
      ASSERT_TRUE(hg::ishandle(h)) << after;
      gn::updatetriangles(bare, h, gn::getappdata1(h, "X"), gn::getappdata1(h, "Y"),
                          gn::getappdata1(h, "Z"), gn::getappdata1(h, "tri"),
                          gn::getappdata1(h, "tabc"), gn::getappdata1(h, "vnor"));
    }
    for (const char* k : kSetKeys)
      EXPECT_EQ(hg::getappdata(fig, k), hg::getappdata(bare, k)) << k << " after " << after;
    hg::delete_object(bare);
    const Value sel = hg::getappdata(fig, "SelectedObject");
    std::vector<hg::Handle> scene;
    for (const char* kind : {"Hpanel", "Vpanel", "Prism"})
      for (hg::Handle h : hg::findall(ax, {{"Tag", Value(kind)}}))
        if (flag(h, "active") && !(!sel.isempty() && sel.scalar() == h)) scene.push_back(h);
    std::sort(held.begin(), held.end());
    std::sort(scene.begin(), scene.end());
    EXPECT_EQ(held, scene) << "the objects of the set after " << after;
  }

  // `menu`: the menu brought up to date and checked too (else its changes wait for more).
  void expectinstep(const std::string& after, bool menu = true) {
    if (menu) {
      gn::updateobjectsmenu(fig);
      EXPECT_EQ(shownmenu(), menuofplan()) << after;
    }
    ASSERT_NE(gn::PlanNames::of(fig), nullptr);
    EXPECT_EQ(gn::PlanNames::of(fig)->borne(), planned()) << after;
    expectsetasmadeanew(after);
    for (const char* mark : {"shadowcopy", "controlpoints"})
      EXPECT_EQ(gn::taggedchildren(ax, mark), hg::findall(ax, {{"Tag", Value(mark)}}))
          << mark << " after " << after;
  }
};

// Creates, copies, selects, unselects, deletes one by one and together, renames, switches
// from the menu, edits made while the updates are held, saves and opens, in a random order.
TEST_F(EditsInStep, WhatEachEditLeavesIsWhatReadingTheWholeModelGives) {
  std::mt19937 random(84);
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto objects = [&] {
    std::vector<hg::Handle> out;
    for (const char* kind : {"Hpanel", "Vpanel", "Prism"})
      for (hg::Handle h : hg::findall(ax, {{"Tag", Value(kind)}})) out.push_back(h);
    return out;
  };
  const auto square = [](double x, double y) {
    return rt::Matrix{{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}.to_value();
  };
  const std::vector<std::string> pool{"Garden", "Prism0002", "a", "B", "Copy0001OfGarden"};
  const std::string saved = (folder / "saved.gnomara").string();
  bool issaved = false;
  expectinstep("the start");
  for (int step = 0; step < 160 && !HasFailure(); ++step) {
    const std::vector<hg::Handle> hs = objects();
    const hg::Handle pick = hs.empty() ? 0 : hs[below(hs.size())];
    const std::size_t op = hs.size() < 8 ? 0 : below(13);
    const double x = 10.0 * double(below(20)), y = 10.0 * double(below(20));
    std::string what;
    if (op == 0 || op >= 11) {
      what = "a create";
      switch (below(3)) {
        case 0:
          gn::createprism(fig, square(x, y));
          break;
        case 1:
          gn::createhorizontalpanel(fig, square(x, y));
          break;
        default:
          gn::createverticalpanel(fig, rt::Matrix{{x, y}, {x + 4, y}}.to_value());
          break;
      }
    } else if (op == 1) {
      what = "a copy";
      gn::copyobject(pick, fig);
    } else if (op == 2 || op == 3) {
      what = "a select";
      gn::setmodeobject(pick);
    } else if (op == 4) {
      what = "an unselect";
      gn::unselectobject(fig);
    } else if (op == 5) {
      what = "a delete";
      gn::deleteobject(pick, fig);
    } else if (op == 6) {
      what = "a delete of several";
      std::vector<hg::Handle> some;
      for (hg::Handle h : hs)
        if (below(3) == 0) some.push_back(h);
      gn::deleteobjects(some, fig);
    } else if (op == 7) {
      what = "a rename";
      const std::string n = pool[below(pool.size())];
      hg::setappdata(pick, "nom", Value(n));
      hg::set(pick, "UserData", Value(n));
    } else if (op == 8) {
      what = "a switch from the menu";
      gn::updateobjectsmenu(fig);
      const hg::Handle menu = hg::get(tagged("object"), "UIContextMenu").scalar();
      for (hg::Handle kind : hg::allchild(menu))
        for (hg::Handle entry : hg::allchild(kind))
          if (hg::get(entry, "UserData")[0] == pick) {
            const char* tag = std::array{"preOBJ4", "preOBJ5", "preOBJ6"}[below(3)];
            app.click(hg::findall(entry, {{"Tag", Value(tag)}}).at(0));
          }
    } else if (op == 10) {
      what = "edits with the updates held";
      const gn::UpdatesHeld held(fig);
      gn::createprism(fig, square(x, y));
      gn::deleteobject(pick, fig);
      gn::setmodeobject(objects().at(0));
      gn::createhorizontalpanel(fig, square(y, x));
      gn::unselectobject(fig);
    } else if (op == 9) {
      what = issaved ? "a model opened" : "a model saved";
      if (issaved) {
        hg::setappdata(fig, "SaveStatus", Value(1.0));  // nothing to ask before the opening
        EXPECT_EQ(gn::gnomaraopen(fig, saved), 0);
      } else {
        gn::gnomarasave(fig, saved);
      }
      issaved = !issaved;
    }
    // Some edits change the menu without bringing it up to date: several such wait together.
    expectinstep(what + " at step " + std::to_string(step), below(3) != 0);
  }
}

}  // namespace
