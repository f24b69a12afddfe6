// Horizontal and vertical panels, prisms and images made from drawn geometry and from
// stored records: their records, plan and 3D patches and their place in the scene set.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::appdatakeys;
using gn::testing::points;
using Keys = std::vector<std::string>;

// The key lists are compared with appdatakeys() as vectors, so order counts as much as content: a
// creator that stores the same keys in another order fails. A key added to a record has to be
// added here at the same place.
const Keys kHpanelKeys{"type",     "nom",    "polygone",  "alpha",          "handle3D",
                       "altitude", "modes",  "mode",      "centreRotation", "indiceCentreRotation",
                       "couleur",  "active", "visible2D", "visible3D",      "X",
                       "Y",        "Z",      "tri",       "vnor",           "tabc",
                       "windows",  "gsize",  "group",     "mesh_handles",   "mesh_names"};
// mesh_normal must stay the last key, since the test of stored records recognises a wall by the
// last entry of its key list.
const Keys kVpanelKeys{"type",
                       "nom",
                       "polygone",
                       "alpha",
                       "handle3D",
                       "altitude",
                       "height",
                       "modes",
                       "mode",
                       "centreRotation",
                       "indiceCentreRotation",
                       "couleur",
                       "active",
                       "visible2D",
                       "visible3D",
                       "X",
                       "Y",
                       "Z",
                       "tri",
                       "vnor",
                       "tabc",
                       "Xf",
                       "Yf",
                       "Zf",
                       "windows",
                       "gsize",
                       "group",
                       "mesh_handles",
                       "mesh_names",
                       "mesh_normal"};
// Here height comes before altitude, while a wall has them the other way round. The comparison is
// sensitive to that order, so the two lists cannot be merged into one.
const Keys kPrismKeys{"type",
                      "nom",
                      "polygone",
                      "alpha",
                      "handle3D",
                      "height",
                      "altitude",
                      "modes",
                      "mode",
                      "centreRotation",
                      "indiceCentreRotation",
                      "couleur",
                      "active",
                      "visible2D",
                      "visible3D",
                      "X",
                      "Y",
                      "Z",
                      "tri",
                      "vnor",
                      "tabc",
                      "Xf",
                      "Yf",
                      "Zf",
                      "windows",
                      "gsize",
                      "group",
                      "mesh_handles",
                      "mesh_names"};
// An image has no colour, no active flag and none of the X to tabc geometry keys, because it takes
// no part in the scene set. Its alpha is the turn of the picture in degrees, apart from
// transparency.
const Keys kImageKeys{"type",           "nom",
                      "polygone",       "transparency",
                      "alpha",          "M",
                      "scale",          "position",
                      "handle3D",       "altitude",
                      "modes",          "mode",
                      "centreRotation", "indiceCentreRotation",
                      "visible2D",      "visible3D",
                      "group"};

// The green part is written as the quotient and not as a rounded decimal, because colours are
// compared for exact equality.
const rt::Value kOrange = rt::Value::row({1, 155.0 / 255, 0});

