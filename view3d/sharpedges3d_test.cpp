// The outline of a 3D window's model by its free and sharp edges, the ties of its mesh copies
// to the copies of their real objects, and the faces those objects lose under a shown map.
#include "view3d/sharpedges3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::testing::View3DTest;

std::size_t segments(hg::Handle hav) { return hg::get(hav, "XData").numel() / 3; }

// Two triangles sharing the edge from (0,0,0) to (1,0,0); the second turned about it.
struct Fold {
  const char* name;
  double angle;      // degrees between the two faces' planes
  bool flipsecond;   // the second face oriented the other way
  double sharpangle;
  std::size_t edges;
};

struct SharpEdges : View3DTest {
  hg::Handle fig = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    fig = hg::figure({{"Tag", "Gnomara3D"}});
    hg::setappdata(fig, "axes3D", rt::Value(gn::createaxes3d(fig)));
    hg::setappdata(fig, "BackGroundColor", rt::Value::row({1, 1, 1}));
  }
  void scene(double angle, bool flip, double sharp) {
    const double a = angle * M_PI / 180;
    // Vertices: 1 (0,0,0), 2 (1,0,0), 3 (0,1,0) on the ground, 4 across the edge 1-2.
    hg::setappdata(fig, "X", rt::Value::column({0, 1, 0, 0.5}));
    hg::setappdata(fig, "Y", rt::Value::column({0, 0, 1, -std::cos(a)}));
    hg::setappdata(fig, "Z", rt::Value::column({0, 0, 0, std::sin(a)}));
    hg::setappdata(fig, "Faces", flip ? rt::Matrix({{1, 2, 3}, {1, 4, 2}}).to_value()
                                      : rt::Matrix({{1, 2, 3}, {2, 1, 4}}).to_value());
    // Unit normals of the faces as ordered: (0,0,1), then that of the folded face.
    const double s = flip ? -1 : 1;
    hg::setappdata(fig, "Fnormals",
                   rt::Matrix({{0, 0, 1}, {0, -s * std::sin(a), s * std::cos(a)}}).to_value());
    hg::setappdata(fig, "SharpEdgeAngle", rt::Value(sharp));
  }
};

TEST_F(SharpEdges, FreeEdgesAndFoldsAboveTheAngleAreDrawn) {
  for (const Fold& c : {Fold{"flat", 0, false, 20, 4},
                        {"flat, faces oriented both ways", 0, true, 20, 4},
                        {"15 degrees under a limit of 20", 15, false, 20, 4},
                        {"25 degrees over a limit of 20", 25, false, 20, 5},
                        {"25 degrees, second face reversed", 25, true, 20, 5}}) {
    SCOPED_TRACE(c.name);
    scene(c.angle, c.flipsecond, c.sharpangle);
    const hg::Handle hav = gn::displaysharpedges(fig);
    EXPECT_EQ(hg::get_string(hav, "Tag"), "sharp_edges");
    EXPECT_EQ(segments(hav), c.edges);
    // Each segment: two nodes and a break.
    const std::vector<double> x = hg::get(hav, "XData").to_doubles();
    for (std::size_t i = 2; i < x.size(); i += 3) EXPECT_TRUE(std::isnan(x[i]));
    // Filled again in the one patch of the axes.
    EXPECT_EQ(hg::findall(hg::getappdata(fig, "axes3D").scalar(),
                          {{"Tag", rt::Value("sharp_edges")}})
                  .size(),
              1u);
  }
}

TEST_F(SharpEdges, SharedEdgeIsListedBeforeTheFreeOnes) {
  scene(90, false, 20);
  const hg::Handle hav = gn::displaysharpedges(fig);
  ASSERT_EQ(segments(hav), 5u);
  const std::vector<double> x = hg::get(hav, "XData").to_doubles(),
                            y = hg::get(hav, "YData").to_doubles();
  // The fold along the x axis, from node 1 to node 2.
  EXPECT_EQ(std::min(x[0], x[1]), 0);
  EXPECT_EQ(std::max(x[0], x[1]), 1);
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(y[1], 0);
}

