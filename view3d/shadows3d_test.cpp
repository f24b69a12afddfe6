// The sun shadows of a 3D window: the ground shadow and the solid shadows cast by its own sun,
// their switches and the cases that draw none.
#include "view3d/shadows3d.hpp"
#include "view3d/visibility3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/appdata.hpp"
#include "ui/titlebox.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/view3d_testutil.hpp"

namespace {

using gn::testing::View3DTest;

// A vertical rectangular panel of two triangles from (0,0) to (4,0), 3 m high.
struct Shadows3D : View3DTest {
  hg::Handle fig = NAN, hs3 = NAN, hs33 = NAN;
  const rt::Value grey = rt::Value::row({0.5, 0.5, 0.5});
  // Builds a complete window state with no shadow drawn yet. The axes are made before guihandles
  // is called, since that lists only the objects existing at the call, and the two shadow patches
  // are looked up last. A test may call this again to get a fresh figure with every key back at
  // these values.
  void SetUp() override {
    View3DTest::SetUp();
    fig = hg::figure({{"Tag", "Gnomara3D"}});
    hg::setappdata(fig, "axes3D", rt::Value(gn::createaxes3d(fig)));
    hg::setappdata(fig, "handles", hg::guihandles(fig));
    hs3 = gn::handleof(fig, "shadows3D");
    hs33 = gn::handleof(fig, "Solidshadows3D");
    for (const auto& [k, v] :
         std::initializer_list<std::pair<const char*, rt::Value>>{
             {"ComputeVisibility", rt::Value(0.0)},
             {"ActiveSun", rt::Value(1.0)},
             {"ProjectionType", rt::Value("stereography")},
             {"Shadow3D", rt::Value(1.0)},
             {"Shadow3DColor", grey},
             {"Shadow3DAlpha", rt::Value(0.5)},
             {"SolidShadows", rt::Value(0.0)},
             {"SolidShadowsColor", grey},
             {"SolidShadowsAlpha", rt::Value(0.1)},
             {"directionS", rt::Value::row({0, 0, 1})},
             {"X", rt::Value::column({0, 4, 4, 0})},
             {"Y", rt::Value::column({0, 0, 0, 0})},
             {"Z", rt::Value::column({0, 0, 3, 3})},
             {"Faces", rt::Matrix({{1, 2, 3}, {1, 3, 4}}).to_value()},
             {"Frontier", rt::Matrix({{1, 2}, {2, 3}, {3, 4}, {4, 1}}).to_value()}})
      hg::setappdata(fig, k, v);
  }
  void set(const char* key, const rt::Value& v) const { hg::setappdata(fig, key, v); }
  static rt::Matrix vertices(hg::Handle p) {
    return rt::Matrix::from_value(hg::get(p, "Vertices"));
  }
  // Both properties must be empty: a patch with vertices left but no faces, or the reverse,
  // doesn't count as emptied.
  static bool empty(hg::Handle p) {
    return hg::get(p, "Faces").isempty() && hg::get(p, "Vertices").isempty();
  }
};

// Compares the drawn ground shadow with the position worked out by trigonometry, for suns from
// straight overhead down to a tenth of a degree above the horizon.
TEST_F(Shadows3D, GroundShadowIsEachVertexCarriedAlongTheSun) {
  struct Case {
    const char* name;
    double elevation, azimuth;  // degrees; azimuth from +y towards +x, the sun's side
  };
  for (const Case& c : {Case{"zenith", 90, 0}, {"south-west at 30", 30, 225},
                        {"east at 10", 10, 90}, {"lowest sun", 0.1, 180}}) {
    SCOPED_TRACE(c.name);
    const double e = c.elevation * M_PI / 180, a = c.azimuth * M_PI / 180;
    // Unit vector towards the sun: x takes the sine of the azimuth and y the cosine, as azimuth 0
    // is +y. South-west at 30 degrees gives about (-0.612, -0.612, 0.5).
    const double d[3] = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
    set("directionS", rt::Value::row({d[0], d[1], d[2]}));
    gn::updateshadows3d(fig);
    const rt::Matrix v = vertices(hs3);
    ASSERT_EQ(v.rows, 4u);
    const std::vector<double> X{0, 4, 4, 0}, Z{0, 0, 3, 3};
    // With the sun at 30 degrees, the corner (4, 0, 3) moves 3 / tan(30) = 5.196 m, so its shadow
    // lies at about (7.674, 3.674, 0). The two corners at height 0 stay where they are.
    for (std::size_t i = 0; i < 4; ++i) {
      // Height H moves H / tan(e) away from the sun; the ground is its own shadow.
      const double away = Z[i] / std::tan(e);
      // The tolerance grows with the distance: at 0.1 degrees the top corners move about 1719 m,
      // where a fixed 1e-9 would ask for more than the rounding of doubles can give.
      EXPECT_NEAR(v(i, 0), X[i] - away * std::sin(a), 1e-9 * (1 + away));
      EXPECT_NEAR(v(i, 1), -away * std::cos(a), 1e-9 * (1 + away));
      EXPECT_EQ(v(i, 2), 0);
    }
    // The shadow keeps the order of the scene's vertices, so the scene's face table serves it
    // unchanged.
    EXPECT_EQ(hg::get(hs3, "Faces"), hg::getappdata(fig, "Faces"));
    EXPECT_EQ(hg::get(hs3, "FaceColor"), grey);
    EXPECT_EQ(hg::get(hs3, "FaceAlpha"), rt::Value(0.5));
    // Drawn face by face, as every patch of the window.
    EXPECT_EQ(hg::get(hs3, "XData").cols(), 2u);
    // SetUp leaves SolidShadows at 0, so the ground shadow alone is drawn.
    EXPECT_TRUE(empty(hs33));
  }
}

// The two switches act independently: the solid shadows must come out the same whether the ground
// shadow is on or off.
TEST_F(Shadows3D, SolidShadowsJoinEachFreeEdgeToItsShadow) {
  set("SolidShadows", rt::Value(1.0));
  set("directionS", rt::Value::row({0, -0.6, 0.8}));
  for (bool ground : {true, false}) {
    SCOPED_TRACE(ground ? "with the ground shadow" : "without the ground shadow");
    set("Shadow3D", rt::Value(ground ? 1.0 : 0.0));
    set("Shadow3DColor", rt::Value::row({0.2, 0.3, 0.4}));
    gn::updateshadows3d(fig);
    const rt::Matrix f = rt::Matrix::from_value(hg::get(hs33, "Faces"));
    // Four frontier edges give two triangles each, hence 8 faces. The 8 vertices are the 4 of the
    // scene followed by their 4 shadows, so the shadow of vertex i has number i + 4.
    ASSERT_EQ(f.rows, 8u);
    EXPECT_EQ(vertices(hs33).rows, 8u);
    // Edge (1, 2): first (1, 4+1, 4+2), then, after all edges, (1, 4+2, 2).
    EXPECT_EQ(f(0, 0), 1);
    EXPECT_EQ(f(0, 1), 5);
    EXPECT_EQ(f(0, 2), 6);
    EXPECT_EQ(f(4, 0), 1);
    EXPECT_EQ(f(4, 1), 6);
    EXPECT_EQ(f(4, 2), 2);
    EXPECT_EQ(hg::get(hs33, "FaceAlpha"), rt::Value(0.1));
    // Turning off the ground shadow empties its patch but must not take the shadow vertices away
    // from the solid one.
    EXPECT_EQ(empty(hs3), !ground);
    // Off, the ground patch still takes the shadow's colour and transparency.
    EXPECT_EQ(hg::get(hs3, "FaceColor"), rt::Value::row({0.2, 0.3, 0.4}));
  }
  set("Frontier", rt::Value());
  // Without frontier edges there is nothing to join to the ground, even though SolidShadows is
  // still on.
  gn::updateshadows3d(fig);
  EXPECT_TRUE(hg::get(hs33, "Faces").isempty());
}

TEST_F(Shadows3D, NoSunNoSunMapOrNoSceneEmptiesBothAndKeepsTheirColours) {
  struct Case {
    const char* key;
    rt::Value value;
  };
  for (const Case& c : {Case{"ActiveSun", rt::Value(0.0)},
                        {"ProjectionType", rt::Value("equivalent")},
                        {"ProjectionType", rt::Value("orthographic")},
                        {"ProjectionType", rt::Value("stereography2")},
                        {"Faces", rt::Value()}}) {
    SCOPED_TRACE(c.key);
    // A new figure for each case, so that the key changed by the case before doesn't also suppress
    // the shadows here.
    SetUp();
    set("SolidShadows", rt::Value(1.0));
    gn::updateshadows3d(fig);
    // The shadow must exist first; otherwise the empty patches below would prove nothing about the
    // second update.
    ASSERT_FALSE(empty(hs3));
    set("Shadow3DColor", rt::Value::row({1, 0, 0}));
    set(c.key, c.value);
    gn::updateshadows3d(fig);
    EXPECT_TRUE(empty(hs3));
    EXPECT_TRUE(empty(hs33));
    // Red was asked for just before the second update, yet the grey of the first one stays: an
    // update that draws no shadow leaves the colour alone.
    EXPECT_EQ(hg::get(hs3, "FaceColor"), grey);
  }
}

// While ComputeVisibility is on, the ground shadow's patch holds the visibility map, and a shadow
// update must not overwrite it with a sun shadow.
TEST_F(Shadows3D, VisibilityModeLeavesThePatchesToTheVisibilityMap) {
  set("ismesh", rt::Value(0.0));
  set("ViewPointPosition", rt::Value::row({2, -4, 1.6}));
  set("VisibilityPlanHeight", rt::Value(0.0));
  set("BackGroundColor", rt::Value::row({1, 1, 1}));
  set("ShowTitle", rt::Value(1.0));
  set("title", gn::createtitlepair(fig, "gnomara3d('Title')"));
  gn::visibility3d(fig);
  // SetUp stored 0 here, so the switch to 1 comes from visibility3d itself.
  ASSERT_EQ(hg::getappdata(fig, "ComputeVisibility"), rt::Value(1.0));
  const rt::Value map = hg::get(hs3, "Vertices");
  // Another sun, even none: the shadow update redraws the same visibility map.
  set("directionS", rt::Value::row({0, -0.6, 0.8}));
  set("ActiveSun", rt::Value(0.0));
  gn::updateshadows3d(fig);
  EXPECT_EQ(hg::get(hs3, "Vertices"), map);
  EXPECT_EQ(hg::get_string(hs3, "Visible"), "on");
  // Redrawing the map must not leave a second target marker beside the first.
  EXPECT_EQ(hg::findall(fig, {{"Tag", rt::Value("VisibilityTarget")}}).size(), 1u);
}

TEST_F(Shadows3D, MissingKeyRaises) {
  // The key is removed, not set to an empty value: a setting that is absent is an error, not a
  // request for a default.
  hg::rmappdata(fig, "Shadow3DAlpha");
  EXPECT_THROW(gn::updateshadows3d(fig), rt::RuntimeError);
}

}  // namespace
