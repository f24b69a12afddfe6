// Shadows of the main window: the ray cast to a plane, the solid shadows of free edges, and
// which patches each state of the window fills or empties.
#include "maps/shadows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "maps/maps_testutil.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectselection.hpp"

namespace {

using gn::testing::MapsWindowTest;

// Sine and cosine of 45 degrees, so that a direction built from it has length 1 and a shadow is as
// long as its object is high.
const double kC45 = std::sqrt(0.5);

// One vertex, the direction `d` towards the sun (x east, y north, z up), the height `h` of the
// plane that catches the shadow, and the x and y expected there.
struct CastCase {
  const char* what;
  std::array<double, 3> vertex, d;
  double h;
  std::array<double, 2> shadow;
};

TEST(CastShadow, PointsMeetThePlaneAlongTheSun) {
  // A vertex moves by -(z - h) / d[2] times the horizontal part of `d`. In the first case that is
  // 10 / kC45 * kC45 = 10 to the north; in the last, 3 / 0.866 * 0.5 = 1.732 to the west, which is
  // 3 / tan 60. A vertex at z = h does not move.
  const CastCase cases[] = {
      {"raised vertex, sun in the south at 45 degrees", {0, 0, 10}, {0, -kC45, kC45}, 0, {0, 10}},
      {"vertex on the ground casts onto itself", {3, 4, 0}, {0, -kC45, kC45}, 0, {3, 4}},
      {"sun at the zenith", {3, 4, 7}, {0, 0, 1}, 0, {3, 4}},
      {"vertex at the plane's height keeps its place", {1, 2, 5}, {0.6, 0, 0.8}, 5, {1, 2}},
      {"height H at elevation e moves H / tan e", {0, 0, 3}, {0.5, 0, std::sqrt(0.75)}, 0,
       {-3 / std::tan(M_PI / 3), 0}},
  };
  for (const CastCase& c : cases) {
    const std::vector<double> X{c.vertex[0]}, Y{c.vertex[1]}, Z{c.vertex[2]};
    // 270 is the level the shadow is drawn at. It is separate from the plane's height `h` and does
    // not enter into x and y.
    const rt::Matrix s = rt::Matrix::from_value(gn::castshadow(gn::points(X, Y, Z), c.d, c.h, 270));
    EXPECT_NEAR(s(0, 0), c.shadow[0], 1e-12) << c.what;
    EXPECT_NEAR(s(0, 1), c.shadow[1], 1e-12) << c.what;
    EXPECT_EQ(s(0, 2), 270) << c.what;
  }
}

TEST(SolidShadow, EachEdgeAndItsShadowMakeTwoTriangles) {
  const std::vector<double> X{0, 1, 0}, Y{0, 0, 0}, Z{0, 0, 5};
  const std::array<double, 3> sun{0, -kC45, kC45};
  // The edges count vertices from 1: one runs from vertex 1 to 2, the other from 2 to 3.
  const gn::SolidShadow s =
      gn::solidshadow(gn::points(X, Y, Z), sun, rt::Matrix{{1, 2}, {2, 3}}.to_value());
  const rt::Matrix v = rt::Matrix::from_value(s.vertices);
  // The three vertices come first and their shadows follow in the same order, so vertex i has its
  // shadow at i + 3. Row 5, counted from 0, is the shadow of the vertex 5 m up, cast 5 m to the
  // north.
  EXPECT_EQ(v.rows, 6u);
  EXPECT_EQ(v.row_values(2), (std::vector<double>{0, 0, 5}));
  EXPECT_NEAR(v(5, 0), 0, 1e-12);
  EXPECT_NEAR(v(5, 1), 5, 1e-12);
  EXPECT_EQ(v(5, 2), 0);
  // Edge 1-2 and its shadow 4-5 form a quadrilateral, split into {1, 4, 5} and {1, 5, 2}. The
  // first triangles of both edges come before the second ones.
  EXPECT_EQ(rt::Matrix::from_value(s.faces),
            (rt::Matrix{{1, 4, 5}, {2, 5, 6}, {1, 5, 2}, {2, 6, 3}}));
  // Without edges there is nothing to join to a shadow, so the faces are empty.
  EXPECT_TRUE(gn::solidshadow(gn::points({0}, {0}, {0}), sun, rt::Value()).faces.isempty());
}

// A window whose sun stands in the south at 45 degrees, so shadows fall to the north. A test that
// needs another sun sets it again.
struct ShadowWindowTest : MapsWindowTest {
  void SetUp() override {
    MapsWindowTest::SetUp();
    sun(0, -kC45, kC45);
  }
  // Both tables must be gone: a patch that lost its faces but kept its vertices does not count as
  // empty.
  bool empty(const char* field) const {
    return hg::get(patch(field), "Faces").isempty() && hg::get(patch(field), "Vertices").isempty();
  }
};

TEST_F(ShadowWindowTest, OneWallWithSolidShadowsGivesEightTriangles) {
  wall(0, 0, 4, 0);
  hg::setappdata(hfig, "SolidShadows", 1.0);
  gn::updateshadows(hfig);
  EXPECT_EQ(gn::getappdata1(hfig, "Frontier").rows(), 4u);
  // The wall has four free edges, and each gives two triangles.
  EXPECT_EQ(data("Solidshadows3D", "Faces").rows, 8u);
  EXPECT_EQ(data("Solidshadows3D", "ZData").cols, 8u);
  // The ground shadow lies on z = 0, north of the wall (the sun is in the south).
  const rt::Matrix g = data("shadows3D", "Vertices");
  for (std::size_t i = 0; i < g.rows; ++i) {
    EXPECT_EQ(g(i, 2), 0);
    EXPECT_GE(g(i, 1), 0);
  }
  EXPECT_FALSE(empty("shadows2D"));
}

TEST_F(ShadowWindowTest, PlanShadowLiesOnTheViewPointPlaneAtTheShadowLevel) {
  wall(0, 0, 4, 0);  // 3 m high
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 5, 1}));
  // The plan shadow is cast from the cut stored in X0, Y0, Z0 and Faces0, so the cut has to be
  // made for the new view point before the shadows.
  gn::updatemesh0(hfig);
  gn::updateshadows(hfig);
  const rt::Matrix v = data("shadows2D", "Vertices");
  ASSERT_GT(v.rows, 0u);
  double ymax = 0;
  for (std::size_t i = 0; i < v.rows; ++i) {
    EXPECT_EQ(v(i, 2), 270);
    ymax = std::max(ymax, v(i, 1));
  }
  EXPECT_NEAR(ymax, 2, 1e-9);  // top edge 2 m above the plane, sun at 45 degrees
}

