#include "commands/setfunction.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "commands/filecommands.hpp"
#include "platform/graphics/callback.hpp"
#include "scene/horizontalpanel.hpp"
#include "tools/stlconvert/stlread.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

using Commands = gn::testing::CommandsTest;

std::string console_of(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(Commands, EachTagMarksTheModelAndRefreshesAsItsRowSays) {
  struct Case {
    const char* tag;
    const char* label;
    bool modified, refresh;
  };
  const std::vector<Case> cases = {
      // The settings windows closed without a change leave the model as it was.
      {"graphicsettings", "", false, false},
      {"windowcolor", "", false, true},  // the picker closed on the colour it opened with
      {"editcolors", "", false, false},
      {"skyline", "", false, false},
      {"editcolormap", "", true, false},
      {"InteractiveMultiSelection", "", false, false},
      {"ListSelection", "", false, false},
      {"stl", "", false, true},
      {"horizontalpanel", "", false, false},  // drawing abandoned
      {"objectcolor", "", false, false},      // no colour chosen
      {"indicateurM", "", true, false},       // nothing selected
      {"presize_view_point", "12 points", true, true},
      {"presize_view_point", "12 points", false, true},  // the size it has already
      {"set_origin_view_point", "", false, true},        // the origin is there already
      {"grid", "", true, true},
      {"preG", "25.0", true, true},
      {"preL", "Equator", true, true},
      {"towns", "", false, false},  // no town chosen
      {"preD", "Summer solstice", true, true},
      {"preT", "Noon", true, true},
      {"updates", "", false, true},
      {"equivalent", "", true, true},
      {"equivalent", "", false, false},  // the projection in use
      {"stereography", "", true, true},
      {"cameramode", "", true, true},
      {"new", "", false, true},
      {"save", "", false, false},
      {"saveas", "", false, false},
      {"exportcsv", "", false, false},
      {"ISO45", "", true, true},
      {"Vsouthwest", "", true, true},
      {"Veastup", "", true, true},
      {"CustomView", "v1", true, false},
      {"SaveView", "", true, true},
      {"SelectView", "", false, false},  // no saved view: no dialog
      {"KF115", "", true, false},        // "s": the 3D shadows on or off
      {"KEf9", "", true, false},
      {"KE", "", false, false},  // no key named
      {"preOBJ9", "update", false, true},
  };
  // Every file dialog is cancelled.
  const auto cancel = [](const rt::Value&, const std::string&, const std::string&) {
    return gn::FileChoice{};
  };
  gn::set_file_dialog_hooks({cancel, cancel, cancel});
  for (const Case& c : cases) {
    saved();
    // The town editor, the mesh update window (F9), the colour pickers, the graphic settings,
    // the skyline editor and the dialog that saves a view wait for their user: close them
    // without choosing.
    const std::string tag = c.tag;
    if (tag == "towns" || tag == "KEf9" || tag == "objectcolor" || tag == "graphicsettings" ||
        tag == "windowcolor" || tag == "skyline" || tag == "SaveView")
      app.whenWaiting([this] {
        app.close(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).front());
      });
    const bool refresh = run(item(c.tag, *c.label ? c.label : c.tag));
    EXPECT_EQ(modified(), c.modified) << c.tag;
    EXPECT_EQ(refresh, c.refresh) << c.tag;
    // The colours dialog does not wait: it is closed here.
    if (tag == "editcolors") app.close(app.byTag("EditColors"));
    EXPECT_TRUE(app.errors().empty())
        << c.tag << ": " << (app.errors().empty() ? "" : app.errors().back());
  }
  gn::set_file_dialog_hooks({});
}

TEST_F(Commands, SlidersMarkTheModelWithoutTheRefresh) {
  for (const char* tag : {"latitudeslider", "dateslider", "timeslider"}) {
    saved();
    const hg::Handle s = control(tag);
    hg::set(s, "Value", 10);
    EXPECT_FALSE(run(s)) << tag;
    EXPECT_TRUE(modified()) << tag;
    EXPECT_EQ(hg::get_string(s, "Visible"), "on");
  }
  EXPECT_EQ(key("Latitude"), rt::Value(10));
  EXPECT_TRUE(key("Ville").isempty());
}

TEST_F(Commands, AnEntryWithoutACommandIsNamedOnTheConsoleAndChangesNothing) {
  const hg::Handle entry = item("preOBJ9", "update");
  const std::string out = console_of([&] { app.click(entry); });
  EXPECT_EQ(out, " fonction inconnue preOBJ9\n");
  EXPECT_FALSE(modified());
  EXPECT_TRUE(app.errors().empty());
}

