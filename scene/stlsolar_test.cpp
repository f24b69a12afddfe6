// STL models handed over by the import window or read from records, and solar panels drawn or
// read: their names, outlines, selections, corners, normals and place in the scene set.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/planoutline.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"

namespace {

using gn::testing::newest;
using gn::testing::points;
using gn::testing::storedrecord;

// The colour the tests expect on a model whose import record has no "color" field; a record that
// has one keeps its own, as the second import of the first test shows.
const rt::Value kOrange = rt::Value::row({1, 155.0 / 255, 0});

// A model of two triangles: a flat one at z = 1 and either a second flat one (a square seen
// from above) or a standing one.
rt::Value importrecord(const std::string& name, bool standing) {
  // The standing vertices form a rectangle in the plane y = 0, 4 wide and 3 high, so from above it
  // shrinks to a segment. The flat ones form a 4 x 4 square.
  const rt::Matrix vertices = standing ? rt::Matrix({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}})
                                       : rt::Matrix({{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}});
  // Vertex numbers count from 1. The two triangles share the diagonal 1-3, which leaves the four
  // sides 1-2, 2-3, 3-4 and 4-1 as free edges.
  const rt::Matrix faces({{1, 2, 3}, {1, 3, 4}});
  // One row for each face, in agreement with the corner order: for the standing face 1, (4,0,0) x
  // (4,0,3) = (0,-12,0), which points along -y.
  const rt::Matrix normals =
      standing ? rt::Matrix({{0, -1, 0}, {0, -1, 0}}) : rt::Matrix({{0, 0, 1}, {0, 0, 1}});
  // The outline is computed from the same tables, so the record fits together as built; a test
  // that wants a bad record breaks one field afterwards.
  const gn::PlanOutline o = gn::frontieresxy(faces, vertices);
  rt::Value in = rt::Value::structure();
  in.set_field("name", name);
  in.set_field("file", "/data/house.stl");
  in.set_field("unit", "mm");
  in.set_field("faces", faces.to_value());
  in.set_field("vertices", vertices.to_value());
  in.set_field("normals", normals.to_value());
  in.set_field("Xfr", rt::Value::column(o.Xfr));
  in.set_field("Yfr", rt::Value::column(o.Yfr));
  in.set_field("selection", rt::Value());
  return in;
}

// GoogleTest builds a new fixture for each test, so names, axes and the scene set start afresh and
// "House" is free again every time.
class StlAndSolar : public ::testing::Test {
 protected:
  // Reads one field of the record kept on a drawn object.
  rt::Value key(hg::Handle h, const char* k) const { return hg::getappdata(h, k); }
  // The newest STL model (its hidden frontier line is made after it).
  hg::Handle model() const {
    // Stops at the first match, so it relies on allchild listing the newest object first. The
    // frontier line has the tag "STLfrontier" and is passed over by the exact comparison.
    for (hg::Handle h : hg::allchild(w.ax2))
      if (hg::get_string(h, "Tag") == "STL") return h;
    return 0;
  }
  // The row count of the window's "Indices" table, which the tests use to tell whether an object
  // entered the scene: an active model adds a row, an inactive one does not.
  std::size_t indexrows() const { return hg::getappdata(w.fig, "Indices").rows(); }

  // Members are built in the order of declaration, so the headless application must stay above the
  // window that is made in it.
  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
};