class ObjectCreation : public ::testing::Test {
 protected:
  // The newest plan object and its 3D copy.
  hg::Handle newest2d() const { return hg::allchild(w.ax2).front(); }
  // Relies on allchild() listing the newest child first. Call it after something was drawn, as
  // front() of an empty list is undefined.
  hg::Handle newest3d() const { return hg::allchild(w.ax3).front(); }
  rt::Value key(hg::Handle h, const char* k) const { return hg::getappdata(h, k); }
  rt::Matrix matrix(hg::Handle h, const char* k) const { return rt::Matrix::from_value(key(h, k)); }
  std::size_t objects() const { return hg::handles_of(gn::listobjects2d(w.fig)).size(); }
  // Indices holds one row per object in the scene set. The empty value that clear() leaves there
  // counts as 0 rows.
  std::size_t indexrows() const { return hg::getappdata(w.fig, "Indices").rows(); }
  // The record of h with its fields in a scrambled order and an unknown field, as a
  // model file of another version might hold it.
  static rt::Value stored(hg::Handle h, const Keys& drop = {}) {
    const rt::Value all = hg::getappdata(h);
    rt::Value rec = rt::Value::structure();
    // A creator must drop this field: if it were copied to the new object, the comparison of
    // appdatakeys() with the key list of the kind would fail.
    rec.set_field("Unknown", 7.0);
    const std::vector<std::string> names = all.field_names();
    // Walking the names backwards means that a creator which keeps the order of the record, and
    // not that of its own table, is caught. Names in `drop` are left out, to imitate a record that
    // lacks them.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (std::find(drop.begin(), drop.end(), *it) == drop.end())
        rec.set_field(*it, all.field(*it));
    return rec;
  }
  // The 3D copy's vertices, as patchopengl leaves them (one column of corners per face).
  static std::vector<double> corner_z(hg::Handle h3) { return hg::get(h3, "ZData").to_doubles(); }
  // A colour picture of rows x cols x 3 bytes. The remainder by 251 keeps the values within 0 to
  // 250, which an 8-bit element holds exactly.
  static rt::Value picture(std::size_t rows, std::size_t cols) {
    rt::Value m = rt::Value::zeros({rows, cols, 3}, rt::ClassId::UInt8);
    for (std::size_t i = 0; i < m.numel(); ++i) m.set(i, static_cast<double>(i % 251));
    return m;
  }
  // Empties both axes and the scene arrays together: the rows of Indices end with the handle of a
  // plan object, so leaving them would keep references to deleted objects. Other window keys, such
  // as ObjectHeight, stay as they are.
  void clear() {
    hg::delete_objects(hg::allchild(w.ax2));
    hg::delete_objects(hg::allchild(w.ax3));
    for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"})
      hg::setappdata(w.fig, k, rt::Value());
  }

