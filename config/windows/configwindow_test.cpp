#include "config/windows/configwindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// The installed program, a per-user folder with fresh files, a home with Documents and
// Desktop, the message boxes recorded and the file dialogs answered by script.
class ConfigWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", appdata.str());
    for (const char* d : {"Documents", "Desktop"}) fs::create_directories(app.home() / d);
    quietly([] { EXPECT_EQ(gn::checkgnomara(), 0); });
    gn::set_errordialog_hook([this](const std::string& m) { errors.push_back(m); });
    gn::set_infodialog_hook([this](const std::string& m) { infos.push_back(m); });
    gn::set_uigetfolder_hook([this](const std::string& title, const std::string& start) {
      asked.push_back(title + " @ " + start);
      return chosenFolder;
    });
    const auto answer = [this](const rt::Value&, const std::string& title, const std::string&) {
      asked.push_back(title);
      if (chosenFile.empty()) return gn::FileChoice{};
      return gn::FileChoice{rt::Value(chosenFile), rt::Value(scratch.str())};
    };
    // The save dialog answers the file to write for the name typed.
    const auto save = [this, answer](const rt::Value& filter, const std::string& title,
                                     const std::string& start) {
      const gn::FileChoice c = answer(filter, title, start);
      return c.cancelled() ? c : gn::testing::savedas(filter, scratch.str(), chosenFile);
    };
    gn::set_file_dialog_hooks({answer, answer, save});
  }
  void TearDown() override {
    gn::set_errordialog_hook({});
    gn::set_infodialog_hook({});
    gn::set_uigetfolder_hook({});
    gn::set_file_dialog_hooks({});
  }

  template <class F>
  std::string quietly(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
  }
  std::string configFile() const { return gn::getpathtext("ConfigFile"); }
  static std::string bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string folder(const std::string& name) const {
    fs::create_directories(scratch.path() / name);
    return (scratch.path() / name).string();
  }
  void writeParam(const rt::Value& param) const {
    rt::matfile::save(configFile(), {{"param", param}, {"Version", rt::Value(2601.0)}});
  }
  hg::Handle open() {
    gn::config();
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraConfig")}}).at(0);
  }
  static hg::Handle tagged(hg::Handle fig, const char* tag) {
    return hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0);
  }
  // Labels of a menu's items from the top, a "-" before an item with a separator.
  static std::vector<std::string> menu(hg::Handle fig, const char* tag) {
    return items(tagged(fig, tag));
  }
  static std::vector<std::string> items(hg::Handle menu) {
    std::vector<hg::Handle> items = hg::allchild(menu);
    std::reverse(items.begin(), items.end());
    std::vector<std::string> out;
    for (hg::Handle h : items) {
      if (hg::get_string(h, "Separator") == "on") out.push_back("-");
      out.push_back(hg::get_string(h, "Label"));
    }
    return out;
  }
  static rt::Value param_of(hg::Handle fig) { return hg::getappdata(fig, "Parameters"); }
  static std::vector<std::string> remembered(const rt::Value& param) {
    return param.field("ListOfApplicationFolders").cellstr_items();
  }

  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  gn::testing::ScratchDir appdata, scratch;
  std::vector<std::string> errors, infos, asked;
  std::string chosenFolder, chosenFile;
};

