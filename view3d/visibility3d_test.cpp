// The visibility map of a 3D window: the plane cuts, the projection from the view point, the
// walls, the target, the refusals, and the way back to the sun shadows.
#include "view3d/visibility3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/title3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::VisibilityMesh;

rt::Matrix rows(std::initializer_list<std::initializer_list<double>> r) {
  return rt::Matrix(r);
}

TEST(VisibilityCut, KeepsThePartOnItsSideAndAppendsCrossings) {
  struct Case {
    const char* name;
    bool up;  // CutMeshUpVIS (keep below) or CutMeshDownVIS (keep above)
    double zc;
    std::vector<double> Z;
    rt::Matrix faces;
    std::vector<std::vector<double>> expected;  // face rows
    std::vector<double> appendedZ;
  };
  const std::vector<Case> cases = {
      {"wholly beyond", true, 1, {2, 3, 4}, rows({{1, 2, 3}}), {}, {}},
      {"lying in the plane", true, 1, {1, 1, 1}, rows({{1, 2, 3}}), {{1, 2, 3}}, {}},
      {"touching from beyond with a vertex",
       true,
       1,
       {1, 2, 3},
       rows({{1, 2, 3}}),
       {{1, 2, 3}},
       {}},
      {"vertex on the plane, the others on both sides",
       true,
       1,
       {1, 0, 2},
       rows({{1, 2, 3}}),
       {{1, 2, 3}},
       {1}},
      {"two vertices beyond: one triangle",
       true,
       1,
       {0, 2, 2},
       rows({{1, 2, 3}}),
       {{1, 4, 5}},
       {1, 1}},
      {"one vertex beyond: two triangles",
       true,
       1,
       {0, 0, 2},
       rows({{1, 2, 3}}),
       {{1, 4, 2}, {2, 4, 5}},
       {1, 1}},
      {"below the lower plane goes", false, 1, {0, 0, 0.5}, rows({{1, 2, 3}}), {}, {}},
      {"mirror: one vertex below",
       false,
       1,
       {2, 2, 0},
       rows({{1, 2, 3}}),
       {{1, 4, 2}, {2, 4, 5}},
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisibilityMesh m{{0, 1, 0}, {0, 0, 1}, c.Z, c.faces};
    const VisibilityMesh r = c.up ? gn::CutMeshUpVIS(c.zc, m) : gn::CutMeshDownVIS(c.zc, m);
    ASSERT_EQ(r.Faces.rows, c.expected.size());
    for (std::size_t f = 0; f < c.expected.size(); ++f)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(r.Faces(f, k), c.expected[f][k]) << f << k;
    // The vertices are kept; crossings are appended on the plane.
    ASSERT_EQ(r.Z.size(), 3 + c.appendedZ.size());
    for (std::size_t i = 0; i < c.appendedZ.size(); ++i)
      EXPECT_DOUBLE_EQ(r.Z[3 + i], c.appendedZ[i]);
  }
}

TEST(VisibilityCut, AnEdgeSharedByThreeFacesIsCutOnce) {
  // Three triangles on the edge from (0,0,0) to (0,0,2), fanned around it.
  VisibilityMesh m{
      {0, 0, 1, -1, 0}, {0, 0, 0, 0, 1}, {0, 2, 0, 0, 0}, rows({{1, 2, 3}, {1, 2, 4}, {1, 2, 5}})};
  const VisibilityMesh r = gn::CutMeshUpVIS(1, m);
  // Each triangle keeps its part below z = 1: a vertex beyond, so two triangles each, all of
  // them on or below the plane.
  ASSERT_EQ(r.Faces.rows, 6u);
  for (std::size_t f = 0; f < r.Faces.rows; ++f)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_LE(r.Z[static_cast<std::size_t>(r.Faces(f, k)) - 1], 1 + 1e-12);
}

// A 3D window of a main window holding one prism 8 x 6 m, 3 m high.
struct Visibility3D : gn::testing::View3DTest {
  hg::Handle fig = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    fig = gn::testing::prismwindow3d();
    set("VisibilityPlanHeight", rt::Value(0.0));
    set("SolidShadows", rt::Value(0.0));
    set("ViewPointPosition", rt::Value::row({4, -10, 5}));
  }
  void set(const char* k, const rt::Value& v) const { hg::setappdata(fig, k, v); }
  double flag() const { return hg::getappdata(fig, "ComputeVisibility").scalar(); }
  std::size_t targets() const { return tagged(fig, "VisibilityTarget").size(); }
  hg::Handle map() const { return gn::handleof(fig, "shadows3D"); }
  hg::Handle walls() const { return gn::handleof(fig, "Solidshadows3D"); }
};

