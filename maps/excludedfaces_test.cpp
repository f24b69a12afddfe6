// The faces a map leaves out: those of the surface the map lies on, with its outer normal.
#include "maps/excludedfaces.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "maps/maps_testutil.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/scenetriangles.hpp"

namespace {

using gn::testing::MapsWindowTest;

// Builds the expected face lists independently of the code under test; both ends are included.
std::vector<double> range(double a, double b) {
  std::vector<double> v;
  for (double k = a; k <= b; ++k) v.push_back(k);
  return v;
}

// Adds to the shared window fixture the means to place a map object on a carrier and to put
// objects with a known number of faces into the scene set, so that expected face numbers can be
// worked out by hand.
struct ExcludedTest : MapsWindowTest {
  hg::Handle ax2() const { return gn::getappdata1(hfig, "axes2D").scalar(); }
  // A map object of kind `type` lying on `carrier` (NaN: free-standing).
  hg::Handle mapon(hg::Handle carrier, const char* type = "Hmesh") const {
    const hg::Handle m = hg::patch(ax2(), {{"Tag", type}});
    hg::setappdata(m, "type", rt::Value(type));
    // An empty "hreal" stands for no carrier; a NaN stored there would be a non-empty value and
    // would take another path.
    hg::setappdata(m, "hreal", std::isnan(carrier) ? rt::Value() : rt::Value(carrier));
    return m;
  }
  // First and last scene face of an object.
  std::array<double, 2> faces(hg::Handle h) const {
    const rt::Matrix ind = rt::Matrix::from_value(gn::getappdata1(hfig, "Indices"));
    for (std::size_t r = 0; r < ind.rows; ++r)
      if (ind(r, 9) == h) return {ind(r, 2), ind(r, 3)};
    // Reports the failure without stopping the test. The returned range 0 to -1 is empty, so
    // range() built from it gives no faces.
    ADD_FAILURE() << "object not in the scene";
    return {0, -1};
  }
  // An object of the scene set with nf flat faces, given straight to the set.
  hg::Handle rawobject(const char* type, std::size_t nf) const {
    // Each face is a separate triangle in the plane z = 1 with its own three points, so nothing is
    // shared and the face count is exactly nf.
    const hg::Handle h = hg::patch(ax2(), {{"Tag", type}});
    hg::setappdata(h, "type", rt::Value(type));
    hg::setappdata(h, "active", 1.0);
    hg::setappdata(h, "couleur", rt::Value::row({0.2, 0.4, 0.6}));
    std::vector<double> X, Y, Z;
    rt::Matrix tri(nf, 3), vnor(nf, 3);
    for (std::size_t f = 0; f < nf; ++f) {
      for (double d : {0.0, 1.0, 0.0}) X.push_back(double(f) + d);
      for (double d : {0.0, 0.0, 1.0}) Y.push_back(d);
      for (int c = 0; c < 3; ++c) {
        Z.push_back(1);
        // Point numbers are 1-based: face f = 2 uses points 7, 8 and 9.
        tri(f, c) = double(3 * f + c + 1);
      }
      vnor(f, 2) = 1;
    }
    // This call enters the triangles into the scene set; before it the object has only its
    // properties. Faces are numbered in the order of such calls, which the STL test depends on.
    gn::updatetriangles(hfig, h, rt::Value::column(X), rt::Value::column(Y), rt::Value::column(Z),
                        tri.to_value(), rt::Value(), vnor.to_value());
    return h;
  }
};

// Face numbers must match exactly, while normals are computed and get a tolerance. The size
// assertion comes first because the loop indexes norma by the size of the result.
void expectresult(const gn::ExcludedFaces& got, const std::vector<double>& indifa,
                  const std::vector<double>& norma, const char* what) {
  EXPECT_EQ(got.indifa.to_doubles(), indifa) << what;
  const std::vector<double> n = got.norma.to_doubles();
  ASSERT_EQ(n.size(), norma.size()) << what;
  for (std::size_t i = 0; i < n.size(); ++i) EXPECT_NEAR(n[i], norma[i], 1e-12) << what;
}

// Both halves matter: a lone NaN for the faces and no normal. The element count is tested first so
// that scalar() is only called on a single value.
bool refused(const gn::ExcludedFaces& r) {
  return r.indifa.numel() == 1 && std::isnan(r.indifa.scalar()) && r.norma.isempty();
}

TEST_F(ExcludedTest, PanelsLeaveOutAllTheirFaces) {
  prism({{10, 10}, {12, 10}, {12, 12}});  // faces before the panels
  gn::createhorizontalpanel(hfig, rt::Matrix({{0, 0}, {3, 0}, {3, 3}, {0, 3}}).to_value(), 0, 1,
                            rt::Value::row({0, 1, 0}), "floor");
  const hg::Handle hp = newest("Hpanel");
  const hg::Handle vp = wall(0, 0, 2, 0);
  const std::array<double, 2> h = faces(hp), v = faces(vp);
  // If the panel began at face 1, a result that forgot the scene offset would still look right.
  ASSERT_GT(h[0], 1);
  const struct {
    const char* what;
    hg::Handle carrier;
    double mesh_normal;
    std::vector<double> indifa, norma;
  } cases[] = {
      {"horizontal panel", hp, 1, range(h[0], h[1]), {0, 0, 1}},
      {"wall carrying on its +1 side", vp, 1, range(v[0], v[1]), {0, 1, 0}},
      {"wall carrying on its -1 side", vp, -1, range(v[0], v[1]), {0, -1, 0}},
  };
  for (const auto& c : cases) {
    // Set anew for each case, since both wall cases use the same carrier and differ only in this
    // sign. The horizontal panel's normal does not depend on it.
    hg::setappdata(c.carrier, "mesh_normal", c.mesh_normal);
    expectresult(gn::facestoremovefromrealobjects(hfig, mapon(c.carrier)), c.indifa, c.norma,
                 c.what);
  }
}

TEST_F(ExcludedTest, PrismRoofAndLastWall) {
  prism({{10, 10}, {12, 10}, {12, 12}});
  const hg::Handle p = prism({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const hg::Handle roof = mapon(p), last = mapon(p), stray = mapon(p);
  const rt::Value nan(NAN);
  // The position in the list selects the surface: the roof first, then one slot for each of the
  // four walls. NaN marks walls without a mesh, and stray is deliberately left out.
  hg::setappdata(p, "mesh_handles", rt::Value::row({roof, nan.scalar(), nan.scalar(),
                                                    nan.scalar(), last}));
  const std::array<double, 2> range0 = faces(p);
  const rt::Matrix vnor = rt::Matrix::from_value(gn::getappdata1(p, "vnor"));
  // Takes the number of the last face with a vertical normal component as the count of roof faces,
  // which works because the roof faces come first in the prism.
  double nro = 0;
  for (std::size_t f = 0; f < vnor.rows; ++f)
    if (vnor(f, 2) != 0) nro = double(f + 1);
  expectresult(gn::facestoremovefromrealobjects(hfig, roof), range(range0[0], range0[0] + nro - 1),
               {0, 0, 1}, "roof");

  // The last wall runs from the last corner back to the first: the plane x = 0.
  const gn::ExcludedFaces w = gn::facestoremovefromrealobjects(hfig, last);
  const std::vector<double> n = w.norma.to_doubles(), f = w.indifa.to_doubles();
  ASSERT_EQ(n.size(), 3u);
  // The sign is left open here; the loop below ties the normal to the ones stored in the scene.
  EXPECT_NEAR(std::abs(n[0]), 1, 1e-12);
  // A rectangular wall is made of two triangles.
  ASSERT_EQ(f.size(), 2u);
  const rt::Matrix F = rt::Matrix::from_value(gn::getappdata1(hfig, "Faces"));
  const rt::Matrix N = rt::Matrix::from_value(gn::getappdata1(hfig, "Fnormals"));
  const std::vector<double> X = gn::getappdata1(hfig, "X").to_doubles();
  // Checks the faces by geometry instead of by number: each must have the returned normal and all
  // three corners on x = 0. Both the face numbers and the point numbers in F are 1-based, hence
  // the two subtractions.
  for (double k : f) {
    const std::size_t r = static_cast<std::size_t>(k) - 1;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(N(r, c), n[c], 1e-12);
      EXPECT_EQ(X[static_cast<std::size_t>(F(r, c)) - 1], 0);
    }
  }
  EXPECT_TRUE(refused(gn::facestoremovefromrealobjects(hfig, stray)))
      << "a mesh its prism does not list";
}

TEST_F(ExcludedTest, StlSelectionFacesFollowTheModelsFirstFace) {
  // A first model of 100 faces pushes the second to start at 101, so the model's own faces 5 and 6
  // must come back as 105 and 106.
  rawobject("STL", 100);
  const hg::Handle stl = rawobject("STL", 8);
  ASSERT_EQ(faces(stl)[0], 101);
  const hg::Handle m = mapon(stl, "Smesh");
  hg::setappdata(m, "ireal", 1.0);
  // With a single row, the linear cell index equals the column index: cell 1 holds the faces and
  // cell 2 the normal. Cell 3 is not needed for the lookup and stays unset.
  rt::Value sel = rt::Value::cell(1, 5);
  sel.set_cell(0, rt::Value("top"));
  sel.set_cell(1, rt::Value::row({5, 6}));
  sel.set_cell(2, rt::Value::row({0, 0, 1}));
  sel.set_cell(4, rt::Value(m));
  hg::setappdata(stl, "mesh_selection", sel);
  expectresult(gn::facestoremovefromrealobjects(hfig, m), {105, 106}, {0, 0, 1}, "STL");
}

TEST_F(ExcludedTest, SolarPanelAndRefusals) {
  const hg::Handle panel = rawobject("Spanel", 2);
  // The panel is its own carrier, so the map object and the carrier are the same handle in the
  // calls below.
  hg::setappdata(panel, "hreal", rt::Value(panel));
  hg::setappdata(panel, "vnor", rt::Matrix{{0, -0.6, 0.8}, {0, -0.6, 0.8}}.to_value());
  const std::array<double, 2> pf = faces(panel);
  expectresult(gn::facestoremovefromrealobjects(hfig, panel), range(pf[0], pf[1]),
               {0, -0.6, 0.8}, "solar panel in the scene");
  // Selected for editing, out of the scene set: an object map with nothing to leave out.
  gn::updatetriangles(hfig, panel);
  hg::setappdata(hfig, "SelectedObject", rt::Value(panel));
  expectresult(gn::facestoremovefromrealobjects(hfig, panel), {0, 0}, {0, -0.6, 0.8},
               "selected solar panel");

  // Clears the selection so that the next case starts without the panel selected.
  hg::setappdata(hfig, "SelectedObject", rt::Value());
  const hg::Handle vp = wall(0, 0, 2, 0);
  const hg::Handle onwall = mapon(vp);
  hg::setappdata(hfig, "SelectedObject", rt::Value(vp));
  // Called without geometry, this takes the wall out of the scene set. The refusal follows from
  // the missing row, since the mesh on it is not a solar panel.
  gn::updatetriangles(hfig, vp);
  EXPECT_TRUE(refused(gn::facestoremovefromrealobjects(hfig, onwall))) << "carrier being edited";

  const hg::Handle hp = rawobject("Hpanel", 1);
  // The panel still has its scene row, so only the "active" flag can cause this refusal.
  hg::setappdata(hp, "active", 0.0);
  EXPECT_TRUE(refused(gn::facestoremovefromrealobjects(hfig, mapon(hp)))) << "carrier off";

  const gn::ExcludedFaces free = gn::facestoremovefromrealobjects(hfig, mapon(NAN));
  EXPECT_TRUE(free.indifa.isempty() && free.norma.isempty()) << "free-standing mesh";
  const hg::Handle gone = rawobject("Hpanel", 1);
  const hg::Handle orphan = mapon(gone);
  // The mesh keeps the old handle in "hreal". It is no longer a valid one, so the result is that
  // of a free-standing mesh and not a refusal.
  hg::delete_object(gone);
  const gn::ExcludedFaces dead = gn::facestoremovefromrealobjects(hfig, orphan);
  EXPECT_TRUE(dead.indifa.isempty() && dead.norma.isempty()) << "carrier deleted";
}

}  // namespace
