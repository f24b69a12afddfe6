// Malformed MAT-files: each must give an error, never a crash nor a huge allocation.
// This file also runs in an AddressSanitizer build.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include <zlib.h>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matfile_level5.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/testdata/matfile_samples.hpp"
#include "platform/runtime/testdata/matfile_shapes.hpp"

namespace {

namespace fs = std::filesystem;

// A file of the run's own temporary folder, which goes when the program ends.
fs::path scratch(const std::string& name) {
  return rt::sys::temp_dir() / name;
}

std::vector<char> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::vector<char>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A level 5 header followed by one uncompressed double variable "x" whose dimensions claim
// rows x cols elements but whose data holds a single value.
std::vector<char> lying_file(std::uint32_t rows, std::uint32_t cols) {
  std::vector<char> b(116, ' ');
  std::memcpy(b.data(), "MAT-file written by a test", 26);
  b.resize(124, 0);
  b.push_back(0x00);
  b.push_back(0x01);
  b.push_back('I');
  b.push_back('M');
  std::vector<char> m;
  put32(m, 6);
  put32(m, 8);
  put32(m, 6);
  put32(m, 0);  // array flags: double
  put32(m, 5);
  put32(m, 8);
  put32(m, rows);
  put32(m, cols);  // dimensions
  put32(m, 1);
  put32(m, 1);
  m.push_back('x');
  m.resize(m.size() + 7, 0);  // name
  put32(m, 9);
  put32(m, 8);
  m.resize(m.size() + 8, 0);  // one double
  put32(b, 14);
  put32(b, static_cast<std::uint32_t>(m.size()));
  b.insert(b.end(), m.begin(), m.end());
  return b;
}

TEST(MatFileMalformed, HandMadeFileIsReadWhenItIsHonest) {
  const fs::path p = scratch("honest.mat");
  write_all(p, lying_file(1, 1));
  EXPECT_EQ(rt::matfile::load(p).field("x").scalar(), 0.0);
}

TEST(MatFileMalformed, HeaderWithoutVariablesIsAnEmptyRecord) {
  const fs::path good = scratch("none.mat");
  rt::matfile::save(good, {});
  const rt::Value v = rt::matfile::load(good);
  EXPECT_TRUE(v.is_struct());
  EXPECT_TRUE(v.field_names().empty());
}

TEST(MatFileMalformed, EachBadFileGivesAnError) {
  const fs::path good = scratch("good.mat");
  rt::matfile::save(good, gn_test::sample_variables());
  const std::vector<char> bytes = read_all(good);

  using Kind = rt::matfile::Error::Kind;
  struct Case {
    const char* name;
    std::vector<char> bytes;
    Kind kind = Kind::Damaged;
  };
  std::vector<char> random(4096);
  std::mt19937 gen(7);
  for (char& c : random) c = static_cast<char>(gen());
  const Case cases[] = {
      {"truncated", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
      {"header and half a tag", std::vector<char>(bytes.begin(), bytes.begin() + 132)},
      {"level 7.3 header",
       [&] {
         auto h = std::vector<char>(bytes.begin(), bytes.begin() + 128);
         h[125] = 0x02;
         h[124] = 0;
         return h;
       }(),
       Kind::Unsupported},
      {"random bytes", random},
      {"empty", {}},
      {"2^40 elements", lying_file(1u << 20, 1u << 20)},
      {"2^32 elements", lying_file(0xFFFFFFFFu, 1)},
  };
  for (const Case& c : cases) {
    const fs::path p = scratch("bad.mat");
    write_all(p, c.bytes);
    try {
      rt::matfile::load(p);
      ADD_FAILURE() << c.name << " read";
    } catch (const rt::matfile::Error& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
    }
  }
  EXPECT_THROW(rt::matfile::load(scratch("missing.mat")), rt::matfile::Error);
}

// A MAT 7.3 file (HDF5 after a header of the level 5 form) is named for what it is.
TEST(MatFileMalformed, Mat73FilesAreNamedAndTheWayToReadThemGiven) {
  const fs::path p = scratch("v73.mat");
  write_all(p, gn_test::matshape::mat73());
  try {
    rt::matfile::load(p);
    ADD_FAILURE() << "read";
  } catch (const rt::matfile::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "MAT-file " + p.string() +
                  ": it is a MAT 7.3 file, which is not read; saved with -v7 or -v6 (in Octave "
                  "or MATLAB) it can be read");
    EXPECT_EQ(e.kind(), rt::matfile::Error::Kind::Unsupported);
  }
}

TEST(MatFileMalformed, CorruptedBytesNeverCrash) {
  const fs::path good = scratch("good2.mat");
  rt::matfile::save(good, gn_test::sample_variables());
  const std::vector<char> bytes = read_all(good);
  std::mt19937 gen(2026);
  const fs::path p = scratch("mutant.mat");
  for (int round = 0; round < 300; ++round) {
    std::vector<char> m = bytes;
    const int flips = 1 + static_cast<int>(gen() % 8);
    for (int k = 0; k < flips; ++k) m[128 + gen() % (m.size() - 128)] = static_cast<char>(gen());
    write_all(p, m);
    try {
      (void)rt::matfile::load(p);
    } catch (const rt::matfile::Error&) {
    }
  }
}

// A level 5 file holding one variable whose array element body is `body`.
std::vector<char> one_variable(const std::vector<char>& body) {
  std::vector<char> b = lying_file(1, 1);
  b.resize(128);
  put32(b, 14);
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Array flags of a class, full dimensions, and the name "s" packed in its tag.
std::vector<char> array_head(std::uint32_t cls, std::vector<std::uint32_t> dims) {
  std::vector<char> m;
  put32(m, 6);
  put32(m, 8);
  put32(m, cls);
  put32(m, 0);
  put32(m, 5);
  put32(m, static_cast<std::uint32_t>(4 * dims.size()));
  for (std::uint32_t d : dims) put32(m, d);
  if (dims.size() % 2) put32(m, 0);
  put32(m, (1u << 16) | 1);
  m.push_back('s');
  m.resize(m.size() + 3, 0);
  return m;
}

// Files that the reader once took hours over, allocated gigabytes for, or read beyond.
TEST(MatFileMalformed, HostileStructuresEndAtOnceWithAnError) {
  // 2^24 x 2^24 struct elements without fields, in under 200 bytes.
  std::vector<char> nofields = array_head(2, {1u << 24, 1u << 24});
  put32(nofields, (4u << 16) | 5);
  put32(nofields, 1);  // field name length 1
  put32(nofields, 1);
  put32(nofields, 0);  // no field names

  // 2,000,000 elements whose field name length sits in a 2-byte small element: the MAT
  // library reads all four bytes of its word (32) and finds three fields.
  std::vector<char> small_length = array_head(2, {2000000, 1});
  put32(small_length, (2u << 16) | 5);
  put32(small_length, 32);
  put32(small_length, 1);
  put32(small_length, 96);
  for (const char* f : {"a", "b", "c"}) {
    std::vector<char> name(32, 0);
    name[0] = f[0];
    small_length.insert(small_length.end(), name.begin(), name.end());
  }

  // Dimensions as a 4-byte small element holding [1]: rank 0 to the MAT library.
  std::vector<char> small_dims;
  put32(small_dims, 6);
  put32(small_dims, 8);
  put32(small_dims, 6);
  put32(small_dims, 0);
  put32(small_dims, (4u << 16) | 5);
  put32(small_dims, 1);
  put32(small_dims, (1u << 16) | 1);
  small_dims.push_back('s');
  small_dims.resize(small_dims.size() + 3, 0);
  put32(small_dims, 9);
  put32(small_dims, 8);
  small_dims.resize(small_dims.size() + 8, 0);

  // A cell holding an element whose name the MAT library would not skip.
  std::vector<char> named_cell = array_head(1, {1, 1});
  std::vector<char> inner = array_head(6, {1, 1});
  inner.resize(inner.size() - 8);
  put32(inner, 1);
  put32(inner, 1);
  inner.push_back('x');
  inner.resize(inner.size() + 7, 0);
  put32(inner, 9);
  put32(inner, 8);
  inner.resize(inner.size() + 8, 0);
  put32(named_cell, 14);
  put32(named_cell, static_cast<std::uint32_t>(inner.size()));
  named_cell.insert(named_cell.end(), inner.begin(), inner.end());

  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  const Case cases[] = {{"struct of 2^48 elements without fields", one_variable(nofields)},
                        {"field name length in a 2-byte element", one_variable(small_length)},
                        {"dimensions in a small element", one_variable(small_dims)},
                        {"named element inside a cell", one_variable(named_cell)}};
  for (const Case& c : cases) {
    const fs::path p = scratch("hostile.mat");
    write_all(p, c.bytes);
    EXPECT_THROW(rt::matfile::load(p), rt::matfile::Error) << c.name;
  }
}

TEST(MatFileMalformed, SmallStructsWithAndWithoutFieldsStillRead) {
  rt::Value none = rt::Value::struct_array({1, 3}, {});
  rt::Value some = rt::Value::struct_array({2, 1}, {"a", "bb"});
  some.set_field("a", rt::Value(1.5), 1);
  const fs::path p = scratch("structs.mat");
  rt::matfile::save(p, {{"none", none}, {"some", some}});
  const rt::Value back = rt::matfile::load(p);
  EXPECT_EQ(back.field("none").dims(), (rt::Dims{1, 3}));
  EXPECT_EQ(back.field("some").field("a", 1).scalar(), 1.5);
}

// The sizes of the arrays of an Octave file whose short text is packed in its tag: read when
// they overstate by that padding, and whatever they claim, an error at worst.
TEST(MatFileMalformed, OverstatedArraySizesNeverCrash) {
  const std::vector<char> bytes =
      read_all(fs::path(GN_FIXTURES_DIR) / "octave_short_texts.gnomara");
  ASSERT_GT(bytes.size(), 128u);
  const fs::path p = scratch("overstated.mat");
  int arrays = 0;
  for (std::size_t at = 128; at + 8 <= bytes.size(); at += 8) {
    if (bytes[at] != 14 || bytes[at + 1] || bytes[at + 2] || bytes[at + 3]) continue;
    ++arrays;
    for (int delta : {-8, -4, 4, 8, 12, 1 << 20}) {
      std::vector<char> b = bytes;
      std::uint32_t size = 0;
      std::memcpy(&size, &b[at + 4], 4);
      size += static_cast<std::uint32_t>(delta);
      std::memcpy(&b[at + 4], &size, 4);
      write_all(p, b);
      try {
        rt::matfile::load(p);
      } catch (const rt::matfile::Error&) {
      }
    }
  }
  EXPECT_GT(arrays, 3);
  write_all(p, bytes);
  EXPECT_EQ(rt::matfile::load(p).field("propF").field("Ville").str(), "Nice");
}

// `mb` megabytes of memory the program may use, of which `free` are free (all by default).
rt::sys::MemoryRoom room(std::uint64_t mb, std::uint64_t free = ~std::uint64_t(0)) {
  return {mb << 20, std::min(mb, free) << 20, {}};
}

// A compressed element holding an array "x" of n doubles, all zero.
std::vector<char> compressed_zeros(std::uint64_t n) {
  std::vector<char> m;
  put32(m, 6);
  put32(m, 8);
  put32(m, 6);
  put32(m, 0);
  put32(m, 5);
  put32(m, 8);
  put32(m, static_cast<std::uint32_t>(n));
  put32(m, 1);
  put32(m, (1u << 16) | 1);
  m.push_back('x');
  m.resize(m.size() + 3, 0);
  put32(m, 9);
  put32(m, static_cast<std::uint32_t>(8 * n));
  std::vector<char> head;
  put32(head, 14);
  put32(head, static_cast<std::uint32_t>(m.size() + 8 * n));
  head.insert(head.end(), m.begin(), m.end());

  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<char> out(1 << 20);
  std::vector<char> compressed;
  const std::vector<char> zeros(1 << 20, 0);
  auto feed = [&](const char* p, std::size_t len, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    z.avail_in = static_cast<uInt>(len);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (std::uint64_t left = 8 * n; left > 0;) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    left -= k;
    feed(zeros.data(), k, left ? Z_NO_FLUSH : Z_FINISH);
  }
  deflateEnd(&z);
  std::vector<char> element;
  put32(element, 15);
  put32(element, static_cast<std::uint32_t>(compressed.size()));
  element.insert(element.end(), compressed.begin(), compressed.end());
  return element;
}

// Small files that claim gigabytes: refused from their outline or from what they hold once
// inflated, before the memory is taken.
TEST(MatFileMalformed, FilesAreBoundedByTheirSizeAndByWhatTheyHoldOnceInflated) {
  std::vector<char> header = lying_file(1, 1);
  header.resize(128);

  // Megabytes of zeros in a few kilobytes: read, however far they inflate, while they fit in
  // the memory of the read (one variable after another); refused when they do not.
  std::vector<char> small = header;
  const std::vector<char> mb = compressed_zeros(1 << 17);
  small.insert(small.end(), mb.begin(), mb.end());
  const fs::path p = scratch("zeros.mat");
  write_all(p, small);
  EXPECT_EQ(rt::matfile::load(p).field("x").numel(), 1u << 17);
  std::vector<char> three = header;
  const std::vector<char> part = compressed_zeros(std::uint64_t(1) << 20);  // 8 MB inflated
  for (int k = 0; k < 3; ++k) three.insert(three.end(), part.begin(), part.end());
  const std::vector<unsigned char> bytes(three.begin(), three.end());
  rt::Value content;
  EXPECT_EQ(rt::matfile::read_level5(bytes, content, room(34)).problem, "");
  EXPECT_EQ(content.field("x").numel(), 1u << 20);
  EXPECT_EQ(rt::matfile::read_level5(bytes, content, room(28)).problem,
            "it holds more data than can be read in the 28 MB of memory left of the 28 MB this "
            "program may use");
  // The read may take what is free of the memory the program may use; both are named.
  EXPECT_EQ(rt::matfile::read_level5(bytes, content, room(34, 28)).problem,
            "it holds more data than can be read in the 28 MB of memory left of the 34 MB this "
            "program may use");
  // A room measured names the bound that leaves the least free.
  rt::sys::MemoryRoom group = room(512, 20);
  group.tightest = {rt::sys::MemoryBound::Kind::kGroup, 300 << 20, "/sys/fs/cgroup/app.scope"};
  EXPECT_EQ(rt::matfile::read_level5(bytes, content, group).problem,
            "it holds more data than can be read in the 20 MB of memory left of the 300 MB of the "
            "control group /sys/fs/cgroup/app.scope");

  // A 3 GB file (sparse) whose first element claims more than the file holds.
  const fs::path huge = scratch("huge.mat");
  std::vector<char> lie = header;
  put32(lie, 14);
  put32(lie, 0xFFFFFFF0u);
  write_all(huge, lie);
  fs::resize_file(huge, std::uint64_t(3) << 30);
  EXPECT_THROW(rt::matfile::load(huge), rt::matfile::Error);
  fs::remove(huge);
}

namespace shape = gn_test::matshape;

// Small files whose values or compressed streams would take more memory than the read may
// take are refused before it is spent, saying so; files that declare more than they hold are
// refused as damaged; the same shapes at sizes that fit are read.
TEST(MatFileMalformed, FilesThatHoldOrDeclareMoreThanCanBeReadAreRefused) {
  const std::string too_large =
      "it holds more data than can be read in the 256 MB of memory left of the 256 MB this "
      "program may use";
  const std::string damaged = "it declares more data than it holds";
  const std::string longer = "compressed data longer than its element";
  const rt::sys::MemoryRoom machine = rt::sys::memory_room();
  struct Case {
    const char* name;
    shape::Bytes bytes;
    rt::sys::MemoryRoom memory;
    std::string problem;  // the start of the problem found; empty: read
  };
  shape::Bytes fieldless = shape::array_head(2, {1000, 1000000}, "s");
  shape::put32(fieldless, (4u << 16) | 5);
  shape::put32(fieldless, 1);
  shape::append(fieldless, shape::element(1, {}));
  const Case cases[] = {
      {"16 million empty cells", shape::empty_cells(16 << 20), room(256), too_large},
      {"4 million empty cells", shape::empty_cells(4 << 20), room(256), ""},
      {"40 million doubles stored as int8", shape::int8_doubles(40 << 20), room(256), too_large},
      {"12 million doubles stored as int8", shape::int8_doubles(12 << 20), room(256), ""},
      {"2^40 doubles declared", shape::declared_only(1 << 20, 1 << 20), machine,
       "it holds more data than can be read in the "},
      {"a scalar whose stream runs on with 100 MB of zeros", shape::zeros_past_end(100), machine,
       longer},
      {"a scalar whose stream runs on with 1 MB of zeros", shape::zeros_past_end(1), machine,
       longer},
      {"10^9 struct elements without fields", shape::file({shape::matrix(fieldless)}), machine,
       damaged},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.bytes.size(), 200u << 10) << c.name;
    rt::Value content;
    const rt::matfile::Level5Check check =
        rt::matfile::read_level5({c.bytes.begin(), c.bytes.end()}, content, c.memory);
    const std::string& problem = check.problem;
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.name << ": " << problem;
    EXPECT_EQ(problem.empty(), c.problem.empty()) << c.name << ": " << problem;
    EXPECT_EQ(check.kind, problem.starts_with("it holds more data")
                              ? rt::matfile::Error::Kind::TooLarge
                              : rt::matfile::Error::Kind::Damaged)
        << c.name;
  }
  // Through the file, the same words.
  const fs::path p = scratch("declares.mat");
  write_all(p, shape::declared_only(1 << 20, 1 << 20));
  try {
    rt::matfile::load(p);
    ADD_FAILURE() << "read";
  } catch (const rt::matfile::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("MAT-file " + p.string() + ": it holds more data", 0), 0u)
        << e.what();
    EXPECT_EQ(e.kind(), rt::matfile::Error::Kind::TooLarge);
  }
}

