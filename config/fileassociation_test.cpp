/*
 * Runs the file association against a private home and installation folder and reads back what it
 * wrote. The fixture points the environment at a scratch folder and collects error messages
 * instead of showing them. The tests cover the written contents and a repeated run, refused
 * folders that must leave nothing behind, and a failure limited to the second file type.
 */
#include "config/fileassociation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file reads as an empty string, so the searches in the tests fail with a message and
  // not with an exception.
  return {std::istreambuf_iterator<char>(in), {}};
}

// A private HOME and an installation folder whose name needs quoting in a desktop entry.
class FileAssociation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blanks, the $ and the % each exercise a different quoting rule of the Exec line.
    install = scratch.path() / "Program Files" / "Sun $HOME 100%";
    fs::create_directories(install / "icons");
    fs::create_directories(scratch.path() / "home");
    // XDG_DATA_HOME takes precedence over HOME, so it must be unset for the files to land under
    // the private home.
    env.set("GNOMARA", install.string())
        .set("HOME", (scratch.path() / "home").string())
        .unset("XDG_DATA_HOME");
    gn::set_errordialog_hook([this](const std::string& m) { errors.push_back(m); });
  }
  // The hook captures this fixture, so it has to go before the fixture is destroyed.
  void TearDown() override { gn::set_errordialog_hook({}); }
  fs::path data() const { return scratch.path() / "home" / ".local" / "share"; }

  // Members are destroyed in reverse order: the environment is restored first, then the scratch
  // folder is removed.
  gn::testing::ScratchDir scratch;
  gn::testing::EnvGuard env;
  fs::path install;
  std::vector<std::string> errors;
};

TEST_F(FileAssociation, WritesTheMimeTypesAndDesktopEntriesOfTheUser) {
  gn::SetGnomaraAssocREGEDIT();
  EXPECT_TRUE(errors.empty());
  const std::string xml = read(data() / "mime" / "packages" / "gnomara.xml");
  for (const char* part :
       {"<mime-type type=\"application/x-gnomaradata\">", "<comment>Gnomara data file</comment>",
        "<glob pattern=\"*.gnomara\"/>", "<mime-type type=\"application/x-gnomara3d\">",
        "<comment>Gnomara 3d</comment>", "<glob pattern=\"*.gnomara3d\"/>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;

  // The folder keeps its blanks inside the quotes; $, % and quotes cannot reach a shell or
  // become field codes.
  const std::string base = install.string();
  // In the file this reads as two backslashes before $: quoting the argument adds one and the
  // escaping of entry values doubles it. The % is doubled once.
  const std::string quoted_base = "Program Files/Sun \\\\$HOME 100%%";
  struct Entry {
    const char* file;
    const char* program;
    const char* mime;
    const char* icon;
  };
  for (const Entry& e :
       {Entry{"gnomara.desktop", "gnomara", "application/x-gnomaradata", "gnomaradata32.ico"},
        Entry{"gnomara3d.desktop", "gnomara3d", "application/x-gnomara3d", "gnomara3d.ico"}}) {
    const std::string text = read(data() / "applications" / e.file);
    const std::string root = scratch.str();
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << e.file;
    EXPECT_NE(text.find("Exec=\"/usr/bin/env\" \"GNOMARA=" + root + "/" + quoted_base + "\" \"" +
                        root + "/" + quoted_base + "/bin/" + e.program + "\" %f\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("\nMimeType=") + e.mime + ";\n"), std::string::npos);
    // Icon is a plain value, not an Exec argument, so $ and % stay as they are and the unquoted
    // folder is expected.
    EXPECT_NE(text.find("\nIcon=" + base + "/icons/" + e.icon + "\n"), std::string::npos);
  }
  // Running it again gives the same files.
  const std::string first = read(data() / "applications" / "gnomara.desktop");
  // The second run finds its files in place and must replace them without adding to them.
  gn::SetGnomaraAssocREGEDIT();
  EXPECT_EQ(read(data() / "applications" / "gnomara.desktop"), first);
  // The MIME database is rebuilt where its tool is installed.
  if (fs::exists("/usr/bin/update-mime-database")) {
    EXPECT_TRUE(fs::exists(data() / "mime" / "application" / "x-gnomaradata.xml"));
  }
}

TEST_F(FileAssociation, UnusableFoldersWriteNothing) {
  struct Case {
    const char* variable;
    std::string value;
  };
  // A relative installation folder, one with a line break that would add its own Exec line, and a
  // relative HOME are each refused.
  for (const Case& c :
       {Case{"GNOMARA", "relative/install"}, Case{"GNOMARA", scratch.str() + "/line\nExec=evil"},
        Case{"HOME", "home"}}) {
    // Destroyed at the end of each pass, which puts the fixture's value back before the next case
    // changes another variable.
    gn::testing::EnvGuard local;
    local.set(c.variable, c.value);
    errors.clear();
    gn::SetGnomaraAssocREGEDIT();
    // Exactly one message is expected, since the function returns at the first failure.
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to associate .gnomara files ..."})
        << c.value;
    // The folders are checked before the first write, so not even the data folder may appear.
    EXPECT_FALSE(fs::exists(data())) << c.value;
  }
}

TEST_F(FileAssociation, TheSecondTypeFailsOnItsOwn) {
  // A file cannot replace a folder of the same name, so writing the second entry fails.
  fs::create_directories(data() / "applications" / "gnomara3d.desktop");  // a folder in the way
  gn::SetGnomaraAssocREGEDIT();
  EXPECT_EQ(errors, std::vector<std::string>{"Unable to associate .gnomara3d files ..."});
  // The main entry is written before the one that fails and is not rolled back.
  EXPECT_TRUE(fs::is_regular_file(data() / "applications" / "gnomara.desktop"));
}

}  // namespace
