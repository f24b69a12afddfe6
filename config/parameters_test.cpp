/*
 * Checks the expansion of environment references, the text table reader, the search for the user's
 * folders and the cleaned configuration record. Variables are set through an EnvGuard and files
 * are laid out in scratch folders, so the results depend on what a test sets up and not on the
 * user's own home. The UserFolders fixture redirects HOME; the Parameters fixture also redirects
 * the variables behind the ConfigFile path and collects the error box texts through a hook.
 */
#include "config/parameters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/paths.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/matfile.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::EnvGuard;
using gn::testing::ScratchDir;

TEST(Environment, ListedInMemorySplitAtTheFirstEquals) {
  EnvGuard env;
  env.set("GN_TEST_EQ", "a=b=c").set("GN_TEST_PLAIN", "x");
  const gn::EnvList evars = gn::listofenvironmentvariables();
  std::vector<std::pair<std::string, std::string>> mine;
  for (const auto& row : evars)
    if (row.first.rfind("GN_TEST_", 0) == 0) mine.push_back(row);
  // The environment holds its rows in no order a test can rely on, so the picked rows are sorted
  // before they are compared.
  std::sort(mine.begin(), mine.end());
  EXPECT_EQ(mine, (gn::EnvList{{"GN_TEST_EQ", "a=b=c"}, {"GN_TEST_PLAIN", "x"}}));
  // One such variable no longer disables the expansion of the others.
  EXPECT_EQ(gn::expandvariable("%GN_TEST_PLAIN%/%GN_TEST_EQ%"), "x/a=b=c");
}

TEST(Environment, ExpansionIsExactAndRowAfterRow) {
  // The order of the rows matters here: A's value refers to B, and B is applied after A.
  const gn::EnvList evars = {{"A", "%B%/a"}, {"B", "b"}, {"HOME", "/h"}};
  struct Case {
    const char* st;
    const char* out;
  };
  for (const Case& c : {Case{"%HOME%/models", "/h/models"},
                        {"%home%/models", "%home%/models"},
                        {"%NOPE%/x", "%NOPE%/x"},
                        {"50%", "50%"},
                        {"%A%", "b/a"},  // A's value expanded by B later
                        {"%B%%B%", "bb"},
                        {"no reference", "no reference"},
                        {"", ""}})
    EXPECT_EQ(gn::expandvariable(c.st, evars), c.out) << c.st;
  // B's turn is over when A's value brings in "%B%", so the new reference stays in the text.
  const gn::EnvList later = {{"B", "b"}, {"A", "%B%/a"}};
  EXPECT_EQ(gn::expandvariable("%A%", later), "%B%/a");
}

TEST(TextRead, RowsOfNonEmptyPiecesBetweenDelimiters) {
  ScratchDir dir;
  const std::string f = (dir.path() / "t.txt").string();
  std::ofstream(f) << "a=b=c\n"
                      "x=\n"
                      "=\n"
                      "\n"
                      "  lead=trail   \n"
                      "==y\r\n";
  const rt::Value t = gn::textread1(f, "=");
  ASSERT_EQ(t.rows(), 4u);
  ASSERT_EQ(t.cols(), 3u);
  const auto at = [&](std::size_t r, std::size_t c) { return t.cell_at(r + c * t.rows()); };
  EXPECT_EQ(at(0, 0), rt::Value("a"));
  EXPECT_EQ(at(0, 2), rt::Value("c"));
  EXPECT_EQ(at(1, 0), rt::Value("x"));
  // Padding is [], a double, and not an empty text.
  EXPECT_TRUE(at(1, 1).isempty() && at(1, 1).is_double());
  // Only trailing white space is dropped; the two leading spaces belong to the piece.
  EXPECT_EQ(at(2, 0), rt::Value("  lead"));
  EXPECT_EQ(at(2, 1), rt::Value("trail"));
  EXPECT_EQ(at(3, 0), rt::Value("y"));
  // A delimiter of several characters.
  std::ofstream(f) << "one::two:three\n";
  const rt::Value u = gn::textread1(f, "::");
  EXPECT_EQ(u, rt::Value::cell_row({rt::Value("one"), rt::Value("two:three")}));
  // Every start of the delimiter counts, overlapping ones too.
  struct Case {
    const char *delimiter, *line;
    std::vector<const char*> pieces;
  };
  // In "x:::y" the delimiter starts at positions 1 and 2. The first occurrence ends at 3, after
  // the second has started, so nothing lies between them and only "x" and "y" remain.
  for (const Case& c : {Case{"==", "a===b", {"a", "b"}}, {"==", "===x", {"x"}},
                        {"::", "x:::y", {"x", "y"}}, {"::", "p::::q", {"p", "q"}}}) {
    std::ofstream(f) << c.line << "\n";
    std::vector<rt::Value> want;
    for (const char* p : c.pieces) want.push_back(rt::Value(p));
    EXPECT_EQ(gn::textread1(f, c.delimiter), rt::Value::cell_row(want)) << c.line;
  }
  EXPECT_TRUE(gn::textread1((dir.path() / "missing").string(), "=").isempty());
  // Lines made only of delimiters give no piece, and a table without rows comes back as [].
  std::ofstream(f) << "=\n\n==\n";
  EXPECT_TRUE(gn::textread1(f, "=").isempty());
}