// Large structs, struct arrays and many variables read whole, each name in its place.
TEST(MatFileMalformed, ManyFieldsElementsAndVariablesRead) {
  const fs::path p = scratch("many.mat");
  write_all(p, shape::many_fields(20000));
  const rt::Value fields = rt::matfile::load(p).field("s");
  ASSERT_EQ(fields.field_names().size(), 20000u);
  EXPECT_EQ(fields.field_names()[12345], "f12345");
  EXPECT_TRUE(fields.field("f19999").isempty());

  write_all(p, shape::struct_array(1000, 1000));
  const rt::Value array = rt::matfile::load(p).field("s");
  EXPECT_EQ(array.dims(), (rt::Dims{1000, 1000}));
  EXPECT_TRUE(array.field("a", 999999).isempty());

  write_all(p, shape::many_variables(20000));
  const rt::Value vars = rt::matfile::load(p);
  ASSERT_EQ(vars.field_names().size(), 20000u);
  EXPECT_EQ(vars.field_names()[19999], "v19999");
  EXPECT_EQ(vars.field("v777").scalar(), 1.0);
}

// A complex single array, held nowhere in the program.
shape::Bytes complex_single(const std::string& name) {
  shape::Bytes part(4);
  const float one = 1.5f;
  std::memcpy(part.data(), &one, 4);
  shape::Bytes parts = shape::element(7, part);
  shape::append(parts, shape::element(7, part));
  return shape::matrix(shape::array_head(7, {1, 1}, name, 0x0800), parts);
}

