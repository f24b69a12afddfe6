#include "platform/runtime/matfile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/runtime/matfile_libread_testutil.hpp"
#include "platform/runtime/matfile_libwrite_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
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

// Every kind of value, alone and all together, gives the bytes the MAT library writes after
// the header's text (which names the writer and the time), and the library reads it back.
TEST_F(MatFile, WrittenBytesAreTheLibrarysAndTheLibraryReadsThemBack) {
  std::vector<rt::matfile::Variables> files{gn_test::sample_variables()};
  for (const auto& s : gn_test::matfile_samples()) files.push_back({{s.name, s.value}});
  files.push_back({{"abcd", rt::Value(1.0)}, {"abcde", rt::Value("x")}, {"a", rt::Value()}});
  for (const auto& vars : files) {
    const fs::path ours = dir_ / "ours.mat", lib = dir_ / "lib.mat";
    rt::matfile::save(ours, vars);
    gn_test::libwrite::save(lib, vars);
    const std::string got = rt::testing::read_all(ours), want = rt::testing::read_all(lib);
    const std::string what = vars.size() == 1 ? vars[0].first : "all";
    EXPECT_EQ(got.substr(0, 21), "MATLAB 5.0 MAT-file, ") << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    EXPECT_TRUE(got.compare(116, std::string::npos, want, 116) == 0) << what;

    const rt::Value read = gn_test::libread::load(ours);
    EXPECT_EQ(gn_test::libread::complaint(), "") << what;
    ASSERT_EQ(read.field_names().size(), vars.size()) << what;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      EXPECT_EQ(read.field_names()[i], vars[i].first);
      EXPECT_EQ(read.field(vars[i].first), vars[i].second) << vars[i].first;
    }
  }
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

// A model file Octave wrote with save -v6: its 2 x 2 text inside a record is one packed
// element, and Octave counts the padding it does not write in the sizes of the array and
// of the record around it.
TEST_F(MatFile, OctavesShortTextsInsideRecordsAreRead) {
  const fs::path fixture = fs::path(GN_FIXTURES_DIR) / "octave_short_texts.gnomara";
  const rt::Value m = rt::matfile::load(fixture);
  EXPECT_EQ(m.field_names(),
            (std::vector<std::string>{"propF", "propOBJ", "prop2D", "prop3D", "propS", "Version"}));
  EXPECT_EQ(m.field("propF").field("Notes"), rt::Value::chars({2, 2}, u"acbd"));
  EXPECT_EQ(m.field("propF").field("Ville").str(), "Nice");
  EXPECT_EQ(m.field("Version"), rt::Value(2601.0));

  // A size overstated by more than the padding of one small element is still refused.
  std::ifstream in(fixture, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const std::vector<unsigned char> textdims{6, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0};
  std::size_t at = 0;
  for (std::size_t i = 8; i + 12 <= bytes.size(); i += 8)
    if (std::equal(textdims.begin(), textdims.end(), bytes.begin() + static_cast<long>(i),
                   [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }) &&
        static_cast<unsigned char>(bytes[i + 24]) == 2 && static_cast<unsigned char>(bytes[i + 28]) == 2)
      at = i - 4;  // the size of the text's array element
  ASSERT_NE(at, 0u);
  bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) + 8);
  const fs::path bad = dir_ / "overstated.gnomara";
  std::ofstream(bad, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_THROW(rt::matfile::load(bad), rt::matfile::Error);
}

}  // namespace
