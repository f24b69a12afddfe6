// What the job readers refuse and what the grids built from read data survive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tools/common/le_file.hpp"
#include "tools/common/plane_grid.hpp"
#include "tools/common/scene_job.hpp"

namespace gn::tools {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

// Each extent is tried with three cell counts and three aspects, so the limits must hold whichever
// of them drives the arithmetic.
TEST(PlaneGridBounds, ExtremeExtentsGiveABoundedGridThatHoldsEveryPoint) {
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
  };
  const double nan = std::nan("");
  // These extents break plain width arithmetic: 1e308 - (-1e308) overflows to infinity, a cell
  // count divided by 1e-310 does too, and a point has zero width.
  const Case cases[] = {{"+-1e308", -1e308, 1e308, -1e308, 1e308},
                        {"+-max", -kMax, kMax, -kMax, kMax},
                        {"infinite", -kInf, kInf, -kInf, kInf},
                        {"NaN bounds", nan, nan, 0, 1},
                        {"huge by tiny", -1e308, 1e308, 0, 1e-300},
                        {"subnormal width", 0, 1e-310, 0, 1e-310},
                        {"a point", 5, 5, 5, 5}};
  for (const Case& c : cases) {
    for (std::size_t cells : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      for (double aspect : {1.0, 1.0 / 16, 16.0}) {
        const PlaneGrid g = PlaneGrid::over(c.x0, c.x1, c.y0, c.y1, cells, aspect);
        EXPECT_GE(g.nx(), 1u) << c.what;
        EXPECT_GE(g.ny(), 1u) << c.what;
        // The slack over the asked number leaves room for rounding to whole columns and rows: with
        // cells = 1 up to 4 cells pass.
        EXPECT_LE(g.size(), 2 * cells + 2) << c.what;
        // Points off the grid, infinite or NaN must still get an index below size(), so that it
        // can be used on an array of that many cells.
        for (double x : {c.x0, c.x1, 0.0, -kInf, kInf, nan})
          for (double y : {c.y0, c.y1, 0.0, -kInf, kInf, nan})
            EXPECT_LT(g.cell(x, y), g.size()) << c.what;
        // Every cell near a line through the extent is a real cell.
        g.for_cells_near_line(std::sqrt(0.5), std::sqrt(0.5), 0, 1e-4,
                              [&](std::size_t cell) { EXPECT_LT(cell, g.size()) << c.what; });
      }
    }
  }
}

// Cells as wide over high as asked, about as many as asked, over rectangles of either shape.
TEST(PlaneGridShape, CellsTakeTheAskedAspect) {
  struct Case {
    double width, height;
    std::size_t cells;
    double aspect;
  };
  // For 300 x 50 with 1000 cells at aspect 16, a cell covers 15 units of area, about 15.5 wide and
  // 0.97 high, which asks for some 19.4 columns and 51.6 rows.
  const Case cases[] = {{100, 100, 400, 1},  {100, 100, 400, 4},        {100, 100, 400, 0.25},
                        {300, 50, 1000, 16}, {50, 300, 1000, 1.0 / 16}, {300, 50, 1000, 0.5}};
  for (const Case& c : cases) {
    const PlaneGrid g = PlaneGrid::over(0, c.width, 0, c.height, c.cells, c.aspect);
    // The cell's sides are worked out from the counts. Their ratio is compared in logarithms, so a
    // cell 1.3 times too wide counts the same as one 1.3 times too narrow.
    const double w = c.width / static_cast<double>(g.nx());
    const double h = c.height / static_cast<double>(g.ny());
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                             ", aspect " + std::to_string(c.aspect);
    // Whole counts of cells round the shape: within a factor of 1.3 here.
    EXPECT_NEAR(std::log(w / h), std::log(c.aspect), std::log(1.3)) << what;
    // A fifth either way is allowed: 320 to 480 cells when 400 are asked.
    EXPECT_NEAR(static_cast<double>(g.size()), static_cast<double>(c.cells), 0.2 * c.cells) << what;
    // A cell still holds the points of its own rectangle.
    EXPECT_EQ(g.cell(0.5 * w, 0.5 * h), 0u) << what;
    // With the check above, this pins the numbering: cell 0 lies at the low corner and the last
    // cell at the opposite one.
    EXPECT_EQ(g.cell(c.width - 0.5 * w, c.height - 0.5 * h), g.size() - 1) << what;
  }
}

// Lays out a job of one face (1, 2, 3), the vertices (0, 0, 1) and (1, 0, 1), then the caller's
// third vertex and single point. The order must match what read_scene reads.
std::vector<std::byte> scene_bytes(std::vector<double> vertex, std::vector<double> point) {
  std::vector<std::byte> b;
  for (std::int32_t v : {1, 2, 3}) append_int32(b, v);
  for (int k = 0; k < 2; ++k)
    for (double v : {double(k), 0.0, 1.0}) append_real8(b, v);
  for (double v : vertex) append_real8(b, v);
  for (double v : point) append_real8(b, v);
  return b;
}

TEST(ReadScene, VerticesBeyondTheSceneBoundAndNonFiniteCoordinatesAreRefused) {
  struct Case {
    const char* what;
    std::vector<double> vertex, point;
    bool ok;
  };
  const double nan = std::nan("");
  // The bound itself is allowed, and the next double above it (an eighth more) is not. Vertices
  // are held to the bound while points need only be finite, so 1e308 passes in a point though
  // 1e155 fails in a vertex.
  const Case cases[] = {{"ordinary", {0, 1, 1}, {0, 0, 0}, true},
                        {"at the bound", {kMaxCoordinate, -kMaxCoordinate, 1},
                         {-kMaxCoordinate, kMaxCoordinate, 0}, true},
                        {"vertex just beyond", {0, std::nextafter(kMaxCoordinate, kInf), 1},
                         {0, 0, 0}, false},
                        {"vertex at 1e155", {1e155, 0, 1}, {0, 0, 0}, false},
                        {"points at +-1e308", {0, 1, 1}, {-1e308, 1e308, 0}, true},
                        {"vertex at +inf", {kInf, 0, 1}, {0, 0, 0}, false},
                        {"vertex NaN", {0, nan, 1}, {0, 0, 0}, false},
                        {"point at z = -inf", {0, 1, 1}, {0, 0, -kInf}, false},
                        {"point NaN", {0, 1, 1}, {nan, 0, 0}, false}};
  for (const Case& c : cases) {
    JobReader reader(scene_bytes(c.vertex, c.point));
    SceneInput scene;
    // The counts are 3 vertices, 1 face and 1 point with nothing trailing, which is exactly what
    // scene_bytes wrote.
    EXPECT_EQ(read_scene(reader, 3, 1, 1, 0, scene), c.ok) << c.what;
  }
}

}  // namespace
}  // namespace gn::tools
