#include "selection/multicopy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "objectedit/objectdeletion.hpp"
#include "scene/sceneevents.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/surfacemesh.hpp"
#include "selection/listselection.hpp"
#include "selection/visumulti.hpp"
#include "ui/filechoosers_testutil.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::CopyOperation;

// --- typed settings and the step ---------------------------------------------------------

struct EntryCase {
  const char* tag;
  const char* text;
  bool taken;
  // The value the field holds after the entry; for a refused entry this is the default of
  // CopyOperation.
  double stored;
};

TEST(CopySettings, TypedValuesAreLimitedAndRounded) {
  // The cases cover both limits, rounding and refusal. "7 8" gives its first number, "-3*50" is
  // worked out to -150 and then limited to -100, and "1e999" is refused because it is not finite,
  // not limited to 100.
  const EntryCase cases[] = {
      {"nbcopy", "2.5", true, 3},  {"nbcopy", "-4", true, 0},      {"nbcopy", "250", true, 100},
      {"nbcopy", "7 8", true, 7},  {"nbcopy", "abc", false, 1},    {"nbcopy", "", false, 1},
      {"nbcopy", "NaN", false, 1}, {"alpha", "4000", true, 3600},  {"alpha", "-4000", true, -3600},
      {"dx", "-150", true, -100},  {"dy", "12.345", true, 12.345}, {"dz", "1e999", false, 0},
      {"xrot", "250", true, 100},  {"yrot", "-3*50", true, -100},  {"translation", "0", false, 1},
      {"finish2", "3", false, 1},
  };
  for (const EntryCase& c : cases) {
    CopyOperation op;
    const CopyOperation before = op;
    EXPECT_EQ(gn::copyentry(op, c.tag, c.text), c.taken) << c.tag << " " << c.text;
    const rt::Value r = gn::copyrecord(op);
    // "finish2" names a button and no field, so nbcopy is read in its place and must still hold
    // its default 1.
    const std::string field = c.tag == std::string("finish2") ? "nbcopy" : c.tag;
    EXPECT_DOUBLE_EQ(r.field(field).scalar(), c.stored) << c.tag << " " << c.text;
    if (!c.taken) {
      // The whole record is compared, so a refused entry may not disturb any other setting either.
      EXPECT_EQ(gn::copyrecord(op), gn::copyrecord(before)) << c.tag << " " << c.text;
    }
  }
}

TEST(CopySettings, RecordRoundTripAndDefaults) {
  rt::Value r = rt::Value::structure();
  r.set_field("nbcopy", rt::Value(4.0));
  r.set_field("alpha", rt::Value(std::nan("")));
  const CopyOperation op = gn::copyoperation(r);
  EXPECT_EQ(op.nbcopy, 4);
  EXPECT_EQ(op.alpha, 90) << "a value that is no finite number keeps the default";
  EXPECT_EQ(op.dx, 10);
  EXPECT_EQ(gn::copyoperation(gn::copyrecord(op)).nbcopy, 4);
  // A value that is no structure gives the defaults throughout.
  EXPECT_EQ(gn::copyoperation(rt::Value()).translation, 1);
}

// The points in copies are the results of successive steps, the first made from start and each
// later one from the point before it.
struct StepCase {
  CopyOperation op;
  std::array<double, 3> start;
  std::vector<std::array<double, 3>> copies;
};

TEST(CopyStep, MovesThenTurnsAboutTheFixedCentre) {
  // In the spiral, the second step moves (0, 10) to (10, 10) and turns it to (-10, 10). In the
  // last case a half turn about (5, 5) takes the origin to (10, 10).
  const StepCase cases[] = {
      // move and turn: a spiral
      {{.nbcopy = 2, .translation = 1, .dx = 10, .dy = 0, .dz = 0, .rotation = 1, .alpha = 90},
       {0, 0, 0},
       {{0, 10, 0}, {-10, 10, 0}}},
      // turn alone: a circle about the centre
      {{.nbcopy = 3, .translation = 0, .rotation = 1, .alpha = 90},
       {10, 0, 1},
       {{0, 10, 1}, {-10, 0, 1}, {0, -10, 1}}},
      // move alone, lifted too
      {{.nbcopy = 3, .translation = 1, .dx = 5, .dy = 0, .dz = 2, .rotation = 0},
       {1, 1, 3},
       {{6, 1, 5}, {11, 1, 7}, {16, 1, 9}}},
      // the centre elsewhere
      {{.nbcopy = 1, .translation = 0, .rotation = 1, .alpha = 180, .xrot = 5, .yrot = 5},
       {0, 0, 0},
       {{10, 10, 0}}},
  };
  for (const StepCase& c : cases) {
    std::array<double, 3> p = c.start;
    for (const auto& want : c.copies) {
      // The result is fed back in as the next starting point, the way applycopies makes each copy
      // from the last.
      p = gn::copystep(c.op, p);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 1e-9);
    }
  }
}

// --- the copies in a main window ----------------------------------------------------------

rt::Value square(double x, double y, double s = 4) {
  return rt::Matrix({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}).to_value();
}

// A main window with prisms; the edit operations are stand-ins that move the record's
// outline and altitude as the real ones do, and record their calls.
struct MultipleCopy : gn::testing::MainWindowFixture {
  gn::SelectionServices saved = gn::selection_services();
  int cuts = 0, masks = 0, shadows = 0, menus = 0, selects = 0, unselects = 0;
  std::vector<std::string> edits;
  // The main window handed to each selection, edit and unselection, in call order.
  std::vector<hg::Handle> editwindows;
  bool failrotate = false;