struct OpenModel : Commands {
  int dialogs = 0;  // open dialogs shown (each answered with Cancel)
  void SetUp() override {
    Commands::SetUp();
    gn::createhorizontalpanel(fig, rt::Value::matrix(3, 2, {0, 4, 0, 0, 0, 3}));
    hg::setappdata(fig, "SaveStatus", rt::Value(0));
    const auto open = [this](const rt::Value&, const std::string&, const std::string&) {
      ++dialogs;
      return gn::FileChoice{};
    };
    const auto cancel = [](const rt::Value&, const std::string&, const std::string&) {
      return gn::FileChoice{};
    };
    gn::set_file_dialog_hooks({open, cancel, cancel});
  }
  void TearDown() override { gn::set_file_dialog_hooks({}); }
  // Whether "open" went on to its file dialog with `button` of the question pressed
  // (none: no question is expected; "close": the question's close box).
  bool opened_with(const std::string& button) {
    if (button == "close")
      app.whenWaiting([this] { app.close(hg::ancestor_figure(app.byTag("Question"))); });
    else if (!button.empty())
      app.whenWaiting([this, button] { app.click(app.byTag(button)); });
    const int before = dialogs;
    console_of([this] { app.click(item("open")); });
    return dialogs > before;
  }
};

TEST_F(OpenModel, UnsavedChangesAreOfferedForSavingFirst) {
  struct Case {
    const char* button;
    bool opened;
  };
  // Btn1 "Yes" (the save dialog is cancelled, so nothing opens), Btn2 "No", Btn3 "Cancel";
  // the close box cancels: closing the question must not lose the changes.
  for (const Case& c : {Case{"Btn3", false}, Case{"close", false}, Case{"Btn1", false},
                        Case{"Btn2", true}}) {
    EXPECT_EQ(opened_with(c.button), c.opened) << c.button;
    EXPECT_TRUE(hg::ishandle(fig));
    EXPECT_TRUE(modified());
  }
}

TEST_F(OpenModel, AModifiedWindowWithoutObjectsOpensWithoutAsking) {
  for (hg::Handle h :
       hg::findall(hg::getappdata(fig, "axes2D").scalar(), {{"Tag", rt::Value("Hpanel")}}))
    hg::delete_object(h);
  EXPECT_TRUE(opened_with(""));
}

struct ExportStl : Commands {
  std::filesystem::path dir = app.home() / "stl";
  std::vector<std::string> starts;
  std::string answer = "out";

  void SetUp() override {
    Commands::SetUp();
    std::filesystem::create_directories(dir);
    hg::setappdata(fig, "StlDirectory", rt::Value(dir.string()));
    gn::set_file_dialog_hooks(
        {{}, {}, [this](const rt::Value& filter, const std::string&, const std::string& start) {
           starts.push_back(start);
           if (answer.empty()) return gn::FileChoice{};
           return gn::testing::savedas(filter, dir.string(), answer);
         }});
  }
  void TearDown() override { gn::set_file_dialog_hooks({}); }
};

TEST_F(ExportStl, AnEmptySceneAsksNothing) {
  app.click(item("exportstl"));
  EXPECT_TRUE(starts.empty());
}

TEST_F(ExportStl, TheSceneIsWrittenUnderTheChosenNameWithItsExtension) {
  gn::createhorizontalpanel(fig, rt::Value::matrix(3, 2, {0, 4, 0, 0, 0, 3}));
  hg::setappdata(fig, "DataFile", rt::Value("/models/site.gnomara"));
  int infos = 0;
  app.whenWaiting([&] {
    ++infos;
    for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
      if (f != fig) app.close(f);
  });
  app.click(item("exportstl"));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (dir / "site.stl").string());
  EXPECT_EQ(infos, 1);
  std::ifstream in(dir / "out.stl");
  gn::stlconvert::Facets facets;
  ASSERT_TRUE(gn::stlconvert::read_ascii_stl(in, 1000, facets));
  EXPECT_EQ(facets.size(), hg::getappdata(fig, "Faces").rows());
  EXPECT_GT(facets.size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "site.stl"));
}

TEST_F(ExportStl, ACancelledDialogWritesNothing) {
  gn::createhorizontalpanel(fig, rt::Value::matrix(3, 2, {0, 4, 0, 0, 0, 3}));
  answer.clear();
  app.click(item("exportstl"));
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], dir.string());  // no model name: the folder alone
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(Commands, PrintAsksForThePictureFile) {
  std::string asked;
  const auto cancel = [&](const rt::Value&, const std::string& title, const std::string&) {
    asked = title;
    return gn::FileChoice{};
  };
  gn::set_file_dialog_hooks({cancel, cancel, cancel});
  run(item("print"));
  gn::set_file_dialog_hooks({});
  EXPECT_FALSE(asked.empty());
  EXPECT_FALSE(modified());
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace
