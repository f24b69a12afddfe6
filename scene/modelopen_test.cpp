// The model file reader: a saved scene read back, the older forms it converts, the window keys
// checked against the default record, and files that must leave the window as it was.
#include "app/modelopen.hpp"
#include "app/modelfile.hpp"
#include "scene/modelopen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/startup.hpp"
#include "maps/excludedfaces.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalpanel.hpp"
#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"

namespace {

using gn::testing::points;
using Strings = std::vector<std::string>;

std::vector<hg::Handle> objects(hg::Handle fig) {
  return gn::listobjects2d(fig).to_doubles();
}

// Records of the objects without the handles that every creation gives anew.
std::vector<rt::Value> records(hg::Handle fig) {
  std::vector<rt::Value> out;
  for (hg::Handle h : objects(fig)) {
    rt::Value r = hg::getappdata(h);
    r.remove_field("handle3D");
    out.push_back(r);
  }
  return out;
}

// Indices without its last column (the plan patch of each row).
rt::Value indiceswithoutpatches(hg::Handle fig) {
  const rt::Value I = hg::getappdata(fig, "Indices");
  std::vector<double> v = I.to_doubles();
  v.resize(I.rows() * (I.cols() - 1));
  return rt::Value::matrix(I.rows(), I.cols() - 1, v);
}

std::string nameof(double h) {
  return hg::ishandle(h) ? hg::getappdata(h, "nom").str() : std::string("-");
}

// The ties of a scene by name, one line per object in the order of names: the meshes a real
// object lists (panels, prisms, column 5 of an STL model's selections), the carrier of a mesh
// and whether its 3D frame takes clicks.
Strings ties(hg::Handle fig) {
  Strings out;
  for (hg::Handle h : objects(fig)) {
    const std::string type = hg::getappdata(h, "type").str();
    std::string line = hg::getappdata(h, "nom").str() + ":";
    if (type == "Hpanel" || type == "Vpanel" || type == "Prism")
      for (double m : hg::getappdata(h, "mesh_handles").to_doubles()) line += " " + nameof(m);
    if (type == "STL") {
      const rt::Value sel = hg::getappdata(h, "mesh_selection");
      for (std::size_t r = 0; r < sel.rows(); ++r)
        line += " " + nameof(sel.cell_at(r + 4 * sel.rows()).scalar());
    }
    if (type == "Hmesh" || type == "Vmesh" || type == "Smesh") {
      const rt::Value hreal = hg::getappdata(h, "hreal");
      line += " on " + (hreal.numel() == 1 ? nameof(hreal.scalar()) : std::string("-"));
      line += ", 3D " + hg::get_string(hg::getappdata(h, "handle3D").scalar(), "HitTest");
    }
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool has(const Strings& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the map of every mesh leaves out of the obstacles, and the normal it looks along.
Strings mapfaces(hg::Handle fig) {
  Strings out;
  for (hg::Handle h : objects(fig)) {
    const std::string type = hg::getappdata(h, "type").str();
    if (type != "Hmesh" && type != "Vmesh" && type != "Smesh") continue;
    const gn::ExcludedFaces e = gn::facestoremovefromrealobjects(fig, h);
    out.push_back(hg::getappdata(h, "nom").str() + e.indifa.display(" faces") +
                  e.norma.display("normal"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

rt::Value modelfile(const rt::Value& propF, const rt::Value& propOBJ) {
  rt::Value m = rt::Value::structure();
  m.set_field("propF", propF);
  m.set_field("propOBJ", propOBJ);
  for (const char* k : {"prop2D", "prop3D", "propS"}) m.set_field(k, rt::Value::structure());
  m.set_field("Version", rt::Value(2601.0));
  return m;
}

// What the window takes of the key `key` from a model that holds it alone, and the console.
struct ReadKey {
  rt::Value value;
  std::string console;
};
ReadKey readkey(const char* key, const rt::Value& stored, const rt::Value& defs) {
  rt::Value propF = rt::Value::structure();
  propF.set_field(key, stored);
  ::testing::internal::CaptureStdout();
  const gn::ModelRestore m = gn::modelrestore(modelfile(propF, rt::Value()), defs);
  const std::string out = ::testing::internal::GetCapturedStdout();
  return {m.keys.field(key), out};
}

// The console line of a key the reader replaces by its default.
std::string misfitline(const char* key, const rt::Value& v) {
  return "Key " + std::string(key) + " of the model file does not fit (" + v.class_name() + " " +
         std::to_string(v.rows()) + "x" + std::to_string(v.cols()) + "): default value used.\n";
}

struct ModelReader : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::DefaultRecord defaults;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  std::vector<std::string> boxes;
  void closeBoxes() { gn::testing::closemessagebox(app, boxes); }
  // Opens file in fig; returns the console output.
  std::string open(hg::Handle fig, const std::string& file, double& status) {
    ::testing::internal::CaptureStdout();
    try {
      status = gn::gnomaraopen(fig, file);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();  // give the console back before failing
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
  // A horizontal measuring mesh record made in a scratch window.
  rt::Value meshrecord() {
    const gn::testing::SceneWindow s = gn::testing::makemodelwindow();
    gn::createhorizontalmesh(s.fig, points({{0, 0}, {4, 0}, {4, 4}}));
    rt::Value r = hg::getappdata(objects(s.fig).at(0));
    hg::delete_object(s.fig);
    return r;
  }
  // A prism record made in a scratch window.
  rt::Value prismrecord() {
    const gn::testing::SceneWindow s = gn::testing::makemodelwindow();
    gn::createprism(s.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
    rt::Value r = hg::getappdata(objects(s.fig).at(0));
    hg::delete_object(s.fig);
    return r;
  }
};

TEST_F(ModelReader, SavedSceneReadsBackWithItsRecordsIndicesAndTies) {
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createverticalpanel(w.fig, points({{0, 6}, {5, 6}}));
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  gn::createimage(w.fig, rt::Value::zeros({2, 3}), 1.0, "Photo");
  const hg::Handle panel = objects(w.fig).at(0);
  // A tie to a measuring mesh: its name, and a handle number that names a live object here.
  hg::setappdata(panel, "mesh_names", rt::Value::cellstr({"Hmesh0001"}));
  hg::setappdata(panel, "mesh_handles", rt::Value(w.ax3));
  hg::setappdata(w.fig, "Latitude", rt::Value(12.5));
  hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
  const std::string file = tmp.file("scene.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);

  gn::testing::SceneWindow w2 = gn::testing::makemodelwindow();
  gn::createhorizontalpanel(w2.fig, points({{50, 50}, {54, 50}, {54, 54}}));  // replaced
  double status = -1;
  open(w2.fig, file, status);
  ASSERT_EQ(status, 0);

  std::vector<rt::Value> expected = records(w.fig);
  // A stale number names nothing once read; without meshes in the scene nothing is relinked.
  expected.at(0).set_field("mesh_handles", rt::Value(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(records(w2.fig), expected);
  EXPECT_EQ(hg::getappdata(objects(w2.fig).at(0), "mesh_names").cellstr_items(),
            Strings{"Hmesh0001"});
  EXPECT_EQ(indiceswithoutpatches(w2.fig), indiceswithoutpatches(w.fig));
  const rt::Value I = hg::getappdata(w2.fig, "Indices");
  const std::vector<hg::Handle> h2 = objects(w2.fig);
  for (std::size_t r = 0; r < I.rows(); ++r) EXPECT_EQ(I[I.rows() * 9 + r], h2.at(r));
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier"})
    EXPECT_EQ(hg::getappdata(w2.fig, k), hg::getappdata(w.fig, k)) << k;

  EXPECT_EQ(hg::getappdata(w2.fig, "Latitude"), rt::Value(12.5));
  EXPECT_EQ(hg::getappdata(w2.fig, "DataFile").str(), file);
  EXPECT_EQ(hg::getappdata(w2.fig, "Directory").str(), tmp.dir.string());
  EXPECT_EQ(hg::getappdata(w2.fig, "SaveStatus"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(w2.fig, "Fortran"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(w2.fig, "NoUpdates"), rt::Value(0.0));
  // Handle keys of the writing window stay the reader's own.
  EXPECT_EQ(hg::getappdata(w2.fig, "axes2D"), rt::Value(w2.ax2));
  EXPECT_EQ(hg::get_string(w2.fig, "Name"), gn::figurename("scene.gnomara", w2.fig));
  EXPECT_EQ(hg::get_string(w2.fig, "Pointer"), "arrow");
}

// Meshes on a horizontal panel, a vertical panel, every face of a prism and a selection of an
// STL model, all tied.
void tiedscene(hg::Handle fig) {
  gn::createhorizontalpanel(fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  gn::createverticalpanel(fig, points({{0, 6}, {5, 6}}));
  gn::createprism(fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  const rt::Matrix square({{20, 0, 2}, {23, 0, 2}, {23, 3, 2}, {20, 3, 2}});
  gn::createstl(
      fig, gn::testing::stlrecord("Roof", rt::Matrix({{1, 2, 3}, {1, 3, 4}}), square, {0, 0, 1}));
  const std::vector<hg::Handle> h = objects(fig);
  gn::createmeshonhpanel(fig, h.at(0));
  gn::createmeshonvpanel(fig, h.at(1));
  gn::createmeshonprism(fig, h.at(2));
  gn::createmeshonstlface(fig, h.at(3), 1);
}

TEST_F(ModelReader, TiesOfMeasuringMeshesSurviveSavingAndReadingTwice) {
  tiedscene(w.fig);
  const Strings tiesBefore = ties(w.fig), mapsBefore = mapfaces(w.fig);
  ASSERT_EQ(tiesBefore.size(), 12u);
  for (const char* line :
       {"Hpanel0001: Hpanel0001_mesh", "Hpanel0001_mesh: on Hpanel0001, 3D off",
        "Prism0001: Prism0001_mesh_roof Prism0001_mesh_face1 Prism0001_mesh_face2 "
        "Prism0001_mesh_face3 Prism0001_mesh_face4",
        "Roof: Roof_selection1_mesh", "Roof_selection1_mesh: on Roof, 3D off"})
    EXPECT_TRUE(has(tiesBefore, line)) << line;

  hg::Handle fig = w.fig;
  for (const char* name : {"first.gnomara", "second.gnomara"}) {
    const std::string file = tmp.file(name);
    ASSERT_EQ(gn::gnomarasave(fig, file), 1) << name;
    const gn::testing::SceneWindow next = gn::testing::makemodelwindow();
    double status = -1;
    const std::string out = open(next.fig, file, status);
    ASSERT_EQ(status, 0) << name;
    EXPECT_EQ(out.find("tie dropped"), std::string::npos) << out;
    EXPECT_EQ(ties(next.fig), tiesBefore) << name;
    EXPECT_EQ(mapfaces(next.fig), mapsBefore) << name;
    fig = next.fig;
  }
  // Tied faces are not meshed twice: the callers skip them, so none is refused.
  EXPECT_EQ(gn::islinkedobject(objects(fig).at(2)), 1.0);
}

TEST_F(ModelReader, TiesWhoseMeshIsNotFoundAreDroppedAndNamed) {
  tiedscene(w.fig);
  rt::Value model = gn::modelcontent(w.fig, "");
  rt::Value list = model.field("propOBJ");
  for (std::size_t i = 0; i < list.numel(); ++i) {
    rt::Value& rec = list.cell_ref(i);
    const std::string nom = rec.field("nom").str();
    if (nom == "Hpanel0001_mesh") rec.set_field("nom", rt::Value("Renamed"));
    if (nom == "Roof_selection1_mesh") rec.set_field("nom", rt::Value("Other"));
    // The number of a live object of another window must never be taken for the mesh.
    if (nom == "Roof") {
      rt::Value sel = rec.field("mesh_selection");
      sel.set_cell(4, rt::Value(w.ax3));
      rec.set_field("mesh_selection", sel);
    }
  }
  model.set_field("propOBJ", list);
  const std::string file = tmp.file("renamed.gnomara");
  gn::writemodel(file, model);

  gn::testing::SceneWindow w2 = gn::testing::makemodelwindow();
  double status = -1;
  const std::string out = open(w2.fig, file, status);
  ASSERT_EQ(status, 0);
  for (const char* line :
       {"Measuring mesh Hpanel0001_mesh of object Hpanel0001 not found (no single mesh bears "
        "this name): tie dropped.\n",
        "Measuring mesh Roof_selection1_mesh of object Roof not found (no single mesh bears "
        "this name): tie dropped.\n"})
    EXPECT_NE(out.find(line), std::string::npos) << out;
  const Strings t = ties(w2.fig);
  for (const char* line : {"Hpanel0001:", "Vpanel0001: Vpanel0001_mesh", "Roof: -",
                           "Renamed: on -, 3D on",  // untied: its 3D frame takes clicks
                           "Vpanel0001_mesh: on Vpanel0001, 3D off"})
    EXPECT_TRUE(has(t, line)) << line;
  EXPECT_EQ(hg::getappdata(objects(w2.fig).at(0), "mesh_names"), rt::Value());
}

TEST_F(ModelReader, ARefusedFileKeepsTheTiesOfTheScene) {
  tiedscene(w.fig);
  const Strings before = ties(w.fig), mapsBefore = mapfaces(w.fig);
  rt::Value badprism = prismrecord();
  badprism.set_field("polygone", points({{0, 0}}));
  const std::string file = tmp.file("refused.gnomara");
  gn::writemodel(file, modelfile(hg::getappdata(w.fig), rt::Value::cell_row({badprism})));
  closeBoxes();
  double status = -1;
  open(w.fig, file, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(ties(w.fig), before);
  EXPECT_EQ(mapfaces(w.fig), mapsBefore);
}

TEST_F(ModelReader, EmptyModelReadsAsASceneWithoutObjects) {
  const std::string file = tmp.file("empty.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);
  gn::testing::SceneWindow w2 = gn::testing::makemodelwindow();
  gn::createprism(w2.fig, points({{10, 0}, {14, 0}, {14, 4}}));
  double status = -1;
  open(w2.fig, file, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(objects(w2.fig).empty());
  EXPECT_TRUE(gn::listobjects3d(w2.fig).isempty());
  EXPECT_TRUE(hg::getappdata(w2.fig, "Indices").isempty());
}

TEST_F(ModelReader, OlderFormsAreConverted) {
  rt::Value pbuilding = prismrecord();
  pbuilding.set_field("type", rt::Value("Pbuilding"));
  rt::Value group = rt::Value::structure();
  group.set_field("type", rt::Value("Group"));
  rt::Value propF = hg::getappdata(w.fig);
  propF.set_field("BackGroundColor", rt::Value("W"));
  propF.set_field("Scale", rt::Value(2.0));
  propF.set_field("BackGroundImage", rt::Value::zeros({2, 3}));
  propF.set_field("OneDayPeriod", rt::Value(31.0));
  propF.set_field("Period", gn::testing::periodrecord(350, 350));
  const std::string file = tmp.file("old.gnomara");
  gn::writemodel(file, modelfile(propF, rt::Value::cell_row({pbuilding, group})));

  double status = -1;
  const std::string out = open(w.fig, file, status);
  ASSERT_EQ(status, 0);
  // The reader's lines come first; the sky mask of the restored scene follows.
  const std::string lines =
      "\nFile " + file + " is up-to-date ...\nChange BackGroundColor properties ...\n";
  EXPECT_EQ(out.substr(0, lines.size()), lines);
  const std::vector<hg::Handle> h = objects(w.fig);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(hg::getappdata(h[0], "type").str(), "Prism");
  EXPECT_EQ(hg::getappdata(h[0], "nom"), pbuilding.field("nom"));
  EXPECT_EQ(hg::getappdata(h[1], "type").str(), "Image");
  EXPECT_EQ(hg::getappdata(h[1], "nom").str(), "Image0001");
  EXPECT_EQ(hg::getappdata(h[1], "scale"), rt::Value(2.0));
  EXPECT_EQ(hg::getappdata(w.fig, "BackGroundColor"), rt::Value::row({1, 1, 1}));
  EXPECT_EQ(hg::getappdata(w.fig, "Period"), gn::testing::periodrecord(349, 349));
  EXPECT_FALSE(hg::isappdata(w.fig, "Scale"));
  EXPECT_FALSE(hg::isappdata(w.fig, "BackGroundImage"));
}

TEST_F(ModelReader, BackgroundColourTextAndPicture) {
  struct Case {
    rt::Value colour, picture;
    rt::Value expected;
    std::size_t records;
  };
  for (const Case& c :
       {Case{rt::Value("w"), rt::Value(), rt::Value::row({1, 1, 1}), 0},
        {rt::Value("k"), rt::Value::zeros({2, 2}), rt::Value::row({0, 0, 0}), 1},
        {rt::Value::row({0.5, 0.5, 0.5}), rt::Value(), rt::Value::row({0.5, 0.5, 0.5}), 0}}) {
    rt::Value propF = rt::Value::structure();
    propF.set_field("BackGroundColor", c.colour);
    propF.set_field("Scale", rt::Value(1.0));
    propF.set_field("BackGroundImage", c.picture);
    ::testing::internal::CaptureStdout();
    const gn::ModelRestore m = gn::modelrestore(modelfile(propF, rt::Value()), defaults.record);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.keys.field("BackGroundColor"), c.expected);
    EXPECT_EQ(out.empty(), !c.colour.is_char());
    EXPECT_EQ(m.records.size(), c.records);
  }
}

TEST_F(ModelReader, PeriodIsKeptWithinTheYear) {
  struct Case {
    double N, d1, d2;
    double N1, e1, e2;
  };
  for (const Case& c : {Case{7, 1, 1, 7, 3, 3},
                        {31, 350, 350, 31, 349, 349},
                        {120, 10, 20, 1, 10, 20},
                        {0, 5, 300, 0, 5, 300},
                        {3, 0, 364, 3, 363, 363}}) {
    rt::Value propF = rt::Value::structure();
    propF.set_field("OneDayPeriod", rt::Value(c.N));
    propF.set_field("Period", gn::testing::periodrecord(c.d1, c.d2));
    const gn::ModelRestore m = gn::modelrestore(modelfile(propF, rt::Value()), defaults.record);
    EXPECT_EQ(m.keys.field("OneDayPeriod"), rt::Value(c.N1)) << c.N;
    EXPECT_EQ(m.keys.field("Period"), gn::testing::periodrecord(c.e1, c.e2)) << c.N;
  }
}

TEST_F(ModelReader, KeysThatDoNotFitTheirDefaultAreReplaced) {
  rt::Value propF = hg::getappdata(w.fig);
  propF.set_field("Compass", rt::Value::row({1, 2, 3}));
  propF.set_field("Town", rt::Value(3.0));
  propF.set_field("Latitude", rt::Value(-33.0));
  propF.set_field("Extra", rt::Value("kept"));
  const std::string file = tmp.file("keys.gnomara");
  gn::writemodel(file, modelfile(propF, rt::Value()));
  double status = -1;
  const std::string out = open(w.fig, file, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out,
            "\nFile " + file + " is up-to-date ...\n" +
                "Key Compass of the model file does not fit (double 1x3): default value used.\n" +
                "Key Town of the model file does not fit (double 1x1): default value used.\n");
  EXPECT_EQ(hg::getappdata(w.fig, "Compass"), defaults.record.field("Compass"));
  EXPECT_EQ(hg::getappdata(w.fig, "Town"), defaults.record.field("Town"));
  EXPECT_EQ(hg::getappdata(w.fig, "Latitude"), rt::Value(-33.0));
  EXPECT_EQ(hg::getappdata(w.fig, "Extra").str(), "kept");
}

TEST_F(ModelReader, WindowKeysAreCheckedForTheirShapeAndRange) {
  rt::Value defs = defaults.record;
  defs.set_field("Unknown", rt::Value());
  const rt::Value skyline7 =
      rt::Value::matrix(7, 2, {0, 60, 120, 180, 240, 300, 360, 10, 20, 30, 40, 30, 20, 10});
  rt::Value views = rt::Value::cell(1, 7);
  views.set_cell(0, rt::Value("North"));
  rt::Value listname = views;
  listname.set_cell(0, rt::Value::cellstr({"North"}));
  struct Case {
    const char* key;
    rt::Value v;
    bool kept;
  };
  const Case cases[] = {
      // Values the program itself can give them.
      {"MeshAspectRatio", rt::Value(0.5), true},
      {"Skyline", skyline7, true},
      {"Latitude", rt::Value(-33.0), true},
      // A site below the sea (Baku), the lowest and the highest a site may lie.
      {"Altitude", rt::Value(-28.0), true},
      {"Altitude", rt::Value(-500.0), true},
      {"Altitude", rt::Value(10000.0), true},
      {"ViewPointPosition", rt::Value::row({10, 20, 1.7}), true},
      {"IsochronalMapTime", rt::Value(INFINITY), true},
      {"Ville", rt::Value("Lyon"), true},
      {"Ville", rt::Value(), true},
      {"UsedHeights", rt::Value::row({3, 6, 9}), true},
      {"SavedViews", views, true},
      {"thetaS", rt::Value(120.0), true},
      {"directionS", rt::Value::row({0, 0.6, 0.8}), true},
      {"Unknown", rt::Value(), true},
      {"SkylineBackground", rt::Value::zeros({3, 3}), true},
      // Out of range: the mesher would ask for millions of points, the views draw nothing.
      {"MeshAspectRatio", rt::Value(0.0), false},
      {"MeshAspectRatio", rt::Value(-2.0), false},
      {"MeshAspectRatio", rt::Value(1e-3), false},
      {"Latitude", rt::Value(NAN), false},
      {"Latitude", rt::Value(100.0), false},
      {"Altitude", rt::Value(-501.0), false},
      {"Altitude", rt::Value(10001.0), false},
      {"NorthAngle", rt::Value(INFINITY), false},
      {"ViewPointPosition", rt::Value::row({1e300, 0, 0}), false},
      {"ToolBarHeight", rt::Value(1e9), false},
      {"BackGroundColor", rt::Value::row({2, 0, 0}), false},
      // Of the wrong shape.
      {"Skyline", rt::Value::row({0, 20}), false},
      {"Skyline", rt::Value::matrix(2, 2, {0, 360, 20, 120}), false},
      {"Skyline", rt::Value::zeros({5, 3}), false},
      {"Ville", rt::Value(5.0), false},
      {"UsedHeights", rt::Value::cellstr({"3"}), false},
      {"SavedViews", rt::Value::cell(1, 3), false},
      {"SavedViews", listname, false},
      {"thetaS", rt::Value::row({1, 2}), false},
      {"Unknown", rt::Value(5.0), false},
  };
  for (const Case& c : cases) {
    const ReadKey r = readkey(c.key, c.v, defs);
    const std::string what = c.v.display(c.key);
    EXPECT_EQ(r.value, c.kept ? c.v : defs.field(c.key)) << what;
    EXPECT_EQ(r.console, c.kept ? "" : misfitline(c.key, c.v)) << what;
  }
  // The scene triangle set and its cut are made again with the objects, without a line.
  for (const char* k : {"X", "Faces", "Indices", "X0", "FaceColors0"}) {
    rt::Value propF = rt::Value::structure();
    propF.set_field(k, rt::Value::column({1, 2, 3}));
    ::testing::internal::CaptureStdout();
    const gn::ModelRestore m = gn::modelrestore(modelfile(propF, rt::Value()), defs);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << k;
    EXPECT_TRUE(m.keys.field(k).isempty()) << k;
  }
}

// A value beyond an end of its key's range by what the computation that reached the end can put
// there (a rounding, 1e-9 of the range's width; for a declination, what the date slider's ends
// of older versions lay beyond a tropic) was that end: it is read as the end, without a line.
// One beyond by more is still refused, with the default used and the console line.
TEST_F(ModelReader, AValueBeyondItsRangeByARoundingIsReadAsTheEnd) {
  const rt::Value defs = defaults.record;
  const rt::Value skyline = rt::Value::matrix(3, 2, {0, 180, 360, 10, 90 + 1e-12, 10});
  struct Case {
    const char* key;
    rt::Value stored, read;  // read: [] for the default, with the line
  };
  const Case cases[] = {
      // The date slider's end at 12:35 in Madrid, as models saved it.
      {"tauS", rt::Value(23.50000000000075), rt::Value(23.5)},
      {"tauS", rt::Value(-23.50000000000075), rt::Value(-23.5)},
      {"tauS", rt::Value(23.5 + 4e-8), rt::Value(23.5)},
      // The date slider's end as older versions saved it: at noon in Madrid, at 89.99 S and
      // 89.93 S, the largest near a pole, the largest near a tropic (at 23.5114 S a hundredth of
      // a degree after noon), and the limit taken.
      {"tauS", rt::Value(-23.5000798821), rt::Value(-23.5)},
      {"tauS", rt::Value(-23.501013316), rt::Value(-23.5)},
      {"tauS", rt::Value(-23.501039314), rt::Value(-23.5)},
      {"tauS", rt::Value(23.501622), rt::Value(23.5)},
      {"tauS", rt::Value(23.5114000001), rt::Value(23.5)},
      {"tauS", rt::Value(-23.55), rt::Value(-23.5)},
      {"sigmaS", rt::Value(std::nextafter(180.0, 200.0)), rt::Value(180.0)},
      {"phiS", rt::Value(90 + 1e-14), rt::Value(90.0)},
      {"directionS", rt::Value::row({0, 0, 1 + 2e-16}), rt::Value::row({0, 0, 1})},
      {"Latitude", rt::Value(-90 - 1e-13), rt::Value(-90.0)},
      {"BackGroundColor", rt::Value::row({1 + 1e-15, 0.5, -1e-17}), rt::Value::row({1, 0.5, 0})},
      {"Skyline", skyline, rt::Value::matrix(3, 2, {0, 180, 360, 10, 90, 10})},
      // Beyond by more than the computation can.
      {"tauS", rt::Value(23.5 + 0.0501), rt::Value()},
      {"tauS", rt::Value(-24.0), rt::Value()},
      {"tauS", rt::Value(23.6), rt::Value()},
      {"sigmaS", rt::Value(180 + 1e-6), rt::Value()},
      {"BackGroundColor", rt::Value::row({1 + 1e-8, 0.5, 0}), rt::Value()},
      // The end of an unbounded range is exact: a time is never below 0.
      {"IsochronalMapTime", rt::Value(-1e-300), rt::Value()},
  };
  // An hour is read alone where the sun is up at every hour (80 N on the longest day): the sun
  // of a model stands on or above the horizon (next test).
  rt::Value midnightsun = defs;
  midnightsun.set_field("Latitude", rt::Value(80.0));
  midnightsun.set_field("tauS", rt::Value(23.5));
  for (const Case& c : cases) {
    const ReadKey r = readkey(c.key, c.stored, std::string(c.key) == "sigmaS" ? midnightsun : defs);
    const std::string what = c.stored.display(c.key);
    const bool refused = c.read.isempty();
    EXPECT_EQ(r.value, refused ? defs.field(c.key) : c.read) << what;
    EXPECT_EQ(r.console, refused ? misfitline(c.key, c.stored) : "") << what;
  }
}

// The sun of a model stands on or above the horizon at its date and hour, as every date and hour
// command keeps it. A model saved before they did (Cape Town on 22 November at 04:47, the dawn
// of 21 December: the sun 1.82 degrees below) gets its date held at its hour, as the date
// commands hold it, and a console line; at an hour the sun is never up (midnight at 45 N) its
// hour is held within its day. A model with the sun up keeps its values bit for bit, the sun
// on the horizon at a day's dawn or dusk included.
TEST_F(ModelReader, TheSunOfAModelStandsOnOrAboveTheHorizon) {
  const rt::Value defs = defaults.record;
  const double capetown = -35.9167, stockholm = 59.3333;
  const double longestdawn = gn::aubecrepuscule(capetown, -23.5).sigma1;  // 04:47
  const double nov22 = gn::jourtau(326);
  // Where the chart read the dawn and dusk below the horizon: the time slider's ends.
  const double nairobi = -1.2833, march24 = gn::jourtau(83), june12 = gn::jourtau(163);
  const double nairobidusk = gn::dayhourangles(nairobi, march24).sigma2;
  const double farthestdawn = gn::dayhourangles(-23.22, june12).sigma1;
  struct Case {
    const char* what;
    double latitude, tau, sigma;
    double tau_read, sigma_read;
    const char* line;  // nullptr when the model is read as stored
  };
  const Case cases[] = {
      {"Cape Town, 22 November at the longest day's dawn", capetown, nov22, longestdawn, -23.5,
       longestdawn,
       "Date and hour of the model file (22-Nov/18-Jan 04:47) put the sun below the horizon "
       "(-1.82°): 21-Dec 04:47 used, the sun on the horizon.\n"},
      {"45 N at midnight in November", 45, nov22, -180, nov22, gn::aubecrepuscule(45, nov22).sigma1,
       "Date and hour of the model file (22-Nov/18-Jan 00:00) put the sun below the horizon "
       "(-65.65°): 22-Nov/18-Jan 07:29 used, the sun on the horizon.\n"},
      {"Cape Town, the longest day's dawn", capetown, -23.5, longestdawn, -23.5, longestdawn,
       nullptr},
      {"Cape Town, 22 November's own dawn", capetown, nov22,
       gn::aubecrepuscule(capetown, nov22).sigma1, nov22,
       gn::aubecrepuscule(capetown, nov22).sigma1, nullptr},
      {"Stockholm, the longest day's dusk", stockholm, 23.5,
       gn::aubecrepuscule(stockholm, 23.5).sigma2, 23.5, gn::aubecrepuscule(stockholm, 23.5).sigma2,
       nullptr},
      {"Nairobi, 24 March at the time slider's dusk", nairobi, march24, nairobidusk, march24,
       nairobidusk, nullptr},
      {"23.22 S, 12 June at the time slider's dawn", -23.22, june12, farthestdawn, june12,
       farthestdawn, nullptr},
      {"80 N at midnight in June", 80, 23.5, 180, 23.5, 180, nullptr},
      {"the South Pole in December", -90, -10, -75, -10, -75, nullptr},
      {"the equator at noon on an equinox", 0, 0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    rt::Value propF = rt::Value::structure();
    propF.set_field("Latitude", rt::Value(c.latitude));
    propF.set_field("tauS", rt::Value(c.tau));
    propF.set_field("sigmaS", rt::Value(c.sigma));
    ::testing::internal::CaptureStdout();
    const gn::ModelRestore m = gn::modelrestore(modelfile(propF, rt::Value()), defs);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.line ? c.line : "") << c.what;
    EXPECT_EQ(m.keys.field("tauS"), rt::Value(c.tau_read)) << c.what;
    EXPECT_EQ(m.keys.field("sigmaS"), rt::Value(c.sigma_read)) << c.what;
    const double tau = m.keys.field("tauS").scalar(), sigma = m.keys.field("sigmaS").scalar();
    EXPECT_TRUE(gn::sunup(c.latitude, tau, sigma)) << c.what;
    if (!c.line) continue;
    EXPECT_NEAR(gn::sunelevation(c.latitude, tau, sigma), 0, 1e-9) << c.what;
    // The sun's derived direction follows the date and hour used (a 3D window opened on the
    // file draws with it): East and North of the sun on the sphere, in the plan's x and y.
    constexpr double d = M_PI / 180;
    const double east = -std::cos(tau * d) * std::sin(sigma * d);
    const double north = std::cos(c.latitude * d) * std::sin(tau * d) -
                         std::sin(c.latitude * d) * std::cos(tau * d) * std::cos(sigma * d);
    const std::vector<double> v = m.keys.field("directionS").to_doubles();
    ASSERT_EQ(v.size(), 3u) << c.what;
    EXPECT_NEAR(std::atan2(v[0], v[1]), std::atan2(east, north), 1e-6) << c.what;
  }
}

TEST_F(ModelReader, SavedViewsNamedByANumberAreNamedByItsText) {
  // Rows: a number, a text and an empty [] for names; plan limits in columns 6 and 7.
  rt::Value views = rt::Value::cell(3, 7);
  views.set_cell(0, rt::Value(5.0));
  views.set_cell(1, rt::Value("North"));
  for (std::size_t r = 0; r < 3; ++r) {
    views.set_cell(r + 15, rt::Value::row({0, 10}));
    views.set_cell(r + 18, rt::Value::row({0, 10}));
  }
  rt::Value propF = hg::getappdata(w.fig);
  propF.set_field("SavedViews", views);
  const std::string file = tmp.file("views.gnomara");
  gn::writemodel(file, modelfile(propF, rt::Value()));
  double status = -1;
  const std::string out = open(w.fig, file, status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(out.find("Saved view 1 of the model file is named by the number 5: named \"5\" now.\n"),
            std::string::npos)
      << out;
  const rt::Value read = hg::getappdata(w.fig, "SavedViews");
  EXPECT_EQ(read.cell_at(0), rt::Value("5"));
  EXPECT_EQ(read.cell_at(1), rt::Value("North"));
  EXPECT_EQ(read.cell_at(2), rt::Value::empty_string());
  EXPECT_EQ(read.cell_at(15), views.cell_at(15));
}

TEST_F(ModelReader, ASceneSetOfVerticesWithoutTheirOtherCoordinatesOpens) {
  rt::Value propF = hg::getappdata(w.fig);
  propF.set_field("X", rt::Value::column({1, 2, 3}));
  propF.set_field("Y", rt::Value());
  const std::string file = tmp.file("xnoy.gnomara");
  gn::writemodel(file, modelfile(propF, rt::Value::cell_row({prismrecord()})));
  double status = -1;
  open(w.fig, file, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(objects(w.fig).size(), 1u);
  EXPECT_EQ(hg::getappdata(w.fig, "X").numel(), hg::getappdata(w.fig, "Y").numel());
}

TEST_F(ModelReader, RecordsWithoutWhatTheirCreationComputesAgainAreRead) {
  const gn::testing::SceneWindow s = gn::testing::makemodelwindow();
  gn::createhorizontalpanel(s.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createverticalpanel(s.fig, points({{0, 6}, {5, 6}}));
  gn::createprism(s.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  std::vector<rt::Value> full;
  for (hg::Handle h : objects(s.fig)) full.push_back(hg::getappdata(h));
  hg::delete_object(s.fig);
  for (const char* key : {"X", "tri", "handle3D", "Xf", "vnor", "tabc"}) {
    std::vector<rt::Value> recs = full;
    for (rt::Value& r : recs) r.remove_field(key);
    const std::string file = tmp.file(std::string(key) + ".gnomara");
    gn::writemodel(file, modelfile(hg::getappdata(w.fig), rt::Value::cell_row(recs)));
    double status = -1;
    open(w.fig, file, status);
    ASSERT_EQ(status, 0) << key;
    const std::vector<hg::Handle> h = objects(w.fig);
    ASSERT_EQ(h.size(), 3u) << key;
    EXPECT_EQ(hg::getappdata(h[2], "X"), full[2].field("X")) << key;
    EXPECT_EQ(hg::getappdata(h[2], "Xf"), full[2].field("Xf")) << key;
    EXPECT_TRUE(hg::ishandle(hg::getappdata(h[1], "handle3D"))) << key;
  }
}

TEST_F(ModelReader, AModelOctaveWroteWithShortTextsOpens) {
  double status = -1;
  open(w.fig, GN_FIXTURES_DIR "/octave_short_texts.gnomara", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(hg::getappdata(w.fig, "Ville").str(), "Nice");
  EXPECT_EQ(hg::getappdata(w.fig, "Notes"), rt::Value::chars({2, 2}, u"acbd"));
}

TEST(ModelKeys, FitOfARestoredValue) {
  rt::Value period = gn::testing::periodrecord(0, 364);
  rt::Value halfperiod = rt::Value::structure();
  halfperiod.set_field("date1", rt::Value(3.0));
  struct Case {
    rt::Value v, def;
    bool fits;
  };
  for (const Case& c : {
           Case{rt::Value::row({1, 2, 3, 4}), rt::Value::row({0, 0, 0, 0}), true},
           {rt::Value::row({1, 2, 3}), rt::Value::row({0, 0, 0, 0}), false},
           {rt::Value::logical(true), rt::Value(0.0), true},
           {rt::Value("text"), rt::Value(0.0), false},
           {rt::Value("longer text"), rt::Value("a"), true},
           {rt::Value(1.0), rt::Value("a"), false},
           {rt::Value::zeros({64, 3}), rt::Value::zeros({32, 3}), true},
           {rt::Value::zeros({64, 4}), rt::Value::zeros({32, 3}), false},
           {rt::Value("anything"), rt::Value(), true},
           {rt::Value::cell(1, 2), rt::Value::cell(0, 0), true},
           {rt::Value(1.0), rt::Value::cell(0, 0), false},
           {period, period, true},
           {halfperiod, period, false},
           {rt::Value(1.0), period, false},
       })
    EXPECT_EQ(gn::fitsdefault(c.v, c.def), c.fits) << c.v.display("v") << c.def.display("def");
}

TEST_F(ModelReader, BadFileLeavesTheWindowAsItWas) {
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}}));
  hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
  hg::setappdata(w.fig, "DataFile", rt::Value("/models/current.gnomara"));
  hg::set(w.fig, {{"Pointer", "crosshair"}, {"Name", "current"}});
  const std::vector<rt::Value> recordsBefore = records(w.fig);
  const rt::Value indicesBefore = indiceswithoutpatches(w.fig);
  rt::Value keysBefore = hg::getappdata(w.fig);

  rt::Value stl = rt::Value::structure();
  stl.set_field("type", rt::Value("STL"));
  rt::Value badprism = prismrecord();
  badprism.set_field("polygone", points({{0, 0}}));
  rt::Value propF = hg::getappdata(w.fig);
  propF.set_field("Latitude", rt::Value(-10.0));
  propF.set_field("NewKey", rt::Value(1.0));
  struct Case {
    std::string name;
    rt::Value model;  // [] for no file
    std::string box;  // after "Unable to read model file <file>: "
  };
  const rt::Value good = prismrecord();
  rt::Value farprism = prismrecord();
  farprism.set_field("polygone", points({{1e300, 0}, {1e300, 4}, {1e300 + 1, 4}}));
  rt::Value nanmesh = meshrecord();
  rt::Value X = nanmesh.field("X");
  X.set(1, NAN);
  nanmesh.set_field("X", X);
  const std::string prismname = good.field("nom").str(), meshname = nanmesh.field("nom").str();
  // A skyline that turns the whole horizon 30 times: 10830 points once drawn.
  rt::Value turns = propF;
  std::vector<double> sky(120, 10);
  for (std::size_t k = 0; k < 60; ++k) sky[k] = k % 2 == 0 ? 0 : 360;
  turns.set_field("Skyline", rt::Value::matrix(60, 2, sky));
  // An energy evolution record whose tables are not its days by its steps.
  rt::Value evolution = rt::Value::structure();
  for (const char* k : {"x1", "x2", "y1", "y2", "icut", "ijour", "iheure", "alpha", "nbg2"})
    evolution.set_field(k, rt::Value(1.0));
  evolution.set_field("nbg1", rt::Value(4.0));
  evolution.set_field("V", rt::Value::zeros({1, 3}));
  evolution.set_field("E", rt::Value::zeros({1, 3}));
  rt::Value evolmesh = meshrecord();
  evolmesh.set_field("eevol", evolution);
  for (const Case& c :
       {Case{"missing.gnomara", rt::Value(), "it is missing, damaged or no MAT-file."},
        {"nopropF.gnomara", rt::Value(), "it holds no window record (propF)"},
        {"nolist.gnomara", modelfile(propF, rt::Value(5.0)),
         "its object list (propOBJ) is no list"},
        {"stl.gnomara", modelfile(propF, rt::Value::cell_row({good, stl})), ""},
        {"badprism.gnomara", modelfile(propF, rt::Value::cell_row({good, badprism})), ""},
        {"farprism.gnomara", modelfile(propF, rt::Value::cell_row({good, farprism})),
         "Object Prism " + prismname + ": polygone lies beyond what the views can draw."},
        {"nanmesh.gnomara", modelfile(propF, rt::Value::cell_row({good, nanmesh})),
         "Object Hmesh " + meshname + ": X must hold finite coordinates."},
        {"eevol.gnomara", modelfile(propF, rt::Value::cell_row({good, evolmesh})),
         "Object Hmesh " + meshname +
             ": eevol is no energy evolution record: it has a table V that is not nbg2 x nbg1."},
        {"skyline.gnomara", modelfile(turns, rt::Value::cell_row({good})),
         "its skyline (key Skyline) has 10830 points once drawn, more than the 10000 a skyline "
         "may have."}}) {
    const std::string file = tmp.file(c.name);
    if (c.name == "nopropF.gnomara")
      rt::matfile::save(file, {{"Version", rt::Value(2601.0)}, {"propOBJ", rt::Value()}});
    else if (!c.model.isempty())
      gn::writemodel(file, c.model);
    boxes.clear();
    closeBoxes();
    double status = -1;
    open(w.fig, file, status);
    EXPECT_EQ(status, 1) << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    const std::string start = "Unable to read model file " + file + ": ";
    EXPECT_EQ(boxes[0].substr(0, start.size()), start) << c.name;
    if (!c.box.empty()) {
      EXPECT_EQ(boxes[0], start + c.box) << c.name;
    }

    EXPECT_EQ(records(w.fig), recordsBefore) << c.name;
    EXPECT_EQ(indiceswithoutpatches(w.fig), indicesBefore) << c.name;
    rt::Value keys = hg::getappdata(w.fig);
    keys.set_field("Indices", keysBefore.field("Indices"));  // plan patches are new
    EXPECT_EQ(keys, keysBefore) << c.name;
    EXPECT_EQ(hg::get_string(w.fig, "Pointer"), "crosshair") << c.name;
    EXPECT_EQ(hg::get_string(w.fig, "Name"), "current") << c.name;
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty()) << c.name;
  }
}

TEST_F(ModelReader, DialogChoosesAModelFile) {
  gn::testing::ScriptedDialogs dialogs;
  const std::string file = tmp.file("chosen.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);
  hg::setappdata(w.fig, "Directory", rt::Value(tmp.dir.string()));
  struct Case {
    const char* name;  // "" cancels
    double status;
  };
  for (const Case& c : {Case{"", 1}, {"chosen.txt", 1}, {"chosen.gnomara", 0}}) {
    hg::setappdata(w.fig, "DataFile", rt::Value::empty_string());
    dialogs.folder = tmp.dir.string();
    dialogs.name = c.name;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gn::gnomaraopen(w.fig), c.status) << c.name;
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialogs.pattern, tmp.file("*.gnomara"));
    EXPECT_EQ(dialogs.title, "Open model");
    EXPECT_EQ(hg::getappdata(w.fig, "DataFile").str(), c.status == 0 ? file : "") << c.name;
  }
}

// A named pipe, a device or a folder chosen as a model is refused at once, with the box of a
// model file that cannot be read: nothing waits on the pipe, and the window keeps its model.
TEST_F(ModelReader, AFileThatIsNotARegularFileIsRefusedAtOnce) {
  gn::testing::ScriptedDialogs dialogs;
  const rt::testing::UnwrittenFifo fifo(tmp.dir / "pipe.gnomara");
  std::filesystem::create_symlink("/dev/null", tmp.dir / "null.gnomara");
  std::filesystem::create_directory(tmp.dir / "folder.gnomara");
  hg::setappdata(w.fig, "DataFile", rt::Value("/models/current.gnomara"));
  for (const char* name : {"pipe.gnomara", "null.gnomara", "folder.gnomara"}) {
    dialogs.folder = tmp.dir.string();
    dialogs.name = name;
    boxes.clear();
    closeBoxes();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gn::gnomaraopen(w.fig), 1) << name;
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0], "Unable to read model file " + tmp.file(name) +
                            ": it is not a regular file: a folder, a named pipe, a device or a "
                            "socket is not read.")
        << name;
    EXPECT_EQ(hg::getappdata(w.fig, "DataFile").str(), "/models/current.gnomara") << name;
  }
  EXPECT_FALSE(fifo.waited_on());
}

// A model file larger than the memory this program may use is refused from its size, before
// it is opened, with the box of a model too large for this computer, whatever it holds (here a
// sound header, then zeros); the window keeps its model.
TEST_F(ModelReader, AFileLargerThanTheMemoryIsRefusedBeforeItIsOpened) {
  gn::testing::ScriptedDialogs dialogs;
  rt::matfile::save(tmp.file("sound.gnomara"), {{"a", rt::Value(1.0)}});
  std::string header(128, '\0');
  std::ifstream(tmp.file("sound.gnomara"), std::ios::binary).read(header.data(), 128);
  const rt::testing::HugeFile huge(tmp.dir / "huge.gnomara", rt::testing::HugeFile::beyond_memory(),
                                   header);
  hg::setappdata(w.fig, "DataFile", rt::Value("/models/current.gnomara"));
  dialogs.folder = tmp.dir.string();
  dialogs.name = "huge.gnomara";
  closeBoxes();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(gn::gnomaraopen(w.fig), 1);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(rt::testing::free_mb_named(
      boxes[0],
      "Unable to read model file " + huge.str() + ": it holds more data than can be read in ",
      "."))
      << boxes[0];
  EXPECT_EQ(hg::getappdata(w.fig, "DataFile").str(), "/models/current.gnomara");
  EXPECT_FALSE(huge.opened());
}

TEST_F(ModelReader, OlderReadOnlyFileOpensFromMemory) {
  gn::createimage(w.fig, rt::Value::zeros({2, 3}), 1.0, "Photo");
  gn::createimage(w.fig, rt::Value::zeros({3, 2}), 1.0, "Plan");
  for (hg::Handle h : objects(w.fig)) hg::setappdata(h, "transparency", rt::Value(0.5));
  rt::Value model = gn::modelcontent(w.fig, "");
  model.set_field("Version", rt::Value(2500.0));
  const std::string file = tmp.file("old.gnomara");
  gn::writemodel(file, model);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);

  gn::testing::SceneWindow w2 = gn::testing::makemodelwindow();
  closeBoxes();
  double status = -1;
  const std::string out = open(w2.fig, file, status);
  EXPECT_EQ(status, 0);
  // The file kept its version: the console does not say it was updated.
  EXPECT_EQ(out, "\nChecking file " + file + " ...\nVersion is 2.5-00 ... Updating.\n" +
                     "Updated to version 2.5-03 ...\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, 5 + file.size()), "File " + file);
  for (hg::Handle h : objects(w2.fig)) EXPECT_EQ(hg::getappdata(h, "transparency"), rt::Value(1.0));
  EXPECT_EQ(objects(w2.fig).size(), 2u);
  EXPECT_EQ(rt::matfile::load(file).field("Version"), rt::Value(2500.0));
}

TEST(ModelKeys, MissingKeysAreAddedFromTheDefaultRecord) {
  rt::Value defaults = rt::Value::structure();
  defaults.set_field("Latitude", rt::Value(45.0));
  defaults.set_field("ColorBarProperties", rt::Value::structure());
  rt::Value prop = rt::Value::structure();
  prop.set_field("Latitude", rt::Value(10.0));
  const rt::Value full = gn::updatefigureproperties(prop, defaults);
  EXPECT_EQ(full.field_names(), (Strings{"Latitude", "ColorBarProperties"}));
  EXPECT_EQ(full.field("Latitude"), rt::Value(10.0));
  EXPECT_EQ(gn::updatefigureproperties(full, defaults), full);
}

}  // namespace
