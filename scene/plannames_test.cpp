// The names the plan's objects bear, kept in step with every way a name comes and goes.
#include "scene/plannames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/format.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::points;

struct PlanNamesTest : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::DefaultRecord defaults;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();

  // Whether child h of the plan bears a name.
  static bool named(hg::Handle h) {
    // The test keeps its own list of kinds, so a kind dropped from the one in plannames.cpp shows
    // up as a difference. A kind added there must be added here too.
    static const std::set<std::string> kinds{"Hpanel", "Vpanel", "Prism", "Hmesh", "Vmesh",
                                             "Smesh",  "Image",  "STL",   "Spanel"};
    return kinds.contains(hg::get_string(h, "Tag")) && hg::get(h, "UserData").is_char();
  }
  // The names the plan's objects bear, read from every child of the plan.
  std::vector<std::string> scanned() const {
    std::vector<std::string> out;
    for (hg::Handle h : hg::allchild(w.ax2))
      if (named(h)) out.push_back(hg::get(h, "UserData").str());
    // Sorted to match the order of borne() and because the binary searches below need it; a name
    // borne twice stays in twice.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The first free numbered name, by a reading of every child.
  std::string firstfree(const std::string& base) const {
    const std::vector<std::string> names = scanned();
    // The loop needs no upper bound, since a finite list of names must leave some number free.
    // With Prism0001 and Prism0003 borne, k = 2 gives Prism0002, which is returned.
    for (int k = 1;; ++k) {
      const std::string n = base + rt::sprintf("%04i", {rt::Value(k)});
      if (!std::binary_search(names.begin(), names.end(), n)) return n;
    }
  }
  // Compares the kept index with a fresh reading of the plan in four ways: the names, the bearers
  // of each, the numbered names given out, and the answer to whether a given name is taken. A
  // failed ASSERT leaves only this function, so the caller has to look at HasFailure itself.
  void expectinstep(const std::string& after) {
    ASSERT_NE(gn::PlanNames::of(w.fig), nullptr);
    EXPECT_EQ(gn::PlanNames::of(w.fig)->borne(), scanned()) << after;
    for (const std::string& name : scanned()) {
      std::vector<hg::Handle> bearers = gn::PlanNames::of(w.fig)->bearers(name), found;
      for (hg::Handle h : hg::allchild(w.ax2))
        if (named(h) && hg::get(h, "UserData") == rt::Value(name)) found.push_back(h);
      // Both lists are sorted because bearers() gives the latest bearer first, while the scan
      // follows the order of the children; the order of bearers is therefore not tested here.
      std::sort(bearers.begin(), bearers.end());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(bearers, found) << "the bearers of " << name << " after " << after;
    }
    for (const char* base : {"Prism", "Hpanel", "Vpanel"})
      EXPECT_EQ(gn::newname(w.fig, base), firstfree(base)) << base << " after " << after;
    const std::vector<std::string> names = scanned();
    // With "check", newname is expected to give an empty value exactly when the name is already
    // borne.
    for (const char* name : {"Garden", "Prism0002", "Hpanel0001", "Copy0001OfGarden"})
      EXPECT_EQ(gn::newname(w.fig, name, "check").isempty(),
                std::binary_search(names.begin(), names.end(), name))
          << name << " after " << after;
  }
};

// Creates, copies, renames as the property dialog does, retags, deletions, names held for a
// batch of copies and models opened, in a random order: after each, the names kept are those
// a reading of the plan finds, and the names given out are the same.
TEST_F(PlanNamesTest, KeptNamesAreThoseThePlanBearsAfterEveryChange) {
  // The fixed seed makes a failing run repeatable with the same standard library, and the step
  // number in the message then finds the same operation.
  std::mt19937 random(84);
  const auto below = [&](std::size_t n) {
    // n must be at least 1, because n - 1 would wrap round for 0.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto pick = [&] {
    const std::vector<hg::Handle> objects = hg::handles_of(gn::listobjects2d(w.fig));
    return objects.at(below(objects.size()));
  };
  // The pool is small so that several objects come to share a name, and it holds numbered names so
  // that renames fill and free numbers inside the series that newname searches.
  const std::vector<std::string> pool{"Garden",     "Prism0002", "Prism0001",
                                      "Hpanel0001", "Copy0001OfGarden", "Vpanel0003"};
  const std::string saved = tmp.file("saved.gnomara");
  bool issaved = false;
  // This first call creates the index before the loop, so the steps that follow test its upkeep
  // and not merely its first filling.
  expectinstep("the first reading");
  for (int step = 0; step < 160; ++step) {
    const std::size_t count = hg::handles_of(gn::listobjects2d(w.fig)).size();
    // Below four objects a create is forced, so pick() has something to choose from whenever
    // another operation is drawn.
    const std::size_t op = count < 4 ? 0 : below(8);
    const double x = 10.0 * double(below(20)), y = 10.0 * double(below(20));
    std::string what;
    if (op == 0) {
      what = "a create";
      switch (below(3)) {
        case 0: gn::createprism(w.fig, points({{x, y}, {x + 4, y}, {x + 4, y + 4}})); break;
        case 1: gn::createhorizontalpanel(w.fig, points({{x, y}, {x + 4, y}, {x, y + 4}})); break;
        default: gn::createverticalpanel(w.fig, points({{x, y}, {x + 4, y}})); break;
      }
    } else if (op == 1) {
      what = "a copy";
      gn::copyobject(pick(), w.fig);
    } else if (op == 2 || op == 3) {
      what = "a delete";
      gn::deleteobject(pick(), w.fig);
    } else if (op == 4) {
      what = "a rename";
      const hg::Handle h = pick();
      const std::string name = pool.at(below(pool.size()));
      hg::setappdata(h, "nom", rt::Value(name));
      hg::set(h, "UserData", rt::Value(name));
    } else if (op == 5) {
      what = "a retag";
      const hg::Handle h = pick();
      // "Group" is not a named kind, so the object stops bearing its name though its UserData is
      // untouched. Half the time its own type is put back and the same name must be borne again.
      hg::set(h, "Tag", "Group");
      if (below(2) == 0) hg::set(h, "Tag", hg::getappdata(h, "type"));
    } else if (op == 6) {
      what = "names held for a batch";
      // The names are held only within this branch, so the check after the step runs once held has
      // been destroyed. The check inside the branch shows that holds do not appear among the names
      // borne.
      gn::TakenNames held(w.fig);
      for (int k = 0; k < 3; ++k) held.newname("Prism");
      gn::createprism(w.fig, points({{x, y}, {x + 4, y}, {x + 4, y + 4}}));
      EXPECT_EQ(gn::PlanNames::of(w.fig)->borne(), scanned()) << "while names are held";
    } else {
      // Saves and opens alternate, so each opening brings back the plan of the latest save after
      // other steps have changed it.
      what = issaved ? "a model opened" : "a model saved";
      ::testing::internal::CaptureStdout();
      if (issaved)
        gn::gnomaraopen(w.fig, saved);
      else
        gn::gnomarasave(w.fig, saved);
      ::testing::internal::GetCapturedStdout();
      issaved = !issaved;
    }
    expectinstep(what + " at step " + std::to_string(step));
    // Stops at the first step that differs, since later steps would only repeat the same
    // disagreement.
    if (HasFailure()) return;
  }
}

}  // namespace
