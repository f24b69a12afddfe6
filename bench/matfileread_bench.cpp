// Reading MAT-files of the shapes that cost the most per byte of file, each at three sizes or
// more: the time and the peak of heap memory must grow with what the file holds once inflated,
// not with what it declares, and a compressed array larger than the memory the program may use
// is refused before it is inflated. Counters: the file's size (file_kB), the peak of heap
// bytes during one read (peak_MB) and whether the file was read (read = 1) or refused (0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/heappeak.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/testdata/matfile_shapes.hpp"

namespace {

namespace fs = std::filesystem;
namespace shape = gn_test::matshape;

template <class Make>
void read_shape(benchmark::State& state, Make make) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  const fs::path file =
      fs::temp_directory_path() / ("gn_matread_bench_" + std::to_string(::getpid()) + ".mat");
  std::uint64_t size = 0;
  {
    const shape::Bytes bytes = make(n);
    size = bytes.size();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  }
  bool read = false;
  std::int64_t peak = 0;
  for (auto _ : state) {
    const gn::bench::HeapPeak heap;
    try {
      const rt::Value v = rt::matfile::load(file);
      benchmark::DoNotOptimize(v);
      read = true;
    } catch (const rt::matfile::Error&) {
      read = false;
    }
    peak = std::max(peak, heap.bytes());
  }
  fs::remove(file);
  state.counters["file_kB"] = static_cast<double>(size) / 1024;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["read"] = read ? 1 : 0;
}

constexpr std::int64_t M = 1 << 20;

// A cell of n empty cells, compressed (8 bytes each once inflated, 16 once read).
BENCHMARK_CAPTURE(read_shape, EmptyCells, [](std::uint64_t n) { return shape::empty_cells(n); })
    ->Arg(1 * M)
    ->Arg(4 * M)
    ->Arg(16 * M)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A double array of n elements stored as int8, compressed (100 MB to 600 MB of doubles).
BENCHMARK_CAPTURE(read_shape, Int8Doubles, [](std::uint64_t n) { return shape::int8_doubles(n); })
    ->Arg(12 * M)
    ->Arg(40 * M)
    ->Arg(75 * M)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A compressed double array of n x n elements whose stream holds its head only: refused before
// anything is inflated once its values pass the memory the program may use.
BENCHMARK_CAPTURE(read_shape, DeclaredOnly,
                  [](std::uint64_t n) {
                    return shape::declared_only(std::uint32_t(n), std::uint32_t(n));
                  })
    ->Arg(1 << 10)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A struct of n fields, plain and compressed.
BENCHMARK_CAPTURE(read_shape, ManyFields,
                  [](std::uint64_t n) { return shape::many_fields(n); })
    ->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(read_shape, ManyFieldsCompressed,
                  [](std::uint64_t n) { return shape::many_fields(n, true); })
    ->Arg(100000)->Arg(300000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
// A 1000 x n struct array of one field, compressed.
BENCHMARK_CAPTURE(read_shape, StructArray,
                  [](std::uint64_t n) { return shape::struct_array(1000, static_cast<std::uint32_t>(n)); })
    ->Arg(250)->Arg(1000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
// n scalar variables.
BENCHMARK_CAPTURE(read_shape, ManyVariables,
                  [](std::uint64_t n) { return shape::many_variables(n); })
    ->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
// A compressed scalar whose stream runs on with n megabytes of zeros.
BENCHMARK_CAPTURE(read_shape, ZerosPastTheEnd,
                  [](std::uint64_t n) { return shape::zeros_past_end(n); })
    ->Arg(1024)->Arg(2560)->Arg(10240)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
