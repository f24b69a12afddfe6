// "Save model" through the platform's save dialog, its answers scripted as typed: the dialog
// gives the name its model extension, asks about that file when it is there, and that file
// alone is written. A save over the model's file that another program saved since the window
// opened it or last saved it asks first, on every road that saves.
#include "app/modelfile.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/modelopen.hpp"
#include "app/newmodel.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/slowrename_testutil.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

struct SaveModel : gn::testing::MainWindowFixture {
  fs::path dir;
  void SetUp() override {
    MainWindowFixture::SetUp();
    dir = app.home() / "models";
    fs::create_directories(dir);
    gn::set_file_dialog_hooks(gn::platform_file_dialogs());
  }
  void TearDown() override { gn::set_file_dialog_hooks({}); }

  static std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SaveModel, TheDialogAsksAboutTheFileItWritesAndNoOther) {
  std::ofstream(dir / "real.gnomara") << "the work in it";
  std::ofstream(dir / "l1") << "notes";
  struct Case {
    const char* typed;
    const char* written;
    bool asked;  // the file written was there: the dialog asked before replacing it
  };
  for (const Case& c : {Case{"real", "real.gnomara", true},
                        {"l1", "l1.gnomara", false},
                        {"site.v2", "site.v2.gnomara", false},
                        {"plan.GNOMARA", "plan.GNOMARA", false}}) {
    app.services().replace_asked.clear();
    app.services().files.push_back({(dir / c.typed).string()});
    ASSERT_EQ(gn::gnomarasave(fig, ""), 1) << c.typed;
    const std::string file = (dir / c.written).string();
    EXPECT_EQ(app.services().replace_asked, c.asked ? Files{file} : Files{}) << c.typed;
    EXPECT_EQ(hg::getappdata(fig, "DataFile"), rt::Value(file)) << c.typed;
    EXPECT_TRUE(rt::matfile::load(file).is_struct()) << c.typed;
  }
  // Files of the names as typed are left alone, and no name loses its own extension.
  EXPECT_EQ(bytes(dir / "l1"), "notes");
  EXPECT_FALSE(fs::exists(dir / "real"));
  EXPECT_FALSE(fs::exists(dir / "site.gnomara"));
  // Beside each file written, the lock its saves take (the save lock's file); nothing else.
  Files names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Files{".l1.gnomara.gnomara-lock", ".plan.GNOMARA.gnomara-lock",
                          ".real.gnomara.gnomara-lock", ".site.v2.gnomara.gnomara-lock", "l1",
                          "l1.gnomara", "plan.GNOMARA", "real.gnomara", "site.v2.gnomara"}));
}

// A window with a model opened from site.gnomara, and another program that saves that file.
struct SaveOverTheModelFile : SaveModel {
  std::string file;
  std::vector<std::string> asked;  // "<title>: <text>" of every question, blanks left out

  void SetUp() override {
    SaveModel::SetUp();
    gn::install_mainwindow_defaults();
    file = (dir / "site.gnomara").string();
    addprism(0);
    gn::writemodel(file, gn::modelcontent(fig, file));
    hg::setappdata(fig, "SaveStatus", rt::Value(1.0));
    ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
  }
  void TearDown() override {
    gn::set_mainwindow_defaults({});
    SaveModel::TearDown();
  }

  // An edit of the window's model: a prism more.
  void addprism(double x) {
    gn::createprism(fig, rt::Matrix{{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}}.to_value());
    hg::setappdata(fig, "SaveStatus", rt::Value(0.0));
  }
  std::size_t objects() const { return gn::listobjects2d(fig).numel(); }
  // The prisms the file holds.
  std::size_t saved() const { return rt::matfile::load(file).field("propOBJ").numel(); }
  // Another program's save of the file: a new file renamed into its place. Its bytes.
  std::string colleaguesaves() {
    const fs::path theirs = dir / "theirs.tmp";
    rt::matfile::save(theirs, {{"colleague", rt::Value(static_cast<double>(++saves))}});
    fs::rename(theirs, file);
    return bytes(file);
  }
  int saves = 0;
  // Answers the next question with the button of that text; "" closes the question window.
  void answer(const std::string& button) {
    app.whenWaiting([this, button] {
      const hg::Handle q = app.byTag("Question");
      const hg::Handle box = hg::ancestor_figure(q);
      std::string text = hg::get_string(box, "Name") + ":" + gn::testing::boxtext(q);
      std::erase(text, ' ');
      asked.push_back(text);
      if (button.empty()) {
        app.close(box);
        return;
      }
      for (hg::Handle b : hg::findall(box, {{"Style", rt::Value("pushbutton")}}))
        if (hg::get_string(b, "String") == button) return app.click(b);
      ADD_FAILURE() << "no button " << button;
    });
  }
  // The question before replacing another program's save of `at` (the window's file when
  // none is named), made since the window opened or saved it, or since the save dialog found
  // what stood there.
  std::string changed(const std::string& at = {},
                      const char* since = "sinceitwasopenedorlastsavedhere") const {
    std::string q = "Savemodel:File" + (at.empty() ? file : at) + "waschangedbyanotherprogram" +
                    since +
                    ".Replaceitwiththismodel?Nowritesnothing;Saveascankeepthismodelunder"
                    "anothername.";
    std::erase(q, ' ');
    return q;
  }
  void f12() { app.key(fig, hg::KeyEvent{0, "f12", {}}); }
  hg::Handle tool(const char* tag) const { return tagged(tag); }
};

