// The sky chart in relief: its name, the height range of the relief, and the window opened by
// the key @ of a real main window.
#include "projections/skychart3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "projections/snapshot_testutil.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::getappdata1;

// The second case has a digit at the end, to show that only the first letter changes.
TEST(SkyChart3D, NameCapitalisesTheFirstLetterOfTheProjection) {
  struct Case {
    const char* type;
    const char* name;
  };
  for (const Case& c : {Case{"equivalent", "Equivalent projection in 3D space"},
                        Case{"stereography2", "Stereography2 projection in 3D space"},
                        Case{"orthographic", "Orthographic projection in 3D space"}})
    EXPECT_EQ(gn::projection3dname(c.type), c.name);
}

TEST(SkyChart3D, ReliefRangeIsAlwaysAValidInterval) {
  struct Case {
    const char* what;
    rt::Matrix vertices;
    double zmin, zmax;
  };
  const double nan = NAN;
  // In the last case the NaN row is skipped, which leaves the single depth -2. That counts as flat
  // and is widened by one unit to -2 to -1, just as the flat mask at -1 becomes -1 to 0.
  for (const Case& c : {Case{"depths", rt::Matrix({{0, 0, -5}, {1, 0, -1}, {0, 1, -3}}), -5, -1},
                        Case{"flat mask", rt::Matrix({{0, 0, -1}, {1, 0, -1}}), -1, 0},
                        Case{"no vertex", rt::Matrix(0, 3), 0, 1},
                        Case{"NaN breaks skipped", rt::Matrix({{0, 0, nan}, {1, 0, -2}}), -2, -1}}) {
    const gn::ReliefRange r = gn::reliefrange(c.vertices);
    EXPECT_EQ(r.zmin, c.zmin) << c.what;
    EXPECT_EQ(r.zmax, c.zmax) << c.what;
  }
}

// Drives the window through the key, as a user would, and compares it with the chart of the main
// window it came from.
struct SkyChart3DWindow : gn::testing::SnapshotWindowTest {
  // Gives NaN when the key opened no window, so callers check the handle first.
  hg::Handle open() {
    app.key(fig, '@');
    return newest("Projection3D");
  }
  // The mask in the main window's own chart, not the copy in the relief window. at(0) throws when
  // there is none, so prisms must have run before.
  hg::Handle chartmask() const {
    return hg::findall(getappdata1(fig, "axesS").scalar(), {{"Tag", rt::Value("masks")}}).at(0);
  }
  static std::size_t tagged(hg::Handle ax, const char* tag) {
    return hg::findall(ax, {{"Tag", rt::Value(tag)}}).size();
  }
};

// No prism is built, so the scene has no faces and viewprojection3d returns before it creates a
// figure.
TEST_F(SkyChart3DWindow, NothingOpensForAnEmptyScene) {
  EXPECT_FALSE(hg::ishandle(open()));
}

