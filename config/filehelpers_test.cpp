/*
 * Checks deletion, copying and the folder chooser against real files, so results are judged by
 * what is left on disk as well as by return codes. The fixture places files under a scratch
 * directory, and each test names them through the same root. The chooser test swaps in a hook
 * instead of opening a window, and has to take it out again because it is installed through a free
 * function.
 */
#include "config/filehelpers.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "platform/runtime/errors.hpp"

namespace {

namespace fs = std::filesystem;

class FileHelpers : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // path is returned.
  fs::path put(const std::string& name, const std::string& text = "data") {
    const fs::path p = dir_.path() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  gn::testing::ScratchDir dir_;
};

TEST_F(FileHelpers, DeleteOneFile) {
  put("with space.txt");
  fs::create_directories(at("folder"));
  EXPECT_EQ(gn::delete1(at("with space.txt")), 0);
  EXPECT_FALSE(fs::exists(at("with space.txt")));
  EXPECT_EQ(gn::delete1(at("with space.txt")), 1);
  EXPECT_EQ(gn::delete1(at("folder")), 1);
  EXPECT_TRUE(fs::is_directory(at("folder")));
  EXPECT_EQ(gn::delete1(""), 1);
}

// The folder frame_folder also matches "frame*", yet it is skipped without turning the result into
// 1. The read-only frame3.bmp goes too, and sub/frame9.png stays because the match does not
// descend.
TEST_F(FileHelpers, DeletePatternTakesOnlyMatchingFiles) {
  put("frame1.png");
  put("frame22.png");
  const fs::path ro = put("frame3.bmp");
  fs::permissions(ro, fs::perms::owner_read);
  put("keep.png");
  put("xframe1.png");
  fs::create_directories(at("frame_folder"));
  put("sub/frame9.png");
  EXPECT_EQ(gn::delete1(at("nomatch*")), 1);
  EXPECT_EQ(gn::delete1(at("frame*")), 0);
  EXPECT_FALSE(fs::exists(at("frame1.png")));
  EXPECT_FALSE(fs::exists(at("frame22.png")));
  EXPECT_FALSE(fs::exists(at("frame3.bmp")));
  EXPECT_TRUE(fs::exists(at("keep.png")));
  EXPECT_TRUE(fs::exists(at("xframe1.png")));
  EXPECT_TRUE(fs::is_directory(at("frame_folder")));
  EXPECT_TRUE(fs::exists(at("sub/frame9.png")));
  put("cut_domain1.stl");
  put("cut_domain2.stl");
  put("cut.stl");
  EXPECT_EQ(gn::delete1(at("cut_domain*")), 0);
  EXPECT_TRUE(fs::exists(at("cut.stl")));
}

TEST_F(FileHelpers, PatternOfWildcardsAloneIsRefused) {
  put("a.txt");
  put("b.png");
  // In the last pattern the star stands in the folder part, so a.txt must survive although the
  // file name itself has no wildcard.
  for (const char* p : {"*", "**", "*.*", "*.", "s*b/a.txt"})
    EXPECT_EQ(gn::delete1(at(p)), 1) << p;
  EXPECT_TRUE(fs::exists(at("a.txt")));
  EXPECT_TRUE(fs::exists(at("b.png")));
  EXPECT_EQ(gn::delete1(at("a*")), 0);
  // A wildcard name with an extension takes the files of that extension only.
  put("c.txt");
  EXPECT_EQ(gn::delete1(at("*.txt")), 0);
  EXPECT_FALSE(fs::exists(at("c.txt")));
  EXPECT_TRUE(fs::exists(at("b.png")));
}

TEST_F(FileHelpers, CopyOverwritesAndNeedsAnExistingSource) {
  const fs::path src = put("model one.mat", "new");
  // The old text is longer than the new one, so a copy that failed to truncate would leave a
  // visible tail.
  put("target.mat", "old contents");
  EXPECT_EQ(gn::copyfile2(src.string(), at("target.mat")), 0);
  std::ifstream in(at("target.mat"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  EXPECT_EQ(gn::copyfile2(at("missing.mat"), at("t2.mat")), 1);
  EXPECT_FALSE(fs::exists(at("t2.mat")));
  EXPECT_EQ(gn::copyfile2(src.string(), ""), 1);
  EXPECT_EQ(gn::copyfile2(src.string(), at("no folder/x.mat")), 1);
  EXPECT_EQ(gn::copyfile2(src.string(), src.string()), 1);  // onto itself: the source survives
  std::ifstream again(src);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "new");
}

TEST_F(FileHelpers, FolderChooserChecksItsStartAndUsesTheInstalledChooser) {
  // This has to run before the hook is set, since it expects the empty answer given without a
  // chooser.
  EXPECT_EQ(gn::uigetfolder("Pick", dir_.str()), "");  // no chooser installed
  std::string title, start;
  gn::set_uigetfolder_hook([&](const std::string& t, const std::string& s) {
    title = t;
    start = s;
    return std::string("/chosen");
  });
  EXPECT_EQ(gn::uigetfolder(), "/chosen");
  EXPECT_EQ(title, "Select a folder");
  EXPECT_EQ(start, fs::current_path().string());
  EXPECT_EQ(gn::uigetfolder("Image folder", dir_.str()), "/chosen");
  EXPECT_EQ(title, "Image folder");
  EXPECT_EQ(start, dir_.str());
  try {
    gn::uigetfolder("t", at("missing"));
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "The initial path: " + at("missing") + " does not exist!");
  }
  // The hook holds references to the local strings, so it must be cleared before they go out of
  // scope.
  gn::set_uigetfolder_hook({});
}

}  // namespace