// Imports the same model twice. The first keeps the name "House"; the second finds it taken and
// gets the generated name "STL0001".
TEST_F(StlAndSolar, AnImportedModelKeepsItsNameWhenFreeAndEntersTheScene) {
  gn::createstl(w.fig, importrecord("House", false), "create");
  const hg::Handle a = model();
  EXPECT_EQ(hg::get_string(a, "Tag"), "STL");
  EXPECT_EQ(key(a, "nom"), rt::Value("House"));
  EXPECT_EQ(key(a, "file"), rt::Value("/data/house.stl"));
  EXPECT_EQ(key(a, "file_unit"), rt::Value("mm"));
  EXPECT_EQ(key(a, "couleur"), kOrange) << "no colour: the window's object colour";
  EXPECT_EQ(key(a, "centreRotation"), rt::Value::row({0, 0}));
  EXPECT_EQ(key(a, "tabc").rows(), 4u) << "the square's four free edges";
  EXPECT_TRUE(key(a, "mesh_selection").isempty());
  // Seen from above: its own triangles at the object level.
  EXPECT_EQ(hg::get(a, "Faces"), key(a, "tri"));
  // The plan patch lies at level 300 whatever the model's own height, here z = 1, and the frontier
  // line lies 5 higher, at 305.
  EXPECT_EQ(rt::Matrix::from_value(hg::get(a, "Vertices")).col(2), std::vector<double>(4, 300));
  // The hidden frontier line of the editing tools.
  const hg::Handle fr = key(a, "handleFR").scalar();
  EXPECT_EQ(hg::get_string(fr, "Tag"), "STLfrontier");
  EXPECT_EQ(hg::get_string(fr, "Visible"), "off");
  EXPECT_EQ(hg::get(fr, "ZData").to_doubles().front(), 305);
  EXPECT_EQ(indexrows(), 1u);

  rt::Value again = importrecord("House", false);
  again.set_field("color", rt::Value::row({0, 0, 1}));
  gn::createstl(w.fig, again, "create");
  EXPECT_EQ(key(model(), "nom"), rt::Value("STL0001"));
  EXPECT_EQ(key(model(), "couleur"), rt::Value::row({0, 0, 1}));
}

// Both normals are (0,-1,0), so their z rounds to 0 and the patch takes its vertices from Xfr and
// Yfr instead of the model's vertex table.
TEST_F(StlAndSolar, AModelOfStandingFacesShowsItsOutlineInThePlan) {
  const rt::Value in = importrecord("Wall", true);
  gn::createstl(w.fig, in, "create");
  const hg::Handle a = model();
  const rt::Matrix V = rt::Matrix::from_value(hg::get(a, "Vertices"));
  EXPECT_EQ(V.col(0), in.field("Xfr").to_doubles());
  EXPECT_EQ(V.col(1), in.field("Yfr").to_doubles());
  EXPECT_EQ(V.col(2), std::vector<double>(V.rows, 300));
  EXPECT_EQ(hg::get(a, "Faces").numel(), V.rows) << "one face through the outline";
  EXPECT_EQ(key(a, "polygone").cols(), 2u);
}

TEST_F(StlAndSolar, SelectionsGetNamesNormalsColoursAndNoMeshYet) {
  // The label what serves as the failure message and also picks the face table in the loop; normal
  // is the expected value for the first selection, the one holding both faces.
  struct Case {
    const char* what;
    rt::Matrix vertices, normals;
    std::vector<double> normal;
  };
  // The faces used with this table take vertices 1 to 4 only, so vertices 5 and 6 belong to no
  // face.
  const rt::Matrix flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 0, 1}});
  const std::vector<Case> cases{
      {"both up", flat, rt::Matrix({{0, 0, 1}, {0, 0, 1}}), {0, 0, 1}},
      {"stored normals of length 2", flat, rt::Matrix({{0, 0, 2}, {0, 0, 2}}), {0, 0, 1}},
      // One face up, one facing x: the stored mean is not a unit vector, so the normals are
      // computed from the triangles and averaged.
      {"one up, one sideways",
       rt::Matrix({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}),
       rt::Matrix({{0, 0, 1}, {1, 0, 0}}),
       {0.5, 0, 0.5}},
  };
  for (const Case& c : cases) {
    rt::Value in = importrecord("Roof", false);
    // The sideways case needs its own second face: from vertex 1, (0,1,1) x (0,0,1) = (1,0,0).
    // With the upward face the mean is (0.5, 0, 0.5), which is expected as it is, not scaled to
    // length 1.
    const rt::Matrix faces = std::string(c.what) == "one up, one sideways"
                                 ? rt::Matrix({{1, 2, 3}, {1, 6, 5}})
                                 : rt::Matrix({{1, 2, 3}, {1, 3, 4}});
    in.set_field("faces", faces.to_value());
    in.set_field("vertices", c.vertices.to_value());
    in.set_field("normals", c.normals.to_value());
    // Three selections of face numbers, counted from 1: both faces, then the second alone, then
    // the first alone. A single face comes as a plain scalar.
    in.set_field("selection",
                 rt::Value::cell_row({rt::Value::row({1, 2}), rt::Value(2.0), rt::Value(1.0)}));
    gn::createstl(w.fig, in, "create");
    // The table has one row for each selection and is indexed down its columns. With 3 rows, cells
    // 0 to 2 are the names, 6 to 8 the normals, 9 to 11 the colours and 12 to 14 the mesh entries,
    // NaN as long as no mesh exists.
    const rt::Value sel = key(model(), "mesh_selection");
    ASSERT_EQ(sel.rows(), 3u) << c.what;
    ASSERT_EQ(sel.cols(), 10u) << c.what;
    const std::vector<double> n = sel.cell_at(6).to_doubles();
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(n[k], c.normal[k], 1e-12) << c.what;
    // Read back instead of written out, because "Roof" is taken from the second round on and the
    // selection names follow the model's actual name.
    const std::string name = key(model(), "nom").str();
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(sel.cell_at(r).str(), name + "_selection" + std::to_string(r + 1));
      EXPECT_TRUE(std::isnan(sel.cell_at(r + 12).scalar()));
      const std::vector<double> colour = sel.cell_at(r + 9).to_doubles();
      ASSERT_EQ(colour.size(), 3u);
      for (double v : colour) EXPECT_TRUE(v >= 0 && v <= 1);
    }
  }
}

