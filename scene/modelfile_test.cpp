// The model file writer: the six variables and their content, the names chosen in the save
// dialog, and saves that are cancelled or fail.
#include "app/modelfile.hpp"
#include "scene/modelfile.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/prism.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::points;

// Each test gets its own application, temporary folder, scripted save dialog and main window, so
// keys and files left by one test do not reach the next.
struct ModelWriter : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::ScriptedDialogs dialogs;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  std::vector<std::string> boxes;  // texts of the error boxes shown
  // Called before each save that is expected to fail, not after it; the texts then stand in boxes
  // in the order of the saves.
  void closeErrorBoxes() { gn::testing::closemessagebox(app, boxes); }
  rt::Value key(const char* k) const { return hg::getappdata(w.fig, k); }
};

TEST_F(ModelWriter, EmptySceneWritesSixVariablesWithEmptyObjectList) {
  // Starting from 0 lets the test tell the state stored in the file from the 1 the window holds
  // after the save.
  hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
  hg::setappdata(w.fig, "Directory", rt::Value("/before"));
  const std::string file = tmp.file("empty.gnomara");
  const std::vector<std::string> keys = gn::testing::appdatakeys(w.fig);  // as the save starts
  EXPECT_EQ(gn::gnomarasave(w.fig, file), 1);

  const rt::Value S = rt::matfile::load(file);
  EXPECT_EQ(S.field_names(),
            (std::vector<std::string>{"propF", "propOBJ", "prop2D", "prop3D", "propS", "Version"}));
  const rt::Value& obj = S.field("propOBJ");
  // No objects means a 0x0 double, not an empty cell, which is the form objectrecords gives for an
  // empty list.
  EXPECT_TRUE(obj.is_double());
  EXPECT_EQ(obj.dims(), (rt::Dims{0, 0}));
  EXPECT_EQ(S.field("Version"), rt::Value(2601.0));
  // The file's record holds the path written and the state from before this save.
  EXPECT_EQ(S.field("propF").field("DataFile").str(), file);
  EXPECT_EQ(S.field("propF").field("SaveStatus"), rt::Value(0.0));
  // The key names were taken before the save, so a key added while saving would show up here as a
  // difference.
  EXPECT_EQ(S.field("propF").field_names(), keys);
  EXPECT_EQ(S.field("prop2D").field("XLim"), hg::get(w.ax2, "XLim"));
  EXPECT_TRUE(S.field("prop3D").has_field("CameraPosition"));
  EXPECT_TRUE(S.field("propS").is_struct());
  // A given name opens no dialog and leaves the folder and file keys alone.
  EXPECT_TRUE(dialogs.title.empty());
  EXPECT_EQ(key("SaveStatus"), rt::Value(1.0));
  EXPECT_EQ(key("Directory").str(), "/before");
  // The path stands in the file's propF only; the window's own key stays empty after a save under
  // a given name.
  EXPECT_EQ(key("DataFile").str(), "");
  EXPECT_EQ(hg::get_string(w.fig, "Name"), gn::figurename("empty.gnomara", w.fig));
}

