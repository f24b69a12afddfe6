// Saving when the disk refuses bytes: on a small file system that fills up, and with a write
// failure injected through the file size limit. A save that cannot complete must say so and
// leave the previous file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::read_all;
using rt::testing::SmallDisk;

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A writer of `text` that tells whether its own stream took it.
auto text_writer(const std::string& text) {
  return [text](const fs::path& temp) {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
  };
}

// A model-like record of about `bytes` bytes.
rt::matfile::Variables record(double fill, std::size_t bytes) {
  return {{"Version", rt::Value(2601.0)},
          {"data", rt::Value::matrix(1, bytes / 8, std::vector<double>(bytes / 8, fill))}};
}

TEST(FullDisk, SaveOntoAFullFileSystemFailsAndKeepsTheOldFile) {
  const SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const fs::path text = disk.dir() / "notes.txt", model = disk.dir() / "model.gnomara";
  ASSERT_TRUE(rt::sys::write_atomically(text, text_writer("old")));
  rt::matfile::save(model, record(1, 16000));
  const rt::Value before = rt::matfile::load(model);
  disk.fill();
  const std::size_t files = entries(disk.dir());

  EXPECT_FALSE(rt::sys::write_atomically(text, text_writer(std::string(20000, 'n'))));
  EXPECT_THROW(rt::matfile::save(model, record(2, 20000)), rt::matfile::Error);
  EXPECT_EQ(read_all(text), "old");
  EXPECT_EQ(rt::matfile::load(model), before);
  EXPECT_EQ(entries(disk.dir()), files);  // no cut temporary left behind

  // With room again the same saves go through.
  fs::remove(disk.dir() / "filler");
  EXPECT_TRUE(rt::sys::write_atomically(text, text_writer(std::string(20000, 'n'))));
  rt::matfile::save(model, record(2, 20000));
  EXPECT_EQ(rt::matfile::load(model).field("data").to_doubles().front(), 2);
}

TEST(FullDisk, AWriteTheDiskRefusesKeepsTheOldFile) {
  const fs::path dir = rt::sys::temp_dir() / "refused";
  fs::create_directories(dir);
  const fs::path text = dir / "notes.txt", model = dir / "model.gnomara";
  ASSERT_TRUE(rt::sys::write_atomically(text, text_writer("old")));
  rt::matfile::save(model, record(1, 16000));
  const rt::Value before = rt::matfile::load(model);

  // The writer's bytes are complete; the disk then takes only the first 4 kB of them.
  std::optional<rt::testing::FileSizeLimit> limit;
  EXPECT_FALSE(rt::sys::write_atomically(text, [&](const fs::path& temp) {
    const bool ok = text_writer(std::string(20000, 'n'))(temp);
    limit.emplace(4096);
    return ok;
  }));
  limit.reset();
  // The MAT save is cut short by the disk.
  {
    const rt::testing::FileSizeLimit cut(4096);
    EXPECT_THROW(rt::matfile::save(model, record(2, 20000)), rt::matfile::Error);
  }
  EXPECT_EQ(read_all(text), "old");
  EXPECT_EQ(rt::matfile::load(model), before);
  EXPECT_EQ(entries(dir), 2u);
}

// A save that fails says why, as the system gives it, and leaves the old file and no temporary.
TEST(FullDisk, AFailedSaveGivesTheSystemsReason) {
  const fs::path dir = rt::sys::temp_dir() / "reasons";
  fs::create_directories(dir);
  std::ofstream(dir / "plain.txt") << "a file, not a folder";
  const rt::testing::ReadOnlyFolder locked;
  ASSERT_TRUE(rt::sys::write_atomically(locked.dir() / "notes.txt", text_writer("old")));
  locked.lock();
  const SmallDisk disk;
  if (disk.mounted()) {
    ASSERT_TRUE(rt::sys::write_atomically(disk.dir() / "notes.txt", text_writer("old")));
    disk.fill();
  }
  const auto cut = [](const fs::path& temp) {  // a writer the disk refuses after 4 bytes
    const rt::testing::FileSizeLimit limit(4);
    return text_writer("longer than four bytes")(temp);
  };
  const auto refused = [](const fs::path&) { return false; };  // a writer that gives no reason

  struct Case {
    const char* cause;
    fs::path file;
    std::function<bool(const fs::path&)> writer;
    const char* reason;
    bool as_user = false;
  };
  std::vector<Case> cases = {
      {"a missing folder", dir / "missing" / "notes.txt", text_writer("new"),
       "No such file or directory"},
      {"a file for a folder", dir / "plain.txt" / "notes.txt", text_writer("new"),
       "Not a directory"},
      {"a folder in the file's place", dir, text_writer("new"), "Is a directory"},
      {"a read-only folder", locked.dir() / "notes.txt", text_writer("new"), "Permission denied",
       true},
      {"a writer cut short", dir / "cut.txt", cut, "File too large"},
      {"a writer failing", dir / "failed.txt", refused, "the file was not written whole"}};
  if (disk.mounted())
    cases.push_back(
        {"a full disk", disk.dir() / "notes.txt", text_writer("new"), "No space left on device"});
  const std::size_t files = entries(dir), lockedfiles = entries(locked.dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    int error = 0;
    {
      std::optional<rt::testing::OrdinaryUser> user;
      if (c.as_user) user.emplace();
      errno = EINTR;  // a reason left from before is not taken for this failure's
      EXPECT_FALSE(rt::sys::write_atomically(c.file, c.writer));
      error = errno;
    }
    EXPECT_EQ(rt::sys::write_failure(c.file, error),
              "cannot write " + c.file.string() + ": " + c.reason);
  }
  EXPECT_EQ(read_all(locked.dir() / "notes.txt"), "old");
  EXPECT_EQ(entries(dir), files);
  EXPECT_EQ(entries(locked.dir()), lockedfiles);
  if (disk.mounted()) {
    EXPECT_EQ(read_all(disk.dir() / "notes.txt"), "old");
    EXPECT_EQ(entries(disk.dir()), 2u);
  }
}

}  // namespace
