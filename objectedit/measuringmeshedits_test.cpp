/*
 * Checks the edits of the three measuring mesh kinds on small meshes built in a test window. The
 * fixture sets the default set-back to zero, so expected coordinates follow from the corners of
 * the outline. Edits are made one after another on the same mesh, because a remesh has to start
 * from the place where earlier moves, turns and lifts left it. Results are read from the record of
 * the plan object, and colours from its 3D patch.
 */
#include "objectedit/measuringmeshedits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objectedit/editoperations.hpp"
#include "objectedit/objectedit_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

// Here and in `highest`, v must hold at least one number, as the iterator of an empty list cannot
// be read.
double lowest(const Value& v) {
  const std::vector<double> d = v.to_doubles();
  return *std::min_element(d.begin(), d.end());
}
double highest(const Value& v) {
  const std::vector<double> d = v.to_doubles();
  return *std::max_element(d.begin(), d.end());
}

struct MeshEdits : gn::testing::EditWindow {
  void SetUp() override {
    EditWindow::SetUp();
    hg::setappdata(w.fig, "MeshContraction", Value(0.0));  // new meshes fill their outline
  }
  // A 4 x 3 m horizontal mesh at altitude 1 with a 1 x 1 m hole at (1..2, 1..2).
  hg::Handle hmesh() {
    // The hole is passed as one cell of x values and one of y values, which pair up to the corners
    // (1, 1), (2, 1), (2, 2) and (1, 2).
    return gn::createhorizontalmesh(w.fig, points({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), Value(),
                                    "floor", 1.0, Value::cell_row({Value::column({1, 2, 2, 1})}),
                                    Value::cell_row({Value::column({1, 1, 2, 2})}));
  }
  hg::Handle vmesh() { return gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}})); }
  // A surface mesh on the source faces `vertices` (two triangles 1 2 3, 1 3 4) of normal n.
  hg::Handle smesh(const Matrix& vertices, const std::array<double, 3>& n) {
    const hg::Handle real = hg::patch(w.ax2, {{"Tag", "stand-in"}});
    return gn::createsurfacemesh(w.fig, real, 1, Matrix{{1, 2, 3}, {1, 3, 4}}, vertices, n,
                                 "surface", 0);
  }
  // A +x wall at x = 2, 4 m wide along y and 3 m high.
  hg::Handle wallmesh() {
    // The corners run round the wall, so the two triangles share the diagonal from (2, 0, 0) to
    // (2, 4, 3).
    return smesh(Matrix{{2, 0, 0}, {2, 4, 0}, {2, 4, 3}, {2, 0, 3}}, {1, 0, 0});
  }
  hg::Handle make(const std::string& kind) {
    return kind == "Hmesh" ? hmesh() : kind == "Vmesh" ? vmesh() : wallmesh();
  }
  // Map values on the mesh, shown.
  void showmap(hg::Handle h) {
    // One map value per mesh point, as FaceVertexCData needs a row for each vertex.
    const std::size_t n = hg::getappdata(h, "X").numel();
    for (const char* k : {"cdata", "cdata1", "cdata2"})
      hg::setappdata(h, k, Value::column(std::vector<double>(n, 3.0)));
    // These settings are the opposite of the wire frame, so the checks on the patch cannot pass
    // unless the edit really changed it.
    hg::set(space(h), {{"FaceColor", "interp"},
                       {"EdgeColor", "none"},
                       {"FaceVertexCData", Value::column(std::vector<double>(n, 3.0))}});
  }
};

TEST_F(MeshEdits, AnyCallDropsTheMap) {
  // The list mixes operations on purpose: "color" is taken by none of the three kinds, "height" by
  // Vmesh only, and "drawresize" by all but Smesh.
  const std::vector<std::string> ops = {"move", "rotate",  "lift",  "height",
                                        "size", "retrait", "color", "drawresize"};
  for (const char* kind : {"Hmesh", "Vmesh", "Smesh"}) {
    for (const std::string& op : ops) {
      SCOPED_TRACE(std::string(kind) + " " + op);
      const hg::Handle h = make(kind);
      showmap(h);
      // Each operation needs a value of its own shape: a step for "move", a 2 x 2 matrix for
      // "rotate", an outline for "drawresize" (a line for Vmesh, a triangle otherwise) and a
      // number for the rest.
      const Value value = op == "move"     ? Value::row({1, 1})
                          : op == "rotate" ? Value::matrix(2, 2, {0, -1, 1, 0})
                          : op == "color"  ? Value::row({1, 0, 0})
                          : op == "drawresize"
                              ? (std::string(kind) == "Vmesh" ? points({{0, 0}, {2, 2}})
                                                              : points({{0, 0}, {5, 0}, {5, 5}}))
                              : Value(op == "retrait" ? 0.05 : 0.5);
      const std::vector<std::string> mapkeys = {"cdata", "cdata1", "cdata2"};
      // The record without its map keys, taken before the call, is what a refused operation must
      // leave behind.
      const Value others = gn::testing::recordbut(h, mapkeys);
      const bool taken = gn::updatememberobject(h, op, value, w.fig);
      for (const std::string& k : mapkeys) EXPECT_TRUE(hg::getappdata(h, k).isempty()) << k;
      const hg::Handle h3 = space(h);
      EXPECT_EQ(hg::get_string(h3, "FaceColor"), "none");
      EXPECT_EQ(hg::get(h3, "EdgeColor"), Value::row({0, 0, 0}));  // on a white background
      EXPECT_TRUE(hg::get(h3, "FaceVertexCData").isempty());
      // An operation the kind does not take changes nothing else.
      if (!taken) {
        EXPECT_EQ(gn::testing::recordbut(h, mapkeys), others);
      }
      EXPECT_EQ(taken, op != "color" && !(op == "height" && std::string(kind) != "Vmesh") &&
                           !(op == "drawresize" && std::string(kind) == "Smesh"));
      // Both objects go, so the next round starts without this mesh.
      hg::delete_object(h3);
      hg::delete_object(h);
    }
  }
}

