/*
 * Runs the program entry and the close request of a main window, and checks the windows, titles
 * and messages that result. A dialog is answered from inside the call that shows it, so the
 * helpers queue the answer first and then make the call. The Closing fixture adds an open window
 * and replaces the file dialogs with a hook, which lets a test choose between a save and a
 * cancelled save.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

// Wrapping may break a message at any blank, so "not found." and "not\nfound." both become
// "notfound." here; other white space, such as a tab, is kept.
std::string without_blanks(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}

struct Startup : gn::testing::MainWindowTest {
  // Runs the program entry; an error box it shows is read and closed.
  std::string start(const std::vector<std::string>& args) {
    std::string shown;
    // Queued before the program runs, since the box is answered while gnomara_program is still in
    // progress. Without a box `shown` stays "", which the tests take as no message.
    app.whenWaiting([&] {
      const hg::Handle ok = app.byTag("OKButton");
      // The box wraps its message: the words are compared without the blanks, or as wrapped.
      shown = gn::testing::boxtext(app.byTag("MessageBox"));
      app.click(ok);
    });
    ::testing::internal::CaptureStdout();
    gn::gnomara_program(args);
    ::testing::internal::GetCapturedStdout();
    return shown;
  }
};

// The version is written out here and in the later title checks, so a new version number means
// changing all of these strings.
TEST_F(Startup, TitleOfAMainWindow) {
  EXPECT_EQ(gn::figurename("untitled.gnomara"), "untitled.gnomara  -  GNOMARA 2.6-01");
  EXPECT_EQ(gn::figurename("Site B.gnomara"), "Site B.gnomara  -  GNOMARA 2.6-01");
}

TEST_F(Startup, WithoutArgumentAnUntitledWindowOpens) {
  EXPECT_EQ(start({}), "");
  ASSERT_EQ(mainwindows().size(), 1u);
  const hg::Handle fig = mainwindows().front();
  EXPECT_EQ(hg::get_string(fig, "Visible"), "on");
  EXPECT_EQ(hg::get_string(fig, "Name"), "untitled.gnomara  -  GNOMARA 2.6-01");
}

TEST_F(Startup, AnythingButAModelFileOpensAnUntitledWindowAndSaysWhy) {
  const auto notes = app.home() / "notes.txt";
  std::ofstream(notes) << "x";
  const auto missing = app.home() / "gone.gnomara";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages depend on the order of the checks in refusal: number of arguments, existence,
  // then extension. So "Close" is reported as not found, not as a wrong type, and a missing file
  // followed by "extra" gets the message about one model file. The bare names are relative paths:
  // the working directory must hold no such files.
  const std::vector<Case> cases = {
      {{missing.string()}, "Model file " + missing.string() + " not found."},
      {{notes.string()}, notes.string() + " is not a model file (*.gnomara)."},
      // An action name is not run from the command line.
      {{"Close"}, "Model file Close not found."},
      {{"rendererC"}, "Model file rendererC not found."},
      {{missing.string(), "extra"},
       "GNOMARA opens one model file (*.gnomara) given on its command line; the arguments "
       "were not used."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_blanks(start(c.args)), without_blanks(c.message));
    ASSERT_FALSE(mainwindows().empty());
    const hg::Handle fig = mainwindows().front();
    EXPECT_EQ(hg::get_string(fig, "Visible"), "on");
    EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  }
  // No window is closed between the cases, so five starts must leave five windows, one for each
  // refused command line.
  EXPECT_EQ(mainwindows().size(), cases.size());
}

TEST_F(Startup, WithoutTheInstallationFolderNothingOpensAndOnlyTheConsoleSaysWhy) {
  // The configuration check then gives 999, and init returns before it creates a window, even a
  // hidden one.
  env.unset("GNOMARA");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start({}), "");  // no box: the headless loop would report a wait
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "GNOMARA is not set: point it at the installation folder (run.sh does).\n");
  EXPECT_TRUE(hg::allchild(hg::kRoot).empty());
}

TEST_F(Startup, ModelFileIsTestedByExistenceAndExtension) {
  const auto upper = app.home() / "a.GnOmArA";
  std::ofstream(upper) << "x";
  // A folder with the right extension, refused because only a regular file counts; b.gnomara below
  // is never created.
  std::filesystem::create_directories(app.home() / "dir.gnomara");
  EXPECT_TRUE(gn::ismodelfile(upper.string()));
  EXPECT_FALSE(gn::ismodelfile((app.home() / "dir.gnomara").string()));
  EXPECT_FALSE(gn::ismodelfile((app.home() / "b.gnomara").string()));
  EXPECT_FALSE(gn::ismodelfile(""));
}

TEST_F(Startup, ModelThatCannotBeReadLeavesTheWindowShownAndUntitled) {
  const auto model = app.home() / "m.gnomara";
  // The file exists and has the right extension, so refusal accepts it and the failure comes from
  // gnomaraopen. The message is compared only at its start, as the reader's own reason follows the
  // colon.
  std::ofstream(model) << "not a model";
  // The reader's error box says why.
  EXPECT_EQ(start({model.string()})
                .rfind(gn::testing::asboxed("Unable to read model file " + model.string() + ":"), 0),
            0u);
  ASSERT_EQ(mainwindows().size(), 1u);
  const hg::Handle fig = mainwindows().front();
  EXPECT_EQ(hg::get_string(fig, "Visible"), "on");
  EXPECT_EQ(hg::get_string(fig, "Name"), "untitled.gnomara  -  GNOMARA 2.6-01");
}

// The helpers act on `fig`, so a test that has closed the window must start the program again and
// store the new handle there.
struct Closing : Startup {
  hg::Handle fig = 0;
  std::string saveas;  // the name given in the save dialog; "" cancels it
  void SetUp() override {
    Startup::SetUp();
    // Reads `saveas` when a dialog is asked for, not when the hook is installed, so a test can set
    // the name after SetUp.
    const auto save = [this](const rt::Value&, const std::string&, const std::string&) {
      gn::FileChoice c;
      if (!saveas.empty()) {
        c.name = rt::Value(saveas);
        c.folder = rt::Value(app.home().string() + "/");
      }
      return c;
    };
    gn::set_file_dialog_hooks({save, save, save});
    gn::gnomara_program({});
    fig = mainwindows().front();
  }
  // The hooks keep a pointer to this fixture and must not outlive it.
  void TearDown() override { gn::set_file_dialog_hooks({}); }
  // Meets both conditions for the question: the model holds an object and SaveStatus is not 1. The
  // status is written after the panel is made, so that it is 0 whatever the creation did to it.
  void addpanel() {
    const rt::Value square = rt::Matrix({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).to_value();
    gn::createhorizontalpanel(fig, square, 0, 0, rt::Value::row({1, 0, 0}), "p");
    hg::setappdata(fig, "SaveStatus", 0.0);
  }
  // Closes the window answering the question with `button` ("" closes the question window);
  // returns the question and its title, empty when none was asked.
  std::string close(const std::string& button) {
    std::string asked;
    app.whenWaiting([&] {
      for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}})) {
        // The question window is recognised as the figure that is not `fig`; a further open figure
        // would be taken for it too.
        if (f == fig) continue;
        // The lines of the question are appended with nothing between them, giving "Quit:Save
        // model before closing?".
        asked = hg::get_string(f, "Name") + ":";
        for (const std::string& line :
             hg::get(hg::findall(f, {{"Tag", rt::Value("Question")}}).at(0), "String")
                 .cellstr_items())
          asked += line;
        if (button.empty())
          app.close(f);
        else
          for (hg::Handle b : hg::findall(f, {{"Style", rt::Value("pushbutton")}}))
            if (hg::get_string(b, "String") == button) app.click(b);
      }
    });
    gn::gnomaraclose(fig);
    return asked;
  }
};

TEST_F(Closing, EmptyOrSavedWindowClosesWithoutAQuestion) {
  // A new window holds no object, so it is deleted at once and the "Yes" is never used.
  EXPECT_EQ(close("Yes"), "");
  EXPECT_FALSE(hg::ishandle(fig));

  gn::gnomara_program({});
  fig = mainwindows().front();
  addpanel();
  // Undoes the 0 set by addpanel: this time the saved status, not an empty model, avoids the
  // question.
  hg::setappdata(fig, "SaveStatus", 1.0);
  EXPECT_EQ(close("Yes"), "");
  EXPECT_FALSE(hg::ishandle(fig));
}

TEST_F(Closing, ModifiedModelAsksAndOnlyNoOrASavedModelCloses) {
  addpanel();
  struct Case {
    const char* answer;
    bool closed;
  };
  // The save dialog is cancelled: "Yes" and closing the question keep the window with its
  // model.
  for (const Case& c :
       {Case{"Cancel", false}, Case{"Yes", false}, Case{"", false}, Case{"No", true}}) {
    // "No" has to be the last case because it deletes the window; the three before it leave the
    // window and its panel, so the same question comes up again.
    EXPECT_EQ(close(c.answer), "Quit:Save model before closing?") << c.answer;
    EXPECT_EQ(!hg::ishandle(fig), c.closed) << c.answer;
  }
  // A model saved under the name given closes.
  gn::gnomara_program({});
  fig = mainwindows().front();
  addpanel();
  // With a name to return, the hook no longer cancels: the save succeeds and gnomaraclose goes on
  // to delete the window.
  saveas = "kept.gnomara";
  EXPECT_EQ(close("Yes"), "Quit:Save model before closing?");
  EXPECT_FALSE(hg::ishandle(fig));
  EXPECT_TRUE(std::filesystem::exists(app.home() / "kept.gnomara"));
}

TEST_F(Startup, DependentWindowsFollowTheTitle) {
  gn::gnomara_program({});
  const hg::Handle fig = mainwindows().front();
  const hg::Handle iso = hg::figure({{"Visible", "off"}, {"Name", "old"}});
  const hg::Handle per = hg::figure({{"Visible", "off"}, {"Name", "old"}});
  // Dependent windows are found only through the handles under these two keys, so plain hidden
  // figures are enough for the test.
  hg::setappdata(fig, "handleFigureIsochronal", rt::Value(iso));
  hg::setappdata(fig, "handleFigurePerspective", rt::Value(per));
  hg::set(fig, "Name", gn::figurename("m.gnomara", fig));
  // Without `titleonly` the refresh functions run and the names are not touched, hence "old"
  // below.
  gn::updateallwindows(fig);
  EXPECT_EQ(hg::get_string(iso, "Name"), "old");
  // The suffix goes in front of the "  -  " of the main title, so "m.gnomara  -  GNOMARA 2.6-01"
  // gains " (Isochronal Projection)" right after the file name.
  gn::updateallwindows(fig, true);
  EXPECT_EQ(hg::get_string(iso, "Name"), "m.gnomara (Isochronal Projection)  -  GNOMARA 2.6-01");
  EXPECT_EQ(hg::get_string(per, "Name"), "m.gnomara (Perspective view)  -  GNOMARA 2.6-01");
  // A closed dependent window is skipped.
  hg::delete_object(iso);
  // The main window's record still holds the deleted handle; the ishandle test in the loop passes
  // over it.
  EXPECT_NO_THROW(gn::updateallwindows(fig, true));
  EXPECT_EQ(gn::param_titlemaxwidth(), 75);
}

}  // namespace
