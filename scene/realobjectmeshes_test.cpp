// Measuring meshes laid on panels, prism faces and STL face selections: where they lie, their
// names, the ties on both sides, surface meshes with holes, and the refusal of ambiguous names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh/contours.hpp"
#include "mesh/planoutline.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/stlobject.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::newest;
using gn::testing::points;

// A horizontal ring at z = 2 (the square 0..3 less the square 1..2) as eight triangles, among
// vertices that no face uses.
struct Ring {
  // Each row of faces holds three vertex numbers counted from 1, as in an STL record; each row of
  // vertices holds x, y and z.
  rt::Matrix faces, vertices;
};
Ring ring() {
  Ring r;
  r.vertices = rt::Matrix(
      {{0, 0, 2}, {3, 0, 2}, {3, 3, 2}, {0, 3, 2}, {1, 1, 2}, {2, 1, 2}, {2, 2, 2}, {1, 2, 2}});
  // Twenty stray vertices bring the total to 28, so a mesh that kept the whole vertex table would
  // be told from one that kept the ring's 8.
  for (int k = 0; k < 20; ++k) r.vertices.append_row({9, 9, 9});
  // Outer corners are numbers 1 to 4 and inner ones 5 to 8; each turn fills the strip along one
  // side with two triangles. The modulo closes the ring: i = 3 gives o = 4, o1 = 1, n = 8, n1 = 5,
  // hence the triangles (4, 1, 5) and (4, 5, 8).
  for (int i = 0; i < 4; ++i) {
    const double o = i + 1, o1 = (i + 1) % 4 + 1, n = i + 5, n1 = (i + 1) % 4 + 5;
    r.faces.append_row({o, o1, n1});
    r.faces.append_row({o, n1, n});
  }
  return r;
}

