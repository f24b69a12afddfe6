// The identity of a file: what a reader read, what a save wrote, and what stands at the name now,
// told apart from whatever another program puts there.
#include "platform/runtime/fileidentity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using rt::sys::file_identity;
using rt::testing::fresh_dir;
using rt::testing::write_text;

// Whatever another program does to a file after it was looked at, the name shows another
// identity; looked at again unchanged, the same. A link shows the file it names.
TEST(FileIdentity, EveryChangeOfWhatStandsAtTheNameShows) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  struct Case {
    const char* what;
    std::function<void()> change;
    bool shows;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"a link to it made beside it", [&] { fs::create_symlink(file, dir / "link"); }, false},
      {"saved over by a rename",
       [&] {
         write_text(dir / "other", "saved");
         fs::rename(dir / "other", file);
       },
       true},
      {"written again, longer", [&] { write_text(file, "saved, longer"); }, true},
      {"its time set back", [&] { fs::last_write_time(file, fs::file_time_type{}); }, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    write_text(file, "saved");
    const std::optional<rt::sys::FileIdentity> before = file_identity(file);
    ASSERT_TRUE(before) << c.what;
    c.change();
    EXPECT_EQ(file_identity(file) != before, c.shows) << c.what;
  }
  fs::create_symlink(file, dir / "link");
  EXPECT_EQ(file_identity(dir / "link"), file_identity(file));
  fs::remove(file);
  EXPECT_EQ(file_identity(file), std::nullopt);
  EXPECT_EQ(file_identity(dir / "link"), std::nullopt);  // a link to nothing
  // A pipe is looked at, never opened.
  const rt::testing::UnwrittenFifo fifo(dir / "pipe");
  EXPECT_TRUE(file_identity(fifo.path()));
  EXPECT_FALSE(fifo.waited_on());
  fs::remove_all(dir);
}

// A reader tells the identity of the very file it read, and a save of the file it wrote, not of
// what another program put at the name later.
TEST(FileIdentity, ReadersAndSavesTellTheFileTheyReadOrWrote) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  const rt::sys::FileIdentity written = rt::matfile::save(file, {{"x", rt::Value(1.0)}});
  EXPECT_EQ(file_identity(file), written);
  rt::sys::FileIdentity read;
  EXPECT_EQ(rt::matfile::load(file, read).field("x"), rt::Value(1.0));
  EXPECT_EQ(read, written);
  const rt::sys::FileIdentity theirs = rt::matfile::save(file, {{"x", rt::Value(2.0)}});
  EXPECT_NE(theirs, written);
  EXPECT_EQ(file_identity(file), theirs);
  // A save told it replaces the file as first written leaves theirs.
  try {
    rt::matfile::save(file, {{"x", rt::Value(3.0)}}, written);
    ADD_FAILURE() << "saved over another program's file";
  } catch (const rt::matfile::Error& e) {
    EXPECT_EQ(e.kind(), rt::matfile::Error::Kind::Replaced);
    EXPECT_EQ(std::string(e.what()),
              "the file " + file.string() + " was replaced by another program meanwhile");
  }
  EXPECT_EQ(file_identity(file), theirs);
  EXPECT_EQ(rt::matfile::load(file).field("x"), rt::Value(2.0));
  const rt::sys::FileIdentity ours = rt::matfile::save(file, {{"x", rt::Value(3.0)}}, theirs);
  EXPECT_EQ(file_identity(file), ours);
  fs::remove_all(dir);
}

}  // namespace
