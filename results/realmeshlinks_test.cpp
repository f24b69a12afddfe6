// Ties remade by name in a freshly built scene: panels and prisms, STL selections, names that
// answer no mesh or several, and scenes without meshes.
#include "results/realmeshlinks.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

const double kNaN = std::nan("");

// Members are built in the order they are declared: the application first, then the figure, then
// the axes inside it. The constructor body then stores the axes under the key that
// updaterealmeshes reads.
struct RealMeshLinks : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::Handle ax2 = hg::axes(fig);
  RealMeshLinks() { hg::setappdata(fig, "axes2D", rt::Value(ax2)); }

  hg::Handle object(const char* tag, const char* nom) {
    const hg::Handle h = hg::patch(ax2, {{"Tag", tag}});
    hg::setappdata(h, "type", rt::Value(tag));
    hg::setappdata(h, "nom", rt::Value(nom));
    return h;
  }
  // hreal starts as NaN, so a test that finds an object there knows the relinking wrote it.
  hg::Handle mesh(const char* tag, const char* nom) {
    const hg::Handle h = object(tag, nom);
    hg::setappdata(h, "hreal", rt::Value(kNaN));
    return h;
  }
  // A real object listing meshes by name, each entry a stale number or NaN.
  hg::Handle carrier(const char* tag, const char* nom, const std::vector<double>& handles,
                     const std::vector<std::string>& names) {
    const hg::Handle h = object(tag, nom);
    hg::setappdata(h, "mesh_handles", rt::Value::column(handles));
    rt::Value n = rt::Value::cell(names.size(), 1);
    // An empty string in the argument becomes an empty value, the form a slot without a mesh has
    // in the list of names.
    for (std::size_t i = 0; i < names.size(); ++i)
      n.set_cell(i, names[i].empty() ? rt::Value() : rt::Value(names[i]));
    hg::setappdata(h, "mesh_names", n);
    return h;
  }
  hg::Handle stl(const std::vector<std::string>& groups, const std::vector<double>& column5) {
    const hg::Handle h = object("STL", "Model");
    const std::size_t n = groups.size();
    // Column 1 holds the group names and column 5 the mesh handles; the three columns between are
    // left empty, as relinkstl does not read them.
    rt::Value sel = rt::Value::cell(n, 5);
    for (std::size_t r = 0; r < n; ++r) {
      sel.set_cell(r, rt::Value(groups[r]));
      for (std::size_t c = 1; c < 4; ++c) sel.set_cell(r + c * n, rt::Value());
      sel.set_cell(r + 4 * n, rt::Value(column5[r]));
    }
    hg::setappdata(h, "mesh_selection", sel);
    return h;
  }
  static double column5(hg::Handle h, std::size_t r) {
    const rt::Value sel = hg::getappdata(h, "mesh_selection");
    // Row r of column 5 lies at r + 4 * rows because cells are counted column by column.
    return sel.cell_at(r + 4 * sel.rows()).scalar();
  }
};

// The numbers 1e9 and 2e9 stand for handles of an earlier scene. They must be replaced by name,
// while the NaN slots between them stay NaN and are not reported.
TEST_F(RealMeshLinks, UniqueNamesTieBothSides) {
  const hg::Handle roof = mesh("Hmesh", "P_mesh_roof");
  const hg::Handle face2 = mesh("Vmesh", "P_mesh_face2 ");  // trailing blanks do not count
  const hg::Handle prism = carrier("Prism", "P", {1e9, kNaN, 2e9, kNaN},
                                   {"P_mesh_roof", "", "P_mesh_face2", ""});
  EXPECT_TRUE(gn::updaterealmeshes(fig).empty());
  const std::vector<double> h = hg::getappdata(prism, "mesh_handles").to_doubles();
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0], roof);
  EXPECT_TRUE(std::isnan(h[1]));
  EXPECT_EQ(h[2], face2);
  EXPECT_TRUE(std::isnan(h[3]));
  // The list must keep its shape, a column of four, and not only its values.
  EXPECT_EQ(hg::getappdata(prism, "mesh_handles").dims(), (std::vector<std::size_t>{4, 1}));
  EXPECT_EQ(hg::getappdata(roof, "hreal"), rt::Value(prism));
  EXPECT_EQ(hg::getappdata(face2, "hreal"), rt::Value(prism));
}

