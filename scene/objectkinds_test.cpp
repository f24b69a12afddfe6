/*
 * Checks the plan levels, the naming of new objects, the object lists and the test for mesh links
 * against a small scene window. Objects are bare patches put straight into the plan or 3D axes,
 * with a Tag for the kind, UserData for the name and application data for the record, so no
 * creation function takes part. Lists and names are worked out from what the axes hold at the
 * moment of the call, so the order in which a test makes its patches is part of its input.
 */
#include "scene/objectkinds.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/format.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace {

class ObjectKinds : public ::testing::Test {
 protected:
  // A plan object of a kind and name, as the creation functions leave it.
  hg::Handle plan(const char* kind, const char* name = "") {
    return hg::patch(w.ax2, {{"Tag", kind}, {"UserData", name}});
  }
  std::vector<hg::Handle> list(const rt::Value& v) { return hg::handles_of(v); }

  // Members are built in the order of declaration, so the headless application exists before the
  // window is made and outlives it; swapping the two would break that.
  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
};

TEST_F(ObjectKinds, PlanLevels) {
  struct Case {
    const char* name;
    double level;
  };
  // The loop cannot notice a level that has no row here; the count of 18 below does, so a new
  // level needs both a row and a higher count.
  for (const Case& c : {Case{"Hfond", -1000},
                        {"Himage", 0},
                        {"Hshadow", 270},
                        {"Hgrille", 500},
                        {"Htext", 800},
                        {"Haxes", 950},
                        {"HShadowCopy", 200},
                        {"Hmesh", 250},
                        {"Hobjects", 300},
                        {"Hgroups", 220},
                        {"HSelectedobject", 350},
                        {"Hcopieobjet", 400},
                        {"Hboussole", 900},
                        {"Hpointdevue", 1000},
                        {"Hcentrerotation", 1200},
                        {"Hpointdecontrole", 1300},
                        {"Hconstruction", 1500},
                        {"Hgluepoint", 2000}})
    EXPECT_EQ(gn::getdefaultvalue(c.name), rt::Value(c.level)) << c.name;
  // "Hcopie" is the beginning of "Hcopieobjet", so this holds only while names are compared whole.
  EXPECT_TRUE(gn::getdefaultvalue("Hcopie").isempty());
  EXPECT_TRUE(gn::getdefaultvalue("hobjects").isempty()) << "names are case-sensitive";
  const rt::Value all = gn::getdefaultvalue();
  // An ASSERT, because it ends the test on a wrong count before front() and back() are taken of a
  // list that may be empty.
  ASSERT_EQ(all.field_names().size(), 18u);
  EXPECT_EQ(all.field_names().front(), "Hfond");
  EXPECT_EQ(all.field_names().back(), "Hgluepoint");
}

TEST_F(ObjectKinds, NewNameTakesTheFirstFreeNumber) {
  EXPECT_EQ(gn::newname(w.fig, "Prism"), "Prism0001");
  plan("Prism", "Prism0001");
  plan("Prism", "Prism0003");
  // 0001 and 0003 are taken, so the gap at 0002 is filled; the count does not go on from the
  // highest number.
  EXPECT_EQ(gn::newname(w.fig, "Prism"), "Prism0002");
  plan("Hpanel", "hpanel0001");
  EXPECT_EQ(gn::newname(w.fig, "Hpanel"), "Hpanel0001")
      << "names are compared whole and case-sensitively";
  // Names of any named kind block, value markers and untagged objects do not.
  plan("Image", "Vpanel0001");
  // The image above blocks Vpanel0001 although it is no Vpanel, while this marker leaves 0002
  // free, hence the expected Vpanel0002.
  plan("ValueAtPoint", "Vpanel0002");
  hg::line(w.ax2, {{"UserData", "Vpanel0003"}});
  EXPECT_EQ(gn::newname(w.fig, "Vpanel"), "Vpanel0002");
}

TEST_F(ObjectKinds, NewNameGoesPastTenThousandRatherThanReturnATakenName) {
  // %04i pads to at least four digits and does not cut, so the names run from Hmesh0001 through
  // Hmesh9999 to Hmesh10001.
  for (int i = 1; i <= 10001; ++i)
    plan("Hmesh", ("Hmesh" + rt::sprintf("%04i", {rt::Value(i)})).c_str());
  EXPECT_EQ(gn::newname(w.fig, "Hmesh"), "Hmesh10002");
}

TEST_F(ObjectKinds, NewNameCheckKeepsAFreeNameOnly) {
  EXPECT_EQ(gn::newname(w.fig, "Garden", "check"), rt::Value("Garden"));
  plan("Hpanel", "Garden");
  EXPECT_TRUE(gn::newname(w.fig, "Garden", "check").isempty());
  plan("ValueAtPoint", "Marker");
  // A value marker does not count as bearing a name here either, so the name comes back unchanged.
  EXPECT_EQ(gn::newname(w.fig, "Marker", "check"), rt::Value("Marker"));
}

