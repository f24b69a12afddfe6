// Copies of large numeric values share their storage until one side writes: a copy costs
// the same for 1 thousand and 10 million elements, and the first write pays one array copy.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime/value.hpp"

namespace {

rt::Value big_value(std::size_t n) {
  return rt::Value::column(std::vector<double>(n, 1.5));
}

void BM_ValueCopy(benchmark::State& state) {
  const rt::Value v = big_value(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rt::Value copy = v;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ValueCopy)->Arg(1000)->Arg(1000000)->Arg(10000000);

void BM_ValueMove(benchmark::State& state) {
  rt::Value v = big_value(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rt::Value moved = std::move(v);
    benchmark::DoNotOptimize(moved);
    v = std::move(moved);
  }
}
BENCHMARK(BM_ValueMove)->Arg(10000000);

// Reference: what a deep copy of the same numbers costs.
void BM_VectorCopy(benchmark::State& state) {
  const std::vector<double> v(static_cast<std::size_t>(state.range(0)), 1.5);
  for (auto _ : state) {
    std::vector<double> copy = v;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_VectorCopy)->Arg(1000)->Arg(1000000)->Arg(10000000);

// A copy that is then written: the write detaches once.
void BM_ValueCopyThenWrite(benchmark::State& state) {
  const rt::Value v = big_value(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rt::Value copy = v;
    copy.mutable_data()[0] = 2.0;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ValueCopyThenWrite)->Arg(1000000);

}  // namespace