// The image is created first but must be listed last, which shows that the list follows the kinds
// and not the order of creation.
TEST_F(ModelWriter, ObjectsAreStoredKindByKind) {
  gn::createimage(w.fig, rt::Value::zeros({2, 3}), 1.0, "Photo");
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  const std::string file = tmp.file("three.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);

  const rt::Value obj = rt::matfile::load(file).field("propOBJ");
  ASSERT_TRUE(obj.is_cell());
  EXPECT_EQ(obj.dims(), (rt::Dims{1, 3}));
  std::vector<std::string> kinds;
  for (std::size_t i = 0; i < obj.numel(); ++i) kinds.push_back(obj.cell_at(i).field("type").str());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Hpanel", "Prism", "Image"}));
  // Index 2 is the image, matched by its name as well as its kind.
  EXPECT_EQ(obj.cell_at(2).field("nom").str(), "Photo");
}

// The save dialog gives the name its model extension; the model is written under that name.
TEST_F(ModelWriter, DialogNameGetsTheModelExtension) {
  struct Case {
    const char* typed;
    const char* written;
    const char* shown;  // in the title
  };
  // A name without the extension gets it appended, even after another one, as in
  // Garden.txt.gnomara. An extension typed in capitals counts as present: the file keeps the
  // capitals, while the title shows them in lower case.
  for (const Case& c : {Case{"Garden", "Garden.gnomara", "Garden.gnomara"},
                        {"Garden.txt", "Garden.txt.gnomara", "Garden.txt.gnomara"},
                        {"Garden.GNOMARA", "Garden.GNOMARA", "Garden.gnomara"}}) {
    hg::setappdata(w.fig, "Directory", rt::Value(tmp.dir.string()));
    dialogs.folder = tmp.dir.string();
    dialogs.name = c.typed;
    ASSERT_EQ(gn::gnomarasave(w.fig, ""), 1) << c.typed;
    const std::string file = tmp.file(c.written);
    EXPECT_TRUE(fs::exists(file)) << c.typed;
    EXPECT_EQ(dialogs.pattern, tmp.file("*.gnomara"));
    EXPECT_EQ(dialogs.title, "Save model");
    EXPECT_EQ(key("DataFile").str(), file);
    EXPECT_EQ(key("Directory").str(), tmp.dir.string());
    EXPECT_EQ(hg::get_string(w.fig, "Name"), gn::figurename(c.shown, w.fig)) << c.typed;
    EXPECT_EQ(rt::matfile::load(file).field("propF").field("DataFile").str(), file);
    // Removed so that the next name starts in an empty folder; where file names ignore case,
    // Garden.gnomara and Garden.GNOMARA would otherwise be the same file.
    fs::remove(file);
  }
}

// Four saves run in turn on one window: cancelled, missing folder, read-only file, full disk. The
// window is compared only once, at the end, so a change made by any of them fails the test.
TEST_F(ModelWriter, CancelledOrFailedSaveChangesNothing) {
  hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
  hg::set(w.fig, "Name", "Before");
  // Taken after SaveStatus is set, so the comparison at the end also proves that it is still 0.
  const rt::Value keysBefore = hg::getappdata(w.fig);

  // Cancelling shows no error box, which is why none is awaited here and the count below is three
  // for four saves.
  dialogs.name = "";  // cancelled
  EXPECT_EQ(gn::gnomarasave(w.fig, ""), 0);

  // A folder that does not exist, then a file marked read-only: an error box, no change.
  dialogs.folder = tmp.file("missing");
  dialogs.name = "Garden";
  closeErrorBoxes();
  EXPECT_EQ(gn::gnomarasave(w.fig, ""), 0);
  const std::string locked = tmp.file("locked.gnomara");
  // The single variable old marks the earlier content: a file replaced by a model would list six
  // other names.
  rt::matfile::save(locked, {{"old", rt::Value(1.0)}});
  // The permissions are replaced, not added to, so only the owner's right to read is left.
  fs::permissions(locked, fs::perms::owner_read);
  closeErrorBoxes();
  EXPECT_EQ(gn::gnomarasave(w.fig, locked), 0);
  // A disk that takes the first kilobyte of the model only.
  const std::string full = tmp.file("full.gnomara");
  rt::matfile::save(full, {{"old", rt::Value(1.0)}});
  closeErrorBoxes();
  {
    // The limit lasts for this block only, and the earlier file is written before it starts, so
    // just the model save meets it.
    const rt::testing::FileSizeLimit disk(1024);
    EXPECT_EQ(gn::gnomarasave(w.fig, full), 0);
  }
  EXPECT_EQ(rt::matfile::load(full).field_names(), std::vector<std::string>{"old"});

  ASSERT_EQ(boxes.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the text and leaves the system's reason after it open.
  EXPECT_EQ(boxes[2].rfind("Unable to save model file " + full + ". cannot write " + full, 0), 0u)
      << boxes[2];
  // The dialog name was Garden; the message already carries the extension, so it is added before
  // the write is tried.
  const std::string missing = tmp.file("missing/Garden.gnomara");
  EXPECT_EQ(boxes[0], "Unable to save model file " + missing + ". cannot write " + missing +
                          ": No such file or directory");
  EXPECT_EQ(boxes[1],
            "Unable to save model file " + locked + ". the file " + locked + " is read-only");
  EXPECT_EQ(rt::matfile::load(locked).field_names(), std::vector<std::string>{"old"});
  EXPECT_EQ(hg::getappdata(w.fig), keysBefore);
  EXPECT_EQ(hg::get_string(w.fig, "Name"), "Before");
}

}  // namespace
