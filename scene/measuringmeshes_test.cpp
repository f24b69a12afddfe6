// Horizontal, vertical and surface measuring meshes from drawn geometry and from stored
// records: their records, outlines, wire frames, map colours and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "mesh/contours.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/verticalmesh.hpp"

namespace {

using gn::testing::newest;
using gn::testing::points;
using gn::testing::storedrecord;
using Keys = std::vector<std::string>;

// The keys of a horizontal mesh in the order they are stored. The order matters, because the test
// compares the two lists element by element.
const Keys kHmeshKeys{"type",
                      "map",
                      "nom",
                      "polygone",
                      "size",
                      "retrait",
                      "alpha",
                      "handle3D",
                      "altitude",
                      "modes",
                      "mode",
                      "centreRotation",
                      "indiceCentreRotation",
                      "active",
                      "visible2D",
                      "visible3D",
                      "X",
                      "Y",
                      "Z",
                      "tri",
                      "tabc",
                      "group",
                      "cdata",
                      "cdata1",
                      "cdata2",
                      "ievol",
                      "eevol",
                      "hreal",
                      "Xw",
                      "Yw"};

// Gives each test its own headless application and scene window, with short readers for the keys
// stored on a plan object.
class MeasuringMeshes : public ::testing::Test {
 protected:
  rt::Value key(hg::Handle h, const char* k) const { return hg::getappdata(h, k); }
  std::vector<double> values(hg::Handle h, const char* k) const { return key(h, k).to_doubles(); }
  // Closed free-edge loops of the mesh of h.
  int loops(hg::Handle h) const {
    // The contour list is taken to hold one more 0 than it has loops, so three zeros mean two
    // loops. An empty list means no loop, and is caught first so that the result isn't -1.
    const std::vector<int> c =
        gn::mesh_contours(gn::mesh_edgetabletri(rt::Matrix::from_value(key(h, "tri"))));
    return c.empty() ? 0 : static_cast<int>(std::count(c.begin(), c.end(), 0)) - 1;
  }
  // Both helpers dereference the iterator they find, so v must not be empty.
  static double lo(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double hi(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

  // The application is declared before the window because members are built in this order and
  // destroyed in reverse: the window needs it from start to end.
  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
};

// Follows a plain square through the whole creation: the record's keys and defaults, the mesh
// itself, the plan outline and the 3D wire frame.
TEST_F(MeasuringMeshes, ADrawnSquareGetsAMeshAtTheViewPointHeightSizedByItsDiagonal) {
  hg::setappdata(w.fig, "ViewPointPosition", rt::Value::row({3, 4, 1.5}));
  const hg::Handle h2 =
      gn::createhorizontalmesh(w.fig, points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  const hg::Handle h3 = newest(w.ax3);
  EXPECT_EQ(gn::testing::appdatakeys(h2), kHmeshKeys);
  EXPECT_EQ(key(h2, "nom"), rt::Value("Hmesh0001"));
  // The diagonal of the 10 x 10 square is about 14.14, so the mesh size is about 1.414.
  EXPECT_NEAR(key(h2, "size").scalar(), std::sqrt(200.0) / 10, 1e-12);
  EXPECT_EQ(key(h2, "retrait"), rt::Value(0.001));
  EXPECT_EQ(key(h2, "altitude"), rt::Value(1.5));
  EXPECT_EQ(key(h2, "centreRotation"), rt::Value::row({5, 5}));
  for (const char* k : {"cdata", "cdata1", "cdata2", "eevol", "hreal", "Xw", "Yw", "map"})
    EXPECT_TRUE(key(h2, k).isempty()) << k;
  // The mesh covers the square set back by 0.001, all at the altitude.
  const std::vector<double> X = values(h2, "X"), Z = values(h2, "Z");
  EXPECT_NEAR(lo(X), 0.001, 1e-9);
  EXPECT_NEAR(hi(X), 9.999, 1e-9);
  EXPECT_EQ(lo(Z), 1.5);
  EXPECT_EQ(hi(Z), 1.5);
  // A loose lower bound: equilateral triangles of side 1.414 have an area near 0.87, and about 115
  // of them cover the square.
  EXPECT_GT(key(h2, "tri").rows(), 50u);
  EXPECT_EQ(key(h2, "tabc").cols(), 2u);
  // Plan outline at the measuring-mesh level; a clickable black wire frame in 3D.
  EXPECT_EQ(hg::get_string(h2, "Tag"), "Hmesh");
  // The third column is the height of the outline's four vertices in the plan axes.
  EXPECT_EQ(rt::Matrix::from_value(hg::get(h2, "Vertices")).col(2), std::vector<double>(4, 250));
  EXPECT_EQ(hg::get_string(h2, "FaceColor"), "none");
  EXPECT_EQ(key(h2, "handle3D"), rt::Value(h3));
  EXPECT_EQ(hg::get_string(h3, "FaceColor"), "none");
  EXPECT_EQ(hg::get(h3, "EdgeColor"), rt::Value::row({0, 0, 0}));
  EXPECT_EQ(hg::get_string(h3, "HitTest"), "on");
  EXPECT_EQ(hg::get_callback(h3, "ButtonDownFcn").text(), "gnomara('EditObject3')");
  // The link runs both ways: handle3D leads from the plan object to the wire frame, handleParent
  // back.
  EXPECT_EQ(hg::getappdata(h3, "handleParent"), rt::Value(h2));
  EXPECT_TRUE(hg::getappdata(w.fig, "Indices").isempty()) << "a measuring mesh casts nothing";
}

// Checks a wall drawn as a two-point segment, first at the window's usual object height and then
// at height 0.
TEST_F(MeasuringMeshes, ADrawnSegmentGetsAWallMeshOfTheObjectHeight) {
  const hg::Handle h2 = gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}));
  EXPECT_EQ(key(h2, "nom"), rt::Value("Vmesh0001"));
  // The wall is 4 long and 3 high, so its diagonal is 5 and a tenth of it is 0.5.
  EXPECT_DOUBLE_EQ(key(h2, "size").scalar(), 0.5);
  EXPECT_EQ(key(h2, "height"), rt::Value(3.0));
  EXPECT_EQ(hg::type_of(h2), "line");
  EXPECT_EQ(hg::get(h2, "ZData"), rt::Value::row({250, 250}));
  const std::vector<double> Y = values(h2, "Y"), Z = values(h2, "Z");
  // The segment lies on y = 0, so the mesh may not leave that line, and exact equality is asked
  // for.
  EXPECT_EQ(lo(Y), 0);
  EXPECT_EQ(hi(Y), 0);
  // The set-back of 0.001 is taken off at the foot and at the top: 0 becomes 0.001 and 3 becomes
  // 2.999.
  EXPECT_NEAR(lo(Z), 0.001, 1e-9);
  EXPECT_NEAR(hi(Z), 2.999, 1e-9);
  EXPECT_EQ(key(h2, "modes"),
            rt::Value::cell_row({"move", "resize", "draw", "rotate", "height", "lift"}));