  void SetUp() override {
    MainWindowFixture::SetUp();
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    // masks rises only for an "exact" update, so a refresh in another mode would show up as a
    // missing one. updatescene counts as a cut and a shadow refresh together.
    gn::set_selection_services(
        {.updatemesh0 = [this](hg::Handle, const std::string&) { ++cuts; },
         .updatemasks = [this](hg::Handle, const std::string& m) { masks += m == "exact"; },
         .updateshadows = [this](hg::Handle, const std::string&) { ++shadows; },
         .updatescene = [this](hg::Handle) { ++cuts, ++shadows; },
         .updateobjectsmenu = [this](hg::Handle) { ++menus; },
         .unselectobject =
             [this](hg::Handle f) {
               ++unselects;
               editwindows.push_back(f);
             },
         .deleteobjects = {},
         .focusplan = {},
         .mcopy = {},
         .setmodeobject =
             [this](hg::Handle, hg::Handle f) {
               // The call is counted but SelectedObject is not set here. Unless it already names
               // the object, editstep goes on as it does when a drawing tool refuses the
               // selection.
               ++selects;
               editwindows.push_back(f);
             },
         .updateselectedobject =
             [this](hg::Handle hs, const std::string& mode, const rt::Value& v, hg::Handle f) {
               edit(hs, mode, v);
               editwindows.push_back(f);
             }});
  }
  void TearDown() override { gn::set_selection_services(saved); }

  void edit(hg::Handle hs, const std::string& mode, const rt::Value& v) {
    edits.push_back(mode);
    // Checked on each edit, since a refresh per edit is what the hold in applycopies is there to
    // prevent.
    EXPECT_EQ(gn::appnumber(fig, "NoUpdates"), 1) << "an edit while the refreshes run";
    rt::Matrix P = rt::Matrix::from_value(hg::getappdata(hs, "polygone"));
    if (mode == "move") {
      for (std::size_t r = 0; r < P.rows; ++r) P(r, 0) += v[0], P(r, 1) += v[1];
    } else if (mode == "lift") {
      // The value is the finished altitude, which editstep has already worked out from the old
      // one.
      hg::setappdata(hs, "altitude", v);
    } else if (mode == "rotate") {
      if (failrotate) throw std::runtime_error("edit failed");
      const rt::Value c = hg::getappdata(hs, "centreRotation");
      const rt::Matrix M = rt::Matrix::from_value(v);
      for (std::size_t r = 0; r < P.rows; ++r) {
        const double x = P(r, 0) - c[0], y = P(r, 1) - c[1];
        // The row vector (x, y) is multiplied by the matrix from the right, so the new x uses the
        // first column. For 90 degrees that column is (0, -1), which makes the new x equal to -y.
        P(r, 0) = c[0] + x * M(0, 0) + y * M(1, 0);
        P(r, 1) = c[1] + x * M(0, 1) + y * M(1, 1);
      }
    }
    hg::setappdata(hs, "polygone", std::move(P).to_value());
  }
  hg::Handle prism(double x, double y, const std::string& name) {
    gn::createprism(fig, square(x, y));
    // The first match is taken to be the prism just created, so callers can rely on getting the
    // new one even when others exist.
    const hg::Handle h = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Prism")}}).at(0);
    // With an empty name the prism keeps the default name that its creation gave it.
    if (!name.empty()) {
      hg::setappdata(h, "nom", rt::Value(name));
      // The name goes into UserData as well as "nom"; the batch test finds prisms by UserData.
      hg::set(h, "UserData", name);
    }
    return h;
  }
  static std::string name(hg::Handle h) { return gn::getappdata1(h, "nom").str(); }
  // Coordinate c of the outline's first vertex, 0 for x and 1 for y. This is the point passed to
  // prism() until an edit moves it.
  static double corner(hg::Handle h, std::size_t c) {
    return rt::Matrix::from_value(hg::getappdata(h, "polygone"))(0, c);
  }
  std::size_t prisms() const {
    return hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Prism")}}).size();
  }
};

TEST_F(MultipleCopy, CopiesOfANamedObjectFollowOneAnother) {
  const hg::Handle tower = prism(0, 0, "Tower");
  // Set to 0 beforehand so that the check at the end compares with a known earlier value.
  hg::setappdata(fig, "NoUpdates", rt::Value(0.0));
  const std::vector<hg::Handle> made = gn::applycopies(
      fig, {tower}, {.nbcopy = 3, .translation = 1, .dx = 5, .dy = 0, .dz = 0, .rotation = 0});
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(name(made[k]), "Copy000" + std::to_string(k + 1) + "OfTower");
    // The steps add up along the chain, so the copies stand at x 5, 10 and 15.
    EXPECT_DOUBLE_EQ(corner(made[k], 0), 5.0 * static_cast<double>(k + 1));
    EXPECT_DOUBLE_EQ(corner(made[k], 1), 0);
  }
  EXPECT_DOUBLE_EQ(corner(tower, 0), 0) << "the source stays";
  EXPECT_EQ(edits, (std::vector<std::string>{"move", "move", "move"}));
  // One selection and one unselection for each copy; the source itself is never selected here.
  EXPECT_EQ(selects, 3);
  EXPECT_EQ(unselects, 3);
  for (hg::Handle f : editwindows) EXPECT_EQ(f, fig) << "edits name the main window";
  EXPECT_EQ(cuts, 1) << "one refresh at the end";
  EXPECT_EQ(masks, 1);
  EXPECT_EQ(shadows, 1);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(gn::appnumber(fig, "NoUpdates"), 0) << "put back";
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
}

