// End-to-end runs of the built sunmap_proj program, and of sunmap beside it on one job.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tools/common/tool_test_support.hpp"
#include "tools/sunmap/sunmap_job.hpp"

namespace gn::tools {
namespace {

using testing::read_bytes;
using testing::run_tool;
using testing::TempDir;
using testing::write_bytes;

// Both macros must expand to the path of a built program, since the tests start these as separate
// processes.
const std::filesystem::path kProj = SUNMAP_PROJ_PROGRAM;
const std::filesystem::path kRays = SUNMAP_PROGRAM;

// Reads the factors at the head of a result file, 8 bytes per point with the raster after them.
// For 40 points it needs 320 bytes; a shorter file yields zeros instead of a read past its end.
std::vector<double> factors(const std::vector<std::byte>& bytes, std::size_t np) {
  std::vector<double> v(np);
  if (bytes.size() >= 8 * np) std::memcpy(v.data(), bytes.data(), 8 * np);
  return v;
}

TEST(SunmapProjTool, UsageMissingJobAndALyingJob) {
  TempDir dir;
  const auto none = run_tool(kProj, {});
  EXPECT_EQ(none.status, 1);
  // Without a job name the usage text stands alone: the "Running" line appears only once a name is
  // given.
  EXPECT_EQ(none.output, " sunmap_proj name [-ste|-ort|-equ][-print][-d]\n Return code 1\n");
  const auto missing = run_tool(kProj, {(dir / "nojob").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output,
            " Running sunmap_proj.exe\n Input file not found ...\n Return code 2\n");
  // A failed run must not leave a result file that a caller could take for a map.
  EXPECT_FALSE(std::filesystem::exists(dir / "nojob.maps"));
  std::vector<std::byte> lying;
  // The file is these five values, 20 bytes, and nothing after them, so the read has to end in
  // status 99.
  for (std::int32_t v : {3, 5, 1, 100, 1}) append_int32(lying, v);
  write_bytes(dir / "lying", lying);
  const auto run = run_tool(kProj, {(dir / "lying").string()});
  EXPECT_EQ(run.status, 99);
  EXPECT_EQ(run.output, " Running sunmap_proj.exe\n read errors ...\n Return code 99\n");
}

// One free point at the origin and no scene, on a grid of 100.
SunmapJob one_point_job() {
  SunmapJob job;
  job.scene.PX = {0};
  job.scene.PY = {0};
  job.scene.PZ = {0};
  job.grid = 100;
  return job;
}

TEST(SunmapProjTool, VerticalWallSeesHalfTheSky) {
  TempDir dir;
  SunmapJob job = one_point_job();
  // The frame counts only with object_map set. Here the horizon passes through the zenith of the
  // chart, leaving half of it below ground.
  job.object_map = true;
  job.frame_z[0] = 0;  // A = (1,0,0), B = (0,0,1), C = (0,-1,0)
  job.frame_z[1] = 1;
  job.frame_z[2] = 0;
  write_bytes(dir / "wall", encode_sunmap_job(job));
  for (const char* option : {"-ste", "-equ", "-ort"}) {
    const auto run = run_tool(kProj, {(dir / "wall").string(), option, "-print"});
    ASSERT_EQ(run.status, 0) << option;
    // One search string makes the stages appear in this order with nothing between them. It stops
    // at "Time: " because the elapsed time varies from run to run.
    EXPECT_NE(run.output.find(" Reading data ...\n Shifting ...\n Building grid ...\n Time: "),
              std::string::npos);
    const auto result = read_bytes(dir / "wall.maps");
    // One factor of 8 bytes and 100 * 100 cells of 4 bytes make 40008.
    ASSERT_EQ(result.size(), 40008u);
    // Equal cells halve exactly on an even grid, while the weighted projections carry rounding
    // from their sums.
    if (std::string(option) == "-ste") {
      EXPECT_EQ(factors(result, 1)[0], 50.0);
    }
    EXPECT_NEAR(factors(result, 1)[0], 50.0, 1e-9) << option;
    // The raster starts right after the single factor, so offset 8 is its first cell, a corner of
    // the square.
    std::int32_t corner;
    std::memcpy(&corner, result.data() + 8, 4);
    EXPECT_EQ(corner, -1);
  }
  // frame_z keeps the wall's values, so the 100 expected below also shows that the frame is
  // ignored once object_map is off. No option is passed, which covers the default projection.
  job.object_map = false;
  write_bytes(dir / "free", encode_sunmap_job(job));
  ASSERT_EQ(run_tool(kProj, {(dir / "free").string()}).status, 0);
  EXPECT_EQ(factors(read_bytes(dir / "free.maps"), 1)[0], 100.0);
}

// Started without a console (`<&- >&- 2>&-`), it writes the same result.
TEST(SunmapProjTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_bytes(dir / "free", encode_sunmap_job(one_point_job()));
  gn::tools::testing::expect_same_result_without_console(kProj, {(dir / "free").string(), "-print"},
                                                         dir / "free.maps");
}

TEST(SunmapProjTool, AgreesWithSunmapOnARandomScene) {
  std::mt19937 rng(4);
  // Heights from -2 against points from 0.1 put some vertices below the points, so triangles cut
  // by a point's horizon are compared too.
  std::uniform_real_distribution<double> pos(0, 30), off(-4, 4), h(-2, 10), ph(0.1, 3);
  SunmapJob job;
  for (int f = 0; f < 200; ++f) {
    const double cx = pos(rng), cy = pos(rng);
    for (int m = 0; m < 3; ++m) {
      job.scene.X.push_back(cx + off(rng));
      job.scene.Y.push_back(cy + off(rng));
      job.scene.Z.push_back(h(rng));
      // Face indices are 1-based: f = 1 gives 4, 5, 6.
      job.scene.faces.push_back(3 * f + m + 1);
    }
  }
  for (int p = 0; p < 40; ++p) {
    job.scene.PX.push_back(pos(rng));
    job.scene.PY.push_back(pos(rng));
    job.scene.PZ.push_back(ph(rng));
  }
  job.grid = 100;
  TempDir dir;
  write_bytes(dir / "scene", encode_sunmap_job(job));
  for (const char* option : {"-ste", "-equ", "-ort"}) {
    ASSERT_EQ(run_tool(kRays, {(dir / "scene").string(), option}).status, 0);
    // Both programs write scene.maps, so the ray casting factors must be read before the next run
    // replaces them.
    const auto rays = factors(read_bytes(dir / "scene.maps"), 40);
    ASSERT_EQ(run_tool(kProj, {(dir / "scene").string(), option}).status, 0);
    // The status was asserted just before, so a failed run cannot pass off the other program's
    // file as its own.
    const auto proj = factors(read_bytes(dir / "scene.maps"), 40);
    double lowest = 100;
    for (std::size_t p = 0; p < 40; ++p) {
      EXPECT_NEAR(proj[p], rays[p], 1.0) << option << " point " << p;
      lowest = std::min(lowest, rays[p]);
    }
    // At least one point must be clearly shaded, or two open skies would agree without testing
    // anything.
    EXPECT_LT(lowest, 80) << option;
  }
}

// Both programs read the same job: each refuses non-finite points and maps far ones.
TEST(SunmapProjTool, ExtremePointsAreRefusedOrMappedNeverACrashByBothPrograms) {
  TempDir dir;
  // The expected outputs of the two programs differ only in this first line, so it travels with
  // the program path.
  for (const auto& [program, start] : {std::pair{kProj, std::string(" Running sunmap_proj.exe\n")},
                                       {kRays, std::string(" Running sunmap.exe\n")}})
    for (const auto& c : testing::extreme_points()) {
      SunmapJob job;
      job.scene.X = {0, 10, 0};
      job.scene.Y = {0, 0, 10};
      job.scene.Z = {5, 5, 5};
      job.scene.faces = {1, 2, 3};
      // xyz holds the points flat, three numbers each, so a case can carry several points.
      for (std::size_t i = 0; i < c.xyz.size(); i += 3) {
        job.scene.PX.push_back(c.xyz[i]);
        job.scene.PY.push_back(c.xyz[i + 1]);
        job.scene.PZ.push_back(c.xyz[i + 2]);
      }
      job.grid = 30;
      // Each case runs with and without the object frame, under two options and in both programs:
      // eight runs in all.
      for (bool object_map : {false, true}) {
        job.object_map = object_map;
        write_bytes(dir / "far", encode_sunmap_job(job));
        for (const char* option : {"-ste", "-d"}) {
          const auto run = run_tool(program, {(dir / "far").string(), option});
          const std::size_t np = job.scene.PX.size();
          if (c.refused) {
            EXPECT_EQ(run.status, 99) << c.what << option;
            EXPECT_EQ(run.output, start + " read errors ...\n Return code 99\n")
                << c.what << option;
          } else {
            EXPECT_EQ(run.status, 0) << c.what << option;
            // Only the size is checked, since it shows that the whole map was written: one point
            // gives 8 + 3600 = 3608 bytes.
            EXPECT_EQ(read_bytes(dir / "far.maps").size(), 8 * np + 4 * 30 * 30) << c.what;
          }
        }
      }
    }
}

// A triangle far beyond any scene (its squares overflow) is refused by both programs,
// never left out of a sky that would then read clear.
TEST(SunmapProjTool, TrianglesBeyondTheSceneBoundAreRefusedByBothPrograms) {
  TempDir dir;
  for (const auto& [program, start] : {std::pair{kProj, std::string(" Running sunmap_proj.exe\n")},
                                       {kRays, std::string(" Running sunmap.exe\n")}})
    for (double far : {1e155, -1.7e308}) {
      SunmapJob job;
      // With 1e155 the triangle spans the point's zenith, so dropping it would wrongly open the
      // sky. With the negative value it lies below the point, and it must be refused all the same.
      job.scene.X = {-1, far, -1};
      job.scene.Y = {-1, -1, far};
      job.scene.Z = {far, far, far};
      job.scene.faces = {1, 2, 3};
      job.scene.PX = {0};
      job.scene.PY = {0};
      job.scene.PZ = {0};
      job.grid = 30;
      write_bytes(dir / "far", encode_sunmap_job(job));
      const auto run = run_tool(program, {(dir / "far").string(), "-ste"});
      EXPECT_EQ(run.status, 99) << far;
      EXPECT_EQ(run.output, start + " read errors ...\n Return code 99\n") << far;
    }
}

}  // namespace
}  // namespace gn::tools
