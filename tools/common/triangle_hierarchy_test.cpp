#include "tools/common/triangle_hierarchy.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/common/clip.hpp"
#include "tools/common/synthetic_town.hpp"

namespace gn::tools {
namespace {

// FNV-1a over bytes, continuing from h.
std::uint64_t add_bytes(std::uint64_t h, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

constexpr std::uint64_t kFnvStart = 1469598103934665603ull;

// A digest of the hierarchy's tables: nodes, items and item boxes.
std::uint64_t digest(const TriangleHierarchy& tree) {
  std::uint64_t h = add_bytes(kFnvStart, tree.nodes().data(), tree.nodes().size_bytes());
  h = add_bytes(h, tree.items().data(), tree.items().size_bytes());
  return add_bytes(h, tree.item_boxes().data(), tree.item_boxes().size_bytes());
}

// The triangles of a synthetic town; `signed_zeros` turns every ground corner's height into
// -0.0 on odd faces, so that the boxes' lower bounds meet both zeros (the first one met in
// a subtree's order gives its sign to the node's box).
std::vector<Triangle> town_triangles(int boxes, bool signed_zeros) {
  SyntheticTownSpec layout;
  layout.boxes = boxes;
  const SceneInput s = synthetic_town(layout);
  std::vector<Triangle> tris;
  clip_scene_at_height(s.faces, s.X, s.Y, s.Z, 0, tris);
  if (signed_zeros)
    for (std::size_t k = 1; k < tris.size(); k += 2)
      for (Vec3& v : tris[k].v)
        if (v.z == 0) v.z = -0.0;
  return tris;
}

// The digests of the tables the hierarchy has always built (taken from the serial median
// build before its memory and tasks were reworked): a town small enough to be built
// serially and one whose top subtrees are built as tasks.
struct Case {
  int boxes;
  bool signed_zeros;
  std::uint64_t want;
};
constexpr Case kCases[] = {
    {100, false, 1197825459016136564ull},
    {100, true, 14434376479072963700ull},
    {30000, false, 4422380671961942104ull},
    {30000, true, 9607767003725782616ull},
};

// The same tables on one thread and on several. On several threads the item boxes are
// first asked for by all threads at once.
TEST(TriangleHierarchy, TablesAreByteForByteTheSerialBuildsOnAnyThreads) {
  const int all = omp_get_max_threads();
  for (const Case& c : kCases) {
    const std::vector<Triangle> tris = town_triangles(c.boxes, c.signed_zeros);
    for (const int threads : {1, std::max(all, 4)}) {
      omp_set_num_threads(threads);
      const TriangleHierarchy tree(tris);
      std::vector<std::uint64_t> seen;  // each thread's digest of the item boxes it was given
      if (threads > 1) {
#pragma omp parallel
        {
#pragma omp single
          seen.resize(static_cast<std::size_t>(omp_get_num_threads()));
          const std::span<const float> boxes = tree.item_boxes();
          seen[static_cast<std::size_t>(omp_get_thread_num())] =
              add_bytes(kFnvStart, boxes.data(), boxes.size_bytes());
        }
        const std::span<const float> boxes = tree.item_boxes();
        for (const std::uint64_t d : seen)
          EXPECT_EQ(d, add_bytes(kFnvStart, boxes.data(), boxes.size_bytes()));
      }
      EXPECT_EQ(digest(tree), c.want)
          << c.boxes << " boxes, signed zeros " << c.signed_zeros << ", " << threads << " threads";
    }
  }
  omp_set_num_threads(all);
}

// Built by the tasks of a team while another task of the same team keeps a thread busy (as
// a tool's setup runs beside it), the tables are the same.
TEST(TriangleHierarchy, TablesBuiltInACallersTeamAreTheSerialBuilds) {
  for (const Case& c : kCases) {
    const std::vector<Triangle> tris = town_triangles(c.boxes, c.signed_zeros);
    std::optional<TriangleHierarchy> tree;
    double busy = 0;
#pragma omp parallel num_threads(std::max(omp_get_max_threads(), 4))
#pragma omp master
    {
#pragma omp task shared(busy)
      for (int i = 0; i < 1000000; ++i) busy += std::sqrt(static_cast<double>(i));
#pragma omp task shared(tree, tris)
      tree.emplace(tris, TriangleHierarchy::InTeam{});
#pragma omp taskwait
    }
    EXPECT_GT(busy, 0);
    EXPECT_EQ(digest(*tree), c.want) << c.boxes << " boxes, signed zeros " << c.signed_zeros;
  }
}

}  // namespace
}  // namespace gn::tools