TEST_F(MultipleCopy, CopyNamesSkipTakenOnesAndDefaultNamesStayDefault) {
  const hg::Handle tower = prism(0, 0, "Tower");
  // Takes number 0001 before the copying starts, so the first free name is Copy0002OfTower.
  prism(20, 0, "Copy0001OfTower");
  const std::vector<hg::Handle> named =
      gn::applycopies(fig, {tower}, {.nbcopy = 2, .translation = 1, .dx = 5, .dy = 0});
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(name(named[0]), "Copy0002OfTower");
  EXPECT_EQ(name(named[1]), "Copy0003OfTower");

  const hg::Handle plain = prism(40, 0, "");
  const std::string plainname = name(plain);
  // rfind with position 0 tests whether the text begins with "Prism"; the digits after it are left
  // open.
  ASSERT_EQ(plainname.rfind("Prism", 0), 0u);
  const std::vector<hg::Handle> defaults =
      gn::applycopies(fig, {plain}, {.nbcopy = 1, .translation = 1, .dx = 5, .dy = 0});
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(name(defaults[0]).rfind("Prism", 0), 0u);
  EXPECT_NE(name(defaults[0]), plainname);
  EXPECT_EQ(gn::copyname(fig, "Copy0002OfTower", "Prism").rfind("Prism", 0), 0u)
      << "a copy of a copy gets a default name";
}

// The names of a batch of copies are those the copies made one by one would get, each name
// looked for among all objects (numbers taken and free mixed); the 3D view is fitted once.
TEST_F(MultipleCopy, ABatchNamesCopiesAsOneByOneAndFitsTheViewOnce) {
  const hg::Handle tower = prism(0, 0, "Tower");
  // Numbers 2 and 5 of the Tower copies are now taken, and the six empty names add prisms with
  // default names. Gaps on both sides of taken numbers test that the batch fills them in the same
  // way as single calls.
  for (const char* n : {"Copy0002OfTower", "Copy0005OfTower", "", "", "", "", "", ""})
    prism(10, 10, n);
  for (const char* n : {"Prism0002", "Prism0004"})  // numbers freed by a rename
    hg::set(hg::findall(tagged("axes2D"), {{"UserData", rt::Value(n)}}).at(0), "UserData", "x");
  // The last prism created, which still carries its default name, stands for a source whose copies
  // get default names.
  const hg::Handle plain = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Prism")}}).at(0);
  // The count outlives every listener that counts into it: the last one is taken off below.
  int fits = 0;
  for (const hg::Handle source : {tower, plain}) {
    const std::string name0 = name(source);
    std::vector<std::string> onebyone;
    std::vector<hg::Handle> made;
    // Builds the expected names. A prism is really created under each name, so the next call to
    // copyname finds that name in use.
    for (int k = 0; k < 7; ++k) {
      onebyone.push_back(gn::copyname(fig, name0, "Prism"));
      made.push_back(prism(10, 10, onebyone.back()));
    }
    // The reference prisms must go before the batch runs, or their names would count as taken and
    // the batch would get others.
    hg::delete_objects(made);
    // Reset here because in the second round the listener of the first is still attached while the
    // reference prisms are made, and may have counted them.
    fits = 0;
    gn::SceneListener counted;
    // The listener stands in the place of the 3D view and counts what it is told of additions.
    // Seven copies must lead to a single call.
    counted.added3d = [&](hg::Handle, hg::Handle) { ++fits; };
    gn::SceneEvents::of(fig).listen(gn::SceneFollower::View3D, counted);
    const std::vector<hg::Handle> copies = gn::applycopies(
        fig, {source}, {.nbcopy = 7, .translation = 1, .dx = 5, .dy = 0, .dz = 0, .rotation = 0});
    std::vector<std::string> batch;
    for (hg::Handle h : copies) batch.push_back(name(h));
    EXPECT_EQ(batch, onebyone) << name0;
    EXPECT_EQ(fits, 1) << name0;
  }
  gn::SceneEvents::of(fig).listen(gn::SceneFollower::View3D, {});
}

TEST_F(MultipleCopy, NoCopyMovesAndLiftsTheObjectsThemselves) {
  const hg::Handle tower = prism(0, 0, "Tower");
  hg::setappdata(tower, "altitude", rt::Value(3.0));
  const std::size_t before = prisms();
  const std::vector<hg::Handle> made = gn::applycopies(
      fig, {tower}, {.nbcopy = 0, .translation = 1, .dx = 0, .dy = 0, .dz = 2, .rotation = 0});
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(prisms(), before) << "nothing created";
  // The altitude 3 plus dz 2. The edit list below shows that the lift was the only edit, because
  // dx and dy are both 0.
  EXPECT_DOUBLE_EQ(gn::appnumber(tower, "altitude"), 5);
  EXPECT_EQ(edits, (std::vector<std::string>{"lift"})) << "no move of zero";
  EXPECT_EQ(menus, 0) << "no object added, no objects menu";
  EXPECT_EQ(cuts, 1);
}

