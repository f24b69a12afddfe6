// Malformed MAT-files: each must give an error, never a crash nor a huge allocation.
// This file also runs in an AddressSanitizer build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/testdata/matfile_samples.hpp"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("gn_matbad_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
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
  put32(m, 6); put32(m, 8); put32(m, 6); put32(m, 0);            // array flags: double
  put32(m, 5); put32(m, 8); put32(m, rows); put32(m, cols);      // dimensions
  put32(m, 1); put32(m, 1); m.push_back('x'); m.resize(m.size() + 7, 0);  // name
  put32(m, 9); put32(m, 8); m.resize(m.size() + 8, 0);           // one double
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

  struct Case { const char* name; std::vector<char> bytes; };
  std::vector<char> random(4096);
  std::mt19937 gen(7);
  for (char& c : random) c = static_cast<char>(gen());
  const Case cases[] = {
      {"truncated", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
      {"header and half a tag", std::vector<char>(bytes.begin(), bytes.begin() + 132)},
      {"level 7.3 header", [&] { auto h = std::vector<char>(bytes.begin(), bytes.begin() + 128);
                                 h[125] = 0x02; h[124] = 0; return h; }()},
      {"random bytes", random},
      {"empty", {}},
      {"2^40 elements", lying_file(1u << 20, 1u << 20)},
      {"2^32 elements", lying_file(0xFFFFFFFFu, 1)},
  };
  for (const Case& c : cases) {
    const fs::path p = scratch("bad.mat");
    write_all(p, c.bytes);
    EXPECT_THROW(rt::matfile::load(p), rt::matfile::Error) << c.name;
  }
  EXPECT_THROW(rt::matfile::load(scratch("missing.mat")), rt::matfile::Error);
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
    for (int k = 0; k < flips; ++k)
      m[128 + gen() % (m.size() - 128)] = static_cast<char>(gen());
    write_all(p, m);
    try {
      (void)rt::matfile::load(p);
    } catch (const rt::matfile::Error&) {
    }
  }
}

}  // namespace
