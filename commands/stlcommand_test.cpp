// The STL command of the main window opens the STL window on the chosen files and returns
// once that window is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

namespace fs = std::filesystem;

struct StlCommand : gn::testing::CommandsTest {
  fs::path dir = app.home() / "stl";
  std::vector<std::string> starts, titles;

  void SetUp() override {
    CommandsTest::SetUp();
    fs::create_directories(dir);
    hg::setappdata(fig, "StlDirectory", rt::Value(dir.string()));
    gn::testing::write_ascii_stl(dir / "tetra.stl", gn::testing::stltetrahedron(1, 2, 3));
    gn::set_file_dialog_hooks(
        {{},
         [this](const rt::Value&, const std::string& title, const std::string& start) {
           starts.push_back(start);
           titles.push_back(title);
           return gn::FileChoice{
               rt::Value::cell_row({rt::Value("tetra.stl"), rt::Value("notes.txt")}),
               rt::Value(dir.string())};
         },
         {}});
  }
  void TearDown() override { gn::set_file_dialog_hooks({}); }
};

TEST_F(StlCommand, OpensTheWindowAndWaitsUntilItIsClosed) {
  hg::Handle stlwindow = NAN;
  rt::Value pending;
  app.whenWaiting([&] {
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}});
    ASSERT_EQ(w.size(), 1u);
    stlwindow = w.front();
    pending = hg::getappdata(hg::kRoot, "PendingWindow");
    app.close(stlwindow);
  });
  app.click(item("stl"));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], dir.string());
  EXPECT_EQ(titles[0], "Select one or several STL models");
  EXPECT_EQ(pending, rt::Value(stlwindow));
  EXPECT_TRUE(hg::getappdata(hg::kRoot, "PendingWindow").isempty());
  EXPECT_FALSE(hg::ishandle(stlwindow));
}

TEST_F(StlCommand, AWindowOfTheMainWindowWorksInMetresWithItsReturnButton) {
  app.whenWaiting([&] {
    const hg::Handle w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}}).at(0);
    EXPECT_EQ(hg::get_string(w, "Name"), "tetra.stl - Triangle Mesh");
    EXPECT_EQ(hg::getappdata(w, "unit").str(), "m");
    EXPECT_EQ(hg::getappdata(w, "select_cluster_angle").scalar(), 1);
    EXPECT_EQ(hg::getappdata(w, "select_cluster_method").scalar(), 1);
    EXPECT_EQ(hg::getappdata(w, "hcall"), rt::Value(fig));
    EXPECT_EQ(hg::findall(w, {{"Tag", rt::Value("gnomara")}}).size(), 1u);
    EXPECT_TRUE(hg::findall(w, {{"Tag", rt::Value("open")}}).empty());
    app.close(w);
  });
  app.click(item("stl"));
}

}  // namespace
