#include "platform/runtime/matfile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/runtime/testdata/matfile_samples.hpp"

namespace {

namespace fs = std::filesystem;

class MatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gn_matfile_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(MatFile, EveryKindOfValueRoundTripsInOrder) {
  const fs::path file = dir_ / "all.mat";
  rt::matfile::save(file, gn_test::sample_variables());
  const rt::Value loaded = rt::matfile::load(file);
  const auto samples = gn_test::matfile_samples();
  ASSERT_EQ(loaded.field_names().size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(loaded.field_names()[i], samples[i].name);
    EXPECT_EQ(loaded.field(samples[i].name), samples[i].value)
        << samples[i].name << ": got " << loaded.field(samples[i].name).display(samples[i].name);
  }
  EXPECT_EQ(loaded.field("town").str(), "Hanoï");
  EXPECT_EQ(loaded.field("icon").dims(), (rt::Dims{16, 16, 3}));
}

TEST_F(MatFile, WrittenFileIsUncompressedLittleEndianLevel5) {
  const fs::path file = dir_ / "x.mat";
  rt::matfile::save(file, {{"x", rt::Value(1.0)}});
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(b.size(), 136u);
  EXPECT_EQ(b[126], 'I');  // little-endian marker "IM"
  EXPECT_EQ(b[127], 'M');
  EXPECT_EQ(b[124] | (b[125] << 8), 0x0100);
  EXPECT_EQ(b[128], 14);  // miMATRIX, not miCOMPRESSED
}

TEST_F(MatFile, SaveReplacesTheFileAndLeavesNoTemporary) {
  const fs::path file = dir_ / "cfg.config";
  rt::matfile::save(file, {{"Version", rt::Value(2501.0)}});
  rt::matfile::save(file, {{"Version", rt::Value(2601.0)}});
  EXPECT_EQ(rt::matfile::load(file).field("Version").scalar(), 2601.0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(MatFile, FailedSaveReportsAndKeepsTheOldFile) {
  const fs::path file = dir_ / "keep.mat";
  rt::matfile::save(file, {{"a", rt::Value(1.0)}});
  // A folder that has vanished.
  EXPECT_THROW(rt::matfile::save(dir_ / "gone" / "x.mat", {{"a", rt::Value(2.0)}}),
               rt::matfile::Error);
  // A folder nobody may write to: /proc refuses even root.
  fs::path readOnly = "/proc/gn_cannot_write.mat";
  if (::geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    readOnly = file;
  }
  EXPECT_THROW(rt::matfile::save(readOnly, {{"a", rt::Value(3.0)}}), rt::matfile::Error);
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(rt::matfile::load(file).field("a").scalar(), 1.0);
}

TEST_F(MatFile, UnsupportedValuesAreRefusedBeforeTouchingTheFile) {
  const fs::path file = dir_ / "keep.mat";
  rt::matfile::save(file, {{"a", rt::Value(1.0)}});
  rt::Value deep = rt::Value(1.0);
  for (int i = 0; i < 100; ++i) deep = rt::Value::cell_row({deep});
  EXPECT_THROW(rt::matfile::save(file, {{"a", deep}}), rt::matfile::Error);
  EXPECT_EQ(rt::matfile::load(file).field("a").scalar(), 1.0);
}

}  // namespace
