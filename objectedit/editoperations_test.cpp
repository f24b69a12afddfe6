/*
 * Checks the edit operations on scene objects in a headless window, with fake shadow and mask
 * services that record their calls. The fixture makes an object of a given kind, look() takes a
 * snapshot before and after an edit, and the difference tells whether the kind took it. One
 * table-driven test covers which kind takes which operation; the others pin down the results of
 * lifts, turns, group moves and a rejected outline. Solar panels and measuring meshes are not in
 * the table.
 */
#include "objectedit/editoperations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/openings.hpp"
#include "scene/prism.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

// app is declared before w, so it is constructed first and destroyed last. shadows and masks
// record what the fake services were asked to do.
struct EditOperations : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::SceneWindow w;
  int shadows = 0;
  std::vector<std::string> masks;

  void SetUp() override {
    w = gn::testing::makescenewindow();
    hg::setappdata(w.fig, "MaskInteractiveMode", Value("none"));
    hg::setappdata(w.fig, "SaveStatus", Value(1.0));
    // The lambdas hold a pointer to this fixture, so TearDown must replace them before the fixture
    // is destroyed.
    gn::set_edit_services(
        {[this](hg::Handle) { ++shadows; },
         [this](hg::Handle, const std::string& m, hg::Handle) { masks.push_back(m); }, nullptr,
         nullptr});
  }
  void TearDown() override {
    gn::set_edit_services(
        {[](hg::Handle) {}, [](hg::Handle, const std::string&, hg::Handle) {}, nullptr, nullptr});
  }

  hg::Handle of(const char* kind) const {
    return hg::findobj(w.ax2, {{"Tag", Value(kind)}}).front();
  }
  hg::Handle make(const std::string& kind) {
    const Value square = points({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    if (kind == "Hpanel") gn::createhorizontalpanel(w.fig, square);
    if (kind == "Vpanel") gn::createverticalpanel(w.fig, points({{0, 0}, {4, 0}}));
    if (kind == "Prism") gn::createprism(w.fig, square);
    if (kind == "STL")
      gn::createstl(w.fig, gn::testing::stlrecord(
                               "model", Matrix{{1, 2, 3}, {1, 3, 4}},
                               Matrix{{0, 0, 1}, {4, 0, 1}, {4, 4, 2}, {0, 4, 2}}, {0, 0, 1}));
    if (kind == "Image")
      gn::createimage(w.fig,
                      Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 2}, {0, 50, 100, 150}),
                      1.0, "picture");
    if (kind == "Group") {
      // A group is put together by hand around a prism made by this same function. It gets no
      // handle3D, which is why look() checks for one.
      const hg::Handle member = make("Prism");
      const hg::Handle g =
          hg::patch(w.ax2, {{"Vertices", Matrix{{0, 0, 220}, {4, 0, 220}, {4, 4, 220}}.to_value()},
                            {"Faces", Value::row({1, 2, 3})},
                            {"Tag", "Group"}});
      hg::setappdata(g, "type", Value("Group"));
      hg::setappdata(g, "polygone", square);
      hg::setappdata(g, "children", Value(member));
      hg::setappdata(g, "centreRotation", Value::row({2, 2}));
      return g;
    }
    return of(kind.c_str());
  }
  // Runs between make() and the edit, so that calls during creation do not count. SaveStatus goes
  // to 1 so that the edit's 0 shows.
  void reset() {
    shadows = 0;
    masks.clear();
    hg::setappdata(w.fig, "SaveStatus", Value(1.0));
  }
};

// What an object looks like: its record, its plan object and its 3D patch.
Value look(hg::Handle h) {
  Value all = gn::testing::storedrecord(h);
  all.set_field("plan", hg::get(h));
  const Value h3 = hg::getappdata(h, "handle3D");
  if (!h3.isempty() && hg::ishandle(h3.scalar())) all.set_field("space", hg::get(h3.scalar()));
  return all;
}