  // Must stay declared before w: members are built in this order, so the headless application
  // exists when makescenewindow() runs and is destroyed after w.
  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
  // A side of 4 gives the centre (2, 2), and the outline splits into two triangles; the expected
  // normals, corners and scene row follow from these numbers.
  const rt::Value square = points({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
};

// No ObjectHeight is set here, so the altitude 3 is the value that makescenewindow() leaves in the
// window. A horizontal panel takes it as its altitude; walls and prisms take it as their height.
TEST_F(ObjectCreation, ADrawnSquareBecomesAnActiveHorizontalPanelAtTheObjectHeight) {
  gn::createhorizontalpanel(w.fig, square);
  const hg::Handle h2 = newest2d(), h3 = newest3d();
  EXPECT_EQ(appdatakeys(h2), kHpanelKeys);
  EXPECT_EQ(key(h2, "nom"), rt::Value("Hpanel0001"));
  EXPECT_EQ(key(h2, "altitude"), rt::Value(3.0));
  EXPECT_EQ(key(h2, "couleur"), kOrange);
  EXPECT_EQ(key(h2, "centreRotation"), rt::Value::row({2, 2}));
  EXPECT_EQ(key(h2, "modes"), rt::Value::cell_row({"move", "resize", "draw", "rotate", "lift"}));
  for (const char* k : {"active", "visible2D", "visible3D"})
    EXPECT_EQ(key(h2, k), rt::Value(1.0)) << k;
  // Fields that have no value yet are stored as empty ones and not left out, which keeps the key
  // list complete.
  for (const char* k : {"windows", "gsize", "group", "mesh_handles", "mesh_names"})
    EXPECT_TRUE(key(h2, k).isempty()) << k;
  EXPECT_EQ(matrix(h2, "Z").col(0), std::vector<double>(4, 3.0));
  // One upward normal for each of the two triangles, whereas tabc has one row for each of the four
  // corners.
  EXPECT_EQ(matrix(h2, "vnor"), rt::Matrix({{0, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(matrix(h2, "tabc").rows, 4u);
  EXPECT_EQ(key(h2, "handle3D"), rt::Value(h3));

  // Plan patch: the outline at the plan level of objects, outlined against the background.
  EXPECT_EQ(hg::get_string(h2, "Tag"), "Hpanel");
  EXPECT_EQ(hg::get(h2, "UserData"), rt::Value("Hpanel0001"));
  // 300 is the Hobjects level of the plan; the third column of the vertices holds it, so the real
  // altitude 3 does not show in the plan patch.
  EXPECT_EQ(rt::Matrix::from_value(hg::get(h2, "Vertices")).col(2), std::vector<double>(4, 300));
  EXPECT_EQ(hg::get(h2, "FaceColor"), kOrange);
  EXPECT_EQ(hg::get(h2, "EdgeColor"), rt::Value::row({0, 0, 0}));
  EXPECT_EQ(hg::get_string(h2, "LineStyle"), "-");
  EXPECT_EQ(hg::get_callback(h2, "ButtonDownFcn").text(), "gnomara('DoubleClic')");
  // 3D patch.
  EXPECT_EQ(hg::get_string(h3, "Tag"), "Hpanel");
  EXPECT_EQ(hg::get(h3, "UserData"), rt::Value("Hpanel0001"));
  EXPECT_EQ(hg::get(h3, "FaceColor"), kOrange);
  EXPECT_EQ(hg::get_string(h3, "EdgeColor"), "none");
  EXPECT_EQ(hg::get_string(h3, "FaceLighting"), "flat");
  EXPECT_EQ(hg::get_callback(h3, "ButtonDownFcn").text(), "gnomara('EditObject3')");
  // The link goes both ways: handle3D on the plan object names the copy, and handleParent on the
  // copy names the plan object.
  EXPECT_EQ(hg::getappdata(h3, "handleParent"), rt::Value(h2));
  // Two triangles of three corners each give 6 values, since the corners shared by the triangles
  // are repeated.
  EXPECT_EQ(corner_z(h3), std::vector<double>(6, 3.0));
  // One row in the scene set, coloured as the panel.
  EXPECT_EQ(rt::Matrix::from_value(hg::getappdata(w.fig, "Indices")),
            rt::Matrix({{1, 4, 1, 2, 1, 4, 1, 155.0 / 255, 0, h2}}));
}

// Each kind goes through the same round: draw it, take a full and a shortened record from it,
// clear the plan, then create it again from each record. The first pass checks that stored values
// survive, the second that absent keys get their defaults.
TEST_F(ObjectCreation, PanelsFromStoredRecordsKeepTheirKeysInTableOrderAndCompleteOlderOnes) {
  struct Case {
    const char* kind;
    std::function<void(const rt::Value&)> create;
    rt::Value geometry;
    Keys keys;
    Keys older;  // keys an older record lacks
  };
  // The creators accept an outline or a record through the same argument, so one function per kind
  // serves for the drawing and for both recreations.
  const std::vector<Case> cases{
      {"Hpanel",
       [&](const rt::Value& a) { gn::createhorizontalpanel(w.fig, a); },
       square,
       kHpanelKeys,
       {"alpha", "mesh_handles"}},
      {"Vpanel",
       [&](const rt::Value& a) { gn::createverticalpanel(w.fig, a); },
       points({{0, 0}, {4, 0}}),
       kVpanelKeys,
       {"alpha", "mesh_names", "mesh_normal"}},
      {"Prism",
       [&](const rt::Value& a) { gn::createprism(w.fig, a); },
       square,
       kPrismKeys,
       {"alpha", "mesh_handles", "mesh_names"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    clear();
    c.create(c.geometry);
    const hg::Handle drawn = newest2d();
    // Values other than the defaults are set on purpose. With alpha left at 0, a creator that
    // ignored the stored value would pass unnoticed.
    hg::setappdata(drawn, "alpha", 30.0);
    hg::setappdata(drawn, "mesh_handles", 5.5);
    // Both records must be read before clear(), which deletes the object they are taken from.
    const rt::Value full = stored(drawn), older = stored(drawn, c.older);
    clear();

    c.create(full);
    const hg::Handle again = newest2d();
    EXPECT_EQ(appdatakeys(again), c.keys);
    EXPECT_EQ(key(again, "alpha"), rt::Value(30.0));
    EXPECT_EQ(key(again, "mesh_handles"), rt::Value(5.5));
    // The handle3D in the record names a patch that clear() has deleted, so keeping it would leave
    // the plan object linked to nothing.
    EXPECT_EQ(key(again, "handle3D"), rt::Value(newest3d()))
        << "a new 3D copy, not the stored handle";
    for (const char* k : {"nom", "polygone", "X", "Y", "Z", "tri", "vnor", "tabc"})
      EXPECT_EQ(key(again, k), full.field(k)) << k;
    EXPECT_EQ(indexrows(), 1u);

    clear();
    c.create(older);
    const hg::Handle completed = newest2d();
    EXPECT_EQ(appdatakeys(completed), c.keys);
    // The drawn object had 30, but the shortened record lacks alpha, so the default 0 shows that
    // the key was completed.
    EXPECT_EQ(key(completed, "alpha"), rt::Value(0.0));
    EXPECT_TRUE(key(completed, "mesh_handles").isempty());
    EXPECT_TRUE(key(completed, "mesh_names").isempty());
    // Of the three key lists, that of the wall is the one ending in mesh_normal.
    if (c.keys.back() == "mesh_normal") {
      EXPECT_EQ(key(completed, "mesh_normal"), rt::Value(1.0));
    }
  }
}

// The prism is inactive and hidden in 3D at once, the wall hidden in the plan alone. Together they
// show that dashes follow active, that each view has its own visibility flag, and that hiding an
// object in the plan leaves it in the scene set.
TEST_F(ObjectCreation, AnInactiveOrHiddenRecordIsDashedOrHiddenAndStaysOutOfTheScene) {
  gn::createprism(w.fig, square);
  rt::Value rec = stored(newest2d());
  clear();
  rec.set_field("active", 0.0);
  rec.set_field("visible3D", 0.0);
  gn::createprism(w.fig, rec);
  EXPECT_EQ(hg::get_string(newest2d(), "LineStyle"), "--");
  EXPECT_EQ(hg::get_string(newest2d(), "Visible"), "on");
  EXPECT_EQ(hg::get_string(newest3d(), "Visible"), "off");
  EXPECT_EQ(indexrows(), 0u);

  gn::createverticalpanel(w.fig, points({{0, 0}, {1, 1}}));
  rec = stored(newest2d());
  rec.set_field("visible2D", 0.0);
  gn::createverticalpanel(w.fig, rec);
  EXPECT_EQ(hg::get_string(newest2d(), "Visible"), "off");
  EXPECT_EQ(hg::get_string(newest2d(), "LineStyle"), "-");
  // The two rows are the wall as drawn and its copy that is hidden in the plan; the prism added
  // none.
  EXPECT_EQ(indexrows(), 2u);
}

TEST_F(ObjectCreation, AVerticalPanelStandsOnItsSegmentFacingRight) {
  // The height is read when the wall is created, so it has to be set before the call.
  hg::setappdata(w.fig, "ObjectHeight", 2.5);
  gn::createverticalpanel(w.fig, points({{0, 0}, {4, 0}}));
  const hg::Handle h2 = newest2d(), h3 = newest3d();
  EXPECT_EQ(appdatakeys(h2), kVpanelKeys);
  EXPECT_EQ(key(h2, "nom"), rt::Value("Vpanel0001"));
  EXPECT_EQ(key(h2, "altitude"), rt::Value(0.0));
  EXPECT_EQ(key(h2, "height"), rt::Value(2.5));
  EXPECT_EQ(key(h2, "mesh_normal"), rt::Value(1.0));
  EXPECT_EQ(key(h2, "centreRotation"), rt::Value::row({2, 0}));
  EXPECT_EQ(matrix(h2, "X").rows, 4u);
  // The normal points to the right of the direction of drawing: a segment (dx, dy) gives (dy, -dx)
  // divided by its length. Here (4, 0) gives (0, -1); the reversed segment further down, (-4, 0),
  // gives (0, 1).
  EXPECT_EQ(matrix(h2, "vnor"), rt::Matrix({{0, -1, 0}, {0, -1, 0}}));
  EXPECT_EQ(key(h2, "Xf"), rt::Value::row({0, 4, 4, 0, 0}));
  // Xf and Zf trace the closed outline of the wall: along the foot, up, back along the top, and
  // down to the first corner, which is repeated as the fifth value.
  EXPECT_EQ(key(h2, "Zf"), rt::Value::row({0, 0, 2.5, 2.5, 0}));
  EXPECT_EQ(hg::type_of(h2), "line");
  EXPECT_EQ(hg::get(h2, "Color"), kOrange);
  EXPECT_EQ(hg::get(h2, "ZData"), rt::Value::row({300, 300}));
  EXPECT_EQ(hg::get_string(h3, "BackFaceLighting"), "reverselit");
  EXPECT_EQ(hg::get_string(h3, "EdgeColor"), "none");
  EXPECT_EQ(indexrows(), 1u);

  hg::setappdata(w.fig, "ObjectHeight", 0.0);
  // The same wall drawn from the other end, to turn its normal round, and with a height of 0,
  // which is raised to 0.01.
  gn::createverticalpanel(w.fig, points({{4, 0}, {0, 0}}));
  EXPECT_EQ(key(newest2d(), "nom"), rt::Value("Vpanel0002"));
  EXPECT_EQ(key(newest2d(), "height"), rt::Value(0.01)) << "a wall is never flat";
  EXPECT_EQ(matrix(newest2d(), "vnor").row_values(0), (std::vector<double>{0, 1, 0}));
}

TEST_F(ObjectCreation, GivenNamesAreUsedAsTheyAreAndGivenValuesReplaceTheDefaults) {
  gn::createhorizontalpanel(w.fig, square);
  // The values are alpha, altitude, colour and name. The name is already in use by the first panel
  // and is still kept, so a caller that passes a name has to see to its uniqueness.
  gn::createhorizontalpanel(w.fig, square, 15, 7, rt::Value::row({0, 0, 1}), "Hpanel0001");
  hg::Handle h = newest2d();
  EXPECT_EQ(key(h, "nom"), rt::Value("Hpanel0001"));
  EXPECT_EQ(key(h, "alpha"), rt::Value(15.0));
  EXPECT_EQ(matrix(h, "Z").col(0), std::vector<double>(4, 7.0));
  EXPECT_EQ(hg::get(h, "FaceColor"), rt::Value::row({0, 0, 1}));

  // A wall takes altitude and height here and no alpha, which therefore stays 0.
  gn::createverticalpanel(w.fig, points({{0, 0}, {0, 3}}), 2, 4, rt::Value::row({0, 1, 0}),
                          "Wall1");
  h = newest2d();
  EXPECT_EQ(key(h, "nom"), rt::Value("Wall1"));
  EXPECT_EQ(key(h, "alpha"), rt::Value(0.0));
  // The foot is at the altitude 2 and the top at 2 + 4 = 6.
  EXPECT_EQ(key(h, "Zf"), rt::Value::row({2, 2, 6, 6, 2}));
  // Two panels and one wall: sharing a name does not make the second panel replace the row of the
  // first.
  EXPECT_EQ(indexrows(), 3u);
}

TEST_F(ObjectCreation, ATriangleBecomesAPrismFromTheGroundToTheObjectHeight) {
  gn::createprism(w.fig, points({{0, 0}, {6, 0}, {0, 3}}));
  const hg::Handle h2 = newest2d();
  EXPECT_EQ(appdatakeys(h2), kPrismKeys);
  EXPECT_EQ(key(h2, "nom"), rt::Value("Prism0001"));
  EXPECT_EQ(key(h2, "height"), rt::Value(3.0));
  // The mean of the corners: (0 + 6 + 0) / 3 = 2 and (0 + 0 + 3) / 3 = 1.
  EXPECT_EQ(key(h2, "centreRotation"), rt::Value::row({2, 1}));
  // The three top corners come first, then the three on the ground; face indices into these rows
  // depend on that order.
  EXPECT_EQ(matrix(h2, "Z").col(0), (std::vector<double>{3, 3, 3, 0, 0, 0}));
  // Seven is 1 + 3 * 2: one end triangle and two triangles for each of the three sides. Closing
  // both ends would give eight.
  EXPECT_EQ(matrix(h2, "tri").rows, 7u);
  EXPECT_EQ(matrix(h2, "tabc").rows, 6u);
  EXPECT_EQ(matrix(h2, "Xf").rows, 2u);
  EXPECT_EQ(matrix(h2, "Xf").cols, 6u);
  EXPECT_EQ(hg::get_string(newest3d(), "EdgeLighting"), "none");
  EXPECT_EQ(hg::get_string(newest3d(), "BackFaceLighting"), "reverselit");
  // The fourth column is the last face row of the object. For the first object in the scene it
  // equals its number of triangles, as the 2 of the square panel does.
  EXPECT_EQ(rt::Matrix::from_value(hg::getappdata(w.fig, "Indices")).row_values(0)[3], 7.0);
}

TEST_F(ObjectCreation, APictureBecomesARectangleOfItsSizeAtItsScaleBelowEverything) {
  // The prism puts a row into the scene set first, so that the later comparison of Indices has
  // something that an image could disturb.
  gn::createprism(w.fig, square);
  const rt::Value before = hg::getappdata(w.fig, "Indices");
  gn::createimage(w.fig, picture(100, 200), 0.5, "site");
  const hg::Handle h2 = newest2d(), h3 = newest3d();
  EXPECT_EQ(appdatakeys(h2), kImageKeys);
  EXPECT_EQ(key(h2, "nom"), rt::Value("site"));
  // The picture has 100 rows and 200 columns, so at 0.5 per pixel it is 200 * 0.5 = 100 wide and
  // 100 * 0.5 = 50 high. Columns give the width, rows the height.
  EXPECT_EQ(matrix(h2, "polygone"), rt::Matrix({{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
  EXPECT_EQ(key(h2, "centreRotation"), rt::Value::row({50, 25}));
  EXPECT_EQ(key(h2, "transparency"), rt::Value(1.0));
  EXPECT_EQ(key(h2, "modes"), rt::Value::cell_row({"move", "rescale", "rotate", "lift"}));
  EXPECT_EQ(hg::type_of(h2), "surface");
  EXPECT_EQ(hg::get(h2, "XData"), points({{0, 100}, {0, 100}}));
  EXPECT_EQ(hg::get(h2, "YData"), points({{0, 0}, {50, 50}}));
  EXPECT_EQ(hg::get(h2, "ZData"), points({{0, 0}, {0, 0}})) << "plan level of images";
  EXPECT_EQ(hg::get_string(h2, "FaceColor"), "texturemap");
  EXPECT_EQ(hg::get_string(h2, "HitTest"), "on");
  // The 3D copy lets clicks pass and has no click callback, so an image is picked in the plan.
  EXPECT_EQ(hg::get_string(h3, "HitTest"), "off");
  EXPECT_EQ(hg::get_string(h3, "FaceLighting"), "none");
  EXPECT_TRUE(hg::get_callback(h3, "ButtonDownFcn").empty());
  EXPECT_EQ(hg::getappdata(h3, "handleParent"), rt::Value(h2));
  EXPECT_EQ(hg::getappdata(w.fig, "Indices").data(), before.data())
      << "images never enter the scene";

  // Unlike the panels, an image does not share a given name: "site" belongs to the first image, so
  // the second gets the first number of the Image series.
  gn::createimage(w.fig, picture(2, 2), 1, "site");
  EXPECT_EQ(key(newest2d(), "nom"), rt::Value("Image0001")) << "a taken name falls back";
}

TEST_F(ObjectCreation, AnImageRecordIsDrawnWhereItsPositionTurnAndAltitudeSay) {
  gn::createimage(w.fig, picture(10, 20), 1, "plan");
  rt::Value rec = stored(newest2d(), {"transparency"});
  clear();
  rec.set_field("position", rt::Value::row({10, 5}));
  rec.set_field("alpha", 90.0);
  rec.set_field("altitude", 2.0);
  gn::createimage(w.fig, rec);
  const hg::Handle h2 = newest2d();
  EXPECT_EQ(appdatakeys(h2), kImageKeys);
  EXPECT_EQ(key(h2, "transparency"), rt::Value(1.0)) << "older records are drawn opaque";
  const rt::Matrix P = matrix(h2, "polygone");
  // The picture is 20 wide and 10 high. A quarter turn about its first corner takes (x, y) to (-y,
  // x), and the position (10, 5) is added after it: (20, 0) becomes (0, 20), then (10, 25).
  // Turning about the centre, or moving before turning, would give other corners.
  const rt::Matrix expected({{10, 5}, {10, 25}, {0, 25}, {0, 5}});
  // A tolerance is needed because the cosine of 90 degrees does not come out as an exact 0 in
  // floating point.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(P[i], expected[i], 1e-12) << i;
  // The stored centre is (10, 5), from before the move and turn, while the middle of the new
  // outline is (5, 15). The record wins and the centre is not worked out again.
  EXPECT_EQ(key(h2, "centreRotation"), rec.field("centreRotation")) << "a record keeps its centre";
  EXPECT_EQ(hg::get(newest3d(), "ZData"), points({{2, 2}, {2, 2}}));
  EXPECT_EQ(hg::get(h2, "FaceAlpha"), rt::Value(1.0));
}

TEST_F(ObjectCreation, ABadRecordIsRefusedBeforeAnythingIsDrawn) {
  gn::createhorizontalpanel(w.fig, square);
  const rt::Value hpanel = stored(newest2d());
  gn::createverticalpanel(w.fig, points({{0, 0}, {4, 0}}));
  const rt::Value vpanel = stored(newest2d());
  gn::createprism(w.fig, square);
  const rt::Value prism = stored(newest2d());
  gn::createimage(w.fig, picture(4, 4), 1, "im");
  const rt::Value image = stored(newest2d());
  // The plan has to be empty before the cases run, as each of them then checks that nothing was
  // added.
  clear();

  // This helper and the next alter a single field of a record that is otherwise accepted, so a
  // refusal can be put down to that field.
  const auto with = [](rt::Value rec, const char* k, rt::Value v) {
    rec.set_field(k, std::move(v));
    return rec;
  };
  const auto without = [](rt::Value rec, const char* k) {
    rec.remove_field(k);
    return rec;
  };
  const rt::Value nan = rt::Value(NAN);
  struct Case {
    const char* what;
    std::function<void(const rt::Value&)> create;
    rt::Value rec;
  };
  const auto H = [&](const rt::Value& r) { gn::createhorizontalpanel(w.fig, r); };
  const auto V = [&](const rt::Value& r) { gn::createverticalpanel(w.fig, r); };
  const auto P = [&](const rt::Value& r) { gn::createprism(w.fig, r); };
  const auto I = [&](const rt::Value& r) { gn::createimage(w.fig, r); };
  // The cases set the limits of a record: outlines need two columns of finite numbers and at least
  // three points, a wall exactly two distinct points, colours stay within 0 to 1, and active is a
  // flag. A record of another kind or an array of two records is refused as well.
  const std::vector<Case> cases{
      {"panel without outline", H, without(hpanel, "polygone")},
      {"panel without colour", H, without(hpanel, "couleur")},
      {"outline of one column", H, with(hpanel, "polygone", rt::Value::column({0, 1, 2}))},
      {"outline of two points", H, with(hpanel, "polygone", points({{0, 0}, {1, 1}}))},
      {"outline with NaN", H, with(hpanel, "polygone", points({{0, 0}, {1, NAN}, {1, 1}}))},
      {"altitude as text", H, with(hpanel, "altitude", "3")},
      {"altitude NaN", H, with(hpanel, "altitude", nan)},
      {"colour out of range", H, with(hpanel, "couleur", rt::Value::row({2, 0, 0}))},
      {"active 2", H, with(hpanel, "active", 2.0)},
      {"name not a text", H, with(hpanel, "nom", 4.0)},
      {"openings not a list", H, with(hpanel, "windows", 3.0)},
      {"record of another kind", H, vpanel},
      {"two records", H, rt::Value::struct_array({1, 2}, {"type"})},
      {"wall of one point", V, with(vpanel, "polygone", points({{1, 1}, {1, 1}}))},
      {"wall of three points", V, with(vpanel, "polygone", points({{0, 0}, {1, 0}, {2, 0}}))},
      {"wall height infinite", V, with(vpanel, "height", rt::Value(INFINITY))},
      {"prism height missing", P, without(prism, "height")},
      {"prism centre of 3 values", P, with(prism, "centreRotation", rt::Value::row({1, 2, 3}))},
      {"image scale 0", I, with(image, "scale", 0.0)},
      {"image without picture", I, with(image, "M", rt::Value())},
      {"image picture of text", I, with(image, "M", "abc")},
      {"image position of 1 value", I, with(image, "position", 1.0)},
      {"image transparency 2", I, with(image, "transparency", 2.0)},
  };
  // There is no clear() between cases: whatever a refused record left behind would show in its own
  // case and in those after it. The creators must therefore finish their checks before they draw
  // or touch Indices.
  for (const Case& c : cases) {
    EXPECT_THROW(c.create(c.rec), rt::RuntimeError) << c.what;
    EXPECT_TRUE(hg::allchild(w.ax2).empty()) << c.what;
    EXPECT_TRUE(hg::allchild(w.ax3).empty()) << c.what;
    EXPECT_EQ(indexrows(), 0u) << c.what;
  }
}

TEST_F(ObjectCreation, AMissingKeyIsNamedInTheError) {
  gn::createprism(w.fig, square);
  rt::Value rec = stored(newest2d());
  rec.remove_field("height");
  try {
    gn::createprism(w.fig, rec);
    // FAIL() ends the test here if the record is accepted; without it, a creator that raised no
    // error would pass.
    FAIL() << "no error";
  } catch (const rt::RuntimeError& e) {
    // The message holds the kind and the name of the object besides the key, so the name has to be
    // read from the record before the height is checked.
    EXPECT_STREQ(e.what(), "Object Prism Prism0001: height is missing.");
  }
}

}  // namespace
