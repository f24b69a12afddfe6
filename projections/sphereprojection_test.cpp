// The sphere projection window: the angular subdivision of an edge, the outline edges and their
// cut at the view point's height, the curves on the unit sphere, and the window opened by the
// key # of a real main window.
#include "projections/sphereprojection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh/triangletables.hpp"
#include "platform/graphics/events.hpp"
#include "scene/horizontalpanel.hpp"
#include "views/planoutlines.hpp"
#include "projections/snapshot_testutil.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::Point3;
using gn::getappdata1;

Point3 pointk(const gn::Repartition& r, std::size_t k) {
  return {r.xr[k], r.yr[k], r.zr[k]};
}
// Measures the angle at o from the dot product alone, apart from the stepwise rotation used by the
// code under test. The clamp keeps rounding from pushing acos out of its domain.
double anglebetween(const Point3& a, const Point3& b, const Point3& o) {
  const Point3 u{a[0] - o[0], a[1] - o[1], a[2] - o[2]}, v{b[0] - o[0], b[1] - o[1], b[2] - o[2]};
  const double c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                   std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                             (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  return std::acos(std::clamp(c, -1.0, 1.0));
}

TEST(SphereRepartition, DirectionsAreEquallySpacedInAngleAlongTheSegment) {
  struct Case {
    const char* what;
    Point3 P0, P1, P2;
  };
  // The cases differ in the angle they span. The long edge is seen under about 159 degrees, so the
  // cosine changes sign on the way; the short one under about 0.022 rad, still above the 0.001
  // limit and therefore on the equal-angle path.
  for (const Case& c : {Case{"wall edge seen from the side", {0, 0, 1}, {5, -3, 0}, {5, 4, 6}},
                        Case{"long edge nearly overhead", {2, 1, 1.5}, {-30, 0.5, 8}, {40, 2, 8}},
                        Case{"short edge far away", {0, 0, 0}, {100, 0, 3}, {101, 2, 4}},
                        Case{"edge through the height of the eye", {0, 0, 1}, {3, 3, 0}, {3, -2, 2}}}) {
    // 30 inner points and the two ends make 32, so the last index is 31 and the angle is divided
    // into 31 steps.
    const gn::Repartition r = gn::RepartitionSPP(c.P0, c.P1, c.P2, 30);
    ASSERT_EQ(r.xr.size(), 32u) << c.what;
    const double gamma = anglebetween(c.P1, c.P2, c.P0);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(pointk(r, 0)[i], c.P1[i], 1e-9) << c.what;
      EXPECT_NEAR(pointk(r, 31)[i], c.P2[i], 1e-9) << c.what;
    }
    for (std::size_t k = 0; k < 32; ++k) {
      const Point3 p = pointk(r, k);
      // On the segment: the angle from P1 is k gamma / 31, and P1, p, P2 are aligned.
      EXPECT_NEAR(anglebetween(c.P1, p, c.P0), k * gamma / 31, 1e-9) << c.what << " k " << k;
      // The distances to both ends add up to the edge's length only for a point on the segment
      // between them.
      const double l12 = std::hypot(c.P2[0] - c.P1[0], c.P2[1] - c.P1[1], c.P2[2] - c.P1[2]);
      const double l1 = std::hypot(p[0] - c.P1[0], p[1] - c.P1[1], p[2] - c.P1[2]);
      const double l2 = std::hypot(c.P2[0] - p[0], c.P2[1] - p[1], c.P2[2] - p[2]);
      EXPECT_NEAR(l1 + l2, l12, 1e-9) << c.what << " k " << k;
    }
  }
}

// The slight offset in the last coordinate leaves an angle far below 0.001 rad, so the even split
// is used: x runs from 1 to 3 in steps of 2/31.
TEST(SphereRepartition, AnEdgeSeenEndOnIsSplitEvenlyAlongItsLength) {
  // Collinear with the view point: the cosine of its angle rounds to 1 or just past it.
  const gn::Repartition r = gn::RepartitionSPP({0, 0, 0}, {1, 2, 3}, {3.0, 6.0, 9.0000001}, 30);
  for (std::size_t k = 0; k < 32; ++k) {
    EXPECT_NEAR(r.xr[k], 1 + 2.0 * k / 31, 1e-12) << k;
    EXPECT_NEAR(r.yr[k], 2 + 4.0 * k / 31, 1e-12) << k;
  }
}