TEST_F(SaveOverTheModelFile, AnotherProgramsSaveSinceTheOpeningIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string title = hg::get_string(fig, "Name");
  struct Case {
    const char* what;
    std::function<std::string(SaveOverTheModelFile&)> other;  // another program's change
    const char* button;
    bool replaced;
  };
  const auto copiedinplace = [](SaveOverTheModelFile& t) {
    // `cp` of what it holds: the same bytes into the same file, written later.
    const std::string same = bytes(t.file);
    const fs::file_time_type at = fs::last_write_time(t.file);
    std::ofstream(t.file, std::ios::binary | std::ios::trunc) << same;
    fs::last_write_time(t.file, at + std::chrono::seconds(1));
    return same;
  };
  const auto saves = [](SaveOverTheModelFile& t) { return t.colleaguesaves(); };
  // The copies follow a "Yes": each is a copy of the window's own save.
  for (const Case& c : {Case{"saved over", saves, "No", false},
                        {"saved over", saves, "", false},
                        {"saved over", saves, "Yes", true},
                        {"copied in place", copiedinplace, "No", false},
                        {"copied in place", copiedinplace, "Yes", true}}) {
    SCOPED_TRACE(std::string(c.what) + ", answered " + c.button);
    addprism(10.0 * objects());
    const std::size_t made = objects();
    const std::string theirs = c.other(*this);
    asked.clear();
    answer(c.button);
    f12();
    EXPECT_EQ(asked, std::vector<std::string>{changed()});
    if (c.replaced) {
      EXPECT_EQ(saved(), made);
      EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(1.0));
    } else {
      // Nothing written; the window's work is there, unsaved, for "Save as".
      EXPECT_EQ(bytes(file), theirs);
      EXPECT_EQ(objects(), made);
      EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
    }
    EXPECT_EQ(hg::getappdata(fig, "DataFile"), rt::Value(file));
    EXPECT_EQ(hg::get_string(fig, "Name"), title);
    EXPECT_TRUE(app.services().titles.empty());  // no save dialog
  }
}

TEST_F(SaveOverTheModelFile, TheWindowsOwnSavesAndAFileThatIsGoneAskNothing) {
  for (int i = 0; i < 3; ++i) {
    addprism(10.0 * objects());
    f12();
    EXPECT_EQ(saved(), objects()) << i;
  }
  // What the window remembers of its file is no key of the file.
  std::vector<std::string> keys = rt::Value(hg::getappdata(fig)).field_names();
  std::erase(keys, "DataFileIdentity");
  EXPECT_EQ(rt::matfile::load(file).field("propF").field_names(), keys);
  fs::remove(file);
  addprism(10.0 * objects());
  f12();
  EXPECT_EQ(saved(), objects());
  EXPECT_TRUE(asked.empty());
  // What this window wrote last is what it compares with.
  colleaguesaves();
  answer("No");
  f12();
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
}

TEST_F(SaveOverTheModelFile, AnOlderModelUpgradedAsItOpensIsTheWindowsOwn) {
  rt::Value model = rt::matfile::load(file);
  model.set_field("Version", rt::Value(2502.0));
  gn::writemodel(file, model);
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rt::matfile::load(file).field("Version"), rt::Value(2601.0));  // written back
  addprism(10);
  f12();
  EXPECT_EQ(saved(), objects());
  colleaguesaves();
  answer("No");
  f12();
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
}