TEST_F(ConfigWindow, FolderMenusListUserFoldersThenRememberedFoldersNewestFirst) {
  const std::string a = folder("a"), b = folder("b"), gone = (scratch.path() / "gone").string();
  rt::Value param = gn::param_configparameters();
  param.set_field("ListOfApplicationFolders",
                  rt::Value::cell_row({rt::Value(a), rt::Value(b), rt::Value(gone)}));
  writeParam(param);
  const hg::Handle fig = open();
  const std::string home = app.home().string();
  const std::vector<std::string> user{home, home + "/Documents", home + "/Desktop"};
  std::vector<std::string> expected = user;
  expected.insert(expected.end(), {"-", b, a});
  EXPECT_EQ(menu(fig, "ListOfApplicationFolders"), expected);
  for (hg::Handle edit : {tagged(fig, "imagepath"), tagged(fig, "stlpath")})
    EXPECT_EQ(items(hg::get_double(edit, "UIContextMenu")), user);

  // Typed folders: a new existing one is remembered once; anything else is refused.
  const std::string c = folder("c");
  app.typeInto(tagged(fig, "applicationpath"), c);
  app.typeInto(tagged(fig, "applicationpath"), a);
  app.typeInto(tagged(fig, "applicationpath"), gone);
  EXPECT_EQ(hg::get_string(tagged(fig, "applicationpath"), "String"), a);
  expected = user;
  expected.insert(expected.end(), {"-", c, b, a});
  EXPECT_EQ(menu(fig, "ListOfApplicationFolders"), expected);
  // A menu item sets the folder without touching the list.
  app.click(hg::findall(fig, {{"Label", rt::Value(c)}}).at(0));
  EXPECT_EQ(param_of(fig).field("ApplicationPath"), rt::Value(c));
  EXPECT_EQ(remembered(param_of(fig)), (std::vector<std::string>{a, b, gone, c}));
  // A cleared field is an empty folder, not a refusal.
  app.typeInto(tagged(fig, "imagepath"), "");
  EXPECT_EQ(param_of(fig).field("ImagePath").str(), "");
}

TEST_F(ConfigWindow, EscapeWritesParamAndVersionOnlyAfterAChange) {
  rt::Value param = gn::param_configparameters();
  param.set_field("Video", rt::Value(3.0));  // carried through unchanged
  writeParam(param);
  const auto written = fs::last_write_time(configFile());

  hg::Handle fig = open();
  EXPECT_NE(quietly([&] { app.key(fig, 'l'); }).find("ApplicationPath"), std::string::npos);
  app.key(fig, 27);
  EXPECT_FALSE(hg::ishandle(fig));
  EXPECT_EQ(fs::last_write_time(configFile()), written);  // nothing changed, nothing written

  // Two windows: closing the unchanged one does not undo the other's edit.
  fig = open();
  const hg::Handle other = open();
  const std::string stl = folder("stl");
  app.typeInto(tagged(fig, "stlpath"), stl);
  app.key(fig, 27);
  app.close(other);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());

  const rt::Value file = rt::matfile::load(configFile());
  EXPECT_EQ(file.field_names(), (std::vector<std::string>{"param", "Version"}));
  EXPECT_EQ(file.field("Version"), rt::Value(2601.0));
  EXPECT_EQ(file.field("param").field("StlPath"), rt::Value(stl));
  EXPECT_EQ(file.field("param").field("Video"), rt::Value(3.0));
  EXPECT_TRUE(remembered(file.field("param")).empty());  // added as an empty list
}

// Two windows open on one configuration folder, as two programs sharing it have them, both
// edited before either closes: each close writes its own edits over what the file then holds.
TEST_F(ConfigWindow, EachCloseWritesItsOwnEditsOverWhatTheFileHolds) {
  const std::string a = folder("a"), b = folder("b"), stl = folder("stl");
  struct Edit {
    const char* tag;
    std::string folder;
  };
  struct Case {
    const char* what;
    Edit first, second;  // the first window closes first
    std::string application, stl;
    std::vector<std::string> remembered;
  };
  for (const Case& c : {Case{"two fields", {"applicationpath", a}, {"stlpath", stl}, a, stl, {a}},
                        Case{"one field: the later close wins, both folders remembered",
                             {"applicationpath", a},
                             {"applicationpath", b},
                             b,
                             "",
                             {a, b}}}) {
    rt::Value param = gn::param_configparameters();
    param.set_field("Video", rt::Value(3.0));
    writeParam(param);
    const hg::Handle first = open(), second = open();
    app.typeInto(tagged(first, c.first.tag), c.first.folder);
    app.typeInto(tagged(second, c.second.tag), c.second.folder);
    app.close(first);
    // Another program writes a field neither window shows.
    rt::Value written = rt::matfile::load(configFile()).field("param");
    written.set_field("Video", rt::Value(4.0));
    writeParam(written);
    app.close(second);

    const rt::Value stored = rt::matfile::load(configFile()).field("param");
    EXPECT_EQ(stored.field("ApplicationPath").str(), c.application) << c.what;
    EXPECT_EQ(stored.field("StlPath").str(), c.stl) << c.what;
    EXPECT_EQ(remembered(stored), c.remembered) << c.what;
    EXPECT_EQ(stored.field("Video"), rt::Value(4.0)) << c.what;
  }
  EXPECT_TRUE(errors.empty());
}