// A 2 x 2 sparse array holding one value.
shape::Bytes sparse(const std::string& name) {
  shape::Bytes ir, jc, pr(8);
  shape::put32(ir, 0);
  for (std::uint32_t j : {0u, 1u, 1u}) shape::put32(jc, j);
  const double five = 5;
  std::memcpy(pr.data(), &five, 8);
  shape::Bytes body = shape::element(5, ir);
  shape::append(body, shape::element(5, jc));
  shape::append(body, shape::element(9, pr));
  return shape::matrix(shape::array_head(5, {2, 2}, name), body);
}

// A 2 x 2 sparse logical array holding two trues, as Octave writes it: the flags of a uint8
// logical array over the parts of a sparse one (row indices, column starts, values as doubles).
shape::Bytes sparse_logical(const std::string& name) {
  shape::Bytes ir, jc, pr(16);
  for (std::uint32_t i : {0u, 1u}) shape::put32(ir, i);
  for (std::uint32_t j : {0u, 1u, 2u}) shape::put32(jc, j);
  const double one = 1;
  std::memcpy(pr.data(), &one, 8);
  std::memcpy(pr.data() + 8, &one, 8);
  shape::Bytes head = shape::array_head(9, {2, 2}, name, 0x0200);
  head[12] = 2;  // the number of values, where a sparse array keeps it
  shape::Bytes body = shape::element(5, ir);
  shape::append(body, shape::element(5, jc));
  shape::append(body, shape::element(9, pr));
  return shape::matrix(head, body);
}