TEST_F(MultipleCopy, TurnAboutTheCentreKeepsTheObjectsOwnCentre) {
  const hg::Handle a = prism(10, 0, "A");
  // Differs from the copy's centre (0, 0), so a centre that was not restored after the turn would
  // be noticed.
  hg::setappdata(a, "centreRotation", rt::Value::row({12, 2}));
  const std::vector<hg::Handle> made = gn::applycopies(
      fig, {a},
      {.nbcopy = 2, .translation = 1, .dx = 10, .dy = 0, .dz = 0, .rotation = 1, .alpha = 90});
  ASSERT_EQ(made.size(), 2u);
  // (10, 0) moved to (20, 0) and turned to (0, 20); then (10, 20) turned to (-20, 10).
  EXPECT_NEAR(corner(made[0], 0), 0, 1e-9);
  EXPECT_NEAR(corner(made[0], 1), 20, 1e-9);
  EXPECT_NEAR(corner(made[1], 0), -20, 1e-9);
  EXPECT_NEAR(corner(made[1], 1), 10, 1e-9);
  EXPECT_EQ(hg::getappdata(made[1], "centreRotation"), rt::Value::row({12, 2}));
  // A copy starts with the angle of the object it was made from and adds 90, so the second one is
  // 180 degrees away from the source.
  EXPECT_DOUBLE_EQ(gn::appnumber(made[1], "alpha") - gn::appnumber(a, "alpha"), 180);
}

TEST_F(MultipleCopy, NothingHappensWithoutMoveOrTurnAndZeroAngleTurnsNothing) {
  const hg::Handle a = prism(0, 0, "A");
  const std::size_t before = prisms();
  EXPECT_TRUE(gn::applycopies(fig, {a}, {.nbcopy = 3, .translation = 0, .rotation = 0}).empty());
  EXPECT_EQ(prisms(), before);
  // The counters never go down, so a sum of 0 means that none of them moved.
  EXPECT_EQ(cuts + masks + shadows + menus + selects, 0);

  // Unlike the call above, this one has the rotation switched on and gets past the early return.
  // The object is selected and left again, but editstep leaves the rotate edit out.
  gn::applycopies(fig, {a}, {.nbcopy = 0, .translation = 0, .rotation = 1, .alpha = 0});
  EXPECT_TRUE(edits.empty()) << "a turn of 0 degrees applies no edit";
}

TEST_F(MultipleCopy, AFailedEditPutsNoUpdatesAndTheWaitWindowBack) {
  const hg::Handle a = prism(0, 0, "A");
  hg::setappdata(fig, "NoUpdates", rt::Value(0.0));
  failrotate = true;
  // alpha is not given and so is 90, which is what makes editstep reach the failing rotate.
  EXPECT_THROW(gn::applycopies(fig, {a}, {.nbcopy = 0, .translation = 0, .rotation = 1}),
               std::runtime_error);
  EXPECT_EQ(gn::appnumber(fig, "NoUpdates"), 0);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
}

TEST_F(MultipleCopy, SurfaceMeshesAreCopiedToo) {
  const hg::Handle real = prism(0, 0, "Roof");
  // Two triangles over a square at height 2, with vertices numbered from 1.
  const rt::Matrix tri({{1, 2, 3}, {1, 3, 4}});
  const rt::Matrix vertices({{0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2}});
  const hg::Handle s = gn::createsurfacemesh(fig, real, 1, tri, vertices, {0, 0, 1}, "Skin", 0);
  ASSERT_EQ(gn::getappdata1(s, "type"), rt::Value("Smesh"));
  const std::vector<hg::Handle> made =
      gn::applycopies(fig, {s}, {.nbcopy = 2, .translation = 1, .dx = 5, .dy = 0});
  ASSERT_EQ(made.size(), 2u) << "no kind is skipped";
  EXPECT_EQ(name(made[0]), "Copy0001OfSkin");
  // The second copy is made from the first, so its type shows that the kind survives along the
  // chain.
  EXPECT_EQ(gn::getappdata1(made[1], "type"), rt::Value("Smesh"));
  EXPECT_EQ(edits, (std::vector<std::string>{"move", "move"}));
}

// --- the copies in the scene ---------------------------------------------------------------

// The real edit operations and refreshes: when the copy ends, what it made and moved is in the
// scene triangle set that the shadows, masks and cut are computed from.
struct CopiesInTheScene : gn::testing::MainWindowFixture {
  void SetUp() override {
    MainWindowFixture::SetUp();
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));  // no mask tool run
    // Leaves the refreshes free to run, since this fixture reads what they and the edits have put
    // into the scene.
    hg::setappdata(fig, "NoUpdates", rt::Value(0.0));
  }
  // The lowest x of each object's vertices in the set, by plan patch.
  std::map<hg::Handle, double> lowestx() const {
    // Columns 0 and 1 of a row give an object's first and last vertex, counted from 1, and column
    // 9 gives its plan patch. Rows 1 to 8 therefore become the half-open range 0 to 8: one is
    // taken off the first number, and the last serves unchanged as the end.
    const rt::Matrix ind = rt::Matrix::from_value(hg::getappdata(fig, "Indices"));
    const std::vector<double> X = hg::getappdata(fig, "X").to_doubles();
    std::map<hg::Handle, double> low;
    for (std::size_t r = 0; r < ind.rows; ++r) {
      const auto first = static_cast<std::size_t>(ind(r, 0)) - 1;
      const auto past = static_cast<std::size_t>(ind(r, 1));
      low[ind(r, 9)] = *std::min_element(X.begin() + first, X.begin() + past);
    }
    return low;
  }
};

