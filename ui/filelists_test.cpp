/*
 * Checks, in scratch folders on the real file system, how files are listed by extension, how names
 * are matched against a star pattern and how one file is copied into a folder. Expected lists are
 * compared whole, so order counts as well as content. Failures are part of what is checked:
 * listing and matching answer with an empty list or false flags, copying with a return value of 1.
 */
#include "ui/filelists.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "config/envguard_testutil.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FileList, FilesOfAFolderWithAnExtensionInEitherOrder) {
  gn::testing::ScratchDir dir;
  // "dmat" ends in the right letters but has no dot, and "a.MAT" differs in case: only the second
  // belongs in the ".mat" list.
  for (const char* n : {"b.mat", "a.MAT", "c.txt", "dmat"}) std::ofstream(dir.path() / n) << "x";
  // A folder whose name carries the extension must be left out, both here and in the count of 4
  // below.
  fs::create_directories(dir.path() / "folder.mat");
  const std::vector<std::string> want = {(dir.path() / "a.MAT").string(),
                                         (dir.path() / "b.mat").string()};
  EXPECT_EQ(gn::filelist({dir.str(), ".mat"}), want);
  EXPECT_EQ(gn::filelist({".mat", dir.str()}), want);
  EXPECT_EQ(gn::filelist({dir.str()}).size(), 4u);  // any extension, files only
  EXPECT_TRUE(gn::filelist({dir.str(), ".stl"}).empty());
  EXPECT_TRUE(gn::filelist({(dir.path() / "missing").string(), ".mat"}).empty());
  EXPECT_TRUE(gn::filelist({dir.str(), ".mat", "x"}).empty());
}

TEST(FilterNames, WildcardsAtEitherEnd) {
  const std::vector<std::string> names = {"wall", "wallA",  "Awall", "awallb",
                                          "",     "walwal", "lawal"};
  // One flag per name, in the order of names: {1, 1, 0, 0, 0, 1, 0} picks "wall", "wallA" and
  // "walwal".
  struct Case {
    const char* filt;
    std::vector<bool> ind;
  };
  for (const Case& c : {Case{"wall", {1, 0, 0, 0, 0, 0, 0}},
                        {"wa*", {1, 1, 0, 0, 0, 1, 0}},     // begins with, also found further on
                        {"*al", {0, 0, 0, 0, 0, 1, 1}},     // ends with, also found earlier
                        {"*wall*", {1, 1, 1, 1, 0, 0, 0}},  // contains
                        {"w*all", {1, 1, 0, 0, 0, 0, 0}},   // one star inside: begins with "wall"
                        {"*w*", {1, 1, 1, 1, 0, 1, 1}},
                        {"*", {0, 0, 0, 0, 0, 0, 0}},
                        {"**", {0, 0, 0, 0, 0, 0, 0}},
                        {"*a*l*", {0, 0, 0, 0, 0, 0, 0}},
                        {"WALL", {0, 0, 0, 0, 0, 0, 0}}})
    EXPECT_EQ(gn::filternames(names, c.filt), c.ind) << c.filt;
  EXPECT_EQ(gn::filternames({"", "x"}, ""), (std::vector<bool>{true, false}));
}

TEST(CopyFile1, CopiesIntoAnExistingFolder) {
  gn::testing::ScratchDir dir;
  fs::create_directories(dir.path() / "dest");
  const fs::path src = dir.path() / "cut 1.stl";
  std::ofstream(src) << "solid new";
  // The old file is longer than the new one, so a copy that overwrote without truncating would
  // leave a tail behind and fail the comparison.
  std::ofstream(dir.path() / "dest" / "cut 1.stl") << "solid old and longer";
  EXPECT_EQ(gn::copyfile1(src.string(), (dir.path() / "dest").string()), 0);
  std::ifstream in(dir.path() / "dest" / "cut 1.stl");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "solid new");
  EXPECT_EQ(gn::copyfile1(src.string(), (dir.path() / "nofolder").string()), 1);
  EXPECT_EQ(gn::copyfile1((dir.path() / "missing.stl").string(), (dir.path() / "dest").string()),
            1);
  EXPECT_EQ(gn::copyfile1(src.string(), dir.str()), 1);  // onto itself
  // The refused copy onto itself must also leave the source's content as it was.
  std::ifstream again(src);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "solid new");
}

}  // namespace
