#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

std::string without_blanks(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}

struct Startup : gn::testing::MainWindowTest {
  // Runs the program entry; an error box it shows is read and closed.
  std::string start(const std::vector<std::string>& args) {
    std::string shown;
    app.whenWaiting([&] {
      const hg::Handle ok = app.byTag("OKButton");
      // The box wraps its message; the words are compared without the line breaks.
      for (const std::string& line : hg::get(app.byTag("MessageBox"), "String").cellstr_items())
        shown += line;
      app.click(ok);
    });
    ::testing::internal::CaptureStdout();
    gn::gnomara_program(args);
    ::testing::internal::GetCapturedStdout();
    return shown;
  }
};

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
  EXPECT_EQ(mainwindows().size(), cases.size());
}

TEST_F(Startup, ModelFileIsTestedByExistenceAndExtension) {
  const auto upper = app.home() / "a.GnOmArA";
  std::ofstream(upper) << "x";
  std::filesystem::create_directories(app.home() / "dir.gnomara");
  EXPECT_TRUE(gn::ismodelfile(upper.string()));
  EXPECT_FALSE(gn::ismodelfile((app.home() / "dir.gnomara").string()));
  EXPECT_FALSE(gn::ismodelfile((app.home() / "b.gnomara").string()));
  EXPECT_FALSE(gn::ismodelfile(""));
}

}  // namespace
