// The program's MAT reader held to the MAT library's own reading of the same files: plain,
// compressed, big-endian, and damaged in places; what the library reads, we read alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matfile_libread_testutil.hpp"
#include "platform/runtime/testdata/matfile_samples.hpp"

namespace {

namespace fs = std::filesystem;

// Where two values first differ ("" when they are alike), except for text that the library
// leaves unread: it gives NULs for characters stored as int8 or int16, which we read.
std::string difference(const rt::Value& ours, const rt::Value& library, const std::string& at) {
  using rt::ClassId;
  const auto both = [&] {
    return at + ": ours " + rt::debug_text(ours) + ", library " + rt::debug_text(library);
  };
  if (ours.class_id() != library.class_id() || ours.dims() != library.dims()) return both();
  switch (ours.class_id()) {
    case ClassId::Char:
      return ours == library || library.chars().find_first_not_of(u'\0') == std::u16string::npos
                 ? ""
                 : both();
    case ClassId::Cell:
      for (std::size_t i = 0; i < ours.numel(); ++i) {
        const std::string d =
            difference(ours.cell_at(i), library.cell_at(i), at + "{" + std::to_string(i) + "}");
        if (!d.empty()) return d;
      }
      return "";
    case ClassId::Struct:
      if (ours.field_names() != library.field_names()) return both();
      for (std::size_t e = 0; e < ours.numel(); ++e)
        for (const std::string& f : ours.field_names()) {
          const std::string d = difference(ours.field(f, e), library.field(f, e),
                                           at + "(" + std::to_string(e) + ")." + f);
          if (!d.empty()) return d;
        }
      return "";
    default:
      return ours == library ? "" : both();
  }
}

class MatFileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("gn_matread_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Our reading and the library's of one file: the same values, or an error from us where
  // the library cannot read it either.
  void expect_read_alike(const fs::path& file, const std::string& what) {
    std::optional<rt::Value> ours, library;
    std::string why;
    try {
      ours = rt::matfile::load(file);
    } catch (const rt::matfile::Error& e) {
      why = e.what();
    }
    try {
      library = gn_test::libread::load(file);
    } catch (const rt::matfile::Error&) {
    }
    if (ours) {
      ASSERT_TRUE(library) << what << ": the library does not read what we read";
      EXPECT_EQ(difference(*ours, *library, "file"), "") << what;
    } else if (library) {
      // What we refuse, the library reads only in part: it gives up on a variable (reading
      // less than the file holds) or on a part of one, and says so.
      EXPECT_TRUE(!gn_test::libread::complaint().empty() ||
                  library->field_names().size() < rt::matfile::check_level5(bytes(file)).variables)
          << what << ": we refuse (" << why << ") what the library reads whole";
    }
  }

  static std::vector<unsigned char> bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

// The variables of `from` written again by the library with compression.
void compress_with_library(const fs::path& from, const fs::path& to) {
  mat_t* in = Mat_Open(from.c_str(), MAT_ACC_RDONLY);
  mat_t* out = Mat_CreateVer(to.c_str(), nullptr, MAT_FT_MAT5);
  ASSERT_TRUE(in && out);
  while (matvar_t* v = Mat_VarReadNext(in)) {
    EXPECT_EQ(Mat_VarWrite(out, v, MAT_COMPRESSION_ZLIB), 0) << v->name;
    Mat_VarFree(v);
  }
  Mat_Close(in);
  Mat_Close(out);
}

TEST_F(MatFileRead, PlainAndCompressedFilesReadAsTheLibraryReadsThem) {
  const fs::path plain = dir_ / "plain.mat", packed = dir_ / "packed.mat";
  rt::matfile::save(plain, gn_test::sample_variables());
  compress_with_library(plain, packed);
  ASSERT_EQ(bytes(packed)[128], 15);  // a compressed element
  for (const fs::path& f : {plain, packed}) {
    expect_read_alike(f, f.filename().string());
    EXPECT_EQ(rt::matfile::load(f).field_names().size(), gn_test::matfile_samples().size());
  }
}

// A big-endian file as other writers make it: doubles stored as bytes, text as UTF-16.
class BigEndian {
 public:
  BigEndian() {
    b_.assign(116, ' ');
    b_.resize(124, 0);
    b_.insert(b_.end(), {0x01, 0x00, 'M', 'I'});
  }
  void u32(std::vector<unsigned char>& to, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) to.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  // One element of `type` holding `data` (already in file order), padded to 8 bytes.
  void element(std::vector<unsigned char>& to, std::uint32_t type,
               const std::vector<unsigned char>& data) {
    u32(to, type);
    u32(to, static_cast<std::uint32_t>(data.size()));
    to.insert(to.end(), data.begin(), data.end());
    to.resize((to.size() + 7) / 8 * 8, 0);
  }
  // An array of class `cls` and shape rows x cols named `name`, its data elements after.
  std::vector<unsigned char> array(std::uint32_t flags, std::uint32_t rows, std::uint32_t cols,
                                   const std::string& name,
                                   const std::vector<std::vector<unsigned char>>& parts) {
    std::vector<unsigned char> m, f, d;
    u32(f, flags);
    u32(f, 0);
    element(m, 6, f);
    u32(d, rows);
    u32(d, cols);
    element(m, 5, d);
    element(m, 1, {name.begin(), name.end()});
    for (const auto& p : parts) m.insert(m.end(), p.begin(), p.end());
    return m;
  }
  void variable(const std::vector<unsigned char>& m) { element(b_, 14, m); }
  std::vector<unsigned char> data(std::uint32_t type, const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> e;
    element(e, type, raw);
    return e;
  }
  void write(const fs::path& p) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b_.data()), static_cast<std::streamsize>(b_.size()));
  }

 private:
  std::vector<unsigned char> b_;
};