  // A flat wall is never made: the height has the floor of vertical panels.
  hg::setappdata(w.fig, "ObjectHeight", 0.0);
  const hg::Handle low = gn::createverticalmesh(w.fig, points({{0, 0}, {1, 0}}));
  EXPECT_EQ(key(low, "height"), rt::Value(0.01));
  // The set-back still applies to the raised height: 0.01 - 0.001 = 0.009.
  EXPECT_NEAR(hi(values(low, "Z")), 0.009, 1e-9);
}

// Each case must raise an error and leave both axes with as many children as before, which shows
// that the refusal comes ahead of the drawing.
TEST_F(MeasuringMeshes, DegenerateGeometryIsRefusedBeforeAnythingIsDrawn) {
  const rt::Value none;
  struct Case {
    const char* what;
    std::function<void()> create;
  };
  // The calls are wrapped in lambdas so that they run inside EXPECT_THROW below and not while the
  // table is being filled.
  const std::vector<Case> cases{
      {"outline of two points",
       [&] {
         gn::createhorizontalmesh(w.fig, points({{0, 0}, {5, 5}}));
       }},
      {"outline on one line",
       [&] {
         gn::createhorizontalmesh(w.fig, points({{0, 0}, {1, 1}, {3, 3}}));
       }},
      {"outline of one point repeated",
       [&] {
         gn::createhorizontalmesh(w.fig, points({{1, 1}, {1, 1}, {1, 1}}));
       }},
      {"segment of length 0",
       [&] {
         gn::createverticalmesh(w.fig, points({{2, 2}, {2, 2}}));
       }},
      {"segment of three points",
       [&] {
         gn::createverticalmesh(w.fig, points({{0, 0}, {1, 0}, {2, 0}}));
       }},
      {"tied wall of height 0",
       [&] {
         // A height passed in explicitly is refused at 0, unlike the window's ObjectHeight of 0,
         // which a drawn wall raises to 0.01.
         gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}), none, "W_mesh", 0, 0, none, none);
       }},
      {"openings of different counts",
       [&] {
         // One column of x against an empty list of y: the counts 1 and 0 differ.
         gn::createhorizontalmesh(w.fig, points({{0, 0}, {4, 0}, {4, 4}}), none, "H_mesh", 0,
                                  rt::Value::cell_row({rt::Value::column({1, 2, 2})}),
                                  rt::Value::cell_row({}));
       }},
  };
  // Counted once before the loop, so something left behind by one case would also show in those
  // after it.
  const std::size_t n2 = hg::allchild(w.ax2).size(), n3 = hg::allchild(w.ax3).size();
  for (const Case& c : cases) {
    EXPECT_THROW(c.create(), rt::RuntimeError) << c.what;
    EXPECT_EQ(hg::allchild(w.ax2).size(), n2) << c.what;
    EXPECT_EQ(hg::allchild(w.ax3).size(), n3) << c.what;
  }
}