// Edges come in threes, so edge j belongs to base vertex j / 3. Index 10 is 3 * 3 + 1, the bottom
// edge of the fourth vertex, which must lead back to the first. Altitude 1 and height 5 put the
// top at 6.
TEST(SphereEdges, APrismOfFourBaseVerticesGivesTwelveEdgesInOrder) {
  gn::OutlineEdges e;
  gn::appendprismedges(e, rt::Matrix({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), 1, 5, {0.1, 0.2, 0.3});
  ASSERT_EQ(e.P1.size(), 12u);
  // Vertex 1: its vertical edge, the bottom edge to vertex 2, the top edge to vertex 2.
  EXPECT_EQ(e.P1[0], (Point3{0, 0, 1}));
  EXPECT_EQ(e.P2[0], (Point3{0, 0, 6}));
  EXPECT_EQ(e.P2[1], (Point3{4, 0, 1}));
  EXPECT_EQ(e.P1[2], (Point3{0, 0, 6}));
  EXPECT_EQ(e.P2[2], (Point3{4, 0, 6}));
  // The last vertex closes the outline.
  EXPECT_EQ(e.P2[10], (Point3{0, 0, 1}));
  for (const Point3& c : e.C12) EXPECT_EQ(c, (Point3{0.1, 0.2, 0.3}));
}

TEST(SphereEdges, OnlyTheFreeEdgesOfAMeshAreTaken) {
  // Two triangles sharing the diagonal 1-3: four free edges, the diagonal left out.
  gn::OutlineEdges e;
  gn::appendfreeedges(e, rt::Matrix({{1, 2, 3}, {1, 3, 4}}), {0, 1, 1, 0}, {0, 0, 1, 1},
                      {2, 2, 2, 2}, {1, 0, 0});
  ASSERT_EQ(e.P1.size(), 4u);
  for (std::size_t j = 0; j < 4; ++j) {
    // Both directions are compared, so the test does not depend on which end the edge table names
    // first.
    const bool diagonal = (e.P1[j] == Point3{0, 0, 2} && e.P2[j] == Point3{1, 1, 2}) ||
                          (e.P2[j] == Point3{0, 0, 2} && e.P1[j] == Point3{1, 1, 2});
    EXPECT_FALSE(diagonal) << j;
  }
}

// Each case runs one edge through the cut, with the ends expected afterwards; those of a dropped
// edge are left empty and not read.
TEST(SphereEdges, CutAtTheViewPointHeight) {
  struct Case {
    const char* what;
    double z0;
    Point3 a, b;
    bool kept;
    Point3 a2, b2;
  };
  for (const Case& c : {
           // In the crossing cases the ends stand at heights 1 and 3 about z0 = 2, so the cut
           // falls halfway: x = 1 in the first, y = 2 in the second. The lower end comes first in
           // one and last in the other because the code must replace the right one. An end exactly
           // at z0 makes the product of the height differences zero, so those edges pass
           // unchanged, and z0 = 0 skips the cut altogether.
           Case{"wholly below", 2, {0, 0, 0}, {1, 0, 1.5}, false, {}, {}},
           Case{"crossing, lower end first", 2, {0, 0, 1}, {2, 0, 3}, true, {1, 0, 2}, {2, 0, 3}},
           Case{"crossing, lower end last", 2, {0, 0, 3}, {0, 4, 1}, true, {0, 0, 3}, {0, 2, 2}},
           Case{"one end in the plane, other below", 2, {0, 0, 2}, {1, 0, 0}, true, {0, 0, 2}, {1, 0, 0}},
           Case{"one end in the plane, other above", 2, {0, 0, 2}, {1, 0, 5}, true, {0, 0, 2}, {1, 0, 5}},
           Case{"view point on the ground", 0, {0, 0, -1}, {1, 0, -2}, true, {0, 0, -1}, {1, 0, -2}},
       }) {
    gn::OutlineEdges e;
    e.P1 = {c.a};
    e.P2 = {c.b};
    e.C12 = {{0, 0, 1}};
    gn::cutedges(e, c.z0);
    ASSERT_EQ(e.P1.size(), c.kept ? 1u : 0u) << c.what;
    // The colours must shrink with the edges, or later ones would take the colour of a removed
    // edge.
    ASSERT_EQ(e.C12.size(), e.P1.size()) << c.what;
    if (!c.kept) continue;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(e.P1[0][i], c.a2[i], 1e-12) << c.what;
      EXPECT_NEAR(e.P2[0][i], c.b2[i], 1e-12) << c.what;
    }
  }
}