// A names a duplicate, B one good and one absent mesh, C an empty slot and an absent mesh. B
// therefore keeps its lists with one slot cleared, while A and C end with no tie.
TEST_F(RealMeshLinks, NamesAnsweringNoneOrSeveralMeshesAreDropped) {
  mesh("Hmesh", "twice");
  mesh("Vmesh", "twice");
  const hg::Handle kept = mesh("Hmesh", "B_mesh");
  const hg::Handle a = carrier("Hpanel", "A", {5}, {"twice"});
  const hg::Handle b = carrier("Vpanel", "B", {5, 6}, {"B_mesh", "gone"});
  const hg::Handle c = carrier("Prism", "C", {kNaN, 7}, {"", "nothing"});
  const std::vector<gn::UnmadeTie> unmade = gn::updaterealmeshes(fig);
  // Every object none of whose entries is found loses both lists.
  for (hg::Handle h : {a, c}) {
    EXPECT_TRUE(hg::getappdata(h, "mesh_handles").isempty());
    EXPECT_TRUE(hg::getappdata(h, "mesh_names").isempty());
  }
  const std::vector<double> hb = hg::getappdata(b, "mesh_handles").to_doubles();
  EXPECT_EQ(hb[0], kept);
  EXPECT_TRUE(std::isnan(hb[1]));
  // The name of a failed slot is cleared together with its handle.
  EXPECT_TRUE(hg::getappdata(b, "mesh_names").cell_at(1).isempty());
  // Three and not four: the NaN slot of C is no failed tie.
  ASSERT_EQ(unmade.size(), 3u);
  std::vector<std::string> said;
  for (const gn::UnmadeTie& t : unmade) said.push_back(t.object + ":" + t.mesh);
  // Sorted so that the test does not depend on the order in which objects are visited.
  std::sort(said.begin(), said.end());
  EXPECT_EQ(said, (std::vector<std::string>{"A:twice", "B:gone", "C:nothing"}));
}

// "roof" finds its mesh, "wall" has none and is reported, and "floor" is NaN from the start and so
// is left out of the report.
TEST_F(RealMeshLinks, StlGroupsAreTiedByTheirNameAndMesh) {
  const hg::Handle roof = mesh("Smesh", "roof_mesh");
  // This name lacks the "_mesh" ending, so none of the groups can reach it.
  mesh("Smesh", "roof2");
  const hg::Handle m = stl({"roof", "wall", "floor"}, {1e9, 2e9, kNaN});
  const std::vector<gn::UnmadeTie> unmade = gn::updaterealmeshes(fig);
  EXPECT_EQ(column5(m, 0), roof);
  EXPECT_TRUE(std::isnan(column5(m, 1)));
  EXPECT_TRUE(std::isnan(column5(m, 2)));
  // A failed row loses its handle but keeps its group name.
  EXPECT_EQ(hg::getappdata(m, "mesh_selection").cell_at(1).str(), "wall");
  EXPECT_EQ(hg::getappdata(roof, "hreal"), rt::Value(m));
  ASSERT_EQ(unmade.size(), 1u);
  // The report gives the derived mesh name, not the group name.
  EXPECT_EQ(unmade[0].mesh, "wall_mesh");
}

// With no mesh to match, the stale numbers 5 and 9 must survive; dropping them would turn a scene
// without meshes into one without ties.
TEST_F(RealMeshLinks, ASceneWithoutMeshesChangesNothing) {
  const hg::Handle p = carrier("Hpanel", "A", {5}, {"A_mesh"});
  const hg::Handle m = stl({"roof"}, {9});
  EXPECT_TRUE(gn::updaterealmeshes(fig).empty());
  EXPECT_EQ(hg::getappdata(p, "mesh_handles"), rt::Value::column({5}));
  EXPECT_EQ(column5(m, 0), 9);
}

}  // namespace
