// End-to-end runs of the built sunmap program on job files written here.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/common/tool_test_support.hpp"
#include "tools/sunmap/sunmap_job.hpp"

namespace gn::tools {
namespace {

using testing::read_bytes;
using testing::run_tool;
using testing::TempDir;
using testing::write_bytes;

// The build passes the program's path in the SUNMAP_PROGRAM macro, so the tests start the real
// binary rather than calling sunmap() directly.
const std::filesystem::path kProgram = SUNMAP_PROGRAM;

// One point at the origin of a vertical wall's frame, no faces.
SunmapJob wall_point_job(bool object_map) {
  SunmapJob job;
  job.scene.PX = {0};
  job.scene.PY = {0};
  job.scene.PZ = {0};
  job.grid = 100;
  job.object_map = object_map;
  // A = (1,0,0), B = (0,0,1), C = (0,-1,0): the normal points horizontally.
  job.frame_z[0] = 0;
  // frame_z takes the third components of A, B and C in that order, so only the entry for B is 1.
  job.frame_z[1] = 1;
  job.frame_z[2] = 0;
  return job;
}

// The result file starts with one 8-byte double per point, so factor k lies at byte 8 * k; k must
// be below the number of points, since nothing here checks the size. The copy avoids reading a
// double through a byte pointer.
double result_factor(const std::vector<std::byte>& bytes, std::size_t k) {
  double v;
  std::memcpy(&v, bytes.data() + 8 * k, 8);
  return v;
}

// The int32 grid cells follow the np factors, so np must match the job's: with np = 1, cell 189
// starts at byte 8 + 756 = 764.
std::int32_t result_cell(const std::vector<std::byte>& bytes, std::size_t np, std::size_t index) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + 8 * np + 4 * index, 4);
  return v;
}