// The outline runs from 0 to 4 in x and is moved by -0.5, so the new mesh must run from -0.5 to
// 3.5, while the hole stays at 1 to 2. The "size" edit forces a remesh, which shows that both are
// read from the record.
TEST_F(MeshEdits, AHorizontalMeshKeepsItsHolesWhereTheyAre) {
  const hg::Handle h = hmesh();
  gn::UpdateSHmesh(h, "move", Value::row({-0.5, 0}), w.fig);
  gn::UpdateSHmesh(h, "size", Value(0.25), w.fig);
  const Value X = hg::getappdata(h, "X"), Y = hg::getappdata(h, "Y");
  EXPECT_NEAR(lowest(X), -0.5, 1e-9);
  EXPECT_NEAR(highest(X), 3.5, 1e-9);
  // No point strictly inside the stored hole (1..2, 1..2), which did not move.
  for (std::size_t i = 0; i < X.numel(); ++i)
    EXPECT_FALSE(X[i] > 1 + 1e-9 && X[i] < 2 - 1e-9 && Y[i] > 1 + 1e-9 && Y[i] < 2 - 1e-9)
        << X[i] << " " << Y[i];
  EXPECT_EQ(hg::getappdata(h, "size").scalar(), 0.25);
  // Meshed again at the stored altitude, the outline redrawn at the resting level.
  for (std::size_t i = 0; i < X.numel(); ++i) EXPECT_EQ(hg::getappdata(h, "Z")[i], 1);
  const Matrix V = Matrix::from_value(hg::get(h, "Vertices"));
  // The z of the plan outline is independent of the altitude, which is 1 here.
  EXPECT_EQ(V(0, 2), 250);
  gn::UpdateSHmesh(h, "lift", Value(7.0), w.fig);
  // A lift keeps the number of points, so the count of the X read before it still holds.
  for (std::size_t i = 0; i < X.numel(); ++i) EXPECT_EQ(hg::getappdata(h, "Z")[i], 7);
}

TEST_F(MeshEdits, AVerticalMeshKeepsItsExtent) {
  const hg::Handle h = vmesh();
  // Read before the edits, because "height" below overwrites it.
  const double hp = hg::getappdata(h, "height").scalar();
  gn::UpdateSVmesh(h, "lift", Value(2.0), w.fig);
  EXPECT_NEAR(lowest(hg::getappdata(h, "Z")), 2, 1e-9);
  EXPECT_NEAR(highest(hg::getappdata(h, "Z")), 2 + hp, 1e-9);
  gn::UpdateSVmesh(h, "height", Value(1.0), w.fig);
  EXPECT_EQ(hg::getappdata(h, "altitude").scalar(), 2);
  // The altitude 2 is kept and the new height 1 is added to it, which puts the top at 3.
  EXPECT_NEAR(highest(hg::getappdata(h, "Z")), 3, 1e-9);
  EXPECT_EQ(hg::getappdata(h, "height").scalar(), 1);
  // An outline of three points: meshed on its first two, drawn through all three.
  gn::UpdateSVmesh(h, "drawresize", points({{0, 0}, {2, 0}, {2, 2}}), w.fig);
  EXPECT_NEAR(highest(hg::getappdata(h, "X")), 2, 1e-9);
  // The third point lies at y = 2, so a mesh made on it as well would reach 2 here.
  EXPECT_NEAR(highest(hg::getappdata(h, "Y")), 0, 1e-9);
  EXPECT_EQ(hg::get(h, "XData").numel(), 3u);
}