TEST_F(MatFileRead, BigEndianFilesReadAsTheLibraryReadsThem) {
  BigEndian f;
  // doubles 1, 2, 250 stored as uint8; int16 -2, 300; "Lyon" as UTF-16; a logical; a complex
  f.variable(f.array(6, 1, 3, "d", {f.data(2, {1, 2, 250})}));
  f.variable(f.array(10, 2, 1, "i16", {f.data(3, {0xFF, 0xFE, 0x01, 0x2C})}));
  f.variable(f.array(4, 1, 4, "town", {f.data(4, {0, 'L', 0, 'y', 0, 'o', 0, 'n'})}));
  f.variable(f.array(9 | 0x0200, 1, 2, "flag", {f.data(2, {0, 7})}));
  f.variable(f.array(6 | 0x0800, 1, 1, "z",
                     {f.data(9, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), f.data(3, {0xFF, 0xFF})}));
  const fs::path file = dir_ / "be.mat";
  f.write(file);
  expect_read_alike(file, "big-endian");
  const rt::Value v = rt::matfile::load(file);
  EXPECT_EQ(v.field("d"), rt::Value::row({1, 2, 250}));
  EXPECT_EQ(v.field("town").str(), "Lyon");
  EXPECT_EQ(v.field("i16"), rt::Value::typed<std::int16_t>(rt::ClassId::Int16, {2, 1}, {-2, 300}));
  EXPECT_EQ(v.field("flag"), rt::Value::logical_array({1, 2}, {false, true}));
  EXPECT_EQ(v.field("z"), rt::Value::complex_array({1, 1}, {1.5}, {-1}));
}

// Files damaged byte by byte: whenever the structure passes our check, the library reads
// what we read (the check keeps from the library every file it would read otherwise).
TEST_F(MatFileRead, DamagedFilesThatPassTheCheckReadAsTheLibraryReadsThem) {
  const fs::path good = dir_ / "good.mat", packed = dir_ / "packed.mat";
  rt::matfile::save(good, gn_test::sample_variables());
  compress_with_library(good, packed);
  std::mt19937 gen(15);
  const fs::path p = dir_ / "mutant.mat";
  int passed = 0;
  for (const fs::path& source : {good, packed}) {
    const std::vector<unsigned char> original = bytes(source);
    std::set<std::size_t> size_words;  // where sizes of arrays may be: after an array's type
    for (std::size_t at = 128; at + 8 <= original.size(); at += 4)
      if (original[at] == 14 && !original[at + 1] && !original[at + 2] && !original[at + 3])
        size_words.insert(at + 4);
    for (int round = 0; round < 1500; ++round) {
      std::vector<unsigned char> m = original;
      const int flips = 1 + static_cast<int>(gen() % 4);
      bool resized = false;
      std::string changed;
      for (int k = 0; k < flips; ++k) {
        const std::size_t at = 128 + gen() % (m.size() - 128);
        m[at] = static_cast<unsigned char>(gen());
        changed += " " + std::to_string(at) + "=" + std::to_string(m[at]);
        resized = resized || size_words.count(at & ~std::size_t(3));
      }
      // Our reader takes an array whose size is overstated by the padding of its last
      // element as far as its contents go; the library alone does not, so changed sizes of
      // arrays are not held to it here.
      if (resized || !rt::matfile::check_level5(m).problem.empty()) continue;
      ++passed;
      std::ofstream(p, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
      expect_read_alike(p, source.filename().string() + ", bytes changed:" + changed);
    }
  }
  EXPECT_GT(passed, 200);  // enough damaged files reached the reading itself
}

}  // namespace