// Both the cosine and the sine of 45 degrees, about 0.7071, so the "rotate" value below equals
// planturn(45).
const double kTurn = std::sqrt(0.5);

// A value must differ from the object's present state, or an operation that was taken would look
// ignored. "rotatex" and "width" fall to the last default, 1.0.
Value value_of(const std::string& op, const std::string& kind) {
  if (op == "move") return Value::row({1, 2});
  if (op == "rotate") return Value::matrix(2, 2, {kTurn, -kTurn, kTurn, kTurn});
  if (op == "drawresize")
    return kind == "Vpanel" ? points({{0, 0}, {3, 1}})
                            : points({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {-1, 2}});
  if (op == "windows") return gn::windowlist({gn::rectanglewindow(0.5, 0.5, {0.1, NAN, 0.1, NAN})});
  if (op == "color") return Value::row({0, 0, 1});
  return Value(op == "lift"      ? 2.0
               : op == "height"  ? 5.0
               : op == "size"    ? 0.5
               : op == "retrait" ? 0.05
                                 : 1.0);
}

// Which kinds take which operation; the others change nothing.
TEST_F(EditOperations, EachKindTakesItsOperations) {
  const std::vector<std::string> ops = {"move",       "rotate",  "rotatex", "lift",
                                        "height",     "width",   "size",    "retrait",
                                        "drawresize", "windows", "color"};
  const std::map<std::string, std::vector<std::string>> takes = {
      {"Hpanel", {"move", "rotate", "lift", "drawresize", "windows", "color"}},
      {"Vpanel", {"move", "rotate", "lift", "height", "drawresize", "windows", "color"}},
      {"Prism", {"move", "rotate", "lift", "height", "drawresize", "color"}},
      {"STL", {"move", "rotate", "lift", "color"}},
      {"Image", {"move", "rotate", "lift"}},
      {"Group", {"move"}},
  };
  // 6 kinds by 11 operations give 66 cases, each on a fresh object so that one edit cannot hide
  // the next.
  for (const auto& [kind, taken] : takes) {
    for (const std::string& op : ops) {
      SCOPED_TRACE(kind + " " + op);
      const hg::Handle h = make(kind);
      const Value before = look(h);
      reset();
      gn::updateselectedobject(h, op, value_of(op, kind), w.fig);
      const bool takesIt = std::find(taken.begin(), taken.end(), op) != taken.end();
      EXPECT_EQ(look(h) != before, takesIt);
      EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus").scalar(), 0);
      if (kind == "Group") {
        EXPECT_EQ(shadows, 1);
        EXPECT_EQ(masks, std::vector<std::string>{"fast"});
      } else {
        // An image takes edits without a refresh; for the other kinds the expected mask mode is
        // the "none" set in SetUp.
        const bool refreshes = takesIt && kind != "Image";
        EXPECT_EQ(shadows, refreshes ? 1 : 0);
        EXPECT_EQ(masks, refreshes ? std::vector<std::string>{"none"} : std::vector<std::string>{});
      }
      // Clears the plan axes so that of() finds the next object and not this one.
      for (const hg::Handle o : hg::allchild(w.ax2)) hg::delete_object(o);
    }
  }
}

TEST_F(EditOperations, LiftSetsOrShiftsTheVertices) {
  for (const char* kind : {"Hpanel", "Prism"}) {
    SCOPED_TRACE(kind);
    const hg::Handle h = make(kind);
    // The first lift puts the altitude at a known 2, so the second must add 5 - 2 = 3 to a prism,
    // while a flat panel gets 5 outright.
    gn::updateselectedobject(h, "lift", Value(2.0), w.fig);
    const Value z0 = hg::getappdata(h, "Z");
    gn::updateselectedobject(h, "lift", Value(5.0), w.fig);
    const Value z = hg::getappdata(h, "Z");
    for (std::size_t i = 0; i < z.numel(); ++i)
      EXPECT_DOUBLE_EQ(z[i], std::string(kind) == "Hpanel" ? 5.0 : z0[i] + 3);
    EXPECT_EQ(hg::getappdata(h, "altitude").scalar(), 5);
  }
}