// A 1x1 struct "s" whose fields, named `names` (8 characters at most), hold 1, 2, 3, ...
shape::Bytes record(const std::vector<std::string>& names) {
  shape::Bytes body = shape::array_head(2, {1, 1}, "s");
  shape::put32(body, (4u << 16) | 5);
  shape::put32(body, 8);
  shape::Bytes text;
  for (std::string f : names) {
    f.resize(8, '\0');
    text.insert(text.end(), f.begin(), f.end());
  }
  shape::append(body, shape::element(1, text));
  for (std::size_t k = 0; k < names.size(); ++k)
    shape::append(body, shape::scalar("", static_cast<double>(k + 1)));
  return shape::matrix(body);
}

// Files the readers could take in more than one way read as Octave reads them (the MAT
// library gives the same where it has an answer); an array the program does not hold leaves
// its variable out, not the file.
TEST(MatFileMalformed, AmbiguousFilesReadAsOctaveReadsThem) {
  const shape::Bytes a1 = shape::scalar("a", 1), a2 = shape::scalar("a", 2);
  shape::Bytes overstated = shape::matrix_tag(a1.size() - 8 + a2.size());
  overstated.insert(overstated.end(), a1.begin() + 8, a1.end());
  shape::append(overstated, a2);
  shape::Bytes type0 = shape::element(0, shape::Bytes(8, 0));
  struct Case {
    const char* name;
    std::vector<shape::Bytes> elements;
    const char* read;  // debug text of what is read; null: refused
  };
  const Case cases[] = {
      {"size a word too long, holding a variable", {overstated}, "struct 1x1 {a: double 1x1 [1]}"},
      {"element of type 0 before a variable", {type0, a1}, nullptr},
      {"empty element of type 0 before a variable", {shape::element(0, {}), a1}, nullptr},
      {"element of type 0 after the variables", {a1, type0}, nullptr},
      {"element of doubles after the variables",
       {a1, shape::element(9, shape::Bytes(8, 0))},
       "struct 1x1 {a: double 1x1 [1]}"},
      {"repeated variable",
       {a1, a2, shape::scalar("b", 3)},
       "struct 1x1 {a: double 1x1 [2], b: double 1x1 [3]}"},
      {"repeated field",
       {record({"a", "a", "b"})},
       "struct 1x1 {s: struct 1x1 {a: double 1x1 [2], b: double 1x1 [3]}}"},
      {"complex single", {complex_single("c"), a1}, "struct 1x1 {a: double 1x1 [1]}"},
      {"complex single, compressed",
       {shape::compressed(complex_single("c")), a1},
       "struct 1x1 {a: double 1x1 [1]}"},
      {"sparse", {a1, sparse("sp")}, "struct 1x1 {a: double 1x1 [1]}"},
      {"sparse logical", {a1, sparse_logical("sl")}, "struct 1x1 {a: double 1x1 [1]}"},
      {"sparse logical, compressed",
       {shape::compressed(sparse_logical("sl")), a1},
       "struct 1x1 {a: double 1x1 [1]}"},
  };
  const fs::path p = scratch("ambiguous.mat");
  for (const Case& c : cases) {
    write_all(p, shape::file(c.elements));
    if (c.read)
      EXPECT_EQ(rt::debug_text(rt::matfile::load(p)), c.read) << c.name;
    else
      EXPECT_THROW(rt::matfile::load(p), rt::matfile::Error) << c.name;
  }
}