TEST_F(StlAndSolar, OlderInactiveAndBadModelRecords) {
  gn::createstl(w.fig, importrecord("House", false), "create");
  rt::Value rec = storedrecord(model());
  // Removing these fields imitates an older record. Loading must complete it with the unit "m", a
  // zero translation, an empty file and alpha 0.
  for (const char* k : {"file_unit", "translation", "file", "alpha", "mesh_selection"})
    rec.remove_field(k);
  rec.set_field("active", 0.0);
  rec.set_field("nom", "Old");
  gn::createstl(w.fig, rec);
  const hg::Handle old = model();
  EXPECT_EQ(key(old, "file_unit"), rt::Value("m"));
  EXPECT_EQ(key(old, "translation"), rt::Value::row({0, 0}));
  EXPECT_TRUE(key(old, "file").isempty());
  EXPECT_EQ(key(old, "alpha"), rt::Value(0.0));
  EXPECT_EQ(hg::get_string(old, "LineStyle"), ":");
  EXPECT_EQ(indexrows(), 1u) << "an inactive model stays out of the scene";

  // Counted before the bad records, so the end of the test can show that a refused record leaves
  // nothing drawn.
  const std::size_t n2 = hg::allchild(w.ax2).size();
  rt::Value bad = importrecord("Bad", false);
  // Vertex 9 does not exist among the 4. The records after it fail in turn on one normal for two
  // faces, on a selection naming face 3 of 2, and on a missing tri, which is not filled in as the
  // older fields are.
  bad.set_field("faces", rt::Matrix({{1, 2, 9}}).to_value());
  EXPECT_THROW(gn::createstl(w.fig, bad, "create"), rt::RuntimeError);
  bad = importrecord("Bad", false);
  bad.set_field("normals", rt::Matrix({{0, 0, 1}}).to_value());
  EXPECT_THROW(gn::createstl(w.fig, bad, "create"), rt::RuntimeError);
  bad = importrecord("Bad", false);
  bad.set_field("selection", rt::Value::cell_row({rt::Value(3.0)}));
  EXPECT_THROW(gn::createstl(w.fig, bad, "create"), rt::RuntimeError);
  rec.remove_field("tri");
  EXPECT_THROW(gn::createstl(w.fig, rec), rt::RuntimeError);
  EXPECT_EQ(hg::allchild(w.ax2).size(), n2);
  EXPECT_EQ(indexrows(), 1u);
}