// A configuration file that cannot be written on close (marked read-only by its user, a
// folder in its place, a full disk, another program saving it at that moment) is left as it
// was and the message says why.
TEST_F(ConfigWindow, AFailedWriteOnCloseSaysWhy) {
  const std::string file = configFile();
  const std::string before = rt::testing::read_all(file);
  const rt::testing::SaveLockWait wait(0.1);
  std::optional<rt::sys::SaveLock> other;  // another program's save, at that moment
  using Case = rt::testing::SaveFault;
  const std::vector<Case> cases = {
      {"marked read-only", [&] { fs::permissions(file, fs::perms(0444)); },
       [&] {
         EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
         fs::permissions(file, fs::perms(0644));
       },
       "the file " + file + " is read-only"},
      {"a folder in its place",
       [&] {
         fs::rename(file, file + ".kept");
         fs::create_directories(file);
       },
       [&] {
         fs::remove(file);
         fs::rename(file + ".kept", file);
       },
       "cannot write " + file + ": Is a directory"},
      {"a full disk", [] {}, [] {}, "cannot write " + file + ": File too large", 16},
      {"being saved by another program", [&] { other.emplace(file); }, [&] { other.reset(); },
       "the file " + file + " is being saved by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    asked.clear();
    const hg::Handle fig = open();
    app.click(tagged(fig, "imagepathS"));  // the chooser is cancelled
    chosenFolder = folder("pictures");
    app.click(tagged(fig, "imagepathS"));
    chosenFolder.clear();
    EXPECT_EQ(param_of(fig).field("ImagePath"), rt::Value(folder("pictures")));
    EXPECT_EQ(asked.front(), "Select image folder @ " + app.home().string());
    c.make();
    {
      std::optional<rt::testing::FileSizeLimit> disk;
      if (c.disk != 0) disk.emplace(c.disk);
      app.close(fig);
    }
    EXPECT_FALSE(hg::ishandle(fig));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to save GNOMARA configuration file " + file + " (" + c.reason +
                             "): the changes are lost.");
    c.undo();
    EXPECT_EQ(rt::testing::read_all(file), before);
  }
}

// Two programs sharing the configuration close their windows at the same moment, many times,
// each having added an application folder: every folder of both is remembered.
TEST_F(ConfigWindow, ClosesOfTwoProgramsAtTheSameMomentKeepEachOthersEdits) {
  const rt::testing::SaveLockWait wait(60);  // none gives up on a busy machine
  std::vector<std::string> added[2], lost;
  for (int program = 0; program < 2; ++program)
    for (int i = 0; i < 25; ++i)
      added[program].push_back(folder("p" + std::to_string(program) + "_" + std::to_string(i)));
  const auto close = [&](int program) {
    for (const std::string& f : added[program]) {
      const hg::Handle fig = open();
      app.typeInto(tagged(fig, "applicationpath"), f);
      app.close(fig);
      if (hg::ishandle(fig) || !errors.empty()) return false;
    }
    return true;
  };
  ASSERT_TRUE(rt::testing::at_once_in_processes(2, close)) << "a close failed";
  const std::vector<std::string> kept = remembered(rt::matfile::load(configFile()).field("param"));
  for (const std::vector<std::string>& folders : added)
    for (const std::string& f : folders)
      if (std::find(kept.begin(), kept.end(), f) == kept.end()) lost.push_back(f);
  EXPECT_EQ(lost, std::vector<std::string>{});
}

// An export onto an existing file replaces it whole or not at all, as every save: a file marked
// read-only is refused with the reason and kept, a copy the disk refuses leaves the old export
// whole, and no temporary is left.
TEST_F(ConfigWindow, AnExportReplacesItsTargetWholeOrNotAtAll) {
  const hg::Handle fig = open();
  const std::string path = (scratch.path() / "old.db").string();
  chosenFile = "old.db";
  struct Case {
    const char* what;
    fs::perms mode;
    std::size_t disk;  // the bytes a file may grow to while exporting (0: no bound)
    std::string reason;
  };
  for (const Case& c :
       {Case{"marked read-only", fs::perms(0444), 0, "the file " + path + " is read-only"},
        Case{"on a full disk", fs::perms(0644), 64, "cannot write " + path + ": File too large"}}) {
    SCOPED_TRACE(c.what);
    errors.clear();
    std::ofstream(path) << "an older export";
    fs::permissions(path, c.mode);
    {
      std::optional<rt::testing::FileSizeLimit> disk;
      if (c.disk != 0) disk.emplace(c.disk);
      app.click(tagged(fig, "dbexport"));
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Unable to copy Gnomara database under " + path + " (" + c.reason + ") ...");
    EXPECT_EQ(rt::testing::read_all(path), "an older export");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, c.mode);
    fs::permissions(path, fs::perms(0644));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
  app.key(fig, 27);
}

TEST_F(ConfigWindow, DatabaseExportAndImport) {
  const hg::Handle fig = open();
  const std::string db = gn::getpathtext("DBFile");
  struct Export {
    const char* typed;
    const char* written;
  };
  for (const Export& e : {Export{"mydb", "mydb.db"}, Export{"mydb.DB", "mydb.DB"}}) {
    chosenFile = e.typed;
    app.click(tagged(fig, "dbexport"));
    const std::string path = (scratch.path() / e.written).string();
    EXPECT_TRUE(fs::is_regular_file(path)) << e.typed;
    EXPECT_EQ(infos.back(), "Gnomara database copied under " + path + " ...");
  }
  EXPECT_EQ(asked.front(), "Export Gnomara database");

  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  rt::matfile::save(scratch.path() / "partial.db",
                    {{"ColorMaps", d.ColorMaps}, {"Version", rt::Value(2601.0)}});
  std::ofstream(scratch.path() / "towns.txt") << "Paris";
  struct Import {
    const char* file;
    const char* message;
  };
  errors.clear();
  infos.clear();
  for (const Import& i :
       {Import{"towns.txt", "File towns.txt is not an Gnomara database."},
        Import{"partial.db", "Unable to import Gnomara database %s (it holds no towns)."},
        Import{"mydb.DB", "Gnomara database %s imported successfuly."}}) {
    chosenFile = i.file;
    quietly([&] { app.click(tagged(fig, "dbimport")); });
    const std::string path = (scratch.path() / i.file).string();
    const std::vector<std::string>& boxes =
        std::string(i.message).find("success") != std::string::npos ? infos : errors;
    ASSERT_FALSE(boxes.empty()) << i.file;
    EXPECT_EQ(boxes.back(), rt::sprintf(i.message, {path})) << i.file;
  }
  fs::remove(db);
  app.click(tagged(fig, "dbexport"));
  EXPECT_EQ(errors.back(), "Gnomara database " + db + " not found.");
  chosenFile.clear();  // cancelled dialogs change nothing
  app.click(tagged(fig, "dbimport"));
  EXPECT_EQ(errors.size(), 3u);
  app.key(fig, 27);
}

// A database the town lookups would refuse (an Octave session's Towns{2,4} = "abc") is not
// imported: the box says why, and the user's database stays byte for byte.
TEST_F(ConfigWindow, ADatabaseItsReadersRefuseIsNotImportedAndTheBoxSaysWhy) {
  const hg::Handle fig = open();
  const std::string db = gn::getpathtext("DBFile");
  const std::string before = bytes(db);
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  rt::Value towns = d.Towns;
  towns.set_cell(1 + 3 * towns.rows(), rt::Value("abc"));
  const std::string path = (scratch.path() / "edited.db").string();
  rt::matfile::save(path,
                    {{"ColorMaps", d.ColorMaps}, {"Towns", towns}, {"Version", rt::Value(2601.0)}});
  chosenFile = "edited.db";
  errors.clear();
  infos.clear();
  quietly([&] { app.click(tagged(fig, "dbimport")); });
  EXPECT_EQ(errors, std::vector<std::string>{rt::sprintf(
                        "Unable to import Gnomara database %s (the latitude of its town 2 (%s) "
                        "is no number).",
                        {path, towns.cell_at(1).str()})});
  EXPECT_TRUE(infos.empty());
  EXPECT_TRUE(bytes(db) == before) << "the user's database changed";
  app.key(fig, 27);
}

// A named pipe, a device or a folder chosen as the database to import is refused at once with
// the message for a database that cannot be read: nothing waits on the pipe, and the database
// in use is kept as it was.
TEST_F(ConfigWindow, ImportingAFileThatIsNotARegularFileIsRefusedAtOnce) {
  const hg::Handle fig = open();
  const std::string db = gn::getpathtext("DBFile");
  const std::string before = bytes(db);
  ASSERT_FALSE(before.empty());
  const rt::testing::UnwrittenFifo fifo(scratch.path() / "pipe.db");
  fs::create_symlink("/dev/null", scratch.path() / "null.db");
  fs::create_directory(scratch.path() / "folder.db");
  for (const char* name : {"pipe.db", "null.db", "folder.db"}) {
    chosenFile = name;
    errors.clear();
    quietly([&] { app.click(tagged(fig, "dbimport")); });
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_EQ(errors[0], rt::sprintf("Unable to import Gnomara database %s.",
                                     {(scratch.path() / name).string()}))
        << name;
  }
  EXPECT_FALSE(fifo.waited_on());
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(bytes(db), before);
  app.key(fig, 27);
}

// A database to import larger than the memory this program may use is refused from its size,
// before it is opened, with the message for a database that cannot be read, whatever it holds
// (here a sound header, then zeros); the database in use is kept as it was.
TEST_F(ConfigWindow, ImportingAFileLargerThanTheMemoryIsRefusedBeforeItIsOpened) {
  const hg::Handle fig = open();
  const std::string db = gn::getpathtext("DBFile");
  const std::string before = bytes(db);
  ASSERT_GE(before.size(), 128u);
  const rt::testing::HugeFile huge(scratch.path() / "huge.db",
                                   rt::testing::HugeFile::beyond_memory(), before.substr(0, 128));
  chosenFile = "huge.db";
  errors.clear();
  quietly([&] { app.click(tagged(fig, "dbimport")); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], rt::sprintf("Unable to import Gnomara database %s.", {huge.str()}));
  EXPECT_FALSE(huge.opened());
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(bytes(db), before);
  app.key(fig, 27);
}

TEST_F(ConfigWindow, ActionsAreMatchedWithoutRegardToCase) {
  EXPECT_EQ(quietly([] { gn::config("open"); }), "Unknown argument open for function config ...\n");
  EXPECT_EQ(quietly([] { gn::config("SET"); }), "");  // outside a callback: nothing to do
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());
}

}  // namespace
