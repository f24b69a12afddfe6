// The 3D window of a model file or of a main window: its entry forms, its record, its copies,
// the registration with its main window, its close action, and builds that fail.
#include "view3d/window3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/modelopen.hpp"
#include "config/parameters.hpp"
#include "platform/graphics/events.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/view3d_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::View3DTest;

// The stream is a temporary, destroyed at the end of the statement, so the file is written and
// closed before the caller opens its path.
void touch(const std::string& file) {
  std::ofstream(file) << "launcher";
}

// Set-up saves one model file and keeps the object records written to it, so a test can compare a
// window with what the file holds, or build changed files from single records.
struct Window3D : View3DTest {
  std::vector<rt::Value> records;
  std::string site;
  void SetUp() override {
    View3DTest::SetUp();
    site = tmp.file("site.gnomara");
    records = gn::testing::savesite(site);
  }
  // Opens a path through the dispatcher, as the program and the router do.
  void open(const std::string& path) { gn::gnomara3d({rt::Value(path)}); }
};

// A launcher is opened through its own path, yet the name and the DataFile key of the window must
// be those of the model with the same stem.
TEST_F(Window3D, LauncherPathOpensTheModelBesideItWithEveryObject) {
  touch(tmp.file("site.gnomara3d"));
  open(tmp.file("site.gnomara3d"));
  ASSERT_EQ(windows3d().size(), 1u);
  const hg::Handle fig = windows3d().front();
  EXPECT_EQ(hg::get_string(fig, "Name"), "site.gnomara (3D View)  -  GNOMARA 2.6-01");
  EXPECT_EQ(hg::get_string(fig, "Visible"), "on");
  // The wait bar is searched from the root because it is a window of its own; one left behind
  // would stay on screen after the build.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());

  // One copy per record of a kind with a copy, each answering clicks through the window.
  std::map<std::string, int> expected;
  // A kind met for the first time starts at zero, so three records of one type end as a count of
  // 3. The check on nine kinds keeps the loop below from passing on a file that lost some of them.
  for (const rt::Value& r : records) ++expected[r.field("type").str()];
  ASSERT_EQ(expected.size(), 9u);
  for (const auto& [kind, n] : expected) {
    const std::vector<hg::Handle> copies = tagged(fig, kind.c_str());
    EXPECT_EQ(copies.size(), static_cast<std::size_t>(n)) << kind;
    for (hg::Handle h : copies) {
      EXPECT_EQ(hg::get_callback(h, "ButtonDownFcn").text(), "gnomara3d('EditObject')") << kind;
      EXPECT_EQ(hg::get_string(h, "HitTest"), "on") << kind;
    }
  }
  // The mesh with values is shown; the others (no map) are hidden.
  EXPECT_EQ(hg::get_string(tagged(fig, "Hmesh").front(), "Visible"), "on");
  EXPECT_EQ(hg::get_string(tagged(fig, "Vmesh").front(), "Visible"), "off");
  // One mesh with values is enough to set this flag; the hidden meshes do not clear it.
  EXPECT_EQ(hg::getappdata(fig, "ismesh"), rt::Value(1.0));
  EXPECT_TRUE(hg::get(tagged(fig, "shadows3D").front(), "Faces").isempty());

  // The record: the file's keys, then the window's own.
  EXPECT_TRUE(hg::getappdata(fig, "handleGnomara").isempty());
  EXPECT_EQ(hg::getappdata(fig, "axes3D"), rt::Value(axes(fig)));
  EXPECT_EQ(hg::getappdata(fig, "CameraMode").str(), "normal");
  EXPECT_EQ(hg::getappdata(fig, "DataFile").str(), site);
  // For a window opened from a file the directory is the folder of that file; a window of an
  // untitled main window gets the application path instead.
  EXPECT_EQ(hg::getappdata(fig, "Directory").str(), tmp.dir.string());
  EXPECT_EQ(hg::getappdata(fig, "ShowTitle"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(fig, "ComputeVisibility"), rt::Value(0.0));
  EXPECT_EQ(hg::getappdata(fig, "Latitude"), rt::Value(45.0));
  EXPECT_TRUE(hg::getappdata(fig, "ColorBarProperties").field("ColorBarCLim").isempty());
  // The handles of the window's parts are kept in one structure by name. Only the presence of each
  // field is checked here, not the object behind it.
  const rt::Value handles = hg::getappdata(fig, "handles");
  for (const char* f : {"light", "lightA", "viewpoint3D", "shadows3D", "Solidshadows3D",
                        "editcolormap", "MainToolBar"})
    EXPECT_TRUE(handles.has_field(f)) << f;
  const rt::Value title = hg::getappdata(fig, "title");
  ASSERT_EQ(title.numel(), 2u);
  EXPECT_EQ(hg::get_string(title[1], "Style"), "text");
  // The callbacks of the window go to its dispatcher.
  for (const auto& [prop, cb] : std::vector<std::pair<const char*, const char*>>{
           {"WindowButtonDownFcn", "gnomara3d('StartRZM')"},
           {"KeyPressFcn", "gnomara3d('Keyboard')"},
           {"CloseRequestFcn", "gnomara3d('Close')"},
           {"ResizeFcn", "gnomara3d('UpdateFigure')"}})
    EXPECT_EQ(hg::get_callback(fig, prop).text(), cb) << prop;
  // Each tag goes in at the front, which reverses the order of allchild, so the expected list
  // reads from the last child to the first.
  std::vector<std::string> tools;
  for (hg::Handle t : hg::allchild(hg::getappdata(fig, "handleMainToolBar").scalar()))
    tools.insert(tools.begin(), hg::get_string(t, "Tag"));
  EXPECT_EQ(tools, (std::vector<std::string>{"print", "editcolormap", "help"}));
}

// The launcher's extension is matched whatever its case, and the model is still looked for with
// the lower-case extension: Big.GNOMARA3D leads to Big.gnomara.
TEST_F(Window3D, LauncherInCapitalsAndLauncherWithoutModel) {
  fs::copy_file(site, tmp.file("Big.gnomara"));
  touch(tmp.file("Big.GNOMARA3D"));
  open(tmp.file("Big.GNOMARA3D"));
  ASSERT_EQ(windows3d().size(), 1u);
  EXPECT_EQ(hg::get_string(windows3d().front(), "Name"), gn::figurename3d("Big.gnomara"));

  touch(tmp.file("lonely.gnomara3d"));
  open(tmp.file("lonely.gnomara3d"));  // no model beside it: nothing happens
  // The one window counted here is the one opened for Big.gnomara above, so the lonely launcher
  // added none.
  EXPECT_EQ(windows3d().size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Window3D, ModelThatFailsToOpenGivesABoxAndNoWindow) {
  // A record whose faces name vertices it does not have.
  rt::Value model = rt::Value::structure();
  {
    // The window record comes from a real main window, deleted at once, so that the model is
    // complete apart from its faces and no extra window stays open during the test.
    const gn::testing::SceneWindow w = gn::testing::makemodelwindow();
    model.set_field("propF", hg::getappdata(w.fig));
    hg::delete_object(w.fig);
  }
  rt::Value bad = records.front();
  // The last index, 99, lies beyond the vertices of the record, so the file reads well and the
  // failure comes only when the object is built.
  bad.set_field("tri", rt::Value::row({1, 2, 99}));
  rt::Value list = rt::Value::cell(1, 1);
  list.set_cell(0, bad);
  model.set_field("propOBJ", list);
  model.set_field("Version", rt::Value(2601.0));
  const std::string broken = tmp.file("broken.gnomara");
  // The fields of the structure are saved as separate variables, the form in which savemodel below
  // writes a model file too.
  rt::matfile::save(broken, rt::matfile::variables_of(model));
  const std::string notmat = tmp.file("text.gnomara");
  std::ofstream(notmat) << "not a model";

  // The two files fail at different stages: the first while its object is built, the second
  // because it is no MAT file. Boxes are emptied before each one, so the count of one belongs to
  // that file alone.
  for (const std::string& file : {broken, notmat}) {
    boxes.clear();
    closeBoxes();
    open(file);
    EXPECT_TRUE(windows3d().empty()) << file;
    ASSERT_EQ(boxes.size(), 1u) << file;
    EXPECT_NE(boxes.front().find(file), std::string::npos) << boxes.front();
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
  }
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // message begins with these words. The boxes left after the loop are those of the text file.
  EXPECT_NE(boxes.front().rfind("Unable to ", 0), std::string::npos);
}

// A model file of the window record of a new main window, with the given keys, and the given
// object records.
std::string savemodel(const std::string& file, const std::vector<rt::Value>& records,
                      const char* projection,
                      const std::vector<std::pair<const char*, rt::Value>>& keys = {}) {
  rt::Value propF;
  {
    // A throwaway main window supplies a full record with its usual keys. It is deleted before the
    // file is saved, so the caller's test does not find it open.
    const gn::testing::SceneWindow w = gn::testing::makemodelwindow();
    propF = hg::getappdata(w.fig);
    hg::delete_object(w.fig);
  }
  propF.set_field("ProjectionType", rt::Value(projection));
  // The extra keys are set after the projection, so a key named ProjectionType would replace the
  // projection argument.
  for (const auto& [k, v] : keys) propF.set_field(k, v);
  // Without records the list is a plain empty value, not a cell with no columns, and the loop
  // after it does nothing.
  rt::Value list = records.empty() ? rt::Value() : rt::Value::cell(1, records.size());
  for (std::size_t i = 0; i < records.size(); ++i) list.set_cell(i, records[i]);
  rt::matfile::save(file, {{"propF", propF},
                           {"propOBJ", list},
                           {"prop2D", rt::Value::structure()},
                           {"prop3D", rt::Value::structure()},
                           {"propS", rt::Value::structure()},
                           {"Version", rt::Value(2601.0)}});
  return file;
}

TEST_F(Window3D, ModelWithoutObjectsShowsTheAxesAlone) {
  open(savemodel(tmp.file("empty.gnomara"), {}, "stereography"));
  ASSERT_EQ(windows3d().size(), 1u);
  const hg::Handle fig = windows3d().front();
  std::vector<std::string> tags;
  // Text children are left out, so the expected list names only the tagged parts that exist
  // without any object.
  for (hg::Handle h : hg::allchild(axes(fig)))
    if (hg::get_string(h, "Type") != "text") tags.push_back(hg::get_string(h, "Tag"));
  // Sorting makes the comparison independent of the child order. Capitals sort before small
  // letters, which puts SSolidshadows3D before Solidshadows3D and light after Sshadows3D.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags,
            (std::vector<std::string>{"SSolidshadows3D", "Solidshadows3D", "Sshadows3D", "light",
                                      "lightA", "shadows3D", "sharp_edges", "viewpoint3D"}));
  EXPECT_EQ(hg::getappdata(fig, "ismesh"), rt::Value(0.0));
  // With no mesh there is no map to colour, so the tool that edits the colormap must be disabled;
  // the test with a computed mesh below expects it enabled.
  EXPECT_EQ(hg::get_string(gn::handleof(fig, "editcolormap"), "Enable"), "off");
  EXPECT_EQ(hg::getappdata(fig, "ColorBarProperties").field("ColorBarTitle"),
            rt::Value::empty_string());
}

TEST_F(Window3D, AViewNamedByANumberIsAppliedByItsText) {
  // Name, camera position, target, view angle, up vector, no plan limits.
  rt::Value views = rt::Value::cell(1, 7);
  // The name is stored as the number 5, and opening must turn it into the text "5". The last two
  // cells stay empty, which is how a view without plan limits is stored.
  views.set_cell(0, rt::Value(5.0));
  views.set_cell(1, rt::Value::row({30, -40, 20}));
  views.set_cell(2, rt::Value::row({0, 0, 0}));
  views.set_cell(3, rt::Value(10.0));
  views.set_cell(4, rt::Value::row({0, 0, 1}));
  open(savemodel(tmp.file("views.gnomara"), {}, "stereography", {{"SavedViews", views}}));
  ASSERT_EQ(windows3d().size(), 1u);
  const hg::Handle fig = windows3d().front();
  EXPECT_EQ(hg::getappdata(fig, "SavedViews").cell_at(0), rt::Value("5"));
  // F1 recalls the first saved view; its index, counted from 1, goes to IndiceView, and the camera
  // must stand where the second cell put it.
  gn::keyboardfunction3d("", "f1", fig);
  EXPECT_EQ(hg::getappdata(fig, "IndiceView"), rt::Value(1.0));
  EXPECT_EQ(hg::get(axes(fig), "CameraPosition"), rt::Value::row({30, -40, 20}));
}

TEST_F(Window3D, MapsOfAnotherProjectionArePercentAndUncomputedMeshesHidden) {
  std::vector<rt::Value> meshes;
  // Only the two mesh kinds go into the new file: one keeps its values, the other loses its map
  // keys, so both cases meet in one window.
  for (const rt::Value& r : records) {
    const std::string type = r.field("type").str();
    if (type == "Hmesh") meshes.push_back(r);
    if (type == "Vmesh") {
      rt::Value never = r;  // a mesh never computed: no map keys at all
      for (const char* k : {"cdata", "cdata1", "cdata2"}) never.remove_field(k);
      meshes.push_back(never);
    }
  }
  open(savemodel(tmp.file("factors.gnomara"), meshes, "sky factor"));
  ASSERT_EQ(windows3d().size(), 1u);
  const hg::Handle fig = windows3d().front();
  EXPECT_EQ(hg::getappdata(fig, "ismesh"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(fig, "ColorBarProperties").field("ColorBarTitle"), rt::Value("%"));
  EXPECT_EQ(hg::get_string(gn::handleof(fig, "editcolormap"), "Enable"), "on");
  const hg::Handle never = tagged(fig, "Vmesh").front();
  EXPECT_EQ(hg::get_string(never, "Visible"), "off");
  // Reading the missing key must give an empty value, so code that asks for the map of an
  // uncomputed mesh has something to test.
  EXPECT_TRUE(hg::getappdata(never, "cdata1").isempty());
}

// The program's entry reports a missing file in a box, whereas the dispatcher stays silent when a
// launcher has no model beside it.
TEST_F(Window3D, ProgramTellsWhenItsArgumentIsNoModel) {
  closeBoxes();
  gn::gnomara3d_program({tmp.file("missing.gnomara")});
  EXPECT_TRUE(windows3d().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "Model file " + tmp.file("missing.gnomara") + " not found.");
}

TEST_F(Window3D, NoArgumentOutsideAMainWindowAsksForAModel) {
  gn::testing::ScriptedDialogs dialogs;
  dialogs.folder = tmp.dir.string();
  dialogs.name = "site.gnomara";
  gn::gnomara3d();  // no window at all
  ASSERT_EQ(windows3d().size(), 1u);
  // The recorded pattern and title show that the window came through the chooser and not from some
  // other source.
  EXPECT_EQ(dialogs.pattern, "*.gnomara");
  EXPECT_EQ(dialogs.title, "Open model");

  // The current window is a 3D window: the chooser again, not a copy of it; a cancel or
  // another extension opens nothing.
  for (const char* name : {"", "site.txt"}) {
    dialogs.name = name;
    gn::gnomara3d();
    EXPECT_EQ(windows3d().size(), 1u) << name;
  }
}

// Set-up fills a main window with objects and makes it the current figure, because gnomara3d
// without an argument decides by the current figure which window to copy. The handle is NaN until
// then, so it names no window.
struct MainWindow3D : View3DTest {
  hg::Handle main = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    main = gn::testing::makemodelwindow().fig;
    gn::testing::everykind(main);
    hg::figure(main);
  }
  // Gives the main window's list of 3D windows in the order in which they were registered, oldest
  // first.
  std::vector<double> registered() const {
    return hg::getappdata(main, "handlesGnomara3D").to_doubles();
  }
};

TEST_F(MainWindow3D, WindowsAreRegisteredInOrderAndCloseUnregisters) {
  hg::setappdata(main, "Renderer", rt::Value("zbuffer"));
  gn::gnomara3d();
  // The first 3D window has become current, and a call from there would ask for a model file, so
  // the main window is made current again before the second call.
  hg::figure(main);
  gn::gnomara3d();
  const std::vector<hg::Handle> w = windows3d();  // newest first
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(registered(), (std::vector<double>{w[1], w[0]}));
  EXPECT_EQ(hg::getappdata(w[0], "handleGnomara"), rt::Value(main));
  EXPECT_EQ(hg::get_string(w[0], "Name"), gn::figurename3d("untitled.gnomara"));
  EXPECT_EQ(hg::getappdata(w[0], "Directory").str(), gn::getparameters("ApplicationPath").str());
  EXPECT_EQ(hg::get_string(w[0], "Renderer"), "zbuffer");
  EXPECT_EQ(tagged(w[0], "Prism").size(), 1u);

  // "close" in lower case is no action; "Close" (the close box) closes and unregisters.
  hg::figure(w[1]);
  gn::gnomara3d({rt::Value("close")});
  EXPECT_EQ(windows3d().size(), 2u);
  // The dispatcher takes one input at most.
  EXPECT_THROW(hg::run_command("gnomara3d('Close', 1)"), rt::RuntimeError);
  EXPECT_EQ(windows3d().size(), 2u);
  app.close(w[1]);
  EXPECT_FALSE(hg::ishandle(w[1]));
  EXPECT_EQ(registered(), std::vector<double>{w[0]});
}

// Two 3D windows are open, one of a main window and one of a file, and the same key list must
// outlive the first close and go with the second.
TEST_F(MainWindow3D, KeyListStaysWithAMainWindowAndGoesWithAModelFile) {
  const std::string site = tmp.file("site.gnomara");
  gn::testing::savesite(site);
  hg::figure(main);
  gn::gnomara3d();
  const hg::Handle ofmain = windows3d().front();
  gn::gnomara3d({rt::Value(site)});
  const hg::Handle offile = windows3d().front();
  // A bare figure with this name and tag is enough for the check, since only its being deleted or
  // kept matters.
  const auto keylist = [] {
    return hg::figure({{"Name", "Available keys for 3D view window"}, {"Tag", "HelpDialog"}});
  };
  const hg::Handle list1 = keylist();
  app.close(ofmain);
  EXPECT_TRUE(hg::ishandle(list1));
  app.close(offile);
  EXPECT_FALSE(hg::ishandle(list1));
}

TEST_F(MainWindow3D, ClosingAfterTheMainWindowTouchesNoOtherWindow) {
  gn::gnomara3d();
  const hg::Handle w = windows3d().front();
  // A bystander: a close that followed the dead handle of the main window, or picked the wrong
  // figure, could show itself by deleting or changing this one.
  const hg::Handle other = hg::figure({{"Name", "other"}});
  hg::delete_object(main);
  EXPECT_EQ(hg::getappdata(w, "handleGnomara"), rt::Value(main));  // kept, no longer valid
  app.close(w);
  EXPECT_FALSE(hg::ishandle(w));
  EXPECT_TRUE(hg::ishandle(other));
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(MainWindow3D, AFailedBuildLeavesNoHiddenWindowRegistered) {
  // The third plan object is the prism; vertex 500 does not exist in it, so the build breaks after
  // the 3D window has been started.
  const hg::Handle prism = gn::testing::planobjects(main).at(2);
  hg::setappdata(prism, "tri", rt::Value::row({1, 2, 500}));
  hg::figure(main);
  // The error reaches the caller here, while a broken model file ends in a box. Either way the
  // unfinished window and the wait bar must go, and the main window's list must hold no handle to
  // them.
  EXPECT_THROW(gn::gnomara3d(), rt::RuntimeError);
  EXPECT_TRUE(windows3d().empty());
  EXPECT_TRUE(hg::getappdata(main, "handlesGnomara3D").isempty());
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
}

TEST_F(MainWindow3D, ActionsWaitWhileATemporaryEditFieldIsOpen) {
  gn::gnomara3d();
  const hg::Handle w = windows3d().front();
  // The dispatcher recognises an open edit field by this tag and holds back its actions, so the
  // first Close leaves the window alone.
  const hg::Handle field = hg::uicontrol(w, {{"Style", "edit"}, {"Tag", "TempEditButton"}});
  gn::gnomara3d({rt::Value("Close")});
  EXPECT_TRUE(hg::ishandle(w));
  // Character 27 is Escape. The next call uses it up: it removes the field and resets the
  // character to a blank, but does not close the window. Only the third Close, with no field left,
  // does.
  hg::set(w, "CurrentCharacter", rt::Value(std::string(1, char(27))));
  gn::gnomara3d({rt::Value("Close")});
  EXPECT_FALSE(hg::ishandle(field));
  EXPECT_EQ(hg::get_string(w, "CurrentCharacter"), " ");
  gn::gnomara3d({rt::Value("Close")});
  EXPECT_FALSE(hg::ishandle(w));
}

// A model file holds no scene triangle set: the window of the file gathers it from its objects,
// as a main window opening the file does, so its sharp edges and sun shadows are drawn.
TEST_F(View3DTest, ModelFileWindowGathersTheSceneTriangles) {
  const std::string file = tmp.file("prism.gnomara");
  {
    const gn::testing::SceneWindow w = gn::testing::makemodelwindow();
    // Updates are held back while the objects are created and allowed again before saving, so the
    // saved record does not carry the block along.
    hg::setappdata(w.fig, "NoUpdates", rt::Value(1.0));
    // The prism is created before the panel on purpose of order: the triangle set lists them kind
    // by kind, so the panel takes row 0 and the prism row 1 below.
    gn::createprism(w.fig, gn::testing::points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
    gn::createhorizontalpanel(w.fig, gn::testing::points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    hg::setappdata(w.fig, "NoUpdates", rt::Value(0.0));
    ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);
    hg::delete_object(w.fig);
  }
  const hg::Handle main = gn::testing::makemodelwindow().fig;
  closeBoxes();
  // The same file is opened in a main window as the reference. Opening reports success with 0,
  // whereas saving reports it with 1.
  ASSERT_EQ(gn::gnomaraopen(main, file), 0);
  for (auto& b : boxes) ADD_FAILURE() << b;
  gn::gnomara3d({rt::Value(file)});
  ASSERT_EQ(windows3d().size(), 1u);
  const hg::Handle fig = windows3d().front();

  const auto rows = [](hg::Handle f, const char* key) { return hg::getappdata(f, key).rows(); };
  for (const char* key : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"}) {
    // Equal row counts alone would also hold for two empty sets, so each key must have rows first.
    EXPECT_GT(rows(fig, key), 0u) << key;
    EXPECT_EQ(rows(fig, key), rows(main, key)) << key;
  }
  // Each object's row names its copy in this window, in the order of the file (kind by kind).
  const rt::Matrix ind = rt::Matrix::from_value(hg::getappdata(fig, "Indices"));
  // Two objects give two rows. Column 9, counted from zero, holds the handle of the copy, which
  // must belong to this window and not to the main one.
  ASSERT_EQ(ind.rows, 2u);
  EXPECT_EQ(tagged(fig, "Hpanel"), std::vector<hg::Handle>{ind(0, 9)});
  EXPECT_EQ(tagged(fig, "Prism"), std::vector<hg::Handle>{ind(1, 9)});

  EXPECT_FALSE(hg::get(tagged(fig, "sharp_edges").front(), "Faces").isempty());

  // updateshadows3d receives the window alone and reads the rest from its record, so the
  // projection, the sun switches and the sun direction must be set before the call.
  hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
  hg::setappdata(fig, "ActiveSun", rt::Value(1.0));
  hg::setappdata(fig, "Shadow3D", rt::Value(1.0));
  hg::setappdata(fig, "directionS", rt::Value::row({0.5, -0.5, 0.7}));
  gn::updateshadows3d(fig);
  EXPECT_FALSE(hg::get(gn::handleof(fig, "shadows3D"), "Faces").isempty());
}

}  // namespace
