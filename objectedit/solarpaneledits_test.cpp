/*
 * Checks the solar panel edits on a panel built afresh by the fixture, through the stored record
 * and the state of the 3D patch. Some tests go through updateselectedobject, which also lets them
 * look at shadows and masks, while others call UpdateSSpanel directly to see one operation alone.
 * Loops over several cases delete the plan and 3D patches at the end of each round, so that
 * panel() starts the next one without the old panel.
 */
#include "objectedit/solarpaneledits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/meshsize.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/objectedit_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/solarpanel.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

struct SolarPanelEdits : gn::testing::EditWindow {
  // A panel whose base runs from (-1, 0) to (1, 0) at altitude 0, showing a map.
  hg::Handle panel() {
    gn::createsolarpanel(w.fig, points({{-1, 0}, {1, 0}}));
    const hg::Handle h = of("Spanel");
    hg::setappdata(h, "altitude", Value(0.0));
    const std::size_t n = hg::getappdata(h, "Xm").numel();
    // One value per map point, so that a test can tell dropped values (empty) from kept ones.
    for (const char* k : {"cdata", "cdata1", "cdata2"})
      hg::setappdata(h, k, Value::column(std::vector<double>(n, 5.0)));
    hg::set(space(h), {{"FaceColor", "interp"}, {"CData", Value::row({1, 2, 3})}});
    // Called last, after the set-up, so that the tests can expect shadows and masks to reflect the
    // edit alone.
    reset();
    return h;
  }
  Matrix corners(hg::Handle h) const { return Matrix::from_value(hg::getappdata(h, "polygone")); }
};

void expect_rows(const Matrix& got, const Matrix& want) {
  // The assertion leaves this helper when the row counts differ, so the loops never read a missing
  // row. The tolerance of 1e-3 allows expected values rounded to three decimals, such as 0.866.
  ASSERT_EQ(got.rows, want.rows);
  for (std::size_t i = 0; i < want.rows; ++i)
    for (std::size_t j = 0; j < want.cols; ++j)
      EXPECT_NEAR(got(i, j), want(i, j), 1e-3) << "row " << i + 1 << " column " << j + 1;
}