TEST_F(SharpEdges, EdgesTakeTheForegroundOfTheBackground) {
  scene(0, false, 20);
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({0, 0, 0}));
  EXPECT_EQ(hg::get(gn::displaysharpedges(fig), "EdgeColor"), rt::Value::row({1, 1, 1}));
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({1, 1, 1}));
  EXPECT_EQ(hg::get(gn::displaysharpedges(fig), "EdgeColor"), rt::Value::row({0, 0, 0}));
}

TEST_F(SharpEdges, EmptySceneEmptiesThePatchAndAMissingOneIsMade) {
  scene(0, false, 20);
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  hg::delete_objects(hg::findall(ax, {{"Tag", rt::Value("sharp_edges")}}));
  hg::Handle hav = gn::displaysharpedges(fig);
  EXPECT_EQ(segments(hav), 4u);
  EXPECT_EQ(hg::get_string(hav, "HitTest"), "off");
  hg::setappdata(fig, "Faces", rt::Value());
  hav = gn::displaysharpedges(fig);
  EXPECT_TRUE(hg::get(hav, "XData").isempty());
  EXPECT_TRUE(hg::get(hav, "ZData").isempty());
}

// 3D windows of a main window holding the objects a test lays.
struct MeshLinks : View3DTest {
  gn::testing::SceneWindow w;
  void SetUp() override {
    View3DTest::SetUp();
    w = gn::testing::makemodelwindow();
    hg::setappdata(w.fig, "NoUpdates", rt::Value(1.0));
    gn::testing::wholedays(w.fig);
  }
  hg::Handle object(const char* type) const {
    for (hg::Handle h : gn::testing::planobjects(w.fig))
      if (hg::getappdata(h, "type").str() == type) return h;
    return NAN;
  }
  // Every object out of the plan and of the scene triangle set.
  void clear() const {
    for (hg::Handle h : gn::testing::planobjects(w.fig)) {
      gn::updatetriangles(w.fig, h);
      hg::delete_object(h);
    }
  }
  // Map values 0, 1, 2, ... on every mesh of the plan.
  void mapsonmeshes() const {
    for (hg::Handle h : gn::testing::planobjects(w.fig)) {
      const std::string t = hg::getappdata(h, "type").str();
      if (t != "Hmesh" && t != "Vmesh" && t != "Smesh") continue;
      std::vector<double> v(hg::getappdata(h, "X").numel());
      for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
      for (const char* k : {"cdata", "cdata1", "cdata2"}) hg::setappdata(h, k, rt::Value::column(v));
    }
  }
  hg::Handle open() {
    hg::figure(w.fig);
    gn::gnomara3d();
    return windows3d().front();
  }
  // The number of faces the copy draws (one column per face).
  static std::size_t drawn(hg::Handle h) { return hg::get(h, "XData").cols(); }
};