TEST_F(ObjectKinds, ListsGoKindByKindInTheirOrder) {
  // Kinds are made interleaved and the two panels apart, so a list that merely followed the order
  // of creation would fail.
  const hg::Handle image = plan("Image");
  const hg::Handle p1 = plan("Hpanel");
  const hg::Handle marker = plan("ValueAtPoint");
  const hg::Handle frontier = plan("STLfrontier");
  const hg::Handle stl = plan("STL");
  const hg::Handle p2 = plan("Hpanel");
  const hg::Handle text = hg::text(w.ax2, {{"Tag", "ValueAtPointText"}});
  plan("Group");
  const hg::Handle wall3 = hg::patch(w.ax3, {{"Tag", "Vpanel"}});
  hg::patch(w.ax3, {{"Tag", "ValueAtPoint"}});
  const hg::Handle image3 = hg::surface(w.ax3, {{"Tag", "Image"}});

  // Within a kind, as the axes list their children: newest first.
  EXPECT_EQ(list(gn::listobjects2d(w.fig)), (std::vector<hg::Handle>{p2, p1, stl, image, marker}));
  // The full list adds the frontier right after the STL objects and the marker's text at the end;
  // the Group patch appears in neither list.
  EXPECT_EQ(list(gn::listallobjects2d(w.fig)),
            (std::vector<hg::Handle>{p2, p1, stl, frontier, image, marker, text}));
  EXPECT_EQ(list(gn::listobjects3d(w.fig)), (std::vector<hg::Handle>{wall3, image3}));
  EXPECT_EQ(gn::listobjects2d(w.fig).dims(), (rt::Dims{5, 1}));
  hg::set(w.fig, "Visible", "on");
  EXPECT_EQ(gn::listobjects2d(), gn::listobjects2d(w.fig)) << "the current figure";
}

TEST_F(ObjectKinds, AWindowWithoutObjectsListsNothing) {
  for (const rt::Value& l :
       {gn::listobjects2d(w.fig), gn::listobjects3d(w.fig), gn::listallobjects2d(w.fig)})
    EXPECT_TRUE(l.isempty());
}

TEST_F(ObjectKinds, LinkedObjects) {
  const hg::Handle mesh = plan("Hmesh");
  // Deleted at once, which leaves a number that was a handle and no longer is one.
  const hg::Handle dead = hg::patch(w.ax2);
  hg::delete_object(dead);
  const auto record = [&](const char* kind, const char* key, rt::Value v) {
    const hg::Handle h = plan(kind);
    hg::setappdata(h, "type", kind);
    // An empty key means that only the type is stored, as the Smesh and Image cases need.
    if (*key) hg::setappdata(h, key, std::move(v));
    return h;
  };
  // The mesh handles sit in the fifth column, one row per selection. Cells are numbered down the
  // columns, so in this 2 x 5 cell row 1 is index 0 + 4 * 2 = 8 and row 2 is index 9; only the
  // second holds a live mesh.
  rt::Value selection = rt::Value::cell(2, 5);
  selection.set_cell(0 + 4 * 2, rt::Value(dead));
  selection.set_cell(1 + 4 * 2, rt::Value(mesh));
  rt::Value deadselection = rt::Value::cell(1, 5);
  deadselection.set_cell(4, rt::Value(dead));
  struct Case {
    const char* what;
    hg::Handle h;
    double linked;
  };
  // One live handle is enough for a panel or an STL object, and deleted handles or NaN beside it
  // do no harm. Hmesh and Vmesh depend on the object in hreal instead, Smesh counts without any
  // key, and Spanel gives 0 even with a live mesh.
  const std::vector<Case> cases{
      {"panel with a live mesh", record("Hpanel", "mesh_handles", rt::Value::row({dead, mesh})), 1},
      {"panel whose mesh was deleted",
       record("Vpanel", "mesh_handles", rt::Value::row({dead, NAN})), 0},
      {"prism without meshes", record("Prism", "mesh_handles", rt::Value()), 0},
      {"STL with a live mesh on its second selection", record("STL", "mesh_selection", selection),
       1},
      {"STL with only deleted meshes", record("STL", "mesh_selection", deadselection), 0},
      {"mesh on a live object", record("Vmesh", "hreal", rt::Value(mesh)), 1},
      {"mesh on a deleted object", record("Hmesh", "hreal", rt::Value(dead)), 0},
      {"surface mesh, whatever it holds", record("Smesh", "", rt::Value()), 1},
      {"image", record("Image", "", rt::Value()), 0},
      {"solar panel", record("Spanel", "mesh_handles", rt::Value(mesh)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gn::islinkedobject(c.h), c.linked) << c.what;
}

}  // namespace
