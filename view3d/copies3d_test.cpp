// The 3D copies of the nine kinds drawn from their records: look, defaults of older records,
// stored map values, hidden copies, and records that cannot be drawn.
#include "view3d/copies3d.hpp"

#include <gtest/gtest.h>

#include <map>

#include "view3d/axes3d.hpp"
#include "view3d/view3d_testutil.hpp"

namespace {

// Takes one stored record of each kind from a model window, then gives each test an empty 3D
// window to draw them in. Tests change copies of the records, so a case does not affect the next
// one.
struct Copies3D : gn::testing::View3DTest {
  // NAN until SetUp makes the real window and axes.
  hg::Handle fig = NAN, ax = NAN;
  std::map<std::string, rt::Value> records;  // one record of each kind

  void SetUp() override {
    View3DTest::SetUp();
    const gn::testing::SceneWindow w = gn::testing::makemodelwindow();
    gn::testing::everykind(w.fig);
    for (hg::Handle h : gn::testing::planobjects(w.fig)) {
      const rt::Value r = gn::testing::storedrecord(h);
      // emplace keeps the first record met when the window holds several objects of one type.
      records.emplace(r.field("type").str(), r);
    }
    // The records are values held by the map, so the model window can go; afterwards the tests
    // look for copies in the 3D window alone.
    hg::delete_object(w.fig);
    fig = hg::figure({{"Tag", "Gnomara3D"}});
    ax = gn::createaxes3d(fig);
    hg::setappdata(fig, "axes3D", rt::Value(ax));
    // meshkindcopy reads this background to choose the edge colour; white makes the edges black.
    hg::setappdata(fig, "BackGroundColor", rt::Value::row({1, 1, 1}));
    hg::setappdata(fig, "IlluminationModele3D", rt::Value("dull"));
  }
  hg::Handle create(const std::string& type, const rt::Value& rec) {
    // Calls the creation without a null test, so `type` must be one of the nine kinds.
    return gn::creation3d(type)(fig, ax, rec);
  }
  hg::Handle create(const std::string& type) { return create(type, records.at(type)); }
  // Removes the keys from a copy, giving the record as an older version would have stored it.
  rt::Value without(const std::string& type, std::initializer_list<const char*> keys) const {
    rt::Value r = records.at(type);
    for (const char* k : keys) r.remove_field(k);
    return r;
  }
};

// Draws each kind from a complete record and checks the common look, the stored keys and, through
// `lit`, which kinds finish passes to the illumination model.
TEST_F(Copies3D, EveryKindIsDrawnFromItsRecord) {
  struct Case {
    const char* type;
    const char* object;
    bool lit;
  };
  for (const Case& c : {Case{"Hpanel", "patch", true},
                        {"Vpanel", "patch", true},
                        {"Prism", "patch", true},
                        {"STL", "patch", true},
                        {"Spanel", "patch", true},
                        {"Hmesh", "patch", false},
                        {"Vmesh", "patch", false},
                        {"Smesh", "patch", false},
                        {"Image", "surface", false}}) {
    SCOPED_TRACE(c.type);
    const rt::Value& rec = records.at(c.type);
    const hg::Handle h = create(c.type);
    EXPECT_EQ(hg::type_of(h), c.object);
    EXPECT_EQ(hg::get_string(h, "Tag"), c.type);
    EXPECT_EQ(hg::get(h, "UserData"), rec.field("nom"));
    EXPECT_EQ(hg::get_string(h, "HitTest"), "off");
    EXPECT_EQ(hg::get_string(h, "Visible"), "on");
    EXPECT_TRUE(hg::isappdata(h, "handleParent"));
    // The key must exist and be empty, so both are checked.
    EXPECT_TRUE(hg::getappdata(h, "handleParent").isempty());
    // Each key of the record is found again under its own name and unchanged: the defaults must
    // not touch a complete record.
    for (const std::string& k : rec.field_names())
      EXPECT_EQ(hg::getappdata(h, k), rec.field(k)) << k;
    // The "dull" model: diffuse 0.8 and no specular light, on real objects only.
    EXPECT_EQ(hg::get(h, "DiffuseStrength"), rt::Value(c.lit ? 0.8 : 0.6));
    if (c.lit) {
      // Checked for lit copies alone, since nothing in the creations sets this property on the
      // others.
      EXPECT_EQ(hg::get(h, "SpecularStrength"), rt::Value(0.0));
    }
    // A patch holds one column of XData per face, so the column count tells whether each row of
    // tri was drawn. The image is a surface and has no tri.
    if (hg::type_of(h) == "patch") {
      EXPECT_EQ(hg::get(h, "XData").cols(), rec.field("tri").rows());
    }
  }
  EXPECT_EQ(hg::get_string(tagged(fig, "Vpanel").front(), "BackFaceLighting"), "reverselit");
  EXPECT_EQ(hg::get_string(tagged(fig, "Prism").front(), "EdgeLighting"), "none");
  EXPECT_EQ(hg::get_string(tagged(fig, "Image").front(), "FaceColor"), "texturemap");
  // The axes are fitted around the copies.
  EXPECT_LE(hg::get(ax, "XLim")[0], -8);
  EXPECT_GE(hg::get(ax, "XLim")[1], 23);
}

// Each case draws a record with some keys taken away or changed and compares just the listed keys
// with what the copy stores.
TEST_F(Copies3D, OlderRecordsGetTheDefaultsOfTheirKind) {
  struct Case {
    const char* type;
    rt::Value rec;
    std::vector<std::pair<const char*, rt::Value>> expected;
  };
  rt::Value stl = without("STL", {"file", "translation", "mesh_selection", "file_unit", "alpha"});
  // A present value must survive: "ft" is not replaced by the default "m".
  rt::Value stlft = records.at("STL");
  stlft.set_field("file_unit", rt::Value("ft"));
  // Without mesh_handles the record counts as older, so mesh_normal is expected to become 1.
  rt::Value vpanel = without("Vpanel", {"mesh_handles", "mesh_normal", "alpha"});
  rt::Value vpanelkept = without("Vpanel", {"mesh_normal"});
  // The tie of this record is whole, so hreal = 7 must be kept; the later case without Zw expects
  // hreal and Xw to be emptied too.
  rt::Value vmesh = records.at("Vmesh");
  vmesh.set_field("hreal", rt::Value(7.0));
  const rt::Value none;
  const std::vector<Case> cases = {
      {"Hpanel",
       without("Hpanel", {"mesh_names", "alpha"}),
       {{"alpha", rt::Value(0.0)}, {"mesh_handles", none}, {"mesh_names", none}}},
      {"Vpanel",
       vpanel,
       {{"alpha", rt::Value(0.0)},
        {"mesh_handles", none},
        {"mesh_names", none},
        {"mesh_normal", rt::Value(1.0)}}},
      {"Prism", without("Prism", {"mesh_handles"}), {{"mesh_handles", none}, {"mesh_names", none}}},
      {"STL",
       stl,
       {{"alpha", rt::Value(0.0)},
        {"file", rt::Value::empty_string()},
        {"translation", rt::Value::row({0, 0})},
        {"mesh_selection", none},
        {"file_unit", rt::Value("m")}}},
      {"STL", stlft, {{"file_unit", rt::Value("ft")}}},
      {"Spanel", without("Spanel", {"mesh_names"}), {{"mesh_handles", none}}},
      {"Hmesh",
       without("Hmesh", {"Xw", "eevol", "alpha"}),
       {{"alpha", rt::Value(0.0)},
        {"hreal", none},
        {"Xw", none},
        {"Yw", none},
        {"ievol", rt::Value(0.0)},
        {"eevol", none}}},
      {"Vmesh", vmesh, {{"hreal", rt::Value(7.0)}}},
      {"Vmesh", without("Vmesh", {"Zw"}), {{"hreal", none}, {"Xw", none}, {"Zw", none}}},
      {"Smesh", without("Smesh", {"eevol"}), {{"ievol", rt::Value(0.0)}, {"eevol", none}}},
      {"Image",
       without("Image", {"transparency", "alpha"}),
       {{"transparency", rt::Value(1.0)}, {"alpha", rt::Value(0.0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const hg::Handle h = create(c.type, c.rec);
    // Compared on the drawn object, which proves that the completed record was stored and not the
    // one passed in.
    for (const auto& [k, v] : c.expected) EXPECT_EQ(hg::getappdata(h, k), v) << k;
  }
  // A vertical panel with both mesh keys keeps its lack of mesh_normal.
  EXPECT_FALSE(hg::isappdata(create("Vpanel", vpanelkept), "mesh_normal"));
  // The image found here comes from the last case, whose transparency was removed, so it is
  // opaque.
  EXPECT_EQ(hg::get(tagged(fig, "Image").front(), "FaceAlpha"), rt::Value(1.0));
  rt::Value veiled = records.at("Image");
  veiled.set_field("transparency", rt::Value(0.3));
  EXPECT_EQ(hg::get(create("Image", veiled), "FaceAlpha"), rt::Value(0.3));
}

TEST_F(Copies3D, MapValuesAreShownAtTheCornersOfEveryFace) {
  const rt::Value& rec = records.at("Hmesh");
  const hg::Handle h = create("Hmesh");
  const rt::Value tri = rec.field("tri"), v = rec.field("cdata");
  const rt::Value C = hg::get(h, "CData");
  ASSERT_EQ(C.rows(), 3u);
  ASSERT_EQ(C.cols(), tri.rows());
  // CData has a row per corner and a column per face. Vertex numbers count from 1, hence the - 1:
  // a face [2 5 7] takes the values v[1], v[4] and v[6].
  for (std::size_t f = 0; f < tri.rows(); ++f)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(C.at(k, f), v[static_cast<std::size_t>(tri.at(f, k)) - 1]);
  // These are the values left by showmapvalues, in place of the wire look that was set before it.
  EXPECT_EQ(hg::get(h, "FaceColor"), rt::Value("interp"));
  EXPECT_EQ(hg::get(h, "EdgeColor"), rt::Value("none"));
  EXPECT_EQ(hg::get(h, "FaceLighting"), rt::Value("none"));

  // Without values, a wire mesh in the foreground colour of the background.
  struct Case {
    std::vector<double> background, edges;
  };
  // Dark blue [0 0 0.5] expects plain white, not its complement [1 1 0.5]: the foreground is black
  // or white.
  for (const Case& c :
       {Case{{1, 1, 1}, {0, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0.5}, {1, 1, 1}}}) {
    hg::setappdata(fig, "BackGroundColor", rt::Value::row(c.background));
    // The stored Vmesh record has empty cdata, which selects the wire look.
    const hg::Handle wire = create("Vmesh");
    EXPECT_EQ(hg::get(wire, "FaceColor"), rt::Value("none"));
    EXPECT_EQ(hg::get(wire, "EdgeColor"), rt::Value::row(c.edges));
    EXPECT_EQ(hg::get(wire, "FaceOffsetBias"), rt::Value(0.0));
  }
}

// Both ismap and values are needed for the map; the two cases with one of them missing must fall
// back to the plain panel.
TEST_F(Copies3D, OnlyAMappedSolarPanelWithValuesShowsItsMapMesh) {
  rt::Value rec = records.at("Spanel");
  // One value per map vertex, since checkmap would refuse another count.
  std::vector<double> values(rec.field("Xm").numel(), 2.0);
  struct Case {
    double ismap;
    bool values;
    bool map;
  };
  for (const Case& c : {Case{1, true, true}, {1, false, false}, {0, true, false}}) {
    rec.set_field("ismap", rt::Value(c.ismap));
    rec.set_field("cdata", c.values ? rt::Value::column(values) : rt::Value());
    const hg::Handle h = create("Spanel", rec);
    const char* faces = c.map ? "trim" : "tri";
    // The number of drawn faces tells which of the two meshes was used.
    EXPECT_EQ(hg::get(h, "XData").cols(), rec.field(faces).rows()) << c.ismap << c.values;
    EXPECT_EQ(hg::get(h, "FaceColor"), c.map ? rt::Value("interp") : rec.field("couleur"));
    // The map takes clicks and the plain panel does not.
    EXPECT_EQ(hg::get_string(h, "HitTest"), c.map ? "on" : "off");
  }
}

// visible3D = 0 hides the copy but must not prevent its creation or the storing of its record.
TEST_F(Copies3D, AHiddenCopyKeepsItsRecord) {
  rt::Value rec = records.at("Prism");
  rec.set_field("visible3D", rt::Value(0.0));
  create("Prism", rec);
  const std::vector<hg::Handle> found = tagged(fig, "Prism");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(hg::get_string(found.front(), "Visible"), "off");
  EXPECT_EQ(hg::getappdata(found.front(), "nom"), rec.field("nom"));
}

TEST_F(Copies3D, RecordsThatCannotBeDrawnRaiseAndDrawNothing) {
  // Y gets two values while X and Z keep their own length, so vertextable refuses the record.
  rt::Value shortY = records.at("Hpanel");
  shortY.set_field("Y", rt::Value::column({0, 1}));
  rt::Value badTri = records.at("Prism");
  // Vertex 999 does not exist; this one passes the checks of meshcopy and is refused by
  // patchopengl.
  badTri.set_field("tri", rt::Value::row({1, 2, 999}));
  rt::Value badMap = records.at("Hmesh");
  // Two values do not match the vertex count of the mesh, so checkmap raises.
  badMap.set_field("cdata", rt::Value::column({1, 2}));
  rt::Value badPicture = records.at("Image");
  badPicture.set_field("M", rt::Value("text"));
  // Counted once before the loop and once after it, so a copy left behind by one of the bad
  // records makes the test fail.
  const std::size_t before = hg::allchild(ax).size();
  for (const auto& [type, rec] :
       std::vector<std::pair<std::string, rt::Value>>{{"Hpanel", without("Hpanel", {"couleur"})},
                                                      {"Hpanel", shortY},
                                                      {"Prism", badTri},
                                                      {"Hmesh", badMap},
                                                      {"Spanel", without("Spanel", {"ismap"})},
                                                      {"Image", badPicture}}) {
    // The base class is expected because the errors come from different places, such as fail and
    // patchopengl.
    EXPECT_THROW(create(type, rec), std::exception) << type;
  }
  EXPECT_EQ(hg::allchild(ax).size(), before);
  EXPECT_EQ(gn::creation3d("ValueAtPoint"), nullptr);
}

}  // namespace