// Whatever tool runs: a drawing tool (the prism tool with one corner clicked) refuses the
// selection that the edit steps make.
TEST_F(CopiesInTheScene, CopiesAndMovedObjectsAreInTheSetAtTheEnd) {
  struct Case {
    double nbcopy;
    std::vector<double> lowest;  // the source first, then its copies
    const char* tool;
  };
  // Copying and moving are both tried without a tool and with a drawing tool running. With 3
  // copies the source keeps its lowest x of 0; with nbcopy 0 the source itself goes to 5.
  for (const Case& c : {Case{3, {0, 5, 10, 15}, ""}, Case{0, {5}, ""},
                        Case{3, {0, 5, 10, 15}, "CreatePolygon"}, Case{0, {5}, "CreatePolygon"}}) {
    SCOPED_TRACE(std::to_string(c.nbcopy) + " " + c.tool);
    gn::createprism(fig, square(0, 0));
    const hg::Handle ax = gn::getappdata1(fig, "axes2D").scalar();
    const hg::Handle tower = hg::findall(ax, {{"Tag", rt::Value("Prism")}}).at(0);
    // Set after the prism exists, so only applycopies runs under the tool. It is cleared again
    // before the set is read.
    hg::setappdata(fig, "CurrentFunction", *c.tool ? rt::Value(c.tool) : rt::Value());
    const std::vector<hg::Handle> made = gn::applycopies(
        fig, {tower}, {.nbcopy = c.nbcopy, .translation = 1, .dx = 5, .dy = 0, .dz = 0});
    hg::setappdata(fig, "CurrentFunction", rt::Value());
    std::map<hg::Handle, double> want{{tower, c.lowest[0]}};
    for (std::size_t k = 0; k < made.size(); ++k) want[made[k]] = c.lowest.at(k + 1);
    const std::map<hg::Handle, double> low = lowestx();
    // The sizes are compared first, so an object left in the set without belonging to this case is
    // noticed, not only a missing one.
    ASSERT_EQ(low.size(), want.size());
    for (const auto& [h, x] : want) {
      ASSERT_TRUE(low.contains(h)) << gn::getappdata1(h, "nom").str() << " not in the set";
      EXPECT_NEAR(low.at(h), x, 1e-9) << gn::getappdata1(h, "nom").str();
    }
    // Empties the plan for the next case, whose expected set holds nothing but its own prism and
    // copies.
    for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("Prism")}})) gn::deleteobject(h, fig);
  }
}

// --- the window ----------------------------------------------------------------------------

struct CopyWindow : MultipleCopy {
  static hg::Handle window() {
    const std::vector<hg::Handle> f =
        hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value("MultipleCopy")}});
    // NAN is no valid handle, so the tests can ask ishandle(window()) after closing without a
    // separate check for an empty result.
    return f.empty() ? NAN : f.front();
  }
  static hg::Handle control(const char* tag) {
    return hg::findall(window(), {{"Tag", rt::Value(tag)}}).at(0);
  }
  static std::string shown(const char* tag) { return hg::get_string(control(tag), "String"); }
  // Counts matches, so it gives 0 where control() would throw for a missing tag.
  static std::size_t drawn(const char* tag) {
    return hg::findall(window(), {{"Tag", rt::Value(tag)}}).size();
  }
};

TEST_F(CopyWindow, OpensFromTheMainWindowsSettingsAndTypedValuesAreKeptInRange) {
  const hg::Handle a = prism(0, 0, "A");
  prism(20, 0, "B");
  gn::register_mcopy();
  gn::mcopy(hg::handles_value({a}), fig);
  ASSERT_TRUE(hg::ishandle(window()));
  EXPECT_EQ(hg::get_string(window(), "Name"), "Multiple Copy");
  EXPECT_EQ(hg::get_string(window(), "WindowStyle"), "modal");
  EXPECT_EQ(shown("nbcopy"), "1");
  EXPECT_EQ(shown("dx"), " 10.00");
  EXPECT_EQ(shown("alpha"), "") << "the rotation is off";
  EXPECT_EQ(hg::get_string(control("alpha"), "Enable"), "inactive");
  EXPECT_EQ(drawn("copyobject"), 1u);
  EXPECT_EQ(drawn("Other"), 1u) << "B, hidden, as context";
  EXPECT_EQ(drawn("rotationcenter"), 1u);
  EXPECT_EQ(drawn("XYZaxis"), 3u);

  // The entries run one after another in the same window. That is why "abc" leaves the 7 of the
  // entry before it, and the closing 3 sets up the three drawn copies checked below.
  const std::pair<const char*, const char*> typed[] = {{"250", "100"}, {"-4", "0"},  {"2.5", "3"},
                                                       {"7 8", "7"},   {"abc", "7"}, {"3", "3"}};
  for (const auto& [text, stored] : typed) {
    hg::activate_with_text(control("nbcopy"), text);
    EXPECT_EQ(shown("nbcopy"), stored) << text;
  }
  EXPECT_EQ(drawn("copyobject"), 3u);
  hg::activate_with_text(control("dx"), "-150");
  EXPECT_EQ(shown("dx"), "-100.00");
  // Switching the translation off blanks the shown offset, and switching it on brings back the
  // limited value, not the default 10.
  hg::activate(control("translation"));
  EXPECT_EQ(shown("dx"), "");
  hg::activate(control("translation"));
  EXPECT_EQ(shown("dx"), "-100.00") << "kept while off";
  hg::activate(control("rotation"));
  hg::activate_with_text(control("alpha"), "4000");
  EXPECT_EQ(shown("alpha"), "3600.0");

  // 250 lies beyond the limit of 100 that typing into xrot would apply, which tells the two ways
  // of entry apart.
  hg::setappdata(fig, "absoluteCentreRotation", rt::Value::row({250, -7}));
  hg::key(window(), hg::key_of_character('G'));
  EXPECT_EQ(shown("xrot"), "250.00") << "the key takes the point unlimited";

  const std::size_t before = prisms();
  // Code 27 is Escape: the window closes and no object is created.
  hg::key(window(), hg::key_of_character(27));
  EXPECT_FALSE(hg::ishandle(window()));
  EXPECT_EQ(prisms(), before);
  EXPECT_EQ(gn::copyoperation(hg::getappdata(fig, "LastCopyOperation")).nbcopy, 1)
      << "the main window's settings are never written";
}

TEST_F(CopyWindow, FinishCreatesTheCopiesAndClosesTheWindow) {
  const hg::Handle tower = prism(0, 0, "Tower");
  // Starts at 1 so that the 0 expected after finishing can only come from a change.
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));
  gn::register_mcopy();
  gn::mcopy(hg::handles_value({tower}), fig);
  hg::activate_with_text(control("nbcopy"), "3");
  // dy is 10 by default and has to be set to 0 for the copies to lie in a row along x.
  hg::activate_with_text(control("dy"), "0");
  hg::activate_with_text(control("dx"), "5");
  hg::activate(control("finish2"));
  EXPECT_FALSE(hg::ishandle(window()));
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 0);
  for (int k = 1; k <= 3; ++k) {
    // Stays NAN if no prism has the expected name, and the assertion below then names the missing
    // copy by its number.
    hg::Handle copy = NAN;
    for (hg::Handle h : hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Prism")}}))
      if (name(h) == "Copy000" + std::to_string(k) + "OfTower") copy = h;
    ASSERT_TRUE(hg::ishandle(copy)) << k;
    EXPECT_DOUBLE_EQ(corner(copy, 0), 5.0 * k);
  }
}

TEST_F(CopyWindow, TheSelectionWindowsCopyServiceOpensIt) {
  const hg::Handle a = prism(0, 0, "A");
  // Needed because the fixture leaves the mcopy service empty.
  gn::set_selection_services(saved);  // the program's own services
  gn::selection_services().mcopy(hg::handles_value({a}), fig);
  EXPECT_TRUE(hg::ishandle(window()));
  // Closes the modal window again before the test ends.
  hg::key(window(), hg::key_of_character(27));
}

}  // namespace

// --- the multiple selection window ---------------------------------------------------------

namespace {

struct SelectionWindow : MultipleCopy {
  hg::Handle win = NAN;
  hg::Handle item(const char* tag) const {
    return hg::findall(win, {{"Tag", rt::Value(tag)}}).at(0);
  }
  hg::Handle menuitem(const char* tag) const {
    return hg::findall(item("listobjects"), {{"Tag", rt::Value(tag)}}).at(0);
  }
  // The preview copies in the window, not the plan patches. The tests index them in the order in
  // which the objects were handed to visumulti.
  std::vector<hg::Handle> copies() const { return hg::handles_of(hg::getappdata(win, "hobj")); }
  static bool shown(hg::Handle h) { return hg::get_string(h, "Visible") == "on"; }
  std::vector<std::string> menulabels() const {
    std::vector<std::string> out;
    const std::vector<hg::Handle> kids = hg::allchild(item("listobjects"));
    // The children are walked backwards to get the labels in the order in which the menu shows
    // them.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      out.push_back(hg::get_string(*it, "Label"));
    return out;
  }
};

TEST_F(SelectionWindow, KindItemsCheckMarksAndKeys) {
  const hg::Handle a = prism(0, 0, "A"), b = prism(10, 0, "B");
  gn::createhorizontalmesh(fig, square(20, 0));
  const hg::Handle m = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Hmesh")}}).at(0);
  hg::setappdata(m, "nom", rt::Value("M"));
  gn::visumulti(hg::handles_value({a, b, m}), fig);
  win = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value("VisuMulti")}})
            .at(0);
  EXPECT_EQ(hg::get_string(win, "Name"), "Multiple selection");
  EXPECT_EQ(hg::get_string(win, "WindowStyle"), "normal");
  // The kind entries appear only for the kinds present, here prisms and horizontal meshes, and
  // come before the single objects.
  EXPECT_EQ(menulabels(),
            (std::vector<std::string>{"-- List of objects ---", "Check all", "Uncheck all",
                                      "Prisms", "Horizontal meshes", "A", "B", "M"}));
  ASSERT_EQ(copies().size(), 3u);
  EXPECT_EQ(hg::get_string(copies()[2], "FaceColor"), "none") << "a mesh drawn as edges";

  hg::choose(menuitem("Prism"));  // the prisms unchecked as a kind
  EXPECT_FALSE(shown(copies()[0]));
  EXPECT_FALSE(shown(copies()[1]));
  EXPECT_TRUE(shown(copies()[2]));
  EXPECT_EQ(hg::get_string(menuitem("Prism"), "Checked"), "off");
  hg::key(win, hg::key_of_character('a'));  // all shown, then the kind flag hides them again
  EXPECT_FALSE(shown(copies()[0]));
  hg::key(win, hg::key_of_character('G'));  // nothing in the selection phase
  // Phase 1 is the selection and phase 2 the copying. The key that takes over the rotation centre
  // must leave the window in phase 1.
  EXPECT_EQ(gn::appnumber(win, "phase"), 1);
  // Unlike the "a" key, this entry also lifts the mark on the kind, so the prisms come back.
  hg::choose(item("checkall"));
  EXPECT_TRUE(shown(copies()[0]) && shown(copies()[1]) && shown(copies()[2]));

  // The entries of single objects share one tag, so the wanted one is picked by its label.
  const std::vector<hg::Handle> objitems = hg::findall(win, {{"Tag", rt::Value("menuobj")}});
  for (hg::Handle h : objitems)
    if (hg::get_string(h, "Label") == "A") hg::choose(h);
  EXPECT_FALSE(shown(copies()[0])) << "A unchecked alone";
  EXPECT_TRUE(shown(copies()[1]));
  hg::key(win, hg::key_of_character(27));
  EXPECT_FALSE(hg::ishandle(win));
}

TEST_F(SelectionWindow, TheCopyPhaseCopiesTheCheckedObjectsOnly) {
  const hg::Handle a = prism(0, 0, "A"), b = prism(10, 0, "Tower");
  // Left out of the call to visumulti below, so it can only appear as one of the other objects in
  // "hoth".
  prism(30, 0, "Outside");  // not selected: grey context of the copy phase
  gn::visumulti(hg::handles_value({a, b}), fig);
  win = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value("VisuMulti")}})
            .at(0);
  const std::vector<hg::Handle> others = hg::handles_of(hg::getappdata(win, "hoth"));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_FALSE(shown(others[0])) << "hidden while selecting";
  // Unchecks A, leaving Tower as the only object for the copy phase.
  for (hg::Handle h : hg::findall(win, {{"Tag", rt::Value("menuobj")}}))
    if (hg::get_string(h, "Label") == "A") hg::choose(h);
  hg::press_on(item("copy"), {0, 0, hg::Button::Right});  // a right-click on the label
  EXPECT_EQ(gn::appnumber(win, "phase"), 2);
  EXPECT_EQ(hg::get_string(win, "Name"), "Multiple copy");
  EXPECT_EQ(copies().size(), 1u) << "the unchecked copy is gone";
  EXPECT_TRUE(shown(others[0])) << "the other objects shown as context";
  // dy has to be typed too, since its default is 10.
  const std::pair<const char*, const char*> typed[] = {{"nbcopy", "3"}, {"dx", "5"}, {"dy", "0"}};
  for (const auto& [tag, text] : typed) hg::activate_with_text(item(tag), text);
  EXPECT_EQ(hg::findall(win, {{"Tag", rt::Value("copyobject")}}).size(), 3u);
  const std::size_t before = prisms();
  hg::activate(item("finish2"));
  EXPECT_FALSE(hg::ishandle(win));
  // Three copies of Tower alone. Had A still counted, there would be six new prisms.
  EXPECT_EQ(prisms(), before + 3);
  for (hg::Handle h : hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Prism")}}))
    EXPECT_EQ(name(h).find("OfA"), std::string::npos) << "no copy of the unchecked object";
  // One refresh of the objects menu for the whole batch, not one for each copy.
  EXPECT_EQ(menus, 1);
}

// Activation changes only the objects whose state differs and runs the scene's refreshes once;
// a linked object among the checked ones refuses it with the information box.
TEST_F(SelectionWindow, ActivationChangesWhatDiffersAndRefusesLinkedObjects) {
  const hg::Handle a = prism(0, 0, "A"), b = prism(10, 0, "B");
  gn::visumulti(hg::handles_value({a, b}), fig);
  win = hg::findall(hg::kRoot, {{"Tag", rt::Value("VisuMulti")}}).at(0);
  struct Step {
    const char* tag;
    double active;
    const char* style;
    int cuts, menus;
  };
  // cuts and menus are running totals over the three steps. The second step asks for a state the
  // objects already have, so cuts stays at 1 while menus goes on to 2.
  const Step steps[] = {{"inactive", 0, "--", 1, 1},
                        {"inactive", 0, "--", 1, 2},  // nothing differs: menu only
                        {"active", 1, "-", 2, 3}};
  for (const Step& st : steps) {
    hg::choose(item(st.tag));
    for (hg::Handle h : {a, b}) {
      EXPECT_EQ(gn::appnumber(h, "active"), st.active) << st.tag;
      EXPECT_EQ(hg::get_string(h, "LineStyle"), st.style) << st.tag;
    }
    EXPECT_EQ(cuts, st.cuts) << st.tag;
    // Shadows are compared with the same number because both refreshes are expected together.
    EXPECT_EQ(shadows, st.cuts) << st.tag;
    EXPECT_EQ(menus, st.menus) << st.tag;
  }
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 0);
  // The window has to go before the next one opens, or the search by tag might find the old one.
  hg::delete_object(win);

  gn::createhorizontalpanel(fig, square(30, 0));
  const hg::Handle panel = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Hpanel")}}).at(0);
  gn::createmeshonhpanel(fig, panel);  // a panel carrying a mesh is linked
  gn::visumulti(hg::handles_value({a, panel}), fig);
  win = hg::findall(hg::kRoot, {{"Tag", rt::Value("VisuMulti")}}).at(0);
  int boxes = 0;
  // Runs when the program waits on the information box. Closing the current figure ends the wait,
  // and without it the test would hang there.
  app.whenWaiting([&] {
    ++boxes;
    hg::delete_object(hg::gcf());
  });
  hg::choose(item("inactive"));
  EXPECT_EQ(boxes, 1);
  // The refusal covers the whole selection: A is not linked, yet it stays active as well.
  EXPECT_EQ(gn::appnumber(a, "active"), 1);
  EXPECT_EQ(gn::appnumber(panel, "active"), 1);
  // Still the total from the steps above, so the refused call ran no refresh.
  EXPECT_EQ(cuts, 2);
}

