#include "platform/runtime/matfile.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/runtime/matfile_libread_testutil.hpp"
#include "platform/runtime/matfile_libwrite_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/testdata/matfile_samples.hpp"
#include "platform/runtime/testdata/matfile_shapes.hpp"
#include "platform/runtime/value_data.hpp"

namespace {

namespace fs = std::filesystem;

class MatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("gn_matfile_" + std::to_string(::getpid()) + "_" +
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

// A value of class `kind` and size `dims` whose elements differ from one another.
rt::Value filled(const std::string& kind, const rt::Dims& dims) {
  const rt::Value shape = rt::Value::zeros(dims);
  const std::size_t n = shape.numel();
  if (kind == "cell") {
    rt::Value v = rt::Value::cell(dims);
    for (std::size_t i = 0; i < n; ++i)
      v.cell_ref(i) = i % 3 ? rt::Value(double(i)) : rt::Value("t" + std::to_string(i));
    return v;
  }
  if (kind == "struct" || kind == "fieldless struct") {
    rt::Value v = rt::Value::struct_array(
        dims, kind == "struct" ? std::vector<std::string>{"a", "bb"} : std::vector<std::string>{});
    if (kind == "struct")
      for (std::size_t i = 0; i < n; ++i) v.set_field(i % 2 ? "a" : "bb", rt::Value(double(i)), i);
    return v;
  }
  if (kind == "char") {
    std::u16string t(n, u'a');
    for (std::size_t i = 0; i < n; ++i)
      t[i] = static_cast<char16_t>(u'a' + i % 26 + (i % 7 ? 0 : 0x3A0));
    return rt::Value::chars(dims, t);
  }
  if (kind == "complex") {
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) re[i] = double(i) / 3, im[i] = -double(i);
    return rt::Value::complex_array(dims, re, im);
  }
  rt::ClassId cls = rt::ClassId::Logical;
  for (rt::ClassId c :
       {rt::ClassId::Double, rt::ClassId::Single, rt::ClassId::Int8, rt::ClassId::UInt8,
        rt::ClassId::Int16, rt::ClassId::UInt16, rt::ClassId::Int32, rt::ClassId::UInt32,
        rt::ClassId::Int64, rt::ClassId::UInt64})
    if (kind == rt::class_name(c)) cls = c;
  rt::Value v = rt::Value::zeros(dims, cls);
  auto* bytes = static_cast<unsigned char*>(v.mutable_raw_data());
  const std::size_t each = rt::class_element_size(cls);
  for (std::size_t i = 0; i < n * each; ++i)
    bytes[i] = cls == rt::ClassId::Logical ? i % 3 == 0 : static_cast<unsigned char>(i * 37 + 11);
  if (cls == rt::ClassId::Double || cls == rt::ClassId::Single)  // no NaN bit patterns
    for (std::size_t i = 0; i < n; ++i)
      cls == rt::ClassId::Double ? v.mutable_data()[i] = double(i) * 1.5
                                 : v.mutable_typed_data<float>()[i] = float(i) / 4;
  return v;
}

// Whatever the writer writes, the reader reads back equal: every class the program writes, at
// every kind of size (empty ones, a scalar, N-d, rows longer than the file has bytes).
TEST_F(MatFile, EveryClassAtEverySizeReadsBackAsWritten) {
  const std::vector<std::string> kinds{
      "double", "complex", "single", "int8",    "uint8", "int16", "uint16", "int32",
      "uint32", "int64",   "uint64", "logical", "char",  "cell",  "struct", "fieldless struct"};
  const std::vector<rt::Dims> sizes{{0, 0},    {1, 0},   {0, 3},    {1, 1},   {3, 4},
                                    {2, 3, 4}, {1, 200}, {2, 0, 3}, {300, 70}};
  const fs::path file = dir_ / "sizes.mat";
  for (const std::string& kind : kinds) {
    rt::matfile::Variables vars;
    for (std::size_t k = 0; k < sizes.size(); ++k)
      vars.emplace_back("v" + std::to_string(k), filled(kind, sizes[k]));
    for (const auto& [name, value] : vars) {  // alone, the smallest file of its size
      rt::matfile::save(file, {{name, value}});
      rt::Value back;
      ASSERT_NO_THROW(back = rt::matfile::load(file)) << kind << " " << name;
      EXPECT_EQ(back.field(name), value) << kind << " " << name;
    }
    rt::matfile::save(file, vars);
    const rt::Value all = rt::matfile::load(file);
    for (const auto& [name, value] : vars) EXPECT_EQ(all.field(name), value) << kind << " " << name;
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
        static_cast<unsigned char>(bytes[i + 24]) == 2 &&
        static_cast<unsigned char>(bytes[i + 28]) == 2)
      at = i - 4;  // the size of the text's array element
  ASSERT_NE(at, 0u);
  bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) + 8);
  const fs::path bad = dir_ / "overstated.gnomara";
  std::ofstream(bad, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_THROW(rt::matfile::load(bad), rt::matfile::Error);
}

