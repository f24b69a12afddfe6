// The scene cut at the view point's height as the main window keeps it.
#include "maps/viewpointmesh.hpp"

#include <gtest/gtest.h>

#include "maps/maps_testutil.hpp"
#include "scene/horizontalpanel.hpp"

namespace {

using gn::testing::MapsWindowTest;

rt::Value key(hg::Handle f, const char* k) { return gn::getappdata1(f, k); }

// The order matters to the height test, which takes index 2 as Z0.
const char* const kCutKeys[] = {"X0", "Y0", "Z0", "Faces0", "Fnormals0", "FaceColors0"};

// The wall reaches from 0 to 3 m, so a plane at 1.5 m passes through its faces and forces new
// vertices.
TEST_F(MapsWindowTest, WallCutAtTheViewPointKeepsItsUpperPart) {
  wall(0, 0, 4, 0);  // 0 to 3 m
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({10, 10, 1.5}));
  gn::updatemesh0(hfig);
  const std::size_t nv = key(hfig, "X").numel();
  const rt::Matrix faces = rt::Matrix::from_value(key(hfig, "Faces0"));
  const std::vector<double> Z0 = key(hfig, "Z0").to_doubles();
  ASSERT_GT(Z0.size(), nv) << "new vertices on the plane follow the scene's";
  for (std::size_t i = nv; i < Z0.size(); ++i) EXPECT_NEAR(Z0[i], 1.5, 1e-9);
  // Faces0 counts vertices from 1, hence the subtraction. A corner below the plane would mean that
  // a lower part was kept.
  for (std::size_t f = 0; f < faces.rows; ++f)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_GE(Z0[faces(f, c) - 1], 1.5);
  EXPECT_EQ(key(hfig, "Fnormals0").rows(), faces.rows);
  const rt::Matrix colours = rt::Matrix::from_value(key(hfig, "FaceColors0"));
  const rt::Matrix ind = rt::Matrix::from_value(key(hfig, "Indices"));
  ASSERT_EQ(colours.rows, faces.rows);
  // The cut faces take the colour held in columns 6 to 8, counted from 0, of the wall's row in
  // Indices.
  for (std::size_t f = 0; f < colours.rows; ++f)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(colours(f, c), ind(0, 6 + c));
}

// Moving the view point sideways at height 1 must rebuild identical tables; raising it to 2 must
// change Z0.
TEST_F(MapsWindowTest, OnlyTheViewPointHeightChangesTheCut) {
  wall(0, 0, 4, 0);
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 5, 1}));
  gn::updatemesh0(hfig);
  std::vector<rt::Value> before;
  for (const char* k : kCutKeys) before.push_back(key(hfig, k));
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({7, -3, 1}));
  gn::updatemesh0(hfig);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(key(hfig, kCutKeys[i]), before[i]);
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({7, -3, 2}));
  gn::updatemesh0(hfig);
  EXPECT_NE(key(hfig, "Z0"), before[2]);
}

// Faces lying in the cutting plane itself do not count as obstacles: the scene has faces, the cut
// has none.
TEST_F(MapsWindowTest, GroundPanelsLieBelowAViewPointOnTheGround) {
  gn::createhorizontalpanel(hfig, rt::Matrix({{0, 0}, {3, 0}, {3, 3}}).to_value(), 0, 0,
                            rt::Value::row({0, 1, 0}), "ground");
  gn::updatemesh0(hfig);
  EXPECT_GT(key(hfig, "Faces").numel(), 0u);
  EXPECT_TRUE(key(hfig, "Faces0").isempty());
  EXPECT_EQ(key(hfig, "Faces0").numel(), key(hfig, "FaceColors0").numel());
}

// The height is changed while updates are off, so a rebuild would show in Z0. The plain call must
// leave it alone and the forced one must not.
TEST_F(MapsWindowTest, NoUpdatesKeepsTheCutUnlessForced) {
  wall(0, 0, 4, 0);
  hg::setappdata(hfig, "NoUpdates", 1.0);
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 5, 2}));
  const rt::Value before = key(hfig, "Z0");
  gn::updatemesh0(hfig);
  EXPECT_EQ(key(hfig, "Z0"), before);
  gn::updatemesh0(hfig, "force");
  EXPECT_NE(key(hfig, "Z0"), before);
}

}  // namespace