// "Save as" onto another file asks the dialog's question about it only, and from then on the
// window compares with that file; onto its own file it asks both.
TEST_F(SaveOverTheModelFile, SaveAsComparesWithTheFileItWrote) {
  const std::string other = (dir / "other.gnomara").string();
  std::ofstream(other) << "a file of that name";
  const std::string theirs = colleaguesaves();
  app.services().files.push_back({other});
  app.click(tool("saveas"));
  EXPECT_EQ(app.services().replace_asked, Files{other});
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(bytes(file), theirs);
  EXPECT_EQ(hg::getappdata(fig, "DataFile"), rt::Value(other));
  // The file left behind is no longer this window's; the one written is.
  colleaguesaves();
  addprism(10);
  f12();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(rt::matfile::load(other).field("propOBJ").numel(), objects());
  file = other;  // another program saves the window's file now
  const std::string theirsnow = colleaguesaves();
  answer("No");
  f12();
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
  EXPECT_EQ(bytes(file), theirsnow);
  // Save as onto this very file, saved over meanwhile: the dialog asks, then this question.
  asked.clear();
  app.services().replace_asked.clear();
  app.services().files.push_back({file});
  answer("Yes");
  app.click(tool("saveas"));
  EXPECT_EQ(app.services().replace_asked, Files{file});
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
  EXPECT_EQ(saved(), objects());
}

// Another program saves at the name chosen in "Save as" after the dialog found what stood there:
// over the file the dialog asks about, while that question is up, or, for a new name, as the
// dialog closes. The window's save asks before it replaces that save; "No" writes nothing and
// leaves the window on its own file. Before, the dialog's name counted as asked about whatever
// stood there at the write, and the other program's save was replaced without a word.
TEST_F(SaveOverTheModelFile, SaveAsAsksBeforeReplacingASaveMadeAfterTheDialogLooked) {
  // The other program: it saves as a window does, replacing only the file it found.
  const auto otherprogramsaves = [](const std::string& at) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(GN_CHECKED_SAVE, GN_CHECKED_SAVE, at.c_str(), "the colleague's model", nullptr);
      ::_exit(3);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  };
  struct Case {
    const char* what;
    bool existing;  // a file stands at the name: the dialog asks before replacing it
    const char* button;
  };
  int n = 0;
  for (const Case& c : {Case{"a file saved while the question about it is up", true, "No"},
                        {"a file saved while the question about it is up", true, "Yes"},
                        {"a new name saved at as the dialog closes", false, "No"},
                        {"a new name saved at as the dialog closes", false, "Yes"}}) {
    SCOPED_TRACE(std::string(c.what) + ", " + c.button);
    const std::string before = hg::getappdata(fig, "DataFile").str();
    const std::string name = (dir / ("as" + std::to_string(++n) + ".gnomara")).string();
    if (c.existing) {
      std::ofstream(name) << "an older file";
      app.services().while_asking = otherprogramsaves;
    } else {
      const gn::FileDialogHooks platform = gn::platform_file_dialogs();
      gn::set_file_dialog_hooks(
          {platform.getfile, platform.getfiles,
           // The hooks outlive this block: what they use is theirs.
           [platform, &otherprogramsaves, name](const rt::Value& filter, const std::string& title,
                                                const std::string& start) {
             const gn::FileChoice chosen = platform.putfile(filter, title, start);
             otherprogramsaves(name);
             return chosen;
           }});
    }
    app.services().files.push_back({name});
    addprism(10.0 * objects());
    asked.clear();
    answer(c.button);
    app.click(tool("saveas"));
    app.services().while_asking = nullptr;
    gn::set_file_dialog_hooks(gn::platform_file_dialogs());
    EXPECT_EQ(asked, std::vector<std::string>{changed(name, "sinceitwaschoseninthesavedialog")});
    if (std::string(c.button) == "Yes") {
      EXPECT_EQ(rt::matfile::load(name).field("propOBJ").numel(), objects());
      EXPECT_EQ(hg::getappdata(fig, "DataFile"), rt::Value(name));
      EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(1.0));
    } else {
      EXPECT_EQ(bytes(name), "the colleague's model");
      EXPECT_EQ(hg::getappdata(fig, "DataFile"), rt::Value(before));
      EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
    }
  }
}