TEST_F(Visibility3D, MapIsTheSceneSeenFromTheViewPointOnThePlane) {
  set("ViewPointPosition", rt::Value::row({4, -10, 0.5}));  // exactly 0.5 m above the plane
  gn::visibility3d(fig);
  EXPECT_EQ(flag(), 1);
  EXPECT_EQ(targets(), 1u);
  const rt::Matrix v = rt::Matrix::from_value(hg::get(map(), "Vertices"));
  ASSERT_GT(v.rows, 0u);
  for (std::size_t i = 0; i < v.rows; ++i) {
    EXPECT_DOUBLE_EQ(v(i, 2), 0);
    EXPECT_GE(v(i, 1), -1e-9);  // behind the prism's south face, seen from the south
  }
  EXPECT_EQ(hg::get_string(map(), "Visible"), "on");
  // The walls: six triangles per cut triangle, hidden while SolidShadows is off.
  EXPECT_EQ(hg::get(walls(), "Faces").rows(), 6 * hg::get(map(), "Faces").rows());
  EXPECT_EQ(hg::get_string(walls(), "Visible"), "off");
  EXPECT_EQ(gn::titletext3d(fig), "Visibility map at Z=0.0 m | Target at Z=0.5 m");
  // Again: the same map, one target.
  gn::visibility3d(fig);
  EXPECT_EQ(targets(), 1u);
  EXPECT_EQ(rt::Matrix::from_value(hg::get(map(), "Vertices")).data, v.data);
}

TEST_F(Visibility3D, AVertexStraightBelowProjectsOntoTheFoot) {
  // A view point above the middle of the roof edge line: the edge's points right below it
  // stay where they are in plan.
  set("ViewPointPosition", rt::Value::row({0, 0, 10}));
  gn::visibility3d(fig);
  const rt::Matrix v = rt::Matrix::from_value(hg::get(map(), "Vertices"));
  bool foot = false;
  for (std::size_t i = 0; i < v.rows; ++i) foot = foot || (v(i, 0) == 0 && v(i, 1) == 0);
  EXPECT_TRUE(foot);
}

TEST_F(Visibility3D, RefusalsChangeNothingButTheTarget) {
  struct Case {
    const char* name;
    std::function<void(const Visibility3D&)> change;
  };
  const Case cases[] = {
      {"view point 0.49 m above the plane",
       [](const Visibility3D& t) {
         t.set("ViewPointPosition", rt::Value::row({4, -10, 0.49}));
       }},
      {"empty scene", [](const Visibility3D& t) { t.set("Faces", rt::Value()); }},
      {"nothing between the planes",
       [](const Visibility3D& t) {
         t.set("VisibilityPlanHeight", rt::Value(3.5));
         t.set("ViewPointPosition", rt::Value::row({4, -10, 5}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rt::Value faces = hg::getappdata(fig, "Faces");
    const rt::Value before = hg::get(map(), "Vertices");
    c.change(*this);
    gn::visibility3d(fig);
    EXPECT_EQ(flag(), 0);
    EXPECT_EQ(targets(), 0u);
    EXPECT_EQ(hg::get(map(), "Vertices"), before);
    set("Faces", faces);
    set("VisibilityPlanHeight", rt::Value(0.0));
  }
  // A window that shows maps is left alone.
  set("ismesh", rt::Value(1.0));
  gn::keyboardfunction3d("V", "", fig);
  EXPECT_EQ(flag(), 0);
}

TEST_F(Visibility3D, TheKeyThatEntersTheModeLeavesItAndTheSunShadowsComeBack) {
  set("Shadow3D", rt::Value(1.0));
  gn::updateshadows3d(fig);
  const rt::Value sunshadow = hg::get(map(), "Vertices");
  ASSERT_FALSE(sunshadow.isempty());
  gn::keyboardfunction3d("V", "", fig);
  EXPECT_EQ(flag(), 1);
  EXPECT_NE(hg::get(map(), "Vertices"), sunshadow);
  // "w" shows the walls of the map, not the sun's solid shadows.
  gn::keyboardfunction3d("w", "", fig);
  EXPECT_EQ(hg::get_string(walls(), "Visible"), "on");
  EXPECT_EQ(hg::get(walls(), "Faces").rows(), 6 * hg::get(map(), "Faces").rows());
  gn::keyboardfunction3d("V", "", fig);
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(targets(), 0u);
  EXPECT_EQ(hg::get(map(), "Vertices"), sunshadow);
  EXPECT_NE(gn::titletext3d(fig).value_or("").rfind("Visibility", 0), 0u);
}

}  // namespace

namespace {

// Leaving the mode with the ground shadow and the walls switched off: "s" and "w" bring the
// sun's shadows back afterwards, drawn, not filled into hidden patches.
TEST_F(Visibility3D, ShadowsSwitchedOnAfterTheModeShow) {
  set("Shadow3D", rt::Value(0.0));
  gn::keyboardfunction3d("V", "", fig);
  ASSERT_EQ(flag(), 1);
  gn::keyboardfunction3d("V", "", fig);
  ASSERT_EQ(flag(), 0);
  EXPECT_TRUE(hg::get(map(), "Faces").isempty());
  EXPECT_TRUE(hg::get(walls(), "Faces").isempty());
  gn::keyboardfunction3d("s", "", fig);
  gn::keyboardfunction3d("w", "", fig);
  for (const hg::Handle h : {map(), walls()}) {
    EXPECT_FALSE(hg::get(h, "Faces").isempty()) << hg::get_string(h, "Tag");
    EXPECT_EQ(hg::get_string(h, "Visible"), "on") << hg::get_string(h, "Tag");
  }
  // Off again: emptied, as ever in the sun.
  gn::keyboardfunction3d("s", "", fig);
  EXPECT_TRUE(hg::get(map(), "Faces").isempty());
}

}  // namespace
