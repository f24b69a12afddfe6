/*
 * Exercises the file choosers without a real screen. The platform dialogs are replaced by hooks
 * that record the starting folder and return a prepared answer. The save window really runs, on a
 * headless application: each test queues a script with whenWaiting before it calls run(), because
 * that call blocks until the window is gone. Questions about replacing a file take their own
 * scripts from the same queue, so the order of queuing has to follow the order in which the
 * windows open.
 */
#include "ui/filechoosers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// Counts UTF-16 units rather than bytes, so each accented character counts once.
TEST(FileChoosers, BadCharactersAreTheTwentySevenOfTheList) {
  const std::u16string bad = rt::Value(gn::param_badcharacters()).chars();
  EXPECT_EQ(bad, u"\"'|/(){};,*~?!\u00e7\u00b0\u00a8^%@$\u00a3\u00e9\u00e8\u00a7&#");
  EXPECT_EQ(bad.size(), 27u);
}

// The platform dialogs are scripted: each records how it was asked and gives its answer.
class PlatformChoosers : public ::testing::Test {
 protected:
  // The same recorder serves all three hooks, and it reads `answer` at the time of the call, so a
  // test can change the answer between calls.
  void SetUp() override {
    const gn::FileDialogHook record = [this](const rt::Value& filter, const std::string& title,
                                             const std::string& start) {
      asked.push_back(start);
      return answer;
    };
    gn::set_file_dialog_hooks({record, record, record});
  }
  // The hooks capture this fixture, so they must be removed before it is destroyed.
  void TearDown() override { gn::set_file_dialog_hooks({}); }
  gn::testing::ScratchDir dir;
  std::vector<std::string> asked;
  gn::FileChoice answer;
};

// The recorded starts show whether a dialog was opened at all, which the answer alone can't tell
// from a cancel.
TEST_F(PlatformChoosers, OpenDialogsStartInTheFolderOrAreNotShown) {
  answer = {rt::Value("a.stl"), rt::Value(dir.str() + "/")};
  const gn::FileChoice one = gn::uigetfile1(dir.str(), rt::Value("*.stl"), "Open model");
  EXPECT_EQ(one.name, rt::Value("a.stl"));
  EXPECT_EQ(asked, std::vector<std::string>{dir.str()});

  const gn::FileChoice none =
      gn::uigetfile1((dir.path() / "missing").string(), rt::Value("*.stl"), "Open");
  EXPECT_EQ(none.name, rt::Value(0.0));
  EXPECT_EQ(none.folder, rt::Value(0.0));
  EXPECT_EQ(asked.size(), 1u);  // no dialog for a folder that does not exist
  EXPECT_EQ(gn::uigetfiles1("", rt::Value("*.stl"), "Open").name, rt::Value());
}

// Covers the three shapes a dialog can answer: plain text, a cell row and the numeric cancel.
TEST_F(PlatformChoosers, SeveralFilesAlwaysComeAsACellList) {
  answer = {rt::Value("a.stl"), rt::Value(dir.str() + "/")};
  EXPECT_EQ(gn::uigetfiles1(dir.str(), rt::Value("*.stl"), "STL").name,
            rt::Value::cell_row({rt::Value("a.stl")}));
  answer = {rt::Value::cell_row({rt::Value("a.stl"), rt::Value("b.stl")}),
            rt::Value(dir.str() + "/")};
  EXPECT_EQ(gn::uigetfiles1(dir.str(), rt::Value("*.stl"), "STL").name.numel(), 2u);
  answer = {};  // cancelled: 0 and 0
  const gn::FileChoice c = gn::uigetfiles1(dir.str(), rt::Value("*.stl"), "STL");
  EXPECT_EQ(c.name, rt::Value());
  EXPECT_EQ(c.folder, rt::Value());
}

// The save window on a folder holding old.mat, other.MAT and notes.txt.
class SaveWindow : public ::testing::Test {
 protected:
  // The folder mixes the letter case of the extension and adds a foreign one, so the tests can see
  // what the list filter keeps.
  void SetUp() override {
    install.addDialogIcons();
    for (const char* f : {"old.mat", "other.MAT", "notes.txt"})
      std::ofstream(dir.path() / f) << "x";
  }
  hg::Handle field() const { return app.byTag("texte"); }
  hg::Handle list() const { return app.byTag("liste"); }
  hg::Handle window() const { return app.byTag("UIPutFile1"); }
  std::string tooltip() const { return hg::get_string(field(), "TooltipString"); }
  bool red() const { return hg::get(field(), "BackgroundColor") == rt::Value::row({1, 0, 0}); }
  // Blocks until the window closes, so the script that closes it must be queued first.
  std::string run(std::vector<std::string> exclude = {}) {
    return gn::uiputfile1(dir.str(), "New_Cut.mat", ".mat", exclude);
  }
  // The answer given to the replace question when it comes.
  void answerQuestion(const char* button) {
    // Queues one answer for one question. The button is found by its label, and the counter shows
    // how many questions really came.
    app.whenWaiting([this, button] {
      ++questions;
      for (const char* tag : {"Btn1", "Btn2", "Btn3"})
        if (hg::get_string(app.byTag(tag), "String") == button) app.click(app.byTag(tag));
    });
  }
  std::string file(const char* name) const { return (dir.path() / name).string(); }