// Another program's save of the file has looked at it and is renaming (slowly, as on a busy or
// network disk) as the user saves: the window's save waits for that rename and asks, for the file
// it found is no longer there. Before, it found the file it knew, renamed first, and the other
// program's rename then replaced it without a word.
TEST_F(SaveOverTheModelFile, ASaveMadeWhileAnotherProgramRenamesItsSaveAsks) {
  addprism(10);
  const fs::path marks = app.home() / "marks";
  fs::create_directories(marks);
  rt::testing::SaveHeldInItsRename theirs(file, "the colleague's model", marks);
  ASSERT_TRUE(theirs.held());
  // The window's save is given a second before the other rename goes on.
  std::thread go([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    theirs.go();
  });
  answer("No");
  f12();
  go.join();
  EXPECT_EQ(theirs.status(), 0);
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
  EXPECT_EQ(bytes(file), "the colleague's model");
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
}

// A window whose own save another program replaced since, answered "No" to replacing that: its
// model is now kept nowhere else, so it counts as unsaved, and closing asks about it. The same
// when the save then fails.
TEST_F(SaveOverTheModelFile, AWindowThatKeptAnotherProgramsFileCountsAsUnsaved) {
  struct Road {
    const char* what;
    std::function<void(SaveOverTheModelFile&)> take;
  };
  const std::vector<Road> roads = {
      {"F12", [](SaveOverTheModelFile& t) { t.f12(); }},
      {"the save tool", [](SaveOverTheModelFile& t) { t.app.click(t.tool("save")); }},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    addprism(10.0 * objects());
    f12();
    ASSERT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(1.0));
    const std::string theirs = colleaguesaves();
    asked.clear();
    answer("No");
    r.take(*this);
    EXPECT_EQ(bytes(file), theirs);
    EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
    answer("Cancel");
    gn::gnomaraclose(fig);
    ASSERT_TRUE(hg::ishandle(fig));
    EXPECT_EQ(asked, (std::vector<std::string>{changed(), "Quit:Savemodelbeforeclosing?"}));
    answer("Yes");  // the window's model saved over theirs again
    f12();
  }
  // "Yes" to replacing, then a save that fails (another save holds the file's lock beyond the
  // wait): unsaved as well, and the box says why.
  addprism(10.0 * objects());
  f12();
  colleaguesaves();
  asked.clear();
  answer("Yes");
  std::vector<gn::testing::SeenBox> boxes;
  gn::testing::readnextbox(app, boxes);
  {
    const rt::testing::SaveLockWait shortly(0.1);
    const rt::sys::SaveLock held(file);
    f12();
  }
  EXPECT_EQ(asked, std::vector<std::string>{changed()});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].error);
  EXPECT_NE(boxes[0].text.find("is being saved by another program"), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
}

// Every road that saves the model over its file asks: F12, the save tool, and the "Yes" of the
// questions before closing the window, beginning a new model and opening another. "No" to it
// writes nothing and keeps the window with its unsaved model: the road stops there.
TEST_F(SaveOverTheModelFile, EveryRoadThatSavesOverTheFileAsks) {
  struct Road {
    const char* what;
    const char* before;  // the road's own question, "" when none
    std::function<void(SaveOverTheModelFile&)> take;
  };
  const std::vector<Road> roads = {
      {"F12", "", [](SaveOverTheModelFile& t) { t.f12(); }},
      {"the save tool", "", [](SaveOverTheModelFile& t) { t.app.click(t.tool("save")); }},
      {"closing", "Quit:Savemodelbeforeclosing?",
       [](SaveOverTheModelFile& t) { gn::gnomaraclose(t.fig); }},
      {"a new model", "Savemodel:Savemodelbeforeinitializing?",
       [](SaveOverTheModelFile& t) { t.app.click(t.tool("new")); }},
      {"opening another", "Open:Savemodelbefore?",
       [](SaveOverTheModelFile& t) { t.app.click(t.tool("open")); }},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    addprism(10.0 * objects());
    const std::size_t made = objects();
    const std::string theirs = colleaguesaves();
    asked.clear();
    std::vector<std::string> expected{changed()};
    if (*r.before) {
      answer("Yes");
      expected.insert(expected.begin(), r.before);
    }
    answer("No");
    r.take(*this);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(bytes(file), theirs);
    ASSERT_TRUE(hg::ishandle(fig));
    EXPECT_EQ(objects(), made);
    EXPECT_EQ(hg::getappdata(fig, "SaveStatus"), rt::Value(0.0));
    EXPECT_TRUE(app.services().titles.empty());  // neither a save nor an open dialog
  }
  // "Yes" to both questions saves, and the window closes.
  const std::size_t made = objects();
  colleaguesaves();
  answer("Yes");
  answer("Yes");
  gn::gnomaraclose(fig);
  EXPECT_FALSE(hg::ishandle(fig));
  EXPECT_EQ(saved(), made);
}

}  // namespace