TEST_F(ShadowWindowTest, SunOffOrOtherProjectionEmptiesTheSceneShadows) {
  const hg::Handle p = prism({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // Set directly, which marks the prism as selected but leaves it in the scene. It therefore casts
  // both a scene shadow and a shadow of its own.
  hg::setappdata(hfig, "SelectedObject", rt::Value(p));
  gn::updateshadows(hfig);
  ASSERT_FALSE(empty("shadows3D"));
  ASSERT_FALSE(empty("Sshadows3D"));

  // The projection is tested where the scene is cast, not where the selected object is, so the two
  // sets of patches part here.
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  gn::updateshadows(hfig);
  EXPECT_TRUE(hg::get(patch("shadows3D"), "Faces").isempty());
  EXPECT_TRUE(hg::get(patch("shadows2D"), "Faces").isempty());
  EXPECT_FALSE(empty("Sshadows3D")) << "the selected object still casts its shadow";

  hg::setappdata(hfig, "ProjectionType", rt::Value("stereography"));
  hg::setappdata(hfig, "ActiveSun", 0.0);
  // With the sun switched off, `updateshadows` returns once the scene's patches are empty. It
  // never reaches the selected object's, which keep the vertices read here.
  const rt::Value before = hg::get(patch("Sshadows3D"), "Vertices");
  gn::updateshadows(hfig);
  EXPECT_TRUE(empty("shadows3D"));
  EXPECT_TRUE(empty("Solidshadows3D"));
  EXPECT_TRUE(empty("shadows2D"));
  EXPECT_EQ(hg::get(patch("Sshadows3D"), "Vertices"), before);
}

TEST_F(ShadowWindowTest, SelectedObjectShadowsAreTintedWithItsColour) {
  const hg::Handle p = prism({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const std::vector<double> c = gn::getappdata1(p, "couleur").to_doubles();
  hg::setappdata(hfig, "SelectedObject", rt::Value(p));
  hg::setappdata(hfig, "SolidShadows", 1.0);
  gn::updateshadows(hfig);
  for (const char* f : {"Sshadows3D", "SSolidshadows3D", "Sshadows2D"}) {
    const std::vector<double> got = hg::get(patch(f), "FaceColor").to_doubles();
    // The base colour is a grey of 0.5. A channel at 1 in the object's colour gives 0.7 / 1.2 =
    // 0.583, and one at 0 gives 0.5 / 1.2 = 0.417.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], (0.5 + 0.2 * c[i]) / 1.2, 1e-12) << f;
  }
  const rt::Matrix g = data("Sshadows3D", "Vertices");
  // The selected object's ground shadow lies 0.1 above the scene's, which is at 0, so the two do
  // not share a plane.
  for (std::size_t i = 0; i < g.rows; ++i) EXPECT_EQ(g(i, 2), 0.1);

  // A measuring mesh casts nothing: the patches keep what they show.
  const hg::Handle ax2 = gn::getappdata1(hfig, "axes2D").scalar();
  // A bare patch with a type is enough, since the type is tested before any geometry is read.
  const hg::Handle mesh = hg::patch(ax2, {{"Tag", "Hmesh"}});
  hg::setappdata(mesh, "type", rt::Value("Hmesh"));
  hg::setappdata(hfig, "SelectedObject", rt::Value(mesh));
  const rt::Value before = hg::get(patch("Sshadows3D"), "Vertices");
  gn::updateshadows(hfig);
  EXPECT_EQ(hg::get(patch("Sshadows3D"), "Vertices"), before);

  hg::setappdata(hfig, "SelectedObject", rt::Value());
  // With no object selected, its patches are emptied at the start of the update, before NoUpdates
  // and the sun are looked at.
  gn::updateshadows(hfig);
  EXPECT_TRUE(empty("Sshadows3D"));
}

TEST_F(ShadowWindowTest, SunAtOrBelowTheHorizonCastsNoShadow) {
  const hg::Handle p = prism({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  hg::setappdata(hfig, "SelectedObject", rt::Value(p));
  // Zero is tested as well as a negative height: a sun exactly on the horizon would throw a shadow
  // of endless length, and the cast divides by z.
  for (double z : {0.0, -0.3}) {
    // The sun is raised again for each height, so the patches are known to be full before they are
    // expected to be empty.
    sun(0, -kC45, kC45);
    gn::updateshadows(hfig);
    ASSERT_FALSE(empty("shadows3D"));
    sun(0, -1, z);
    gn::updateshadows(hfig);
    for (const char* f : {"shadows3D", "Solidshadows3D", "shadows2D", "Sshadows3D",
                          "SSolidshadows3D", "Sshadows2D"})
      EXPECT_TRUE(empty(f)) << f << " with the sun at z " << z;
  }
}

TEST_F(ShadowWindowTest, NoUpdatesRedrawsOnlyWhenForced) {
  wall(0, 0, 4, 0);
  hg::setappdata(hfig, "NoUpdates", 1.0);
  // A sun at the zenith puts the wall's shadow right under it, which the later sun at 45 degrees
  // is sure to change.
  sun(0, 0, 1);
  gn::updateshadows(hfig, "force");
  const rt::Matrix before = data("shadows3D", "Vertices");
  sun(0, -kC45, kC45);
  gn::updateshadows(hfig);
  EXPECT_EQ(data("shadows3D", "Vertices"), before);
  gn::updateshadows(hfig, "force");
  EXPECT_NE(data("shadows3D", "Vertices"), before);
}

// Successive sun steps write the shadows into the tables shown the step before; a table that
// someone still holds (here the test, elsewhere an undo copy or the renderer) is never
// overwritten.
TEST_F(ShadowWindowTest, SunStepsLeaveTablesReadBeforeUntouched) {
  wall(0, 0, 4, 0);
  hg::setappdata(hfig, "SolidShadows", 1.0);
  const std::array<double, 3> steps[] = {{0, -kC45, kC45}, {0.3, -0.6, 0.74}, {-0.5, -0.5, 0.71}};
  // These values are the patches' own tables, not copies of their numbers. Holding them is what
  // obliges the next step to write elsewhere.
  std::vector<std::pair<rt::Value, rt::Value>> held;
  for (const auto& d : steps) {
    sun(d[0], d[1], d[2]);
    gn::updateshadows(hfig);
    held.emplace_back(hg::get(patch("shadows3D"), "Vertices"),
                      hg::get(patch("Solidshadows3D"), "Vertices"));
  }
  std::vector<std::pair<rt::Matrix, rt::Matrix>> again;
  // The same suns give the same shadows, so this second round tells what the held tables should
  // still contain.
  for (const auto& d : steps) {
    sun(d[0], d[1], d[2]);
    gn::updateshadows(hfig);
    again.emplace_back(data("shadows3D", "Vertices"), data("Solidshadows3D", "Vertices"));
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(rt::Matrix::from_value(held[i].first), again[i].first) << i;
    EXPECT_EQ(rt::Matrix::from_value(held[i].second), again[i].second) << i;
  }
  // If the steps did not differ, an overwritten table would go unnoticed in the comparison above.
  EXPECT_NE(again[0].first, again[1].first);
}

// While an object is selected it is out of the scene, so a drag of it changes only its own
// shadows: the scene's are left as they are, until the scene, the sun or a patch changes.
TEST_F(ShadowWindowTest, SceneShadowsAreCastAgainOnlyWhenWhatTheyComeFromChanged) {
  wall(0, 0, 4, 0);
  const hg::Handle p = prism({{0, 3}, {2, 3}, {2, 5}, {0, 5}});
  gn::setmodeobject(p);
  // A patch that is cast again takes its colour from the window's settings, so this colour
  // survives only on a patch left alone. Colour is not among the things compared to decide on a
  // new cast, so marking a patch does not itself cause one.
  const rt::Value marked = rt::Value::row({0.1, 0.2, 0.3});
  auto mark = [&] {
    for (const char* f : {"shadows3D", "shadows2D", "Sshadows3D"})
      hg::set(patch(f), "FaceColor", marked);
  };
  auto cast = [&](const char* f) { return hg::get(patch(f), "FaceColor") != marked; };
  mark();
  gn::updateshadows(hfig);
  EXPECT_FALSE(cast("shadows3D"));
  EXPECT_FALSE(cast("shadows2D"));
  EXPECT_TRUE(cast("Sshadows3D")) << "the selected object's shadows follow it";
  const rt::Value scene = hg::get(patch("shadows3D"), "Vertices");

  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"the sun moved", [&] { sun(0.3, -0.6, 0.74); }},
      {"another shadow colour", [&] { hg::setappdata(hfig, "Shadow3DColor", marked); }},
      {"the patches emptied", [&] { hg::set(patch("shadows3D"), "Faces", rt::Value()); }},
      {"the scene changed where it is kept",
       [&] { hg::changeappdata(hfig, "Z", [](rt::Value& v) { v.mutable_data()[0] += 0.5; }); }},
      {"the object back in the scene", [&] { gn::unselectobject(hfig); }},
  };
  // The changes add up from case to case. The mark is set before the change, so a redraw made by
  // the change itself counts too.
  for (const Case& c : cases) {
    mark();
    c.change();
    gn::updateshadows(hfig);
    // Either patch will do, because the second case makes the marking colour the real colour of
    // the 3D shadow. From then on a fresh "shadows3D" looks marked, and "shadows2D" has to show
    // that the scene was cast.
    EXPECT_TRUE(cast("shadows2D") || cast("shadows3D")) << c.what;
    EXPECT_FALSE(hg::get(patch("shadows3D"), "Faces").isempty()) << c.what;
  }
  EXPECT_NE(hg::get(patch("shadows3D"), "Vertices"), scene);
}

// The scene's shadows know what they were cast from without holding the scene's tables, so a
// change of the scene's vertices made where they are kept copies none of them.
TEST_F(ShadowWindowTest, TheSceneShadowsHoldNoTableOfTheScene) {
  wall(0, 0, 4, 0);
  prism({{0, 3}, {2, 3}, {2, 5}, {0, 5}});
  gn::updateshadows(hfig);
  ASSERT_FALSE(hg::get(patch("shadows3D"), "Faces").isempty());
  for (const char* k : {"X", "Y", "Z"}) {
    // Starts as true, so the test also fails if the change is never run.
    bool copied = true;
    hg::changeappdata(hfig, k, [&](rt::Value& v) {
      const double* before = v.data();
      // `mutable_data` gives a new address when someone else shares the table, so an unchanged
      // address shows that nobody does.
      copied = v.mutable_data() != before;
    });
    EXPECT_FALSE(copied) << k;
  }
}

}  // namespace
