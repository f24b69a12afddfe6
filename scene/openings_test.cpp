// Openings of panels: the completed position and outline of one window on its face, the plan
// outlines of a horizontal panel's windows, and the refusal of stored window lists that
// cannot be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/runtime/errors.hpp"
#include "scene/openings.hpp"

namespace {

using rt::Value;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Compares within 1e-12 because the values come from sums and cosines. The sizes are asserted
// first, which leaves the helper before it could index past the shorter list.
void expectnear(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << i;
}

TEST(Openings, RectanglePositionAndOutline) {
  struct Case {
    const char* what;
    std::array<double, 4> position;
    double Lp, Hp;
    std::array<double, 4> posi;
    std::vector<double> X, Y;
  };
  // Corners of a window 1 wide and 2 high with its lower left corner at (0.5, 1), in outline
  // order.
  const std::vector<double> X{0.5, 1.5, 1.5, 0.5}, Y{1, 1, 3, 3};
  const std::vector<double> Xr{1.5, 2.5, 2.5, 1.5};
  // The same window moved right by 1: on a face 5 long, a right distance of 2.5 leaves xg = 5 -
  // 2.5 - 1 = 1.5.
  for (const Case& c : {
           Case{"left bottom", {0.5, NaN, 1, NaN}, 4, 3, {0.5, 2.5, 1, 0}, X, Y},
           Case{"right top", {NaN, 2.5, NaN, 0}, 4, 3, {0.5, 2.5, 1, 0}, X, Y},
           Case{"right on a wider face", {NaN, 2.5, NaN, 0}, 5, 3, {1.5, 2.5, 1, 0}, Xr, Y},
           Case{"left on a wider face", {0.5, NaN, 1, NaN}, 5, 3, {0.5, 3.5, 1, 0}, X, Y},
           Case{"both numbers: xg, yb rule", {0.5, 9, 1, 9}, 4, 3, {0.5, 2.5, 1, 0}, X, Y},
           Case{"larger than the face", {0.5, NaN, 1, NaN}, 1, 2, {0.5, -0.5, 1, -1}, X, Y},
       }) {
    // The first two cases describe the same place from opposite sides: 4 - 0.5 - 1 = 2.5 and 3 - 1
    // - 2 = 0. In the last one the face is 1 by 2, so the distances left over are 1 - 0.5 - 1 =
    // -0.5 and 2 - 1 - 2 = -1.
    const gn::WindowPlace p = gn::windowposition(gn::rectanglewindow(1, 2, c.position), c.Lp, c.Hp);
    expectnear({p.posi.begin(), p.posi.end()}, {c.posi.begin(), c.posi.end()}, c.what);
    expectnear(p.outline.x, c.X, c.what);
    expectnear(p.outline.y, c.Y, c.what);
    EXPECT_EQ(p.faces(), (std::vector<double>{1, 2, 3, 4})) << c.what;
  }
}

TEST(Openings, CircleIsTheInscribedPolygonFromItsStartAngle) {
  // Radius 0.5 at distance 1 from left and bottom puts the centre at (1.5, 1.5), so the four
  // points lie at right, top, left and bottom. The distances left over are 4 - 1 - 1 = 2 and 3 - 1
  // - 1 = 1.
  const gn::WindowPlace p = gn::windowposition(gn::circlewindow(0.5, 4, 0, {1, NaN, 1, NaN}), 4, 3);
  expectnear(p.outline.x, {2, 1.5, 1, 1.5}, "x");
  expectnear(p.outline.y, {1.5, 2, 1.5, 1}, "y");
  EXPECT_EQ(p.faces(), (std::vector<double>{1, 2, 3, 4}));
  expectnear({p.posi.begin(), p.posi.end()}, {1, 2, 1, 1}, "posi");

  const gn::WindowPlace e =
      gn::windowposition(gn::circlewindow(1, 8, 22.5, {0, NaN, 0, NaN}), 4, 3);
  ASSERT_EQ(e.outline.size(), 8u);
  // The centre is (1, 1), the radius being 1 and both distances 0, so the angle of the first point
  // seen from there must be the start angle.
  EXPECT_NEAR(std::atan2(e.outline.y[0] - 1, e.outline.x[0] - 1) * 180 / std::numbers::pi, 22.5,
              1e-12);
  EXPECT_EQ(e.faces().back(), 8);
}

TEST(Openings, TypeIsReadWithoutRegardToCaseAndAnUnknownOrIncompleteRecordHasNoOutline) {
  Value w = gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN});
  w.set_field("type", Value("ReCtAnGlE"));
  EXPECT_EQ(gn::windowposition(w, 4, 3).outline.size(), 4u);
  Value c = gn::circlewindow(0.5, 6, 0, {1, NaN, 1, NaN});
  c.set_field("type", Value("CIRCLE"));
  EXPECT_EQ(gn::windowposition(c, 4, 3).outline.size(), 6u);

  // The three throws below have separate causes: an unknown type, a rectangle without its "H", and
  // a value that is not a structure at all.
  Value door = w;
  door.set_field("type", Value("door"));
  EXPECT_THROW(gn::windowposition(door, 4, 3), rt::RuntimeError);
  Value nosize = Value::structure();
  nosize.set_field("type", Value("rectangle"));
  nosize.set_field("L", Value(1.0));
  nosize.set_field("position", Value::row({0, NaN, 0, NaN}));
  EXPECT_THROW(gn::windowposition(nosize, 4, 3), rt::RuntimeError);
  EXPECT_THROW(gn::windowposition(Value(3.0), 4, 3), rt::RuntimeError);
}