// Gives each test an empty home folder of its own. Members are destroyed in reverse order, so env_
// goes before the folder that HOME names.
class UserFolders : public ::testing::Test {
 protected:
  // With XDG_CONFIG_HOME unset, the user-dirs file is looked for in .config under the scratch
  // home.
  void SetUp() override { env_.set("HOME", home_.str()).unset("XDG_CONFIG_HOME"); }
  void mk(const std::string& sub) { fs::create_directories(home_.path() / sub); }
  std::string p(const std::string& sub) const { return (home_.path() / sub).string(); }
  ScratchDir home_;
  EnvGuard env_;
};

// Documents and Desktop exist as well, so the test would fail if the known names were tried before
// the user-dirs file. The two entries cover both accepted forms, "$HOME/..." and an absolute path.
TEST_F(UserFolders, DesktopUserFoldersComeFirst) {
  mk("Dokumente");
  mk("Schreibtisch");
  mk("Documents");
  mk("Desktop");
  mk(".config");
  std::ofstream(p(".config/user-dirs.dirs")) << "# comment\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                "XDG_DOCUMENTS_DIR=\"" +
                                                    p("Dokumente") + "\"\n";
  const gn::UserFolders u = gn::getwindowsuserfolders();
  EXPECT_EQ(u.Ruser, home_.str());
  EXPECT_EQ(u.Rdoc, p("Dokumente"));
  EXPECT_EQ(u.Rdesk, p("Schreibtisch"));
}

TEST_F(UserFolders, KnownPairsInOrderWhenBothExist) {
  mk("Documents");  // no Desktop beside it
  mk("Mes Documents");
  mk("Bureau");
  mk("My Documents");
  mk("Desktop");
  gn::UserFolders u = gn::getwindowsuserfolders();
  EXPECT_EQ(u.Rdoc, p("Documents"));  // the Desktop made above completes row 1
  // Without Desktop the rows "Documents" and "My Documents" both lack their partner, which leaves
  // "Mes Documents" with "Bureau".
  fs::remove(p("Desktop"));
  u = gn::getwindowsuserfolders();
  EXPECT_EQ(u.Rdoc, p("Mes Documents"));
  EXPECT_EQ(u.Rdesk, p("Bureau"));
  // Without HOME the search ends before any folder is looked at, and all three texts stay empty.
  env_.unset("HOME");
  u = gn::getwindowsuserfolders();
  EXPECT_EQ(u.Ruser + u.Rdoc + u.Rdesk, "");
}

// The desktop's user-dirs file is read up to 1 MiB, a text table up to the memory still free:
// a larger file is refused from its size before it is opened, as a file that cannot be read.
TEST_F(UserFolders, FilesLargerThanTheirReaderTakesAreNotOpened) {
  for (const char* folder : {"Dokumente", "Schreibtisch", "Documents", "Desktop", ".config"})
    mk(folder);
  const std::string line =
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  std::ofstream(p(".config/user-dirs.dirs")) << line;
  // Exactly 1 MiB is still within the limit. The zeros come after the two entries, which are
  // therefore found first.
  fs::resize_file(p(".config/user-dirs.dirs"), 1 << 20);  // zeros, on no disk
  EXPECT_EQ(gn::getwindowsuserfolders().Rdesk, p("Schreibtisch"));
  fs::remove(p(".config/user-dirs.dirs"));
  {
    // One byte above the limit the file is refused, and the search falls back to the pair
    // Documents and Desktop.
    const rt::testing::HugeFile dirs(p(".config/user-dirs.dirs"), (1 << 20) + 1, line);
    EXPECT_EQ(gn::getwindowsuserfolders().Rdesk, p("Desktop"));
    EXPECT_FALSE(dirs.opened());
  }
  const rt::testing::HugeFile table(p("table.txt"), rt::testing::HugeFile::beyond_memory(),
                                    "a=b\n");
  EXPECT_TRUE(gn::textread1(table.str(), "=").isempty());
  EXPECT_FALSE(table.opened());
}

