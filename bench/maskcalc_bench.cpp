// Sky masks at the highest precision the program asks for (36) on a scene of 50,000 faces:
// the output (about 40 kB per kept triangle) is streamed, so memory stays at the size of
// the scene; the peak resident size is reported. With shown = 1, as the window asks for it:
// the triangles that show straight on the chart written as one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "tools/common/synthetic_town.hpp"
#include "tools/maskcalc/maskcalc.hpp"

namespace {

struct CountingSink final : gn::maskcalc::MaskSink {
  std::uint64_t bytes = 8;  // the counts, written over when given again
  void counts(std::int32_t, std::int32_t) override {}
  void vertices(std::span<const double> v) override { bytes += 8 * v.size(); }
  void triangles(std::span<const std::int32_t> t) override { bytes += 4 * t.size(); }
};

void BM_MaskcalcTown(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const auto p = static_cast<std::int32_t>(state.range(1));
  const auto write = state.range(2) ? gn::maskcalc::write_shown_mask : gn::maskcalc::write_mask;
  const auto town =
      gn::tools::synthetic_town({.boxes = boxes, .block = 30, .point_spacing = 30, .seed = 3});
  // Rows of three relative to a view point in the middle of the town, at eye height.
  const double vx = town.PX[town.PX.size() / 2], vy = town.PY[town.PY.size() / 2], vz = 1.5;
  std::vector<double> rows;
  for (std::size_t i = 0; i < town.X.size(); ++i)
    rows.insert(rows.end(), {town.X[i] - vx, town.Y[i] - vy, town.Z[i] - vz});
  std::uint64_t bytes = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto cut = gn::maskcalc::cut_at_view_point(town.faces, rows, false);
    CountingSink sink;
    if (!write(cut.kept, p, gn::maskcalc::Projection::stereographic, sink)) {
      state.SkipWithError("counts refused");
      break;
    }
    bytes = sink.bytes;
    kept = cut.kept.size();
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["faces"] = double(town.faces.size() / 3);
  state.counters["kept"] = double(kept);
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["peak_RSS_MB"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_MaskcalcTown)
    ->ArgNames({"boxes", "p", "shown"})
    ->Args({5000, 10, 0})
    ->Args({5000, 10, 1})
    ->Args({5000, 36, 0})
    ->Args({5000, 36, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