TEST_F(SkyChart3DWindow, TheMasksInReliefInsideACylinder) {
  // The projection type and background are set before prisms, which brings the masks up to date,
  // and before the window reads both on opening.
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({0.1, 0.1, 0.2}));
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}}),
          rt::Matrix({{-4, 15}, {4, 15}, {4, 40}, {-4, 40}})},
         {0, 0, 1});
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Name"), "Equivalent projection in 3D space");
  EXPECT_EQ(hg::get_string(w, "Visible"), "on");
  EXPECT_EQ(hg::get_callback(w, "ButtonDownFcn").text(), "gnomara3d('StartRZM')");
  const hg::Handle ax = getappdata1(w, "axes3D").scalar();
  EXPECT_EQ(hg::get_string(ax, "Tag"), "axes3D");
  for (const char* gone : {"trajectoiresSolaires", "sun", "Nord", "Sud", "Est", "Ouest", "cercle1",
                           "patch1D", "DateHeure", "LatitudeVille", "EstOuest", "NordSud"})
    EXPECT_EQ(tagged(ax, gone), 0u) << gone;
  // Both blocks share a single mask patch, so its vertices alone give the whole range of depths.
  ASSERT_EQ(tagged(ax, "masks"), 1u);
  const hg::Handle mask = hg::findall(ax, {{"Tag", rt::Value("masks")}}).front();
  EXPECT_EQ(hg::get_string(mask, "FaceLighting"), "gouraud");
  EXPECT_EQ(hg::get_string(mask, "EdgeColor"), "none") << "lit faces without their outlines";
  // The expected range comes from the main chart's mask, so the checks below also show that the
  // copy was scaled to the original depths.
  const gn::ReliefRange z = gn::reliefrange(rt::Matrix::from_value(hg::get(chartmask(), "Vertices")));
  ASSERT_LT(z.zmin, z.zmax);
  EXPECT_EQ(hg::get(ax, "ZLim"), rt::Value::row({z.zmin, z.zmax}));
  EXPECT_EQ(hg::get(ax, "DataAspectRatio"), rt::Value::row({2, 2, z.zmax - z.zmin}));
  // A white cylinder on a dark background, from the lowest to the highest depth.
  const hg::Handle cyl = hg::findall(ax, {{"Tag", rt::Value("cylinder")}}).at(0);
  EXPECT_EQ(hg::get(cyl, "FaceColor"), rt::Value::row({1, 1, 1}));
  EXPECT_EQ(hg::get_double(cyl, "FaceAlpha"), 0.3);
  const std::vector<double> cz = hg::get(cyl, "ZData").to_doubles();
  // The heights are computed as zmin + h * dz, which can round in the last digit, so they are
  // compared with a tolerance. The limits above are the range itself and must match exactly.
  EXPECT_DOUBLE_EQ(*std::min_element(cz.begin(), cz.end()), z.zmin);
  EXPECT_DOUBLE_EQ(*std::max_element(cz.begin(), cz.end()), z.zmax);
  EXPECT_EQ(hg::get_string(ax, "CameraPositionMode"), "manual");
  EXPECT_EQ(hg::get_string(ax, "CameraViewAngleMode"), "manual");
  EXPECT_EQ(getappdata1(w, "handleGnomara").scalar(), fig);
  // These entries must equal the main window's: navigationrecord copies some of them, and
  // viewprojection3d adds ColorMap and BackGroundColor.
  for (const char* k : {"Sensitivity", "ColorMap", "BackGroundColor", "Directory", "PointerRZM"})
    EXPECT_EQ(getappdata1(w, k), getappdata1(fig, k)) << k;
  // The main window's chart keeps everything.
  EXPECT_EQ(tagged(getappdata1(fig, "axesS").scalar(), "cercle1"), 1u);
}

// Covers the case where all depths agree, which a real scene seldom gives, by flattening the mask
// by hand.
TEST_F(SkyChart3DWindow, AFlatMaskGetsValidLimitsAndALightBackgroundABlackCylinder) {
  hg::setappdata(fig, "BackGroundColor", rt::Value::row({1, 1, 1}));
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 1});
  rt::Matrix v = rt::Matrix::from_value(hg::get(chartmask(), "Vertices"));
  ASSERT_GT(v.rows, 0u);
  // With each depth at -1 the range is widened to -1 to 0, so dz is 1 and the aspect checked below
  // is 2, 2, 1.
  for (std::size_t i = 0; i < v.rows; ++i) v(i, 2) = -1;
  // Written after prisms, whose forced mask update comes first, and before open, which copies the
  // chart with these vertices.
  hg::set(chartmask(), "Vertices", v.to_value());
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  EXPECT_EQ(hg::get_string(w, "Name"), "Stereography projection in 3D space");
  const hg::Handle ax = getappdata1(w, "axes3D").scalar();
  EXPECT_EQ(hg::get(ax, "ZLim"), rt::Value::row({-1, 0}));
  EXPECT_EQ(hg::get(ax, "DataAspectRatio"), rt::Value::row({2, 2, 1}));
  // A zero height range could leave the camera framing without finite numbers; the widened range
  // keeps the position finite.
  for (const double c : hg::get(ax, "CameraPosition").to_doubles()) EXPECT_TRUE(std::isfinite(c));
  const hg::Handle cyl = hg::findall(ax, {{"Tag", rt::Value("cylinder")}}).at(0);
  EXPECT_EQ(hg::get(cyl, "FaceColor"), rt::Value::row({0, 0, 0}));
}

}  // namespace