// A tag whose type is none of the format's (0, the reserved 8, 10 and 11, past 18) is damage
// wherever it stands: the zeros of a file preallocated or cut short after its header, an element
// after the variables, an array's data, a small element, compressed data. The file is refused
// as damaged, naming the type; a file of zeros after its header, however large, from its first
// tag.
TEST(MatFileMalformed, TagsOfNoTypeOfTheFormatRefuseTheFileAsDamaged) {
  // A 1x1 double "x" whose data is an element of `type`.
  const auto data_of_type = [](std::uint32_t type) {
    return shape::matrix(shape::array_head(6, {1, 1}, "x"),
                         shape::element(type, shape::Bytes(8, 0)));
  };
  // A 1x1 double "x" whose name is packed in a small element of type 0.
  shape::Bytes small_name = shape::array_head(6, {1, 1}, "x");
  small_name.resize(small_name.size() - 16);
  shape::put32(small_name, 1u << 16);
  small_name.push_back('x');
  small_name.resize(small_name.size() + 3, 0);
  shape::Bytes zeros = shape::header();
  zeros.resize(zeros.size() + (64 << 10), 0);
  const shape::Bytes a1 = shape::scalar("a", 1);
  struct Case {
    const char* name;
    shape::Bytes bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"zeros after the header", zeros, "unknown data type 0"},
      {"type 0 after the variables", shape::file({a1, shape::element(0, shape::Bytes(8, 0))}),
       "unknown data type 0"},
      {"type 0 without data after the variables", shape::file({a1, shape::element(0, {})}),
       "unknown data type 0"},
      {"reserved type 8 as an array's data", shape::file({data_of_type(8)}), "unknown data type 8"},
      {"reserved type 11 as an array's data", shape::file({data_of_type(11)}),
       "unknown data type 11"},
      {"type 19 as an array's data", shape::file({data_of_type(19)}), "unknown data type 19"},
      {"type 0 in a small element",
       shape::file({shape::matrix(small_name, shape::element(9, shape::Bytes(8, 0)))}),
       "unknown data type 0"},
      {"type 0 as an array's data, compressed", shape::file({shape::compressed(data_of_type(0))}),
       "unknown data type 0"},
      {"compressed data of type 0",
       shape::file({shape::compressed(shape::element(0, shape::Bytes(8, 0))), a1}),
       "unknown data type 0"},
  };
  for (const Case& c : cases) {
    rt::Value content;
    const rt::matfile::Level5Check check =
        rt::matfile::read_level5({c.bytes.begin(), c.bytes.end()}, content);
    EXPECT_EQ(check.problem, c.problem) << c.name;
    EXPECT_EQ(check.kind, rt::matfile::Error::Kind::Damaged) << c.name;
  }

  // A sparse file of a header and 256 MB of zeros, as a preallocated model: refused from its
  // outline, in the words the model open shows a damaged file in.
  const fs::path p = scratch("preallocated.mat");
  write_all(p, shape::header());
  fs::resize_file(p, std::uint64_t(256) << 20);
  try {
    rt::matfile::load(p);
    ADD_FAILURE() << "read";
  } catch (const rt::matfile::Error& e) {
    EXPECT_EQ(std::string(e.what()), "MAT-file " + p.string() + ": unknown data type 0");
    EXPECT_EQ(e.kind(), rt::matfile::Error::Kind::Damaged);
  }
  fs::remove(p);
}

}  // namespace