// The bytes of the process's status line `key` ("VmSize:", "VmData:"), given there in kB.
std::uint64_t status_bytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string word;
  std::uint64_t kb = 0;
  while (in >> word)
    if (word == key && in >> kb) return kb << 10;
  return 0;
}

// Run in a child: the process's `resource` limit set 512 MB above what it holds now, 256 MB of
// them then taken, `file` is read. Exits 0 when it is refused with the read's own words for
// the memory the limit leaves, naming the limit; otherwise writes what happened and exits 1.
[[noreturn]] void refused_under_limit(int resource, const fs::path& file) {
  const std::uint64_t held = status_bytes(resource == RLIMIT_AS ? "VmSize:" : "VmData:");
  rlimit lim{};
  ::getrlimit(resource, &lim);
  lim.rlim_cur = held + (std::uint64_t(512) << 20);
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < lim.rlim_cur) std::_Exit(0);  // no room
  if (::setrlimit(resource, &lim) != 0) std::_Exit(2);
  // Address space and data, not touched: they count against both limits all the same.
  if (::mmap(nullptr, std::size_t(256) << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
             -1, 0) == MAP_FAILED)
    std::_Exit(3);
  // What the limit leaves, at most the 256 MB not taken, is named with the limit.
  const std::string limit = std::string(resource == RLIMIT_AS ? "address-space" : "data") +
                            " limit of " + std::to_string(lim.rlim_cur >> 20) + " MB";
  try {
    rt::matfile::load(file);
    std::fputs("read\n", stderr);
  } catch (const rt::matfile::Error& e) {
    const std::optional<std::uint64_t> free = rt::testing::free_mb_named(
        e.what(), "MAT-file " + file.string() + ": it holds more data than can be read in ",
        "left under this program's " + limit);
    if (free && *free <= 256) std::_Exit(0);
    std::fprintf(stderr, "refused with \"%s\"\n", e.what());
  }
  std::_Exit(1);
}

// Under a limit of its address space or of its data, the program reads no more than fits in
// what the limit leaves: a file whose values (a compressed element of 160 MB of doubles) or
// whose bytes (300 MB) do not fit in what is left is refused as the read's bound refuses it,
// naming what the limit leaves and the limit, not by an allocation that fails.
TEST_F(MatFile, UnderAProcessLimitAFileTooLargeIsRefusedForTheMemoryThisProgramMayUse) {
  namespace shape = gn_test::matshape;
  const fs::path packed = dir_ / "packed.mat", plain = dir_ / "plain.mat";
  const shape::Bytes doubles = shape::stored_doubles(20 << 20, 9, 8);
  std::ofstream(packed, std::ios::binary).write(doubles.data(), std::streamsize(doubles.size()));
  {
    const std::uint64_t bytes = std::uint64_t(300) << 20;
    shape::Bytes head = shape::header();
    shape::append(head, shape::matrix_tag(bytes));
    std::ofstream(plain, std::ios::binary).write(head.data(), std::streamsize(head.size()));
    fs::resize_file(plain, head.size() + bytes);  // the rest reads as zeros, and takes no disk
  }
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA})
    for (const fs::path& file : {packed, plain})
      EXPECT_EXIT(refused_under_limit(resource, file), ::testing::ExitedWithCode(0), "")
          << (resource == RLIMIT_AS ? "address space, " : "data, ") << file.filename();
}

}  // namespace