TEST_F(SolarPanelEdits, WidthBuildsThePanelAgainAboutItsBaseMidpoint) {
  struct Case {
    double alpha;
    Matrix corners;
  };
  // With height 1 and inclination 30 degrees the panel covers cos 30 = 0.866 in plan and rises sin
  // 30 = 0.5. At alpha 90 the base runs along y, and the upper edge lies on the negative x side.
  const std::vector<Case> cases = {
      {0, Matrix{{-1, 0}, {1, 0}, {1, 0.866}, {-1, 0.866}}},
      {90, Matrix{{0, -1}, {0, 1}, {-0.866, 1}, {-0.866, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    const hg::Handle h = panel();
    hg::setappdata(h, "center", Value::row({0, 0}));
    hg::setappdata(h, "height", Value(1.0));
    hg::setappdata(h, "phi", Value(30.0));
    hg::setappdata(h, "alpha", Value(c.alpha));
    // The stored width is changed only through this call; the height, angles and centre set above
    // are what the rebuild reads from the record.
    gn::updateselectedobject(h, "width", Value(2.0), w.fig);
    expect_rows(corners(h), c.corners);
    const Value Z = hg::getappdata(h, "Z");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(Z[i], (i < 2 ? 0 : 0.5), 1e-12);
    for (const char* k : {"cdata", "cdata1", "cdata2"}) EXPECT_TRUE(hg::getappdata(h, k).isempty());
    EXPECT_EQ(hg::getappdata(h, "width").scalar(), 2);
    // The map mesh spans the new panel: its points lie between its corners.
    const Value Xm = hg::getappdata(h, "Xm"), Ym = hg::getappdata(h, "Ym");
    // These two bounds hold for both cases: x runs from -1 to 1 at alpha 0 and from -0.866 to 0 at
    // alpha 90, while y goes no higher than 0.866 and 1.
    for (std::size_t i = 0; i < Xm.numel(); ++i) {
      EXPECT_GE(Xm[i], -1 - 1e-9);
      EXPECT_LE(Ym[i], 1 + 1e-9);
    }
    EXPECT_EQ(shadows, 1);
    EXPECT_EQ(masks, std::vector<std::string>{"none"});
    hg::delete_object(space(h));
    hg::delete_object(h);
  }
}

// A panel made much larger keeps a map mesh of the element sizes allowed for its new size,
// not one of millions of cells at its old element size.
TEST_F(SolarPanelEdits, AResizedPanelTakesAnElementSizeItAllows) {
  for (const char* op : {"width", "height"}) {
    SCOPED_TRACE(op);
    const hg::Handle h = panel();
    gn::updateselectedobject(h, op, Value(1e4), w.fig);
    EXPECT_EQ(hg::getappdata(h, op).scalar(), 1e4);
    // The limits are worked out from the panel as stored after the edit, so they belong to the new
    // dimension and not to the old one.
    const gn::MeshSize r = gn::computemeshsize(Value(h));
    const double size = hg::getappdata(h, "size").scalar();
    EXPECT_GE(size, r.smin);
    EXPECT_LE(size, r.smax);
    // The bound is 180000 rows, fixed whatever the panel's dimensions.
    EXPECT_LE(hg::getappdata(h, "trim").rows(), 2u * 300u * 300u);
    hg::delete_object(space(h));
    hg::delete_object(h);
  }
}

TEST_F(SolarPanelEdits, GeometryDropsTheMapAndColourKeepsIt) {
  struct Case {
    const char* op;
    Value value;
    bool keeps;  // the map values stay
  };
  // One entry for each operation name that UpdateSSpanel accepts; only "color" keeps the values.
  const std::vector<Case> cases = {
      {"move", Value::row({1, 2}), false},
      {"rotate", Value::matrix(2, 2, {0, -1, 1, 0}), false},
      {"rotatex", Value(45.0), false},
      {"lift", Value(2.0), false},
      {"height", Value(2.0), false},
      {"width", Value(3.0), false},
      {"size", Value(0.5), false},
      {"retrait", Value(0.1), false},
      {"color", Value::row({0, 0, 1}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const hg::Handle h = panel();
    EXPECT_TRUE(gn::UpdateSSpanel(h, c.op, c.value, w.fig));
    EXPECT_EQ(hg::getappdata(h, "cdata").isempty(), !c.keeps);
    const hg::Handle h3 = space(h);
    // For "color" the stored couleur has itself just changed, so this also checks that the patch
    // took the new colour.
    EXPECT_EQ(hg::get(h3, "FaceColor"), hg::getappdata(h, "couleur"));
    EXPECT_TRUE(hg::get(h3, "CData").isempty());
    EXPECT_TRUE(hg::get(h3, "FaceVertexCData").isempty());
    // The 3D patch holds the panel's own two triangles again.
    EXPECT_EQ(hg::get(h3, "Faces").rows(), 2u);
    hg::delete_object(h3);
    hg::delete_object(h);
  }
}

TEST_F(SolarPanelEdits, AnUnknownOperationTouchesNothing) {
  const hg::Handle h = panel();
  // The whole record and all properties of the 3D patch are compared, because an unknown name must
  // return before clearmap, which would empty the map values and reset the patch colour.
  const Value before = gn::testing::storedrecord(h), space3 = hg::get(space(h));
  gn::updateselectedobject(h, "windows", Value(), w.fig);
  EXPECT_EQ(gn::testing::storedrecord(h), before);
  EXPECT_EQ(hg::get(space(h)), space3);
  EXPECT_EQ(shadows, 0);
  EXPECT_TRUE(masks.empty());
}

TEST_F(SolarPanelEdits, TheRotationCentreFollowsMovesAndTurns) {
  const hg::Handle h = panel();
  // Turned about its base midpoint the centre stays; about another point it goes along.
  gn::UpdateSSpanel(h, "rotate", Value::matrix(2, 2, {0, -1, 1, 0}), w.fig);
  EXPECT_NEAR(hg::getappdata(h, "center")[0], 0, 1e-12);
  EXPECT_NEAR(hg::getappdata(h, "center")[1], 0, 1e-12);
  // A half turn about (5,0) takes the centre from (0,0) to (10,0), and the rotation centre stays
  // where it was set.
  hg::setappdata(h, "centreRotation", Value::row({5, 0}));
  gn::UpdateSSpanel(h, "rotate", Value::matrix(2, 2, {-1, 0, 0, -1}), w.fig);
  EXPECT_NEAR(hg::getappdata(h, "center")[0], 10, 1e-12);
  EXPECT_EQ(hg::getappdata(h, "centreRotation"), Value::row({5, 0}));
  // A move puts the centre back on the new base midpoint.
  gn::UpdateSSpanel(h, "move", Value::row({1, 1}), w.fig);
  // The base midpoint is now (10,0) moved by (1,1), that is (11,1); both stored centres must agree
  // with it, and the (5,0) set above is gone.
  const Matrix P = corners(h);
  const Value c = hg::getappdata(h, "centreRotation");
  EXPECT_NEAR(c[0], (P(0, 0) + P(1, 0)) / 2, 1e-12);
  EXPECT_NEAR(c[1], (P(0, 1) + P(1, 1)) / 2, 1e-12);
  EXPECT_EQ(hg::getappdata(h, "center"), c);
}

TEST_F(SolarPanelEdits, InclinationKeepsTheBaseEdge) {
  const hg::Handle h = panel();
  const double H = hg::getappdata(h, "height").scalar();
  // Lying flat, the panel covers its full height H in plan and all corners share the altitude 0.
  // Upright at 90 degrees, the upper edge falls on the base edge in plan and stands H above it.
  gn::UpdateSSpanel(h, "rotatex", Value(0.0), w.fig);
  expect_rows(corners(h), Matrix{{-1, 0}, {1, 0}, {1, H}, {-1, H}});
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(hg::getappdata(h, "Z")[i], 0, 1e-12);
  gn::UpdateSSpanel(h, "rotatex", Value(90.0), w.fig);
  expect_rows(corners(h), Matrix{{-1, 0}, {1, 0}, {1, 0}, {-1, 0}});
  EXPECT_NEAR(hg::getappdata(h, "Z")[2], H, 1e-12);
  EXPECT_EQ(hg::getappdata(h, "phi").scalar(), 60);  // the caller stores it
}

TEST_F(SolarPanelEdits, ADimensionOfZeroIsRefusedAndChangesNothing) {
  struct Case {
    const char* key;  // set to 0 first
    const char* op;
    Value value;
  };
  // The refusals come from different places: width 0 from the check in tilted, height 0 from the
  // missing normal, and the last two from the meshing steps in rebuilt, which computes no normal.
  const std::vector<Case> cases = {
      {"width", "rotatex", Value(30.0)},
      {"height", "rotatex", Value(30.0)},
      {"height", "rotate", Value::matrix(2, 2, {0, -1, 1, 0})},
      {nullptr, "width", Value(0.0)},
      {nullptr, "size", Value(0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const hg::Handle h = panel();
    if (c.key) hg::setappdata(h, c.key, Value(0.0));
    // Turning reads the stored corner coordinates and not the height, so setting height to 0 is
    // not enough: the corners themselves have to be collapsed.
    if (std::string(c.op) == "rotate") {
      // A panel of no height: its corners on its base edge.
      hg::setappdata(h, "Y", Value::column({0, 0, 0, 0}));
      hg::setappdata(h, "Z", Value::column({0, 0, 0, 0}));
    }
    // Taken after the zero is stored, so the comparison covers only what the refused edit might
    // have changed.
    const Value before = gn::testing::storedrecord(h);
    EXPECT_THROW(gn::UpdateSSpanel(h, c.op, c.value, w.fig), rt::RuntimeError);
    EXPECT_EQ(gn::testing::storedrecord(h), before);
    hg::delete_object(space(h));
    hg::delete_object(h);
  }
}

}  // namespace