TEST_F(EditOperations, RotatingAWallTurnsItsNormals) {
  const hg::Handle h = make("Vpanel");
  hg::setappdata(h, "centreRotation", Value::row({0, 0}));
  // The list is column by column, [0 1; -1 0] as rows, so the wall's end (4, 0) goes to (0, 4) and
  // its normal [0 -1 0] turns with it.
  gn::updateselectedobject(h, "rotate", Value::matrix(2, 2, {0, -1, 1, 0}), w.fig);  // 90 degrees
  const Matrix n = Matrix::from_value(hg::getappdata(h, "vnor"));
  const Matrix P = Matrix::from_value(hg::getappdata(h, "polygone"));
  EXPECT_NEAR(P(1, 0), 0, 1e-12);
  EXPECT_NEAR(P(1, 1), 4, 1e-12);
  // The turned segment runs along +y: its normal [d2 -d1 0] is [1 0 0].
  EXPECT_NEAR(n(0, 0), 1, 1e-12);
  EXPECT_NEAR(n(0, 1), 0, 1e-12);
}

TEST_F(EditOperations, StlMoveAndRotateKeepTheTranslation) {
  const hg::Handle h = make("STL");
  gn::updateselectedobject(h, "move", Value::row({1, 2}), w.fig);
  EXPECT_EQ(hg::getappdata(h, "translation"), Value::row({1, 2}));
  EXPECT_EQ(hg::getappdata(h, "X")[0], 1);
  // The centre is put on the translation itself, so the turn must leave it there; turned as a
  // direction it would become (-2, 1).
  hg::setappdata(h, "centreRotation", Value::row({1, 2}));
  gn::updateselectedobject(h, "rotate", Value::matrix(2, 2, {0, -1, 1, 0}), w.fig);
  const Value t = hg::getappdata(h, "translation");
  EXPECT_NEAR(t[0], 1, 1e-12);
  EXPECT_NEAR(t[1], 2, 1e-12);
}

TEST_F(EditOperations, GroupMovesItsMembersWithTheirOwnRows) {
  // Two members listed in the reverse order of their rows in the scene triangle set.
  const hg::Handle a = make("Prism");
  gn::createhorizontalpanel(w.fig, points({{10, 0}, {12, 0}, {12, 2}}));
  const hg::Handle b = of("Hpanel");
  const hg::Handle g = make("Group");
  const hg::Handle c = hg::getappdata(g, "children").scalar();
  hg::setappdata(g, "children", Value::row({b, a, c}));
  const Value X0 = hg::getappdata(w.fig, "X"), I = hg::getappdata(w.fig, "Indices");
  gn::updateselectedobject(g, "move", Value::row({1, 0}), w.fig);
  const Value X = hg::getappdata(w.fig, "X");
  // The first vertex of each row, numbered from 1, must match the first X of its owner, so a row
  // moved twice or not at all shows up.
  for (std::size_t r = 0; r < I.rows(); ++r) {
    const hg::Handle owner = I.at(r, 9);
    const double xs = hg::getappdata(owner, "X")[0];
    EXPECT_DOUBLE_EQ(X[static_cast<std::size_t>(I.at(r, 0)) - 1], xs) << "row " << r + 1;
  }
  // Needed because the row checks could also pass if neither the scene nor the members had moved.
  EXPECT_NE(X, X0);
}

TEST_F(EditOperations, ABadOutlineChangesNothing) {
  const hg::Handle h = make("Vpanel");
  const Value before = look(h);
  // Two equal points make a wall of length zero. The snapshot must match because the exception
  // comes before any drawing or storing.
  EXPECT_ANY_THROW(gn::updateselectedobject(h, "drawresize", points({{1, 1}, {1, 1}}), w.fig));
  EXPECT_EQ(look(h), before);
}

}  // namespace