  gn::testing::Installation install;
  gn::testing::ScratchDir dir;
  hg::HeadlessApp app;
  int questions = 0;
};

TEST_F(SaveWindow, TypedNamesGetUnderscoresAndTheExtension) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  // "cut.txt" keeps its foreign extension and gains .mat, while "cut.MAT" already counts as having
  // it.
  for (const Case& c :
       {Case{"my cut", "my_cut.mat"}, Case{"cut.txt", "cut.txt.mat"}, Case{"cut.MAT", "cut.MAT"}}) {
    app.whenWaiting([&] {
      EXPECT_EQ(hg::get_string(window(), "Name"), "Save file in " + dir.str());
      EXPECT_EQ(rt::to_strings(hg::get(list(), "String")),
                (std::vector<std::string>{"old.mat", "other.MAT"}));
      app.typeInto(field(), c.typed);
    });
    EXPECT_EQ(run(), file(c.saved)) << c.typed;
  }
  EXPECT_EQ(questions, 0);
}

// All refusals happen in one window, which shows that none of them closes it; only the Escape at
// the end does, giving the empty result.
TEST_F(SaveWindow, RefusedNamesTurnTheFieldRedAndKeepTheWindow) {
  app.whenWaiting([&] {
    app.typeInto(field(), "cut(1)");
    EXPECT_TRUE(red());
    EXPECT_EQ(tooltip(),
              "File name cut(1) contains special characters (" + gn::param_badcharacters() + ").");
    app.typeInto(field(), "q\"uo\"te");  // a double quote is one of them: the name is refused whole
    EXPECT_EQ(tooltip(), "File name q\"uo\"te contains special characters (" +
                             gn::param_badcharacters() + ").");
    // Both names reduce to the excluded "New_Cut", though the second was typed with another
    // extension.
    for (const char* typed : {"New_Cut", "New_Cut.txt"}) {
      app.typeInto(field(), typed);
      EXPECT_TRUE(red()) << typed;
      EXPECT_EQ(tooltip(), "File name New_Cut is not allowed.") << typed;
    }
    // The entry "old.mat" is refused because its part before the extension, "old", is excluded.
    app.doubleClick(list(), "old.mat");  // the list is checked too
    EXPECT_EQ(tooltip(), "File name old is not allowed.");
    app.typeInto(field(), "..");
    EXPECT_EQ(tooltip(), "File name .. is not allowed.");
    app.select(list(), "other.MAT");  // a single click copies the entry and clears the mark
    EXPECT_EQ(hg::get_string(field(), "String"), "other.MAT");
    EXPECT_FALSE(red());
    app.key(window(), 27);
  });
  EXPECT_EQ(run({"New_Cut", "old"}), "");
}

TEST_F(SaveWindow, AnExistingFileIsReplacedOnlyAfterYes) {
  // Typed without its extension, by Return on the window, and by double click: every way
  // of naming an existing file asks first.
  app.whenWaiting([&] {
    // "old" becomes "old.mat", which exists, so each of the two entries raises a question: the
    // first is answered No, the second Cancel.
    app.typeInto(field(), "old");
    EXPECT_TRUE(hg::ishandle(window()));  // "No": the window stays
    app.typeInto(field(), "old");
  });
  // Queued after the window's script, since the questions open while that script is running.
  answerQuestion("No");
  answerQuestion("Cancel");
  EXPECT_EQ(run(), "");
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(app.errors().empty());

  app.whenWaiting([&] {
    // Set directly, without the field's callback, so that Return on the window is what accepts the
    // name.
    hg::set(field(), "String", "old.mat");
    app.key(window(), 13);
  });
  answerQuestion("Yes");
  EXPECT_EQ(run(), file("old.mat"));

  app.whenWaiting([&] { app.doubleClick(list(), "other.MAT"); });
  answerQuestion("Yes");
  EXPECT_EQ(run(), file("other.MAT"));
  // Two questions from the first window and one from each of the other two.
  EXPECT_EQ(questions, 4);
}

TEST_F(SaveWindow, KeysOfTheWindow) {
  app.whenWaiting([&] {
    hg::set(field(), "String", "");
    // Entering an empty text runs the field's callback, which puts the proposed name back.
    app.typeInto(field(), "");  // an empty field gets the default back
    EXPECT_EQ(hg::get_string(field(), "String"), "New_Cut.mat");
    hg::set(field(), "String", "abc");
    app.key(window(), ' ');
    EXPECT_EQ(hg::get_string(field(), "String"), "New_Cut.mat");
    hg::set(field(), "String", "new name");
    app.key(window(), 13);  // Return takes the name as it is
  });
  EXPECT_EQ(run(), file("new_name"));
  // The run before this one ended with "new_name"; closing the window must give an empty result,
  // not that earlier answer.
  app.whenWaiting([&] { app.close(window()); });
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(app.errors().empty());
}

// The window still opens for a missing folder, and Escape leaves it as usual.
TEST_F(SaveWindow, AFolderThatDoesNotExistShowsAnEmptyList) {
  app.whenWaiting([&] {
    EXPECT_TRUE(hg::get(list(), "String").isempty());
    app.key(window(), 27);
  });
  EXPECT_EQ(gn::uiputfile1(file("missing"), "a.mat", ".mat"), "");
}

}  // namespace
