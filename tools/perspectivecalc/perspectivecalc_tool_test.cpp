// End-to-end runs of the built perspectivecalc program on job files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/common/le_file.hpp"
#include "tools/common/tool_test_support.hpp"

namespace {

namespace tl = gn::tools;
using tl::testing::read_bytes;
using tl::testing::run_tool;
using tl::testing::TempDir;
using tl::testing::write_bytes;

// Writes job files byte by byte into a temporary directory, runs the built program on them as a
// separate process and checks its exit status, its console text and the binary .pcent result.
// job_bytes lays out the input and at picks single values out of the output at offsets worked out
// from its counts. Two cases follow good jobs through to the numbers, one runs without a console,
// and the last feeds in damaged or impossible jobs and expects a given status for each kind.
const std::filesystem::path kProgram = GN_PERSPECTIVECALC_EXE;

// Both counts are taken from the table lengths, so a job is consistent unless a test spoils the
// bytes afterwards. The vertex count comes first although the vertices come last. One triangle
// takes 8 + 56 + 12 + 72 = 148 bytes.
std::vector<std::byte> job_bytes(const std::vector<double>& view, std::vector<std::int32_t> faces,
                                 std::vector<double> vertices) {
  std::vector<std::byte> b;
  tl::append_int32(b, static_cast<std::int32_t>(vertices.size() / 3));
  tl::append_int32(b, static_cast<std::int32_t>(faces.size() / 3));
  for (double v : view) tl::append_real8(b, v);  // P, D, angle
  for (std::int32_t v : faces) tl::append_int32(b, v);
  for (double v : vertices) tl::append_real8(b, v);
  return b;
}

// Copies the bytes out because an offset into the buffer need not be aligned for T. There is no
// bounds check: callers assert the buffer size first.
template <class T>
T at(const std::vector<std::byte>& b, std::size_t offset) {
  T v{};
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

constexpr double kRight = std::numbers::pi / 2;

TEST(PerspectivecalcTool, TriangleAheadGivesItsPictureCoordinates) {
  TempDir dir;
  write_bytes(dir / "job",
              job_bytes({0, 0, 0, 1, 0, 0, kRight}, {1, 2, 3}, {10, 0, 0, 10, -1, 0, 10, 0, 1}));
  const auto run = run_tool(kProgram, {(dir / "job").string(), "-debug"});
  EXPECT_EQ(run.status, 0);
  // The comparison is exact, timing line included. The angle goes in as radians and is printed in
  // degrees.
  EXPECT_EQ(run.output,
            " vertices:  3\n faces:     1\n reading data ...\n"
            " View point located at :     0.00     0.00     0.00\n"
            " View angle :    90.00\n"
            " View direction :     1.00     0.00     0.00\n"
            " time for central projection:    0 s\n Return code 0\n");
  const auto b = read_bytes(dir / "job.pcent");
  // 16 bytes of counts and horizon, 3 vertices of 24 and 1 face of 16 make 104, which puts the
  // face at 88.
  ASSERT_EQ(b.size(), 104u);
  EXPECT_EQ(at<std::int32_t>(b, 0), 3);
  EXPECT_EQ(at<std::int32_t>(b, 4), 1);
  EXPECT_EQ(at<double>(b, 8), 0);  // horizon
  const double r = std::sqrt(101.0);
  // Looking along +x, right is -y: the vertex (10, -1, 0) lands at 1/10 = 0.1 with distance
  // sqrt(100 + 1).
  const double want[9] = {0, 0, -10, 0.1, 0, -r, 0, 0.1, -r};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(at<double>(b, 16 + 8 * i), want[i], 1e-15) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(at<std::int32_t>(b, 88 + 4 * i), i < 3 ? i + 1 : 1);
  // file_size throws when the file is absent, so this asks for a file that exists and is empty.
  EXPECT_EQ(std::filesystem::file_size(dir / "job.cutmodel"), 0u);
}

// Started without a console (`<&- >&- 2>&-`), it writes the same result.
TEST(PerspectivecalcTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_bytes(dir / "job",
              job_bytes({0, 0, 0, 1, 0, 0, kRight}, {1, 2, 3}, {10, 0, 0, 10, -1, 0, 10, 0, 1}));
  gn::tools::testing::expect_same_result_without_console(kProgram, {(dir / "job").string()},
                                                         dir / "job.pcent");
}

TEST(PerspectivecalcTool, LargeGroundIsClippedInsideThePyramid) {
  TempDir dir;
  write_bytes(dir / "job", job_bytes({0, 0, 1.6, 1, 0, 0, kRight}, {1, 2, 3, 1, 3, 4},
                                     {-1e4, -1e4, 0, 1e4, -1e4, 0, 1e4, 1e4, 0, -1e4, 1e4, 0}));
  const auto run = run_tool(kProgram, {(dir / "job").string(), "-3d"});
  EXPECT_EQ(run.status, 0);
  const auto b = read_bytes(dir / "job.pcent");
  ASSERT_GE(b.size(), 16u);
  const auto nvo = at<std::int32_t>(b, 0), nfo = at<std::int32_t>(b, 4);
  EXPECT_GT(nvo, 4);
  EXPECT_GE(nfo, 2);
  ASSERT_EQ(b.size(), 16u + 24u * nvo + 16u * nfo);
  const double s = std::sin(kRight / 2), c = std::cos(kRight / 2);
  for (int f = 0; f < nfo; ++f) {
    const std::size_t o = 16 + 24 * std::size_t(nvo) + 16 * std::size_t(f);
    for (int m = 0; m < 3; ++m) {
      const auto k = at<std::int32_t>(b, o + 4 * m);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, nvo);
      const double right = at<double>(b, 16 + 24 * (k - 1)), fwd = at<double>(b, 24 + 24 * (k - 1)),
                   up = at<double>(b, 32 + 24 * (k - 1));
      // The pyramid test multiplied through by the cosine: no division by fwd, and a point behind
      // the viewer fails too.
      EXPECT_LE(c * std::abs(right) - s * fwd, 1e-6);
      EXPECT_LE(c * std::abs(up) - s * fwd, 1e-6);
    }
    const auto src = at<std::int32_t>(b, o + 12);
    EXPECT_TRUE(src == 1 || src == 2) << src;
  }
}

TEST(PerspectivecalcTool, BadJobsAreRefused) {
  TempDir dir;
  const auto none = run_tool(kProgram, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, " perspectivecalc name [-debug]\n Return code 1\n");
  const auto missing = run_tool(kProgram, {(dir / "none").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, " Input file not found ...\n Return code 2\n");

  const auto good =
      job_bytes({0, 0, 0, 1, 0, 0, kRight}, {1, 2, 3}, {10, 0, 0, 10, -1, 0, 10, 0, 1});
  write_bytes(dir / "short", {good.begin(), good.begin() + 6});
  // Six bytes end inside the second count, so the header itself cannot be read: status 4 instead
  // of the 99 for a bad body.
  EXPECT_EQ(run_tool(kProgram, {(dir / "short").string()}).status, 4);
  EXPECT_FALSE(std::filesystem::exists(dir / "short.pcent"));

  auto lying = good;
  lying[3] = std::byte{0x10};  // nv = 268 million
  // In order: a vertex number 0 where numbering starts at 1, a count far beyond the data, a
  // missing last coordinate, then the geometric cases. There 1e308 - (-1e308) exceeds the double
  // range at once, while 1e155 does so only when squared.
  for (const auto& body :
       {job_bytes({0, 0, 0, 1, 0, 0, kRight}, {1, 2, 0}, {10, 0, 0, 10, -1, 0, 10, 0, 1}), lying,
        std::vector<std::byte>(good.begin(), good.end() - 8),
        // Looking nowhere, or from or at places whose differences overflow.
        job_bytes({0, 0, 0, 0, 0, 0, kRight}, {1, 2, 3}, {10, 0, 0, 10, -1, 0, 10, 0, 1}),
        job_bytes({0, 0, 0, 1e-11, 0, 0, kRight}, {1, 2, 3}, {10, 0, 0, 10, -1, 0, 10, 0, 1}),
        job_bytes({-1e308, 0, 0, 1, 0, 0, kRight}, {1, 2, 3}, {1e308, 0, 0, 10, -1, 0, 10, 0, 1}),
        job_bytes({0, 0, 0, 1, 0, 0, kRight}, {1, 2, 3}, {1e155, 0, 0, 10, -1, 0, 10, 0, 1})}) {
    write_bytes(dir / "bad", body);
    const auto run = run_tool(kProgram, {(dir / "bad").string()});
    EXPECT_EQ(run.status, 99);
    EXPECT_NE(run.output.find(" read errors ...\n Return code 99\n"), std::string::npos);
  }
}

}  // namespace