TEST(Openings, PlanOutlinesOfAHorizontalPanel) {
  const Value one = gn::windowlist({gn::rectanglewindow(0.5, 0.5, {0, NaN, 0, NaN})});
  // Turned a quarter: the face is 1 by 2 and the window comes back in the plan at (2, 0).
  const rt::Matrix P({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  // The turned panel's least corner is (0, -2), so the face point (0, 0) becomes (0, -2) and turns
  // back to (2, 0). The window's width then runs up the plan's y axis and its height towards
  // smaller x.
  std::vector<gn::PlanPolygon> o = gn::windowspolygon(P, 90, one);
  ASSERT_EQ(o.size(), 1u);
  expectnear(o[0].x, {2, 2, 1.5, 1.5}, "x at 90");
  expectnear(o[0].y, {0, 0.5, 0.5, 0}, "y at 90");
  // Unturned: only shifted to the polygon's least corner.
  const rt::Matrix Q({{3, 1}, {5, 1}, {5, 4}, {3, 4}});
  o = gn::windowspolygon(Q, 0, one);
  ASSERT_EQ(o.size(), 1u);
  expectnear(o[0].x, {3, 3.5, 3.5, 3}, "x at 0");
  expectnear(o[0].y, {1, 1, 1.5, 1.5}, "y at 0");
  EXPECT_TRUE(gn::windowspolygon(P, 90, Value()).empty());
  EXPECT_TRUE(gn::windowspolygon(P, 90, Value::cell_row({})).empty());
  // A list given as an array of like structures reads the same as a cell row.
  Value array = gn::rectanglewindow(0.5, 0.5, {0, NaN, 0, NaN});
  // The lone structure is not wrapped in a cell, so this goes through the struct_element branch of
  // windowrecord.
  EXPECT_EQ(gn::windowspolygon(Q, 0, array).size(), 1u);
}

TEST(Openings, StoredGridSpacingIsNoneOrANonZeroNumber) {
  struct Case {
    Value gsize;
    bool ok;
  };
  // A negative spacing is accepted. Zero, NaN, infinity, text and a row of two numbers each fail a
  // different part of the test in checkwindows.
  for (const Case& c :
       {Case{Value(), true}, Case{Value(0.1), true}, Case{Value(-0.25), true},
        Case{Value(0.0), false}, Case{Value(NaN), false}, Case{Value(INFINITY), false},
        Case{Value("0.1"), false}, Case{Value::row({0.1, 0.2}), false}}) {
    Value panel = Value::structure();
    panel.set_field("nom", Value("Roof"));
    // An empty list leaves gsize as the only thing that can be refused.
    panel.set_field("windows", Value());
    panel.set_field("gsize", c.gsize);
    if (c.ok)
      EXPECT_NO_THROW(gn::checkwindows(panel, "Hpanel"));
    else
      EXPECT_THROW(gn::checkwindows(panel, "Hpanel"), rt::RuntimeError);
  }
}

TEST(Openings, StoredListsThatCannotBePlacedAreRefusedWithTheirPanelAndWindow) {
  // Between them the two sound records use left, bottom and top anchors. The cases below are made
  // from them by one change each, so a refusal can be put down to that change.
  const Value rect = gn::rectanglewindow(1, 2, {0.5, NaN, 1, NaN});
  const Value circ = gn::circlewindow(0.5, 8, 22.5, {1, NaN, NaN, 1});
  // Rebuilds the record field by field and leaves one out. Like the helper below it takes its
  // record by value, so rect and circ can be used again for the next case.
  auto without = [](Value w, const char* f) {
    Value out = Value::structure();
    for (const std::string& k : w.field_names())
      if (k != f) out.set_field(k, w.field(k));
    return out;
  };
  auto with = [](Value w, const char* f, Value v) {
    w.set_field(f, std::move(v));
    return w;
  };
  struct Case {
    const char* what;
    Value second;  // the second window of the list; the first is always sound
    const char* message;
  };
  // A null message marks a list that must be accepted. The NaN height is refused as not finite
  // before its size is compared, while the radius -1 is finite and fails as too small, being -2
  // once doubled.
  for (const Case& c : {
           Case{"circle", circ, nullptr},
           Case{"both numbers in a pair", with(rect, "position", Value::row({0.5, 9, 1, 9})),
                nullptr},
           Case{"no position", without(rect, "position"), "window 2 lacks its position"},
           Case{"no height", without(rect, "H"), "window 2 lacks its H"},
           Case{"no radius", without(circ, "radius"), "window 2 lacks its radius"},
           Case{"no points", without(circ, "npoint"), "window 2 lacks its npoint"},
           Case{"no type", without(rect, "type"), "window 2 is neither a rectangle nor a circle"},
           Case{"a door", with(rect, "type", Value("door")), "neither a rectangle nor a circle"},
           Case{"not a record", Value(2.0), "neither a rectangle nor a circle"},
           Case{"both sides free", with(rect, "position", Value::row({NaN, NaN, 1, NaN})),
                "window 2 is anchored to neither side"},
           Case{"both heights free", with(circ, "position", Value::row({1, NaN, NaN, NaN})),
                "window 2 is anchored to neither the bottom nor the top"},
           Case{"three distances", with(rect, "position", Value::row({1, NaN, 1})),
                "window 2 must have a position of 4 distances"},
           Case{"infinite distance", with(rect, "position", Value::row({INFINITY, NaN, 1, NaN})),
                "window 2 has a position that is not a finite distance"},
           Case{"zero width", with(rect, "L", Value(0.0)), "window 2 has a L too small"},
           Case{"negative radius", with(circ, "radius", Value(-1.0)), "has a radius too small"},
           Case{"NaN height", with(rect, "H", Value(NaN)), "has a H that is not a finite number"},
           Case{"text width", with(rect, "L", Value("1")), "has a L that is not a finite number"},
           Case{"two points", with(circ, "npoint", Value(2.0)), "3 to 360 points"},
           Case{"a million points", with(circ, "npoint", Value(1e6)), "3 to 360 points"},
           Case{"half a point", with(circ, "npoint", Value(7.5)), "3 to 360 points"},
       }) {
    Value panel = Value::structure();
    panel.set_field("nom", Value("Wall"));
    // The sound rectangle comes first so that "window 2" in the messages proves the counting, and
    // that the check goes on past a good window.
    panel.set_field("windows", gn::windowlist({rect, c.second}));
    if (!c.message) {
      EXPECT_NO_THROW(gn::checkwindows(panel, "Vpanel")) << c.what;
      continue;
    }
    try {
      gn::checkwindows(panel, "Vpanel");
      // Reached only when checkwindows did not throw; without it a wrongly accepted list would
      // pass unnoticed.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const rt::RuntimeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
      // rfind with position 0 can match only at the start, so this requires the message to begin
      // with the panel's kind and name.
      EXPECT_EQ(std::string(e.what()).rfind("Object Vpanel Wall: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
