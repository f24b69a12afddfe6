/*
 * Runs the file finder on a small tree whose sizes and modification times are set by hand, so the
 * expected lists can be derived exactly. Most tests pass the text-argument form through args and
 * compare paths built by at, in walking order; a few fill Dir2Options directly. Console output is
 * checked by capturing stdout around a call.
 */
#include "config/filesearch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <regex>

#include "config/envguard_testutil.hpp"
#include "platform/runtime/dates.hpp"
#include "platform/runtime/errors.hpp"

namespace {

namespace fs = std::filesystem;

// A tree of files with set sizes and local modification times:
//   root/ a.config  gnomara.2502.config  gnomara.2601.CONFIG  notes.txt  ab.txt
//   root/sub/ gnomara.2501.config  GNOMARA.X.config      root/sub/deep/ gnomara.2400.config
//   root/sizes/ s10239.bin s10240.bin s1m.bin s1m1.bin
class Dir2 : public ::testing::Test {
 protected:
  // The sizes straddle the bounds used later by one byte: 10239 and 10240 around 10 kb, 1048576
  // and 1048577 around 1 mb. The times on 9 and 10 January 2020 do the same for the date bounds.
  void SetUp() override {
    put("a.config", 100, 2020, 1, 9, 8);
    put("gnomara.2502.config", 2048, 2020, 1, 10, 0);
    put("gnomara.2601.CONFIG", 10, 2020, 1, 10, 12);
    put("notes.txt", 20000, 2021, 6, 1, 9);
    put("ab.txt", 5, 2019, 3, 2, 23);
    put("sub/gnomara.2501.config", 1, 2018, 5, 5, 5);
    put("sub/GNOMARA.X.config", 1, 2018, 5, 5, 5);
    put("sub/deep/gnomara.2400.config", 1, 2017, 1, 1, 1);
    put("sizes/s10239.bin", 10239, 2020, 2, 1, 0);
    put("sizes/s10240.bin", 10240, 2020, 2, 1, 0);
    put("sizes/s1m.bin", 1048576, 2020, 2, 1, 0);
    put("sizes/s1m1.bin", 1048577, 2020, 2, 1, 0);
  }
  void put(const std::string& name, std::size_t size, int y, int mo, int d, int h) {
    const fs::path p = root_.path() / name;
    fs::create_directories(p.parent_path());
    // The stream must be closed before the time is set below, since a later flush would stamp the
    // file with the current time. It is a temporary, so it closes at the end of this statement.
    std::ofstream(p) << std::string(size, 'x');
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    // A negative value lets mktime work out whether daylight saving applied, so the hour given is
    // the local hour.
    t.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&t));
    fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
  }
  std::string at(const std::string& name) const { return (root_.path() / name).string(); }
  std::string root() const { return root_.str(); }

  gn::testing::ScratchDir root_;
};

// The list parameter lets texts, numbers and cells stand side by side in a call, each converted to
// rt::Value.
std::vector<rt::Value> args(std::initializer_list<rt::Value> a) {
  return a;
}