TEST_F(MeshLinks, TwoTrianglePanelShowsFourEdgesAndAPrismItsTwelve) {
  gn::createhorizontalpanel(w.fig, gn::testing::points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  const hg::Handle fig = open();
  EXPECT_EQ(segments(tagged(fig, "sharp_edges").front()), 4u);
  app.close(fig);
  // Roof outline, vertical corners and the walls' lower edges; no diagonal of a flat face.
  clear();
  gn::createprism(w.fig, gn::testing::points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  const hg::Handle prism = open();
  EXPECT_EQ(hg::getappdata(prism, "SharpEdgeAngle"), rt::Value(20.0));
  EXPECT_EQ(segments(tagged(prism, "sharp_edges").front()), 12u);
}

TEST_F(MeshLinks, MeshesAreTiedByNameToTheCopiesOfTheirObjects) {
  gn::createverticalpanel(w.fig, gn::testing::points({{0, 6}, {5, 6}}));
  gn::createmeshonvpanel(w.fig, object("Vpanel"));
  const rt::Matrix roof({{20, 0, 2}, {23, 0, 2}, {23, 3, 2}, {20, 3, 2}});
  gn::createstl(w.fig, gn::testing::stlrecord("Roof", rt::Matrix({{1, 2, 3}, {1, 3, 4}}), roof,
                                              {0, 0, 1}));
  gn::createmeshonstlface(w.fig, object("STL"), 1);
  const hg::Handle fig = open();
  const hg::Handle panel = tagged(fig, "Vpanel").front(), vmesh = tagged(fig, "Vmesh").front();
  const hg::Handle stl = tagged(fig, "STL").front(), smesh = tagged(fig, "Smesh").front();
  EXPECT_EQ(hg::getappdata(panel, "mesh_handles"), rt::Value(vmesh));
  EXPECT_EQ(hg::getappdata(vmesh, "hreal"), rt::Value(panel));
  const rt::Value sel = hg::getappdata(stl, "mesh_selection");
  EXPECT_EQ(sel.cell_at(4 * sel.rows()), rt::Value(smesh));
  EXPECT_EQ(hg::getappdata(smesh, "hreal"), rt::Value(stl));

  // Two meshes of the panel's mesh name: the entry is dropped, neither mesh taken.
  hg::setappdata(smesh, "nom", hg::getappdata(vmesh, "nom"));
  hg::setappdata(vmesh, "hreal", rt::Value(-1.0));
  gn::updaterealmeshes3d(fig);
  EXPECT_TRUE(hg::getappdata(panel, "mesh_handles").isempty());
  EXPECT_TRUE(hg::getappdata(panel, "mesh_names").isempty());
  EXPECT_EQ(hg::getappdata(vmesh, "hreal"), rt::Value(-1.0));
  // The selection's mesh name ("Roof_mesh") is gone too: column 5 becomes NaN.
  EXPECT_TRUE(std::isnan(hg::getappdata(stl, "mesh_selection").cell_at(4).scalar()));
}

TEST_F(MeshLinks, WithoutMeshCopiesTheStoredTiesStay) {
  gn::createverticalpanel(w.fig, gn::testing::points({{0, 6}, {5, 6}}));
  gn::createmeshonvpanel(w.fig, object("Vpanel"));
  const hg::Handle fig = open();
  const hg::Handle panel = tagged(fig, "Vpanel").front();
  hg::delete_objects(tagged(fig, "Vmesh"));
  hg::setappdata(panel, "mesh_handles", rt::Value(123.0));
  gn::updaterealmeshes3d(fig);
  EXPECT_EQ(hg::getappdata(panel, "mesh_handles"), rt::Value(123.0));
}

TEST_F(MeshLinks, ObjectsUnderAShownMapLoseTheirDrawnFaces) {
  struct Case {
    const char* name;
    bool values;
    std::size_t panel, prism;  // faces drawn
  };
  for (const Case& c : {Case{"maps shown", true, 0, 10 - 2},  // the roof of two faces goes
                        Case{"meshes without values", false, 2, 10}}) {
    SCOPED_TRACE(c.name);
    clear();
    gn::createhorizontalpanel(w.fig, gn::testing::points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    gn::createmeshonhpanel(w.fig, object("Hpanel"));
    gn::createprism(w.fig, gn::testing::points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
    gn::createmeshonprism(w.fig, object("Prism"), 1);
    if (c.values) mapsonmeshes();
    const hg::Handle fig = open();
    const hg::Handle panel = tagged(fig, "Hpanel").front(), prism = tagged(fig, "Prism").front();
    EXPECT_EQ(drawn(panel), c.panel);
    EXPECT_EQ(drawn(prism), c.prism);
    // The records keep every face, and the outline is drawn from the scene all the same.
    EXPECT_EQ(hg::getappdata(panel, "tri").rows(), 2u);
    EXPECT_EQ(hg::getappdata(prism, "tri").rows(), 10u);
    EXPECT_EQ(segments(tagged(fig, "sharp_edges").front()), 4u + 12u);
    app.close(fig);
  }
}

}  // namespace