// A configuration file of the running version in a per-user folder of its own.
class Parameters : public ::testing::Test {
 protected:
  // APPDATA decides where ConfigFile lies, so write() saves into ad/Gnomara2. Documents and
  // Desktop exist under home, which makes home/Documents the fallback for missing folders.
  void SetUp() override {
    env_.set("GNOMARA", (root_.path() / "sun").string())
        .set("APPDATA", (root_.path() / "ad").string())
        .set("HOME", (root_.path() / "home").string())
        .unset("XDG_CONFIG_HOME");
    fs::create_directories(root_.path() / "ad" / "Gnomara2");
    fs::create_directories(root_.path() / "home" / "Documents");
    fs::create_directories(root_.path() / "home" / "Desktop");
    fs::create_directories(root_.path() / "home" / "models");
    gn::set_errordialog_hook([this](const std::string& m) { boxes_.push_back(m); });
  }
  // The hook captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { gn::set_errordialog_hook({}); }
  void write(const rt::Value& param) {
    rt::matfile::save(gn::getpathtext("ConfigFile"),
                      {{"Version", rt::Value(2601.0)}, {"param", param}});
  }
  std::string home(const std::string& sub) const { return (root_.path() / "home" / sub).string(); }

  ScratchDir root_;
  EnvGuard env_;
  std::vector<std::string> boxes_;
};

TEST_F(Parameters, FoldersExpandedAndVanishedOnesReplaced) {
  rt::Value p = gn::param_configparameters();
  p.set_field("ApplicationPath", rt::Value("%HOME%/models"));
  // Expands to home/gone, which SetUp does not create, so the fallback takes its place.
  p.set_field("ImagePath", rt::Value("%HOME%/gone"));
  p.set_field("StlPath", rt::Value::empty_string());
  // Stays unexpanded, because the field's name does not contain "Path" and its value is a cell,
  // not a text.
  p.set_field("ListOfApplicationFolders", rt::Value::cell_row({rt::Value("%HOME%/gone")}));
  // Expanded because its name contains "Path", but not among the three fields whose folder is
  // checked.
  p.set_field("OtherPath", rt::Value("%HOME%"));
  write(p);
  const rt::Value c = gn::getparameters();
  EXPECT_EQ(c.field_names(), p.field_names());
  EXPECT_EQ(c.field("ApplicationPath"), rt::Value(home("models")));
  EXPECT_EQ(c.field("ImagePath"), rt::Value(home("Documents")));
  EXPECT_EQ(c.field("StlPath"), rt::Value(home("Documents")));
  EXPECT_EQ(c.field("OtherPath"), rt::Value((root_.path() / "home").string()));
  EXPECT_EQ(c.field("ListOfApplicationFolders"), p.field("ListOfApplicationFolders"));
  EXPECT_EQ(c.field("Video"), p.field("Video"));
  EXPECT_EQ(gn::getparameters("ApplicationPath"), rt::Value(home("models")));
  EXPECT_EQ(gn::getparameters("NoSuchField"), rt::Value::empty_string());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Parameters, WithoutAFallbackFolderTheStoredValueStays) {
  rt::Value p = gn::param_configparameters();
  p.set_field("ImagePath", rt::Value("/nowhere/images"));
  write(p);
  // HOME changes only after the save. ConfigFile depends on APPDATA, so the file is still found,
  // while no fallback folder exists any more.
  env_.set("HOME", "/nowhere/home");
  EXPECT_EQ(gn::getparameters("ImagePath"), rt::Value("/nowhere/images"));
}

TEST_F(Parameters, MissingFileGivesEmptyAfterTheErrorBox) {
  EXPECT_TRUE(gn::getparameters().isempty());
  const rt::Value field = gn::getparameters("ImagePath");
  // [] tells a missing file from a missing field, which would give an empty text.
  EXPECT_TRUE(field.isempty() && field.is_double());
  const std::string msg = "Configuration file " + gn::getpathtext("ConfigFile") + " not found ...";
  // Each call runs the whole load again, so two calls show two boxes.
  EXPECT_EQ(boxes_, (std::vector<std::string>{msg, msg}));
}

TEST_F(Parameters, FileWithoutARecordIsAnError) {
  rt::matfile::save(gn::getpathtext("ConfigFile"), {{"Version", rt::Value(2601.0)}});
  EXPECT_THROW(gn::getparameters(), rt::RuntimeError);
  // The first file loads but has no param; this one does not load at all. Both must raise the same
  // error type.
  std::ofstream(gn::getpathtext("ConfigFile")) << "garbage";
  EXPECT_THROW(gn::getparameters("ImagePath"), rt::RuntimeError);
}

}  // namespace