std::string captured(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  f();
  // The report goes through C stdio, whose buffer has to be emptied before the captured text is
  // fetched.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// gnomara.2601.CONFIG is kept because extensions on disk are lowered, while GNOMARA.X.config is
// dropped because names keep their case without "/i".
TEST_F(Dir2, ConfigurationFilesSilentlyInEverySubfolder) {
  gn::Dir2Result r;
  EXPECT_EQ(captured([&] { r = gn::dir2(args({root(), ".config", "gnomara*", "/s"})); }), "");
  EXPECT_EQ(r.listF, (std::vector<std::string>{at("gnomara.2502.config"), at("gnomara.2601.CONFIG"),
                                               at("sub/gnomara.2501.config"),
                                               at("sub/deep/gnomara.2400.config")}));
  // Breadth first: the given folder, then its subfolders by name, then the next level.
  EXPECT_EQ(r.listR, (std::vector<std::string>{root(), at("sizes"), at("sub"), at("sub/deep")}));
  EXPECT_TRUE(r.listD.empty());
}

TEST_F(Dir2, ExtensionIsItsOwnParameterEvenBesideAFolderNamedLikeOne) {
  put(".config/Gnomara2/gnomara.2502.config", 1, 2020, 1, 1, 0);
  const std::string dir = at(".config/Gnomara2");
  EXPECT_EQ(gn::dir2(args({dir, ".config", "/s"})).listF,
            (std::vector<std::string>{dir + "/gnomara.2502.config"}));
  gn::Dir2Options o;
  o.folders = {at(".config")};
  o.ext = {".config"};
  o.issilent = true;
  // The only file lies one level down in Gnomara2, so the folder's own name must not count as a
  // match.
  o.isrec = false;
  EXPECT_TRUE(gn::dir2(o).listF.empty());  // only directly in the folder
  o.isrec = true;
  EXPECT_EQ(gn::dir2(o).listF.size(), 1u);
}

TEST_F(Dir2, NameFragmentsAndCase) {
  // Without a star the whole name has to be equal, so "a" finds a.config but not ab.txt.
  EXPECT_EQ(gn::dir2(args({root(), "a", "/s"})).listF, (std::vector<std::string>{at("a.config")}));
  EXPECT_EQ(gn::dir2(args({root(), "*b", "/s", "/n"})).listF,
            (std::vector<std::string>{at("ab.txt")}));
  EXPECT_EQ(gn::dir2(args({root(), "*2502*", "/s"})).listF,
            (std::vector<std::string>{at("gnomara.2502.config")}));
  EXPECT_EQ(gn::dir2(args({root(), "gnomara*", "/s", "/i", "/N"})).listF.size(), 2u);
  const auto sub = gn::dir2(args({at("sub"), "gnomara*", "/s", "/n"})).listF;
  EXPECT_EQ(sub, (std::vector<std::string>{at("sub/gnomara.2501.config")}));
  // Here "/I" lowers GNOMARA.X to gnomara.x, which brings the second file in.
  EXPECT_EQ(gn::dir2(args({at("sub"), "gnomara*", "/s", "/n", "/I"})).listF.size(), 2u);
  // The names are lowered but the fragment is not, so "GNOMARA*" finds neither file.
  EXPECT_TRUE(gn::dir2(args({at("sub"), "GNOMARA*", "/s", "/n", "/i"})).listF.empty());
  EXPECT_TRUE(
      gn::dir2(args({root(), "g*a*", "/s"})).listF.empty());  // a star inside matches nothing
}

TEST_F(Dir2, DepthLimitsTheWalk) {
  EXPECT_EQ(gn::dir2(args({root(), ".config", "/s", "/n"})).listF.size(), 3u);
  // Depth 0 gives the same three files as "/n" and leaves a single folder in listR.
  const gn::Dir2Result zero = gn::dir2(args({root(), ".config", "/s", rt::Value(0.0)}));
  EXPECT_EQ(zero.listF.size(), 3u);
  EXPECT_EQ(zero.listR, (std::vector<std::string>{root()}));
  const gn::Dir2Result one = gn::dir2(args({root(), ".config", "/s", rt::Value(-1.2)}));
  EXPECT_EQ(one.listF.size(), 5u);  // sub/ but not sub/deep/
  EXPECT_EQ(one.listR, (std::vector<std::string>{root(), at("sizes"), at("sub")}));
}

TEST_F(Dir2, SizeBoundsIncludeBothEndsInEitherOrder) {
  const std::vector<std::string> want = {at("sizes/s10240.bin"), at("sizes/s1m.bin")};
  EXPECT_EQ(gn::dir2(args({at("sizes"), ">10kb", "<1mb", "/s"})).listF, want);
  EXPECT_EQ(gn::dir2(args({at("sizes"), "<1MB", ">10KB", "/s"})).listF, want);
  // The lower bound exceeds the upper one here, so the two are swapped and the same range results.
  EXPECT_EQ(gn::dir2(args({at("sizes"), ">1mb", "<10kb", "/s"})).listF, want);
  // With no upper bound given, the file of exactly 1048577 bytes shows that the lower end is
  // included.
  EXPECT_EQ(gn::dir2(args({at("sizes"), ">1048577", "/s"})).listF,
            (std::vector<std::string>{at("sizes/s1m1.bin")}));
  EXPECT_EQ(gn::dir2(args({at("sizes"), ">zzkb", "/s"})).listF.size(),
            4u);  // unreadable size with a unit: ignored
}

TEST_F(Dir2, DateBoundsAndGatheredDates) {
  const auto names = [](const gn::Dir2Result& r) {
    std::vector<std::string> n;
    for (const std::string& p : r.listF) n.push_back(fs::path(p).filename().string());
    return n;
  };
  // Equal bounds open the upper side, which is why notes.txt from 2021 is listed although
  // "<10-Jan-2020" was given.
  EXPECT_EQ(names(gn::dir2(args({root(), "/n", "/s", ">10-Jan-2020", "<10-Jan-2020"}))),
            (std::vector<std::string>{"gnomara.2502.config", "gnomara.2601.CONFIG", "notes.txt"}));
  // The month comes first: read as 1 October, the same text would lose both files of 10 January.
  EXPECT_EQ(names(gn::dir2(args({root(), "/n", "/s", ">01/10/2020"}))),
            (std::vector<std::string>{"gnomara.2502.config", "gnomara.2601.CONFIG", "notes.txt"}));
  // The time of day counts: gnomara.2502.config at 00:00 lies before 11:00, gnomara.2601.CONFIG at
  // 12:00 after it.
  EXPECT_EQ(names(gn::dir2(args({root(), "/n", "/s", "<2020-01-10 11:00", ">2020-01-09"}))),
            (std::vector<std::string>{"a.config", "gnomara.2502.config"}));
  const gn::Dir2Result r = gn::dir2(args({root(), "/n", "/s", ".txt"}), 3);
  // Fatal on failure, because the lines below index into the vector.
  ASSERT_EQ(r.listD.size(), 2u);
  // The tolerance is in days, so 1e-6 is just under a tenth of a second.
  EXPECT_NEAR(r.listD[0], rt::dates::datenum(2019, 3, 2, 23), 1e-6);  // ab.txt
  EXPECT_NEAR(r.listD[1], rt::dates::datenum(2021, 6, 1, 9), 1e-6);   // notes.txt
}

// These files are never created, as a given list is filtered by text alone. x.TXT falls out
// because case counts here, the remaining order is that of the list, and three results still bring
// no dates.
TEST_F(Dir2, GivenFileListIsFilteredWithExactExtensions) {
  const rt::Value files = rt::Value::cell_row({rt::Value(at("sub/x.TXT")), rt::Value(at("b.txt")),
                                               rt::Value(at("sub/y.txt")), rt::Value(at("a.txt"))});
  const gn::Dir2Result r = gn::dir2(args({files, ".txt", "/s"}), 3);
  EXPECT_EQ(r.listF, (std::vector<std::string>{at("b.txt"), at("sub/y.txt"), at("a.txt")}));
  EXPECT_EQ(r.listR, (std::vector<std::string>{root(), at("sub")}));
  EXPECT_TRUE(r.listD.empty());
  EXPECT_EQ(gn::dir2(args({files, "y", "/s"})).listF, (std::vector<std::string>{at("sub/y.txt")}));
}

TEST_F(Dir2, ShortenedPaths) {
  EXPECT_EQ(gn::dir2(args({root(), "gnomara.2501", "/s", "/rf"})).listF,
            (std::vector<std::string>{"sub/gnomara.2501.config"}));
  EXPECT_EQ(gn::dir2(args({root(), "gnomara.2501", "/s", "/fn"})).listF,
            (std::vector<std::string>{"gnomara.2501.config"}));
  // The folder sub is reached twice, once as given and once below root, so its file is listed
  // twice. With two folders "/rf" has no effect, and the full path stays.
  EXPECT_EQ(gn::dir2(args({root(), at("sub"), "gnomara.2501", "/s", "/rf"})).listF.size(), 2u);
  EXPECT_EQ(gn::dir2(args({root(), at("sub"), "gnomara.2501", "/s", "/rf"})).listF[0],
            at("sub/gnomara.2501.config"));
}

TEST_F(Dir2, ArgumentErrors) {
  try {
    // A logical value is neither numeric nor text here, so it reaches the type error instead of
    // being taken as a depth.
    gn::dir2(args({root(), rt::Value::logical(true)}));
    ADD_FAILURE();
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(), "argument should be a string");
  }
  try {
    // "abc" is no date, no number and carries no unit, the one combination that throws.
    gn::dir2(args({root(), "<abc", "/s"}));
    ADD_FAILURE();
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(), "unable to understand arg \"<abc\"");
  }
}

