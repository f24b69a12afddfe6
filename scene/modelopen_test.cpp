// The model file reader: a saved scene read back, the older forms it converts, the window keys
// checked against the default record, and files that must leave the window as it was.
#include "scene/modelopen.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/verticalpanel.hpp"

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
  gn::flushtriangles(fig);
  const rt::Value I = hg::getappdata(fig, "Indices");
  std::vector<double> v = I.to_doubles();
  v.resize(I.rows() * (I.cols() - 1));
  return rt::Value::matrix(I.rows(), I.cols() - 1, v);
}

rt::Value modelfile(const rt::Value& propF, const rt::Value& propOBJ) {
  rt::Value m = rt::Value::structure();
  m.set_field("propF", propF);
  m.set_field("propOBJ", propOBJ);
  for (const char* k : {"prop2D", "prop3D", "propS"}) m.set_field(k, rt::Value::structure());
  m.set_field("Version", rt::Value(2601.0));
  return m;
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
  expected.at(0).set_field("mesh_handles", rt::Value());  // stale numbers are dropped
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
  const std::string lines = "\nFile " + file + " is up-to-date ...\nChange BackGroundColor properties ...\n";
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
  for (const Case& c :
       {Case{"missing.gnomara", rt::Value(), "it is missing, damaged or no MAT-file."},
        {"nopropF.gnomara", rt::Value(), "it holds no window record (propF)"},
        {"nolist.gnomara", modelfile(propF, rt::Value(5.0)),
         "its object list (propOBJ) is no list"},
        {"stl.gnomara", modelfile(propF, rt::Value::cell_row({good, stl})), ""},
        {"badprism.gnomara", modelfile(propF, rt::Value::cell_row({good, badprism})), ""}}) {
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