TEST(SunmapTool, UsageMissingJobAndBadJobs) {
  TempDir dir;
  const auto none = run_tool(kProgram, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, " sunmap name [-ste|-ort|-equ][-print][-d]\n Return code 1\n");
  // Too many arguments end with the same status as none at all.
  EXPECT_EQ(run_tool(kProgram, std::vector<std::string>(11, "x")).status, 1);

  const auto missing = run_tool(kProgram, {(dir / "nojob").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, " Running sunmap.exe\n Input file not found ...\n Return code 2\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nojob.maps"));

  // A header cut short: status 4 and no result file.
  std::vector<std::byte> shorty;
  // Only two of the header's four int32 values are written.
  append_int32(shorty, 3);
  append_int32(shorty, 1);
  write_bytes(dir / "short", shorty);
  const auto header = run_tool(kProgram, {(dir / "short").string()});
  EXPECT_EQ(header.status, 4);
  EXPECT_NE(header.output.find(" read errors ...\n Return code 4\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "short.maps"));

  // Bodies that lie: 20 bytes claiming 5 faces, an enormous point count, a vertex number
  // beyond nv, a grid size no sky chart has.
  std::vector<std::byte> lying;
  // In header order: 3 vertices, 5 faces, 1 point, grid 100. The single int32 after them is all
  // the body there is.
  for (std::int32_t v : {3, 5, 1, 100, 1}) append_int32(lying, v);
  ASSERT_EQ(lying.size(), 20u);
  SunmapJob huge = wall_point_job(false);
  SunmapJob bad_vertex = wall_point_job(false);
  bad_vertex.scene.X = {0, 1, 0};
  bad_vertex.scene.Y = {0, 0, 1};
  bad_vertex.scene.Z = {1, 1, 1};
  // Vertex numbers count from 1, so 4 is the first one past the three vertices.
  bad_vertex.scene.faces = {1, 2, 4};
  SunmapJob big_grid = wall_point_job(false);
  // A positive int32, but its square would be 2^60 cells.
  big_grid.grid = 1 << 30;
  auto huge_bytes = encode_sunmap_job(huge);
  // Byte 8 is the header's third int32, the point count; the body still holds one point.
  std::memcpy(huge_bytes.data() + 8, "\xff\xff\xff\x7f", 4);  // np = 2^31 - 1
  for (const auto& [name, bytes] : {std::pair{"lying", lying},
                                    {"huge", huge_bytes},
                                    {"vertex", encode_sunmap_job(bad_vertex)},
                                    {"grid", encode_sunmap_job(big_grid)}}) {
    write_bytes(dir / name, bytes);
    const auto run = run_tool(kProgram, {(dir / name).string(), "-print"});
    // A complete header with a bad body gives 99, unlike the 4 of a short header.
    EXPECT_EQ(run.status, 99) << name;
    EXPECT_NE(run.output.find(" read errors ...\n Return code 99\n"), std::string::npos) << name;
  }
}

TEST(SunmapTool, VerticalWallSeesHalfTheSkyInEveryProjection) {
  TempDir dir;
  write_bytes(dir / "wall", encode_sunmap_job(wall_point_job(true)));
  for (const char* option : {"-ste", "-equ", "-ort"}) {
    const auto run = run_tool(kProgram, {(dir / "wall").string(), option});
    ASSERT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.output, " Running sunmap.exe\n Return code 0\n");
    const auto result = read_bytes(dir / "wall.maps");
    // One factor of 8 bytes and 100 * 100 cells of 4 bytes.
    ASSERT_EQ(result.size(), 40008u);
    // The wall's horizon runs through the middle of the chart, so exactly half of the cells inside
    // it count as hidden and no tolerance is needed.
    EXPECT_EQ(result_factor(result, 0), 50.0) << option;
    // Cell 0 is a corner of the square grid, outside the round chart, and so holds -1.
    EXPECT_EQ(result_cell(result, 1, 0), -1);
  }
  // The same point and frame without the object map flag: the frame hides nothing and the whole
  // sky is seen.
  write_bytes(dir / "free", encode_sunmap_job(wall_point_job(false)));
  ASSERT_EQ(run_tool(kProgram, {(dir / "free").string()}).status, 0);
  EXPECT_EQ(result_factor(read_bytes(dir / "free.maps"), 0), 100.0);
}

// Started without a console (`<&- >&- 2>&-`), it writes the same result.
TEST(SunmapTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_bytes(dir / "wall", encode_sunmap_job(wall_point_job(true)));
  gn::tools::testing::expect_same_result_without_console(
      kProgram, {(dir / "wall").string(), "-print"}, dir / "wall.maps");
}

TEST(SunmapTool, PrintLinesAndAFullResultNameForALongJobPath) {
  TempDir dir;
  const std::string name = "-ste" + std::string(90, 'j');  // a job path that looks like an option
  SunmapJob job = wall_point_job(false);
  job.scene.X = {-1, 1, 0};
  job.scene.Y = {-1, -1, 1};
  job.scene.Z = {2, 2, 2};
  job.scene.faces = {1, 2, 3};
  job.grid = 20;
  write_bytes(dir / name, encode_sunmap_job(job));
  // Running inside the directory lets the bare name, starting with -ste, be the first argument.
  // The later -stereo prevails over -equ, longer spellings such as -printout are accepted, and the
  // unknown -x does not stop the run.
  const auto run = run_tool(kProgram, {name, "-equ", "-stereo", "-printout", "-x"}, dir.path());
  ASSERT_EQ(run.status, 0);
  // The text is compared only up to the time line, which is checked separately below.
  EXPECT_EQ(run.output.substr(0, run.output.find(" Time: ")),
            " Running sunmap.exe\n vertices:  3\n faces:     1\n points:    1\n grid:      20\n"
            " projection: stereographic\n Reading data ...\n Shifting ...\n"
            " Coordinates in plane Z=0 ...\n Computing ...\n");
  EXPECT_NE(run.output.find(" Time:     0 sec\n Return code 0\n"), std::string::npos);
  const auto result = read_bytes(dir / (name + ".maps"));
  ASSERT_EQ(result.size(), 8u + 400 * 4);
  // The roof right above hides the zenith cells; their grid value is the triangle, 1.
  EXPECT_LT(result_factor(result, 0), 100.0);
  // On a grid of 20, row and column 9 (from 0) touch the chart's centre, so this cell looks almost
  // straight up into the roof.
  EXPECT_EQ(result_cell(result, 1, 9 * 20 + 9), 1);
}

}  // namespace
}  // namespace gn::tools