TEST_F(MeshEdits, ASurfaceMeshIsMadeInThePlaneOfItsFace) {
  struct Case {
    const char* name;
    Matrix vertices;
    std::array<double, 3> n;
    int fixed;  // the column every point shares
    double at;  // its value
  };
  // In the uneven wall one corner stands out by 0.1 along the normal. All points are expected in
  // the plane through that corner, at x = 2.1 and not at 2.
  const std::vector<Case> cases = {
      {"+x wall", Matrix{{2, 0, 0}, {2, 4, 0}, {2, 4, 3}, {2, 0, 3}}, {1, 0, 0}, 0, 2},
      {"uneven wall", Matrix{{2, 0, 0}, {2.1, 4, 0}, {2, 4, 3}, {2, 0, 3}}, {1, 0, 0}, 0, 2.1},
      {"floor", Matrix{{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 3, 1}}, {0, 0, 1}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hg::Handle h = smesh(c.vertices, c.n);
    for (const char* op : {"size", "retrait"}) {
      gn::UpdateSSmesh(h, op, Value(std::string(op) == "size" ? 0.5 : 0.1), w.fig);
      const Value P[3] = {hg::getappdata(h, "X"), hg::getappdata(h, "Y"), hg::getappdata(h, "Z")};
      // More points than the four source corners shows that a mesh was made, and keeps the loop
      // below from passing on an empty list.
      ASSERT_GT(P[0].numel(), 4u);
      for (std::size_t i = 0; i < P[0].numel(); ++i)
        EXPECT_NEAR(P[c.fixed][i], c.at, 1e-9) << op << " point " << i + 1;
    }
    // The +x wall is meshed in the world (y, z) plane: its points span the face.
    if (c.fixed == 0) {
      // The last edit set a "retrait" of 0.1, so the points start 0.1 inside the border at y = 0
      // and end at 3 - 0.1 = 2.9 in z.
      EXPECT_NEAR(lowest(hg::getappdata(h, "Y")), 0.1, 1e-6);
      EXPECT_NEAR(highest(hg::getappdata(h, "Z")), 2.9, 1e-6);
    } else {
      EXPECT_NEAR(lowest(hg::getappdata(h, "X")), 0.1, 1e-6);
      EXPECT_NEAR(highest(hg::getappdata(h, "Y")), 2.9, 1e-6);
    }
  }
}

// A move, a turn and a lift have to add up before "size" makes the mesh again; a source face or
// normal that missed one of them would show in the final coordinates.
TEST_F(MeshEdits, ASurfaceMeshStaysWhereItWasMoved) {
  const hg::Handle h = wallmesh();
  const Value d = Value::row({3, 1});
  gn::UpdateSSmesh(h, "move", d, w.fig);
  const Value C = Value::row({1, 2});
  // The turn takes its centre from this key, so it is set before the call.
  hg::setappdata(h, "centreRotation", C);
  // 90 degrees counter-clockwise: [x y] * [0 1; -1 0] = [-y x].
  gn::UpdateSSmesh(h, "rotate", Value::matrix(2, 2, {0, -1, 1, 0}), w.fig);
  // translation = C + (d - C) * R.
  const double tx = d[0] - C[0], ty = d[1] - C[1];
  const Value t = hg::getappdata(h, "translation");
  EXPECT_NEAR(t[0], C[0] - ty, 1e-12);
  EXPECT_NEAR(t[1], C[1] + tx, 1e-12);
  // The wall, moved to x = 5 and turned about (1, 2), now faces +y along y = 6.
  const Value n = hg::getappdata(h, "norma");
  EXPECT_NEAR(n[0], 0, 1e-12);
  EXPECT_NEAR(n[1], 1, 1e-12);
  gn::UpdateSSmesh(h, "lift", Value(1.0), w.fig);
  gn::UpdateSSmesh(h, "size", Value(0.5), w.fig);
  const Value Y = hg::getappdata(h, "Y");
  for (std::size_t i = 0; i < Y.numel(); ++i) EXPECT_NEAR(Y[i], 6, 1e-9);
  // The wall stood on z = 0, so after the lift to 1 its lowest point is at 1.
  EXPECT_NEAR(lowest(hg::getappdata(h, "Z")), 1, 1e-9);
  // Turned about (1, 2), the wall moved to x = 5 (y 1 to 5) runs from x = -2 to 2.
  EXPECT_NEAR(lowest(hg::getappdata(h, "X")), -2, 1e-9);
}

TEST_F(MeshEdits, ASurfaceNormalOfLengthZeroIsRefused) {
  const hg::Handle h = wallmesh();
  hg::setappdata(h, "norma", Value::row({0, 0, 0}));
  // The map keys are left out of the comparison because they are dropped before the mesher gets to
  // throw.
  const std::vector<std::string> mapkeys = {"cdata", "cdata1", "cdata2"};
  const Value before = gn::testing::recordbut(h, mapkeys);
  EXPECT_THROW(gn::UpdateSSmesh(h, "size", Value(0.5), w.fig), rt::RuntimeError);
  EXPECT_EQ(gn::testing::recordbut(h, mapkeys), before);
}

}  // namespace
