// Saving when the disk refuses bytes: on a small file system that fills up, and with a write
// failure injected through the file size limit. A save that cannot complete must say so and
// leave the previous file as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::read_all;

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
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

// A 64 kB tmpfs of its own (root only); unmounted at the end.
class SmallDisk {
 public:
  SmallDisk() : dir_(rt::sys::temp_dir() / ("small" + std::to_string(++count_))) {
    fs::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const fs::path& dir() const { return dir_; }
  // Takes every free byte with a file of its own.
  void fill() const {
    std::ofstream out(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  static inline int count_ = 0;
  fs::path dir_;
  bool mounted_ = false;
};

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

}  // namespace
