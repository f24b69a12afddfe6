// End-to-end runs of the built maskcalc program on job files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/common/le_file.hpp"
#include "tools/common/tool_test_support.hpp"

namespace {

namespace tl = gn::tools;
using tl::testing::read_bytes;
using tl::testing::run_tool;
using tl::testing::TempDir;
using tl::testing::write_bytes;

const std::filesystem::path kProgram = GN_MASKCALC_EXE;

std::vector<std::byte> job_bytes(std::int32_t p, std::vector<std::int32_t> faces,
                                 std::vector<double> vertices, double view_z = 0) {
  std::vector<std::byte> b;
  tl::append_int32(b, static_cast<std::int32_t>(vertices.size() / 3));
  tl::append_int32(b, static_cast<std::int32_t>(faces.size() / 3));
  tl::append_int32(b, p);
  for (double v : {0.0, 0.0, view_z}) tl::append_real8(b, v);
  for (std::int32_t v : faces) tl::append_int32(b, v);
  for (double v : vertices) tl::append_real8(b, v);
  return b;
}

const std::vector<double> kFace = {1, 0, 1, 0, 1, 1, -1, -1, 1};

template <class T>
T at(const std::vector<std::byte>& b, std::size_t offset) {
  T v{};
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

TEST(MaskcalcTool, PrecisionTwoFaceWritesTenVerticesAndNineTriangles) {
  TempDir dir;
  write_bytes(dir / "job", job_bytes(2, {1, 2, 3}, kFace));
  const auto run = run_tool(kProgram, {(dir / "job").string(), "-debug", "-print"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            " Running maskcalc.exe\n vertices:  3\n faces:     1\n precision: 2\n"
            " projection: stereographic\n reading data ...\n Time:     0 s\n Return code 0\n");
  const auto b = read_bytes(dir / "job.masks");
  ASSERT_EQ(b.size(), 392u);
  EXPECT_EQ(at<std::int32_t>(b, 0), 10);
  EXPECT_EQ(at<std::int32_t>(b, 4), 9);
  std::vector<std::int32_t> tris;
  for (std::size_t o = 8 + 240; o < b.size(); o += 4) tris.push_back(at<std::int32_t>(b, o));
  EXPECT_EQ(tris,
            (std::vector<std::int32_t>{1, 2, 5, 1, 2, 6, 5, 1, 2, 3, 6, 1, 3, 7, 6, 1, 3,  4,
                                       7, 1, 5, 6, 8, 1, 6, 9, 8, 1, 6, 7, 9, 1, 8, 9, 10, 1}));
  // Vertex 1 is the first corner of the widest edge, (0, 1, 1); vertex 10 the apex (1, 0, 1).
  EXPECT_NEAR(at<double>(b, 8 + 8), std::sqrt(2) - 1, 1e-15);
  EXPECT_NEAR(at<double>(b, 8 + 16), std::sqrt(2), 1e-15);
  EXPECT_NEAR(at<double>(b, 8 + 9 * 24), std::sqrt(2) - 1, 1e-15);
  // Nothing crossed the view point's plane: the cut file exists and is empty.
  ASSERT_TRUE(std::filesystem::exists(dir / "job.cutmodel"));
  EXPECT_EQ(std::filesystem::file_size(dir / "job.cutmodel"), 0u);
}

// Started without a console (`<&- >&- 2>&-`), it writes the same result.
TEST(MaskcalcTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_bytes(dir / "job", job_bytes(2, {1, 2, 3}, kFace));
  gn::tools::testing::expect_same_result_without_console(
      kProgram, {(dir / "job").string(), "-print"}, dir / "job.masks");
}

TEST(MaskcalcTool, CutFaceAndProjections) {
  TempDir dir;
  // Seen from (0, 0, 0.5) the face (z from 0 to 1) is cut: one kept triangle plus the
  // quadrilateral's two for the second face.
  write_bytes(dir / "job",
              job_bytes(1, {1, 2, 3, 4, 5, 6},
                        {1, 0, 1, 0, 1, 0, -1, -1, 0, 1, 0, 1, 0, 1, 1, -1, -1, 0}, 0.5));
  for (const char* opt : {"-ste", "-equ", "-ortho"}) {
    const auto run = run_tool(kProgram, {(dir / "job").string(), opt, "-debug"});
    EXPECT_EQ(run.status, 0);
    const auto b = read_bytes(dir / "job.masks");
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(at<std::int32_t>(b, 0), 3 * 6) << opt;
    EXPECT_EQ(at<std::int32_t>(b, 4), 3 * 4);
    ASSERT_EQ(b.size(), 8u + 18u * 24u + 12u * 16u);
    for (int v = 0; v < 18; ++v) {
      const double x = at<double>(b, 8 + 24 * v), y = at<double>(b, 16 + 24 * v);
      EXPECT_LE(std::hypot(x, y), 1 + 1e-9) << opt << v;  // on or above the horizon
    }
    EXPECT_EQ(at<std::int32_t>(b, 8 + 18 * 24 + 12), 1);            // first triangle: face 1
    EXPECT_EQ(at<std::int32_t>(b, 8 + 18 * 24 + 11 * 16 + 12), 2);  // last: face 2
    EXPECT_EQ(std::filesystem::file_size(dir / "job.cutmodel"), 2u * 18u * 8u);
  }
}

TEST(MaskcalcTool, BadJobsAreRefused) {
  TempDir dir;
  const auto none = run_tool(kProgram, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, " maskcalc name [-ste|-equ|-ortho][-debug][-print]\n Return code 1\n");
  EXPECT_EQ(run_tool(kProgram, {(dir / "none").string()}).status, 2);

  auto good = job_bytes(2, {1, 2, 3}, kFace);
  write_bytes(dir / "short", {good.begin(), good.begin() + 8});
  EXPECT_EQ(run_tool(kProgram, {(dir / "short").string()}).status, 4);
  EXPECT_FALSE(std::filesystem::exists(dir / "short.masks"));

  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
  };
  std::vector<std::byte> lying = job_bytes(2, {1, 2, 3}, kFace);
  lying[4] = std::byte{0x7f};  // nf = 127 faces in a file holding one
  for (const Case& c : {Case{"vertex number beyond nv", job_bytes(2, {1, 2, 4}, kFace)},
                        Case{"face count beyond the file", lying},
                        Case{"output counts beyond int32", job_bytes(46340, {1, 2, 3}, kFace)},
                        Case{"precision 0", job_bytes(0, {1, 2, 3}, kFace)},
                        // 120 bytes that would start a 59 GB result.
                        Case{"precision 46000", job_bytes(46000, {1, 2, 3}, kFace)},
                        Case{"precision beyond the bound", job_bytes(1001, {1, 2, 3}, kFace)},
                        Case{"infinite vertex",
                             job_bytes(2, {1, 2, 3}, {1, 0, 1, 0, 1, 1, -1, -1, INFINITY})},
                        Case{"NaN view point", [] {
                               auto b = job_bytes(2, {1, 2, 3}, kFace);
                               const double nan = NAN;
                               std::memcpy(b.data() + 12, &nan, 8);
                               return b;
                             }()},
                        Case{"vertex near 1e308",
                             job_bytes(2, {1, 2, 3}, {1.7e308, 0, 1, 0, 1, 1, -1, -1, 1})},
                        Case{"view point near -1e308", [] {
                               auto b = job_bytes(2, {1, 2, 3}, kFace);
                               const double far = -1.7e308;
                               std::memcpy(b.data() + 12, &far, 8);
                               return b;
                             }()},
                        Case{"body cut short", {good.begin(), good.end() - 1}}}) {
    write_bytes(dir / "bad", c.bytes);
    const auto run = run_tool(kProgram, {(dir / "bad").string()});
    EXPECT_EQ(run.status, 99) << c.what;
    EXPECT_EQ(run.output, " Running maskcalc.exe\n read errors ...\n Return code 99\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.masks")) << c.what;
  }
}

TEST(MaskcalcTool, PrecisionAtTheBoundIsComputed) {
  TempDir dir;
  write_bytes(dir / "fine", job_bytes(1000, {1, 2, 3}, kFace));
  const auto run = run_tool(kProgram, {(dir / "fine").string()});
  ASSERT_EQ(run.status, 0);
  const auto result = read_bytes(dir / "fine.masks");
  ASSERT_GE(result.size(), 8u);
  EXPECT_EQ(at<std::int32_t>(result, 0), 1002 * 1003 / 2);
  EXPECT_EQ(at<std::int32_t>(result, 4), 1001 * 1001);
}

// A view point snapped onto a wall lies in the wall's plane: the wall is seen edge-on and
// draws nothing, the roof above is drawn, and every number written is one.
TEST(MaskcalcTool, ViewPointOnAWallDrawsTheRestOfTheScene) {
  TempDir dir;
  const std::vector<double> scene = {-5, 0, 0, 5, 0, 0, 5, 0, 3, -5, 0, 3,  // wall in y = 0
                                     1,  0, 3, 0, 1, 3, -1, -1, 3};          // roof
  write_bytes(dir / "job", job_bytes(2, {1, 2, 3, 1, 3, 4, 5, 6, 7}, scene, 1.5));
  for (const char* opt : {"-ste", "-equ", "-ortho"}) {
    const auto run = run_tool(kProgram, {(dir / "job").string(), opt});
    ASSERT_EQ(run.status, 0) << opt;
    const auto b = read_bytes(dir / "job.masks");
    ASSERT_EQ(b.size(), 392u) << opt;  // the roof alone: 10 vertices, 9 triangles
    for (std::size_t o = 8; o < 8 + 240; o += 8) EXPECT_TRUE(std::isfinite(at<double>(b, o))) << opt;
    for (std::size_t o = 8 + 240; o < b.size(); o += 16) EXPECT_EQ(at<std::int32_t>(b, o + 12), 3);
  }
}

// The window's "-straight" writes less, never a number that is not one: a corner straight
// below a view point at height 0 has no stereographic chart position, whole or joined.
TEST(MaskcalcTool, StraightResultsAreSmallerAndRefuseWhatHasNoChartPosition) {
  TempDir dir;
  // A small far face shows straight: 3 vertices and one piece instead of 10 and 9.
  write_bytes(dir / "far", job_bytes(2, {1, 2, 3}, {900, 0, 10, 900, 1, 10, 900, 0, 11}));
  ASSERT_EQ(run_tool(kProgram, {(dir / "far").string(), "-straight"}).status, 0);
  const auto b = read_bytes(dir / "far.masks");
  ASSERT_EQ(b.size(), 8u + 3 * 24 + 16);
  EXPECT_EQ(at<std::int32_t>(b, 0), 3);
  EXPECT_EQ(at<std::int32_t>(b, 4), 1);
  for (const char* straight : {"", "-straight"}) {
    write_bytes(dir / "below", job_bytes(2, {1, 2, 3}, {0, 0, -1, 900, 1, 10, 900, 0, 11}));
    const auto run = run_tool(kProgram, {(dir / "below").string(), "-ste", straight});
    EXPECT_EQ(run.status, 99) << straight;
    EXPECT_FALSE(std::filesystem::exists(dir / "below.masks")) << "a result cut short";
  }
}

}  // namespace