// Cuts one opening in a floor mesh and one in a wall mesh, and looks for vertices inside the
// enlarged holes.
TEST_F(MeasuringMeshes, OpeningsAreCutOutWithTheSetBackAroundThem) {
  const rt::Value none;
  const hg::Handle h =
      gn::createhorizontalmesh(w.fig, points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), none, "H_mesh",
                               2, rt::Value::cell_row({rt::Value::column({4, 6, 6, 4})}),
                               rt::Value::cell_row({rt::Value::column({4, 4, 6, 6})}));
  EXPECT_EQ(key(h, "Xw"), rt::Value::cell_row({rt::Value::column({4, 6, 6, 4})}))
      << "stored as given";
  const std::vector<double> X = values(h, "X"), Y = values(h, "Y");
  // The opening from 4 to 6 grows by the set-back to 3.999 to 6.001. The forbidden zone is 0.0001
  // smaller on each side, so that vertices lying on the cut edge don't fail through rounding.
  for (std::size_t i = 0; i < X.size(); ++i)
    EXPECT_FALSE(X[i] > 3.9991 && X[i] < 6.0009 && Y[i] > 3.9991 && Y[i] < 6.0009)
        << X[i] << " " << Y[i];
  // Two free-edge loops: the outline and the opening's.
  EXPECT_EQ(loops(h), 2);
  EXPECT_EQ(key(h, "nom"), rt::Value("H_mesh"));
  EXPECT_EQ(key(h, "altitude"), rt::Value(2.0));

  // The wall starts at altitude 1 and is 3 high; its opening spans 1 to 2 in x and 2 to 3 in z. As
  // the wall runs along the x axis from 0, a vertex's X is also its distance along the wall.
  const hg::Handle v =
      gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}), none, "V_mesh", 1, 3,
                             rt::Value::cell_row({rt::Value::column({1, 2, 2, 1})}),
                             rt::Value::cell_row({rt::Value::column({2, 2, 3, 3})}));
  const std::vector<double> U = values(v, "X"), Z = values(v, "Z");
  // The foot of the wall is the altitude plus the set-back: 1 + 0.001.
  EXPECT_NEAR(lo(Z), 1.001, 1e-9);
  for (std::size_t i = 0; i < U.size(); ++i)
    EXPECT_FALSE(U[i] > 0.9991 && U[i] < 2.0009 && Z[i] > 1.9991 && Z[i] < 3.0009);
}