TEST_F(Dir2, ConsoleReport) {
  const std::string out = captured([&] {
    // ab.txt passes the extension and name tests but holds only 5 bytes, so the 1 kb bound leaves
    // nothing.
    gn::dir2(args({root(), "/n", ".txt", "ab", ">1kb", "<2kb"}));
  });
  const std::string head =
      "\nDIR2........\nSearch files non-recursively in folder(s) " + root() +
      "\nFiles with extension(s) .txt\nWith a name containing ab\nIgnore case: no\n"
      "With a size greater than 1 Kbytes and smaller than 2 Kbytes\nsearching.\n"
      "Nothing found ...\nSearched folder(s): 1\nElapsed time: ";
  EXPECT_EQ(out.substr(0, head.size()), head);
  // The elapsed time varies from run to run, so only its form is checked.
  EXPECT_TRUE(std::regex_match(out.substr(head.size()), std::regex("[0-9]+\\.[0-9] sec\\.\n")))
      << out;

  fs::create_directories(at("fresh"));
  // The new file gets the current time and so passes "/t", while ab.txt, whose name does not equal
  // "ab.dat" but shares the name part, is from 2019 and falls out. That makes the count 1.
  std::ofstream(at("fresh/ab.dat")) << "written today";
  const std::string listed = captured([&] {
    // Taking no results makes dir2 print the paths, which is what the listing check below relies
    // on.
    gn::dir2(args({root(), "/t", rt::Value(2.0), "ab"}), 0);
  });
  EXPECT_NE(listed.find("Search files recursively in folder(s) " + root() + "\n"),
            std::string::npos);
  EXPECT_NE(listed.find("Newer than " + rt::dates::datestr(std::floor(rt::dates::now()), 1) + "\n"),
            std::string::npos);
  EXPECT_NE(listed.find("Recursion depth: 2 folder(s)\n"), std::string::npos);
  EXPECT_NE(listed.find("\n" + at("fresh/ab.dat") + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("File(s) matching criteria: 1\n"), std::string::npos);
}

}  // namespace
