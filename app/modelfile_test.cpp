// "Save model" through the platform's save dialog, its answers scripted as typed: the dialog
// gives the name its model extension, asks about that file when it is there, and that file
// alone is written.
#include "app/modelfile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matfile.hpp"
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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
}

}  // namespace
