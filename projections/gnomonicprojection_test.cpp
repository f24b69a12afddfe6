// The gnomonic projection window: the central projection of the scene cut at the view point,
// its sharp edges, and the window opened by the key " of a real main window.
#include "projections/gnomonicprojection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "projections/snapshot_testutil.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::getappdata1;

TEST(GnomonicProjection, TheSquareShownReachesTwelveDegreesOfElevation) {
  EXPECT_DOUBLE_EQ(gn::gnomonicrview(), 2.3523150547392273);
}

// Two triangles sharing the edge 1-2 (vertices 1 and 2 on the x axis at height 2, above the
// view point at the origin), the second turned about that edge by `turn` degrees.
struct Hinge {
  std::vector<double> X, Y, Z;
  rt::Matrix faces{{1, 2, 3}, {2, 1, 4}};
  rt::Matrix normals;
  explicit Hinge(double turn) {
    const double a = turn * std::numbers::pi / 180;
    X = {-1, 1, 0, 0};
    Y = {0, 0, 1, -std::cos(a)};
    Z = {2, 2, 2, 2 + std::sin(a)};
    // Both normals point down towards the eye side, the second turned with its face.
    normals = rt::Matrix({{0, 0, -1}, {0, -std::sin(a), -std::cos(a)}});
  }
  gn::GnomonicView view(double sharp = 20) const {
    return gn::gnomonicview(X, Y, Z, faces, normals, rt::Matrix({{0.5, 0.5, 0.5}}), {0, 0, 0}, sharp);
  }
};

TEST(GnomonicProjection, VerticesAreProjectedCentrallyOntoThePlaneHalfAMetreUp) {
  const gn::GnomonicView g = Hinge(0).view();
  ASSERT_EQ(g.faces.rows, 2u);
  // (1, 0, 2) lands at 0.5 / 2 of its plan position, at the depth of its distance.
  EXPECT_NEAR(g.vertices(1, 0), 0.25, 1e-12);
  EXPECT_NEAR(g.vertices(1, 1), 0, 1e-12);
  EXPECT_NEAR(g.vertices(1, 2), -std::sqrt(5.0), 1e-12);
  EXPECT_EQ(g.colours.row_values(0), (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST(GnomonicProjection, SharpEdgesByTheAbsoluteAngleOfTheNormalsThenTheFreeEdges) {
  struct Case {
    double turn;
    std::size_t sharp;  // segments drawn: the interior edge when sharp, then the 4 free edges
  };
  for (const Case& c : {Case{10, 4}, Case{30, 5}, Case{180, 4}}) {
    const gn::GnomonicView g = Hinge(c.turn).view();
    ASSERT_EQ(g.Xav.size(), 3 * c.sharp) << c.turn;
    for (std::size_t s = 0; s < c.sharp; ++s) EXPECT_TRUE(std::isnan(g.Xav[3 * s + 2])) << c.turn;
  }
}

TEST(GnomonicProjection, FacesCutAtTheViewPointStayFiniteAndNothingAboveGivesNoFace) {
  // A wall from below the eye to above it: its cut points lie just above the plane.
  const std::vector<double> X{5, 5, 5}, Y{-1, 1, 0}, Z{-1, -1, 3};
  const gn::GnomonicView g = gn::gnomonicview(X, Y, Z, rt::Matrix({{1, 2, 3}}),
                                              rt::Matrix({{-1, 0, 0}}), rt::Matrix({{1, 0, 0}}),
                                              {0, 0, 0}, 20);
  ASSERT_GE(g.faces.rows, 1u);
  for (std::size_t f = 0; f < g.faces.rows; ++f)
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(g.faces(f, k)) - 1;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(g.vertices(v, i)));
    }
  const gn::GnomonicView none = gn::gnomonicview(X, Y, Z, rt::Matrix({{1, 2, 3}}),
                                                 rt::Matrix({{-1, 0, 0}}), rt::Matrix({{1, 0, 0}}),
                                                 {0, 0, 4}, 20);
  EXPECT_EQ(none.faces.rows, 0u);
}

struct GnomonicWindow : gn::testing::SnapshotWindowTest {
  hg::Handle open() {
    app.key(fig, '"');
    return newest("GnomonicProjection");
  }
};

TEST_F(GnomonicWindow, NothingOpensForAnEmptySceneOrOneBelowTheViewPoint) {
  EXPECT_FALSE(hg::ishandle(open()));
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 10});
  EXPECT_FALSE(hg::ishandle(open()));
  EXPECT_EQ(count("GnomonicProjection"), 0u);
}

TEST_F(GnomonicWindow, TheSceneAboveTheViewPointInItsSquare) {
  hg::set(fig, "Name", "town.gnomara  -  GNOMARA 4.2");
  prisms({rt::Matrix({{-4, -4}, {4, -4}, {4, 4}, {-4, 4}})}, {0, 0, 1});  // the eye inside
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Name"), "town.gnomara (Gnomonic projection)  -  GNOMARA 4.2");
  EXPECT_EQ(hg::get_string(w, "Resize"), "off");
  EXPECT_EQ(hg::get_callback(w, "ButtonDownFcn").text(), "gnomonicprojection('StartRZM')");
  EXPECT_EQ(hg::get_callback(w, "KeyPressFcn").text(), "sphereprojection('keyboard')");
  EXPECT_EQ(hg::pixel_position(w)[2], 500);
  const hg::Handle ax = getappdata1(w, "axes3D").scalar();
  const double r = 2.3523150547392273;
  const std::vector<double> xl = hg::get(ax, "XLim").to_doubles(), yl = hg::get(ax, "YLim").to_doubles();
  EXPECT_DOUBLE_EQ(xl[0], -r);
  EXPECT_DOUBLE_EQ(xl[1], r);
  EXPECT_DOUBLE_EQ(yl[1], r);
  EXPECT_EQ(hg::get(ax, "View"), rt::Value::row({0, 90}));
  // The roof, 2 m above the eye, is drawn at the centre; the walls' sharp edges in black.
  const std::vector<hg::Handle> edges = hg::findall(ax, {{"Tag", rt::Value("sharp_edges")}});
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(hg::get(edges[0], "EdgeColor"), rt::Value::row({0, 0, 0}));
  const std::vector<double> ex = hg::get(edges[0], "XData").to_doubles();
  ASSERT_FALSE(ex.empty());
  EXPECT_EQ(ex.size() % 3, 0u);
  // The roof's corners (4, 4, 3) from the eye: 0.5 x 4 / 2 = 1 on the plane.
  bool corner = false;
  for (const double x : ex) corner = corner || std::abs(std::abs(x) - 1) < 1e-9;
  EXPECT_TRUE(corner);
  EXPECT_EQ(getappdata1(w, "Renderer").str(), "OpenGL");
  EXPECT_FALSE(hg::isappdata(w, "XR"));
  for (const char* k : {"Sensitivity", "thetaS", "phiS", "PointerRZM", "PointerZoom"})
    EXPECT_EQ(getappdata1(w, k), getappdata1(fig, k)) << k;
}

}  // namespace