TEST(SphereCurves, PointsLieOnTheUnitSphereAndAnEndAtTheEyeSpoilsOnlyItsCurve) {
  gn::OutlineEdges e;
  // The second edge starts at the eye, so its direction there is undefined and its angle NaN. The
  // whole row becomes NaN, while the rows before and after it must stay at length 1.
  e.P1 = {{5, 0, 1}, {0, 0, 1}, {3, 3, 0}};
  e.P2 = {{5, 3, 4}, {2, 2, 2}, {3, -3, 2}};
  e.C12 = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const gn::SphereCurves c = gn::spherecurves({0, 0, 1}, e);
  ASSERT_EQ(c.XR.rows, 3u);
  ASSERT_EQ(c.XR.cols, 32u);
  for (const std::size_t j : {0u, 2u})
    for (std::size_t k = 0; k < 32; ++k)
      EXPECT_NEAR(std::hypot(c.XR(j, k), c.YR(j, k), c.ZR(j, k)), 1, 1e-12) << j << " " << k;
  for (std::size_t k = 0; k < 32; ++k) EXPECT_TRUE(std::isnan(c.XR(1, k))) << k;
  // From 1 m below to 1 m above the eye, cut to start at its height: from the horizon up.
  gn::OutlineEdges up;
  up.P1 = {{4, 0, 0}};
  up.P2 = {{4, 0, 2}};
  up.C12 = {{0, 0, 0}};
  // The edge now starts at (4, 0, 1), level with the eye, so its first direction has z = 0. Its
  // upper end lies in direction (4, 0, 1), and 1 / sqrt(17) is about 0.243, hence the bound of
  // 0.2.
  gn::cutedges(up, 1);
  const gn::SphereCurves u = gn::spherecurves({0, 0, 1}, up);
  EXPECT_NEAR(u.ZR(0, 0), 0, 1e-12);
  EXPECT_GT(u.ZR(0, 31), 0.2);
}

// Opens the projection through the key of the main window, as a user would, so the tests also
// cover the way from the key to InitSPP.
struct SphereWindow : gn::testing::SnapshotWindowTest {
  hg::Handle open() {
    app.key(fig, '#');
    return newest("SphereProjection");
  }
  // Searches only the axes recorded with the window, so lines of the main window are not counted.
  static std::vector<hg::Handle> lines(hg::Handle w, const char* tag) {
    return hg::findall(getappdata1(w, "axes3D").scalar(), {{"Tag", rt::Value(tag)}});
  }
};

// InitSPP returns before it makes a figure when the list of real objects is empty.
TEST_F(SphereWindow, NothingOpensWithoutARealObject) {
  EXPECT_FALSE(hg::ishandle(open()));
  EXPECT_EQ(count("SphereProjection"), 0u);
}

TEST_F(SphereWindow, APrismOfFourBaseVerticesGivesTwelveCurvesInItsColour) {
  hg::set(fig, "Name", "town.gnomara  -  GNOMARA 4.2");
  hg::setappdata(fig, "ObjectColor", rt::Value::row({0.2, 0.4, 0.6}));
  // With the view point at height 0 nothing is cut, so all 3 * 4 edges reach the window.
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 0});
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Name"), "town.gnomara (Sphere projection)  -  GNOMARA 4.2");
  EXPECT_EQ(hg::get_string(w, "BusyAction"), "cancel");
  // The action strings stored in the window come back to sphereprojection; of these two, only
  // 'StartRZM' has an effect there.
  EXPECT_EQ(hg::get_callback(w, "ButtonDownFcn").text(), "sphereprojection('StartRZM')");
  EXPECT_EQ(hg::get_callback(w, "KeyPressFcn").text(), "sphereprojection('keyboard')");
  EXPECT_EQ(hg::pixel_position(w)[2], 640);
  const rt::Matrix XR = rt::Matrix::from_value(getappdata1(w, "XR"));
  EXPECT_EQ(XR.rows, 12u);
  EXPECT_EQ(XR.cols, 32u);
  const rt::Matrix C12 = rt::Matrix::from_value(getappdata1(w, "C12"));
  ASSERT_EQ(C12.rows, 12u);
  for (std::size_t j = 0; j < 12; ++j) EXPECT_EQ(C12.row_values(j), (std::vector<double>{0.2, 0.4, 0.6}));
  // One solid and one dotted line for the colour, each curve of 32 points closed by a break.
  const std::vector<hg::Handle> solid = lines(w, "curves"), dotted = lines(w, "traces");
  ASSERT_EQ(solid.size(), 1u);
  ASSERT_EQ(dotted.size(), 1u);
  // Each curve takes 32 points and one NaN break, 33 values, and the 12 curves share a single
  // line: 396 values.
  EXPECT_EQ(hg::get(solid[0], "XData").numel(), 12u * 33u);
  EXPECT_EQ(hg::get_string(dotted[0], "LineStyle"), ":");
  // A trace lies flat in the plane z = 0 and has NaN only at its breaks.
  for (const double z : hg::get(dotted[0], "ZData").to_doubles()) EXPECT_TRUE(std::isnan(z) || z == 0);
  // The record the 3D navigation reads, with the main window's pointers.
  EXPECT_EQ(getappdata1(w, "handleGnomara").scalar(), fig);
  EXPECT_EQ(getappdata1(w, "CameraMode").str(), "normal");
  EXPECT_EQ(getappdata1(w, "Renderer").str(), "OpenGL");
  for (const char* k : {"Sensitivity", "thetaS", "phiS", "Directory", "PointerRZM", "PointerZoom"})
    EXPECT_EQ(getappdata1(w, k), getappdata1(fig, k)) << k;
  // Keys do nothing; a second window may be opened.
  app.key(w, 'x');
  EXPECT_TRUE(app.errors().empty());
  // The first window is still open here: the key makes a new one and does not bring back the old.
  EXPECT_NE(open(), w);
  EXPECT_EQ(count("SphereProjection"), 2u);
}

// A polygon of 1000 vertices gives 3000 edges and a triangle 9, hence 3009 curves. The two colours
// keep the drawing at four line objects.
TEST_F(SphereWindow, ThousandsOfEdgesMakeOneLinePerColour) {
  rt::Matrix outline(1000, 2);
  for (std::size_t i = 0; i < 1000; ++i) {
    const double t = 2 * M_PI * static_cast<double>(i) / 1000;
    outline(i, 0) = 20 + 5 * std::cos(t);
    outline(i, 1) = 5 * std::sin(t);
  }
  // The colour is set before each prism is made, so that the two differ and the lines split into
  // two groups.
  hg::setappdata(fig, "ObjectColor", rt::Value::row({1, 0, 0}));
  prisms({outline}, {0, 0, 0});
  hg::setappdata(fig, "ObjectColor", rt::Value::row({0, 0, 1}));
  prisms({rt::Matrix({{-6, -4}, {-12, -4}, {-12, 4}})}, {0, 0, 0});
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(rt::Matrix::from_value(getappdata1(w, "XR")).rows, 3009u);
  EXPECT_EQ(lines(w, "curves").size(), 2u);
  EXPECT_EQ(lines(w, "traces").size(), 2u);
  // Counting by type as well shows that no line with another tag was added to the axes.
  EXPECT_EQ(hg::findall(getappdata1(w, "axes3D").scalar(), {{"Type", rt::Value("line")}}).size(), 4u);
}

TEST_F(SphereWindow, AHorizontalPanelGivesOneCurvePerFreeEdgeOfItsMesh) {
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  gn::createhorizontalpanel(fig, rt::Matrix({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}).to_value());
  // The height is not 0, so the cut does run; the panel must lie above -1 for all its free edges
  // to survive it and the counts to agree.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, -1}));
  const hg::Handle panel = hg::handles_of(gn::listrealobjects2d(fig)).at(0);
  const rt::Matrix tabc = gn::mesh_edgetabletri(rt::Matrix::from_value(hg::getappdata(panel, "tri")));
  std::size_t free = 0;
  for (std::size_t r = 0; r < tabc.rows; ++r) free += tabc(r, 3) == 0;
  // With no interior edge in the mesh, taking every edge would pass the count below too.
  ASSERT_GT(tabc.rows, free) << "the panel's mesh has interior edges";
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(rt::Matrix::from_value(getappdata1(w, "XR")).rows, free);
}

// A window opens as long as a real object exists, even if the cut leaves none of its edges.
TEST_F(SphereWindow, EdgesBelowTheViewPointGoTheHemisphereStays) {
  // A prism 3 m high seen from 5 m: nothing of it is left, the hemisphere alone is drawn.
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 5});
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // The matrix is still stored, with no rows, and with no colour to go through drawspherecurves
  // makes no line.
  EXPECT_EQ(rt::Matrix::from_value(getappdata1(w, "XR")).rows, 0u);
  EXPECT_TRUE(lines(w, "curves").empty());
  EXPECT_EQ(lines(w, "hemisphere").size(), 1u);
}

TEST_F(SphereWindow, APressStartsTheNavigationOfItsAxes) {
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 1});
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const hg::Handle ax = getappdata1(w, "axes3D").scalar();
  // Read after the window is open, since InitSPP itself places the camera; only the drag can then
  // account for a change.
  const rt::Value before = hg::get(ax, "CameraPosition");
  // The press starts the navigation through the window's button callback, and the two moves that
  // follow must turn the camera.
  app.dragPixels(w, {{320, 240}, {360, 260}, {400, 280}});
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  EXPECT_NE(hg::get(ax, "CameraPosition"), before);
}

}  // namespace