// Stored records take another path than drawn outlines: their mesh is kept, older ones are
// completed, and ones that don't fit are refused.
TEST_F(MeasuringMeshes, RecordsKeepTheirMeshAndShowTheirMapValues) {
  const hg::Handle h = gn::createhorizontalmesh(w.fig, points({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  rt::Value rec = storedrecord(h);
  const std::size_t nv = key(h, "X").numel(), nf = key(h, "tri").rows();
  std::vector<double> v(nv);
  // Vertex number n gets the value n - 1, so that a colour read back later tells which vertex it
  // came from.
  for (std::size_t i = 0; i < nv; ++i) v[i] = static_cast<double>(i);
  rec.set_field("cdata", rt::Value::column(v));
  rec.set_field("size", 0.01);  // kept: a record is never meshed again
  rec.set_field("nom", "Copy");
  const hg::Handle c = gn::createhorizontalmesh(w.fig, rec);
  // Equal faces show that the mesh was kept: a size of 0.01 on a 2 x 2 square would have given far
  // more of them.
  EXPECT_EQ(key(c, "tri"), key(h, "tri"));
  EXPECT_EQ(key(c, "X"), key(h, "X"));
  // The wire frame must be fetched right after its creation, since newest gives the latest object
  // in the axes.
  const hg::Handle c3 = newest(w.ax3);
  EXPECT_EQ(hg::get_string(c3, "FaceColor"), "interp");
  EXPECT_EQ(hg::get_string(c3, "EdgeColor"), "none");
  // One column of corner values per face, in the order of its vertices.
  const rt::Value cd = hg::get(c3, "CData");
  ASSERT_EQ(cd.rows(), 3u);
  ASSERT_EQ(cd.cols(), nf);
  const rt::Value tri = key(h, "tri");
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(cd.at(k, f), tri.at(f, k) - 1);

  // An older record without openings loses its tie; a tied mesh takes no clicks.
  rec = storedrecord(h);
  // The figure's own handle serves as the tied object here. Only Yw is removed, yet hreal and Xw
  // must come back empty too.
  rec.set_field("hreal", rt::Value(w.fig));
  rec.remove_field("Yw");
  rec.remove_field("eevol");
  const hg::Handle old = gn::createhorizontalmesh(w.fig, rec);
  for (const char* k : {"hreal", "Xw", "Yw", "eevol"}) EXPECT_TRUE(key(old, k).isempty()) << k;
  // A missing eevol also sets ievol back to 0.
  EXPECT_EQ(key(old, "ievol"), rt::Value(0.0));
  // This record is whole, so the tie survives and the wire frame stops taking clicks. It has no
  // map values, which leaves its faces uncoloured.
  rec = storedrecord(h);
  rec.set_field("hreal", rt::Value(w.fig));
  gn::createhorizontalmesh(w.fig, rec);
  EXPECT_EQ(hg::get_string(newest(w.ax3), "HitTest"), "off");
  EXPECT_EQ(hg::get_string(newest(w.ax3), "FaceColor"), "none");

  // Map values that do not fit the mesh are refused.
  const std::size_t before = hg::allchild(w.ax2).size();
  rec = storedrecord(h);
  // Two values can't fit, as the mesh has many more vertices.
  rec.set_field("cdata", rt::Value::column({1, 2}));
  EXPECT_THROW(gn::createhorizontalmesh(w.fig, rec), rt::RuntimeError);
  // The record is read afresh so that the wrong cdata of the case above can't be what raises the
  // error here.
  rec = storedrecord(h);
  // No vertex has the number 9999 in a mesh this small.
  rec.set_field("tri", rt::Matrix({{1, 2, 9999}}).to_value());
  EXPECT_THROW(gn::createhorizontalmesh(w.fig, rec), rt::RuntimeError);
  EXPECT_EQ(hg::allchild(w.ax2).size(), before);

  const hg::Handle vm = gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}));
  rec = storedrecord(vm);
  // A wall's openings are kept in Xw and Zw, so here the loss of Zw must undo the tie.
  rec.remove_field("Zw");
  rec.set_field("hreal", rt::Value(w.fig));
  const hg::Handle vold = gn::createverticalmesh(w.fig, rec);
  for (const char* k : {"hreal", "Xw", "Zw"}) EXPECT_TRUE(key(vold, k).isempty()) << k;
  // Completing the record empties the tie keys but leaves the stored mesh as it was.
  EXPECT_EQ(key(vold, "X"), key(vm, "X"));
}

// The background is set before the mesh is made, because the outline colour is read from the
// window at creation. In plan the wall is a line, coloured by Color; in 3D it is a patch, coloured
// by EdgeColor.
TEST_F(MeasuringMeshes, OnABlackBackgroundTheOutlineAndWireFrameAreWhite) {
  hg::setappdata(w.fig, "BackGroundColor", rt::Value::row({0, 0, 0}));
  const hg::Handle h = gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}));
  EXPECT_EQ(hg::get(h, "Color"), rt::Value::row({1, 1, 1}));
  EXPECT_EQ(hg::get(newest(w.ax3), "EdgeColor"), rt::Value::row({1, 1, 1}));
}

}  // namespace
