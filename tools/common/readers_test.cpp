// What the job readers refuse and what the grids built from read data survive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/common/le_file.hpp"
#include "tools/common/plane_grid.hpp"
#include "tools/common/scene_job.hpp"

namespace gn::tools {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

TEST(PlaneGridBounds, ExtremeExtentsGiveABoundedGridThatHoldsEveryPoint) {
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
  };
  const double nan = std::nan("");
  const Case cases[] = {{"+-1e308", -1e308, 1e308, -1e308, 1e308},
                        {"+-max", -kMax, kMax, -kMax, kMax},
                        {"infinite", -kInf, kInf, -kInf, kInf},
                        {"NaN bounds", nan, nan, 0, 1},
                        {"huge by tiny", -1e308, 1e308, 0, 1e-300},
                        {"subnormal width", 0, 1e-310, 0, 1e-310},
                        {"a point", 5, 5, 5, 5}};
  for (const Case& c : cases) {
    for (std::size_t cells : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      const PlaneGrid g = PlaneGrid::over(c.x0, c.x1, c.y0, c.y1, cells);
      EXPECT_GE(g.nx(), 1u) << c.what;
      EXPECT_GE(g.ny(), 1u) << c.what;
      EXPECT_LE(g.size(), 2 * cells + 2) << c.what;
      for (double x : {c.x0, c.x1, 0.0, -kInf, kInf, nan})
        for (double y : {c.y0, c.y1, 0.0, -kInf, kInf, nan})
          EXPECT_LT(g.cell(x, y), g.size()) << c.what;
      // Every cell near a line through the extent is a real cell.
      g.for_cells_near_line(std::sqrt(0.5), std::sqrt(0.5), 0, 1e-4,
                            [&](std::size_t cell) { EXPECT_LT(cell, g.size()) << c.what; });
    }
  }
}

std::vector<std::byte> scene_bytes(std::vector<double> vertex, std::vector<double> point) {
  std::vector<std::byte> b;
  for (std::int32_t v : {1, 2, 3}) append_int32(b, v);
  for (int k = 0; k < 2; ++k)
    for (double v : {double(k), 0.0, 1.0}) append_real8(b, v);
  for (double v : vertex) append_real8(b, v);
  for (double v : point) append_real8(b, v);
  return b;
}

TEST(ReadScene, NonFiniteCoordinatesAreRefusedAndHugeOnesRead) {
  struct Case {
    const char* what;
    std::vector<double> vertex, point;
    bool ok;
  };
  const double nan = std::nan("");
  const Case cases[] = {{"ordinary", {0, 1, 1}, {0, 0, 0}, true},
                        {"+-1e308", {1e308, -1e308, 1}, {-1e308, 1e308, 0}, true},
                        {"vertex at +inf", {kInf, 0, 1}, {0, 0, 0}, false},
                        {"vertex NaN", {0, nan, 1}, {0, 0, 0}, false},
                        {"point at z = -inf", {0, 1, 1}, {0, 0, -kInf}, false},
                        {"point NaN", {0, 1, 1}, {nan, 0, 0}, false}};
  for (const Case& c : cases) {
    JobReader reader(scene_bytes(c.vertex, c.point));
    SceneInput scene;
    EXPECT_EQ(read_scene(reader, 3, 1, 1, 0, scene), c.ok) << c.what;
  }
}

}  // namespace
}  // namespace gn::tools