// Both segments are 4 long but run in different directions. The expected corners depend only on
// length and midpoint, so the second panel also spans x from -2 to 2 and is not turned.
TEST_F(StlAndSolar, ADrawnSegmentBecomesATiltedPanelFacingSouth) {
  struct Case {
    rt::Value segment;
    double x0, y0;
  };
  for (const Case& c :
       {Case{points({{0, 0}, {4, 0}}), 2, 0}, Case{points({{0, 0}, {0, 4}}), 0, 2}}) {
    gn::createsolarpanel(w.fig, c.segment);
    const hg::Handle h = newest(w.ax2);
    // The panel starts at z = 3 and rises 6 along a 60 degree slope: 6 sin 60 = 5.196 up and 6 cos
    // 60 = 3 in plan, hence the y0 + 3 of the upper corners.
    const double top = 3 + 6 * std::sin(M_PI / 3);
    const std::vector<std::vector<double>> corners{{c.x0 - 2, c.y0, 3},
                                                   {c.x0 + 2, c.y0, 3},
                                                   {c.x0 + 2, c.y0 + 3, top},
                                                   {c.x0 - 2, c.y0 + 3, top}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(key(h, "X")[i], corners[i][0], 1e-12);
      EXPECT_NEAR(key(h, "Y")[i], corners[i][1], 1e-12);
      EXPECT_NEAR(key(h, "Z")[i], corners[i][2], 1e-12);
    }
    EXPECT_NEAR(top, 8.196, 5e-4);
    EXPECT_DOUBLE_EQ(key(h, "size").scalar(), 0.4);
    EXPECT_EQ(key(h, "height"), rt::Value(6.0));
    EXPECT_EQ(key(h, "center"), rt::Value::row({c.x0, c.y0}));
    const rt::Value n = key(h, "vnor");
    ASSERT_EQ(n.rows(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      // The normal (0, -0.866, 0.5) is at right angles to the slope direction (0, 0.5, 0.866):
      // -0.433 + 0.433 = 0.
      EXPECT_NEAR(n.at(r, 0), 0, 1e-12);
      EXPECT_NEAR(n.at(r, 1), -std::sqrt(3.0) / 2, 1e-12);
      EXPECT_NEAR(n.at(r, 2), 0.5, 1e-12);
    }
    EXPECT_EQ(key(h, "hreal"), rt::Value(h));
    // The map mesh lies in the panel: ceil(4 / 0.4) x ceil(6 / 0.4) cells of two triangles.
    EXPECT_EQ(key(h, "trim").rows(), 2u * 10 * 15);
    const std::vector<double> Zm = key(h, "Zm").to_doubles();
    EXPECT_NEAR(*std::max_element(Zm.begin(), Zm.end()), top, 1e-9);
  }
  EXPECT_EQ(key(newest(w.ax2), "nom"), rt::Value("Spanel0002"));
  EXPECT_EQ(indexrows(), 2u);
  const std::size_t n2 = hg::allchild(w.ax2).size();
  // Two equal points give a segment of length 0, which is refused before anything is added to the
  // plan.
  EXPECT_THROW(gn::createsolarpanel(w.fig, points({{1, 1}, {1, 1}})), rt::RuntimeError);
  EXPECT_EQ(hg::allchild(w.ax2).size(), n2);
}

TEST_F(StlAndSolar, APanelRecordShowsItsMapOnlyWhenItCarriesOneWithValues) {
  gn::createsolarpanel(w.fig, points({{0, 0}, {4, 0}}));
  const hg::Handle h = newest(w.ax2);
  const rt::Value rec = storedrecord(h);
  // cdata must hold one value for each point of the map mesh; the three values at the end of the
  // test do not match this count and are refused.
  const std::size_t nv = key(h, "Xm").numel();
  struct Case {
    double ismap;
    bool values;
    const char* face;
  };
  for (const Case& c : {Case{1, true, "interp"}, Case{0, true, "flat"}, Case{1, false, "flat"}}) {
    rt::Value r = rec;
    r.set_field("ismap", c.ismap);
    if (c.values) r.set_field("cdata", rt::Value::column(std::vector<double>(nv, 2.0)));
    // A handle kept in a record is stale once it is loaded again, so hreal must come back as the
    // new panel's own plan handle, not as this 0.
    r.set_field("hreal", 0.0);
    r.remove_field("alpha");
    gn::createsolarpanel(w.fig, r);
    const hg::Handle h3 = newest(w.ax3);
    const bool interp = hg::get(h3, "FaceColor") == rt::Value("interp");
    EXPECT_EQ(interp, std::string(c.face) == "interp") << c.ismap << c.values;
    // Interpolated map colours go with lighting switched off, so that the light does not alter the
    // colours that show the values.
    EXPECT_EQ(hg::get_string(h3, "FaceLighting"), interp ? "none" : "flat");
    EXPECT_EQ(key(newest(w.ax2), "hreal"), rt::Value(newest(w.ax2)));
    EXPECT_EQ(key(newest(w.ax2), "alpha"), rt::Value(0.0));
  }
  rt::Value bad = rec;
  bad.set_field("cdata", rt::Value::column({1, 2, 3}));
  EXPECT_THROW(gn::createsolarpanel(w.fig, bad), rt::RuntimeError);
}

}  // namespace