// The colours of a chosen map go to the checked panels, prisms and STL models only, its first
// and last colour among them; with fewer than two such objects nothing happens.
TEST_F(SelectionWindow, AColourMapColoursTheCheckedSolidsOnly) {
  const hg::Handle a = prism(0, 0, "A"), b = prism(10, 0, "B");
  gn::createhorizontalmesh(fig, square(20, 0));
  const hg::Handle m = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Hmesh")}}).at(0);
  gn::visumulti(hg::handles_value({a, b, m}), fig);
  win = hg::findall(hg::kRoot, {{"Tag", rt::Value("VisuMulti")}}).at(0);
  // Noted before the map is chosen, to compare the mesh's look with it afterwards.
  const rt::Value meshcolour = hg::get(copies()[2], "FaceColor");
  // Plays the part of the map chooser: a hidden figure tagged SelectColorMap that points to the
  // window through "gnomara", with the chosen map stored in the window itself. The "cmap" action
  // then picks both up. The map has just black and white, so the two prisms must get exactly its
  // ends.
  auto choosemap = [&] {
    const hg::Handle chooser = hg::figure({{"Tag", "SelectColorMap"}, {"Visible", "off"}});
    hg::setappdata(chooser, "gnomara", rt::Value(win));
    hg::setappdata(win, "ColorMap", rt::Matrix({{0, 0, 0}, {1, 1, 1}}).to_value());
    gn::visumulti(rt::Value("cmap"));
    hg::delete_object(chooser);
  };
  choosemap();
  // A multiset leaves open which prism gets which end of the map, but two prisms of the same
  // colour would still fail.
  std::multiset<double> greys;
  for (std::size_t k = 0; k < 2; ++k) greys.insert(hg::get(copies()[k], "FaceColor")[0]);
  EXPECT_EQ(greys, (std::multiset<double>{0, 1}));
  EXPECT_EQ(hg::get(copies()[2], "FaceColor"), meshcolour) << "a mesh keeps its look";
  EXPECT_EQ(cuts, 1);

  // Unchecks B, so that A is the only solid left among the checked objects.
  for (hg::Handle h : hg::findall(win, {{"Tag", rt::Value("menuobj")}}))
    if (hg::get_string(h, "Label") == "B") hg::choose(h);
  const rt::Value before = hg::get(copies()[0], "FaceColor");
  choosemap();
  EXPECT_EQ(hg::get(copies()[0], "FaceColor"), before) << "one solid left: nothing happens";
  EXPECT_EQ(cuts, 1);
}

// The STL export proposes the object's name in the model's folder and closes the window;
// without a solid object it says so and closes the window too.
TEST_F(SelectionWindow, StlExportOfTheCheckedSolids) {
  const hg::Handle tower = prism(0, 0, "Tower");
  const std::filesystem::path dir = app.home();
  // The folder of this model file is where the export is expected to propose its own file.
  hg::setappdata(fig, "DataFile", rt::Value((dir / "site.gnomara").string()));
  {
    // The scripted answers last only for this block, which holds the one export that opens a file
    // dialog.
    gn::testing::ScriptedDialogs dialogs;
    dialogs.folder = dir.string();
    dialogs.name = "out.STL";
    gn::visumulti(hg::handles_value({tower}), fig);
    win = hg::findall(hg::kRoot, {{"Tag", rt::Value("VisuMulti")}}).at(0);
    hg::press_on(item("stl"), {0, 0, hg::Button::Right});
    EXPECT_EQ(dialogs.title, "Export to STL");
    ASSERT_EQ(dialogs.starts.size(), 1u);
    // The proposal joins the model's folder with the object's name. The file is then written under
    // the name given in the dialog, out.STL.
    EXPECT_EQ(std::filesystem::path(dialogs.starts[0]), dir / "Tower.stl");
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "out.STL")) << "an .stl name in any case is kept";
  EXPECT_FALSE(hg::ishandle(win));

  gn::createhorizontalmesh(fig, square(20, 0));
  const hg::Handle m = hg::findall(tagged("axes2D"), {{"Tag", rt::Value("Hmesh")}}).at(0);
  // Only a mesh is selected this time, so the export has no solid to write and shows a box instead
  // of the file dialog.
  gn::visumulti(hg::handles_value({m}), fig);
  win = hg::findall(hg::kRoot, {{"Tag", rt::Value("VisuMulti")}}).at(0);
  int boxes = 0;
  // Counts the box and closes it, so that the waiting export can go on and close its window.
  app.whenWaiting([&] {
    ++boxes;
    hg::delete_object(hg::gcf());
  });
  hg::press_on(item("stl"), {0, 0, hg::Button::Right});
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(hg::ishandle(win));
}

}  // namespace