class RealObjectMeshes : public ::testing::Test {
 protected:
  rt::Value key(hg::Handle h, const char* k) const { return hg::getappdata(h, k); }
  std::vector<double> values(hg::Handle h, const char* k) const { return key(h, k).to_doubles(); }
  static double lo(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double hi(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
  std::size_t objects() const { return hg::allchild(w.ax2).size(); }
  // Counts the closed contours of a mesh from its triangles. The contour list is read as holding
  // one zero more than it has loops, so three zeros mean two loops; an empty list is answered
  // first, as it would otherwise give -1.
  int loops(hg::Handle h) const {
    const std::vector<int> c =
        gn::mesh_contours(gn::mesh_edgetabletri(rt::Matrix::from_value(key(h, "tri"))));
    return c.empty() ? 0 : static_cast<int>(std::count(c.begin(), c.end(), 0)) - 1;
  }
  // The STL model of the given faces, selection 1 being all of them, its selection normal n.
  hg::Handle stl(const Ring& r, const std::vector<double>& n, double alpha = 0) {
    gn::createstl(w.fig, gn::testing::stlrecord("Roof", r.faces, r.vertices, n, alpha));
    // The first object tagged STL is returned, so a test that makes a second model in the same
    // window relies on allchild listing the newest first.
    for (hg::Handle h : hg::allchild(w.ax2))
      if (hg::get_string(h, "Tag") == "STL") return h;
    return 0;
  }

  // Declared before the window because members are built in this order and destroyed in reverse:
  // the application must exist before the window and outlast it.
  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
};

TEST_F(RealObjectMeshes, APrismMeshedWholeGetsItsRoofAndEverySideInOrder) {
  // The height is read when the prism is made, so it has to be set first; the roof altitude and
  // the wall tops below follow from it.
  hg::setappdata(w.fig, "ObjectHeight", 6.0);
  gn::createprism(w.fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  const hg::Handle p = newest(w.ax2);
  gn::createmeshonprism(w.fig, p);
  // Slot 0 is the roof and slot k is side k, the same order as the names.
  const std::vector<hg::Handle> meshes = hg::handles_of(key(p, "mesh_handles"));
  ASSERT_EQ(meshes.size(), 5u);
  const std::vector<std::string> names{"Prism0001_mesh_roof", "Prism0001_mesh_face1",
                                       "Prism0001_mesh_face2", "Prism0001_mesh_face3",
                                       "Prism0001_mesh_face4"};
  EXPECT_EQ(key(p, "mesh_names").cellstr_items(), names);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(key(meshes[i], "nom"), rt::Value(names[i]));
    EXPECT_EQ(key(meshes[i], "hreal"), rt::Value(p)) << names[i];
    // With HitTest off, clicks in the 3D view pass through the mesh.
    EXPECT_EQ(hg::get_string(key(meshes[i], "handle3D").scalar(), "HitTest"), "off");
  }
  EXPECT_EQ(key(meshes[0], "type"), rt::Value("Hmesh"));
  EXPECT_EQ(key(meshes[0], "altitude"), rt::Value(6.0));
  EXPECT_EQ(lo(values(meshes[0], "Z")), 6.0);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(key(meshes[i], "type"), rt::Value("Vmesh"));
    // Wall points are set back 0.001 from the edges: a wall from 0 to 6 has them between 0.001 and
    // 5.999.
    EXPECT_NEAR(lo(values(meshes[i], "Z")), 0.001, 1e-9);
    EXPECT_NEAR(hi(values(meshes[i], "Z")), 5.999, 1e-9);
  }
  EXPECT_EQ(key(meshes[4], "polygone"), points({{0, 4}, {0, 0}})) << "side 4 closes the outline";
  EXPECT_EQ(gn::islinkedobject(p), 1.0);
  EXPECT_EQ(gn::islinkedobject(meshes[2]), 1.0);
}

TEST_F(RealObjectMeshes, MeshingOneSideLeavesTheOtherFacesFree) {
  gn::createprism(w.fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  const hg::Handle p = newest(w.ax2);
  // Id 3 is side 2, which runs from vertex 2 at (4, 0) to vertex 3 at (4, 4) and fills slot 2.
  gn::createmeshonprism(w.fig, p, 3);
  const std::vector<double> h = values(p, "mesh_handles");
  ASSERT_EQ(h.size(), 5u);
  // The list has its full length of one roof and four sides from the first mesh on; NaN marks a
  // face not yet meshed, and its name stays empty.
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_TRUE(std::isnan(h[i])) << i;
  EXPECT_EQ(key(h[2], "nom"), rt::Value("Prism0001_mesh_face2"));
  EXPECT_EQ(key(h[2], "polygone"), points({{4, 0}, {4, 4}}));
  const rt::Value names = key(p, "mesh_names");
  EXPECT_TRUE(names.cell_at(0).isempty());
  EXPECT_EQ(names.cell_at(2), rt::Value("Prism0001_mesh_face2"));
  // Four sides and a roof allow ids 1 to 5, so 6 is the first one out of range.
  EXPECT_THROW(gn::createmeshonprism(w.fig, p, 6), rt::RuntimeError);
}

TEST_F(RealObjectMeshes, PanelsGetOneMeshInTheirPlaneNamedAfterThem) {
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  const hg::Handle hp = newest(w.ax2);
  gn::createmeshonhpanel(w.fig, hp);
  const hg::Handle hm = key(hp, "mesh_handles").scalar();
  EXPECT_EQ(key(hm, "nom"), rt::Value("Hpanel0001_mesh"));
  EXPECT_EQ(key(hp, "mesh_names"), rt::Value::cell_row({rt::Value("Hpanel0001_mesh")}));
  EXPECT_EQ(key(hm, "altitude"), rt::Value(3.0));
  EXPECT_EQ(key(hm, "hreal"), rt::Value(hp));

  // The wall stands on altitude 1 and is 2 high, so its points, set back by 0.001, lie between
  // 1.001 and 2.999.
  gn::createverticalpanel(w.fig, points({{0, 0}, {5, 0}}), 1, 2, rt::Value::row({0, 0, 1}), "W");
  const hg::Handle vp = newest(w.ax2);
  gn::createmeshonvpanel(w.fig, vp);
  const hg::Handle vm = key(vp, "mesh_handles").scalar();
  EXPECT_EQ(key(vm, "nom"), rt::Value("W_mesh"));
  EXPECT_EQ(key(vm, "height"), rt::Value(2.0));
  EXPECT_NEAR(lo(values(vm, "Z")), 1.001, 1e-9);
  EXPECT_NEAR(hi(values(vm, "Z")), 2.999, 1e-9);
}

TEST_F(RealObjectMeshes, ATakenNameNeverTiesAMeshToTheWrongObject) {
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  const hg::Handle hp = newest(w.ax2);
  // Another object already bears the name the panel's mesh would get.
  gn::createhorizontalmesh(w.fig, points({{10, 0}, {14, 0}, {14, 4}}), rt::Value(),
                           "Hpanel0001_mesh", 0, rt::Value(), rt::Value());
  // Counted after the other mesh is made, so that the comparison shows whether the refused call
  // left anything behind.
  std::size_t n = objects();
  EXPECT_THROW(gn::createmeshonhpanel(w.fig, hp), rt::RuntimeError);
  EXPECT_TRUE(key(hp, "mesh_handles").isempty());
  EXPECT_EQ(objects(), n);

  gn::createprism(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  const hg::Handle p = newest(w.ax2);
  // The taken name belongs to the last side. Checking names one face at a time would already have
  // made the roof and sides 1 and 2 before failing; the unchanged count proves that all names are
  // checked first.
  gn::createhorizontalmesh(w.fig, points({{10, 0}, {14, 0}, {14, 4}}), rt::Value(),
                           "Prism0001_mesh_face3", 0, rt::Value(), rt::Value());
  n = objects();
  EXPECT_THROW(gn::createmeshonprism(w.fig, p), rt::RuntimeError);
  EXPECT_EQ(objects(), n) << "no face meshed when one of them cannot be";
  EXPECT_TRUE(key(p, "mesh_handles").isempty());

  // A meshed face cannot be meshed a second time under the same name either.
  gn::createmeshonprism(w.fig, p, 1);
  // The roof's name is now borne by its own mesh, which counts as taken like any other.
  EXPECT_THROW(gn::createmeshonprism(w.fig, p, 1), rt::RuntimeError);
}

TEST_F(RealObjectMeshes, AFlatPrismCarriesNoWallMeshes) {
  hg::setappdata(w.fig, "ObjectHeight", 0.0);
  gn::createprism(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  const hg::Handle p = newest(w.ax2);
  const std::size_t n = objects();
  // Meshing the whole prism is refused too, rather than giving a roof alone: walls of height 0
  // have no surface to mesh, and the object count must not move.
  EXPECT_THROW(gn::createmeshonprism(w.fig, p), rt::RuntimeError);
  EXPECT_THROW(gn::createmeshonprism(w.fig, p, 2), rt::RuntimeError);
  EXPECT_EQ(objects(), n);
}

TEST_F(RealObjectMeshes, ASurfaceMeshOnARingHasOneHoleAndUsesOnlyTheSelectedVertices) {
  const hg::Handle m = stl(ring(), {0, 0, 1});
  gn::createmeshonstlface(w.fig, m, 1);
  const rt::Value sel = key(m, "mesh_selection");
  // Cells are counted from 0 here, so cell 4 is column 5 of the selection, where the mesh's handle
  // is kept.
  const hg::Handle s = sel.cell_at(4).scalar();
  EXPECT_EQ(key(s, "nom"), rt::Value("Roof_selection1_mesh"));
  EXPECT_EQ(key(s, "type"), rt::Value("Smesh"));
  EXPECT_EQ(key(s, "hreal"), rt::Value(m));
  EXPECT_EQ(key(s, "ireal"), rt::Value(1.0));
  // Only the 8 vertices the faces use are kept, and the triangles are numbered afresh within them,
  // so the highest number is 8 as well.
  EXPECT_EQ(key(s, "vertices0").rows(), 8u);
  EXPECT_EQ(hi(values(s, "tri0")), 8.0);
  EXPECT_EQ(key(s, "tabc").cols(), 4u);
  EXPECT_EQ(loops(s), 2) << "the outline and one hole";
  const std::vector<double> X = values(s, "X"), Y = values(s, "Y"), Z = values(s, "Z");
  EXPECT_EQ(lo(Z), 2.0);
  EXPECT_EQ(hi(Z), 2.0);
  // A point fails only when both x and y lie inside the hole; the bounds are drawn in by 0.0009 so
  // that rounding at the hole's edge does not count.
  for (std::size_t i = 0; i < X.size(); ++i)
    EXPECT_FALSE(X[i] > 1.0009 && X[i] < 1.9991 && Y[i] > 1.0009 && Y[i] < 1.9991);
  EXPECT_EQ(hg::get_string(key(s, "handle3D").scalar(), "HitTest"), "off");
  EXPECT_EQ(gn::islinkedobject(m), 1.0);

  // From its record: the stored triangles, the frame tables computed again.
  rt::Value rec = gn::testing::storedrecord(s);
  // A size of 0.01 would give a far denser mesh on a ring 3 wide if the surface were meshed again,
  // so equal triangles below show that the stored ones were used.
  rec.set_field("size", 0.01);
  rec.remove_field("X2");
  rec.remove_field("eevol");
  const hg::Handle again = gn::createsurfacemesh(w.fig, rec);
  EXPECT_EQ(key(again, "tri"), key(s, "tri"));
  EXPECT_EQ(key(again, "X2"), key(s, "X2"));
  // A zero vector gives the surface no direction, so the record must be refused.
  rec.set_field("norma", rt::Value::row({0, 0, 0}));
  EXPECT_THROW(gn::createsurfacemesh(w.fig, rec), rt::RuntimeError);
}

// Turning by alpha = 90 degrees about the vertical takes (1, 0, 0) to (0, 1, 0); the case alpha =
// 0 must leave the normal alone.
TEST_F(RealObjectMeshes, ASelectionNormalTurnsWithItsModel) {
  struct Case {
    double alpha;
    std::vector<double> stored, turned;
  };
  // A standing square in the plane x = 1, facing +x in the model's own frame.
  Ring wall;
  wall.vertices = rt::Matrix({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}});
  wall.faces = rt::Matrix({{1, 2, 3}, {1, 3, 4}});
  for (const Case& c : {Case{90, {1, 0, 0}, {0, 1, 0}}, Case{0, {1, 0, 0}, {1, 0, 0}}}) {
    const hg::Handle m = stl(wall, c.stored, c.alpha);
    // Both models live in one window and come from the same record, so their selections would
    // share a name and the second mesh would be refused. The mesh is named after cell 0 of the
    // selection, which therefore has to be renamed along with the model.
    hg::setappdata(m, "nom", "Model" + std::to_string(static_cast<int>(c.alpha)));
    rt::Value sel = key(m, "mesh_selection");
    sel.set_cell(0, hg::getappdata(m, "nom").str() + "_selection1");
    hg::setappdata(m, "mesh_selection", sel);
    gn::createmeshonstlface(w.fig, m, 1);
    const hg::Handle s = key(m, "mesh_selection").cell_at(4).scalar();
    const std::vector<double> n = values(s, "norma");
    // A tolerance is needed because the cosine of 90 degrees is not exactly zero in floating
    // point.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(n[k], c.turned[k], 1e-12) << c.alpha;
    // Only the unturned model still lies in the plane x = 1; turned by 90 degrees the wall lies in
    // y = 1 and the x checks would not hold.
    if (c.alpha == 0) {
      // Made in the wall's own plane x = 1, set back inside its outline.
      EXPECT_NEAR(lo(values(s, "X")), 1, 1e-12);
      EXPECT_NEAR(hi(values(s, "X")), 1, 1e-12);
      EXPECT_NEAR(lo(values(s, "Z")), 0.001, 1e-9);
    }
  }
}

}  // namespace
