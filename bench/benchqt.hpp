// What the benchmarks of shown windows share: letting Qt deliver what is pending, waiting for a
// window to be exposed, and the median and 90th percentile of timed steps.
#pragma once

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <vector>

namespace gn::bench {

inline void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

inline bool exposed(QWidget* w) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    settle();
    if (w->windowHandle() && w->windowHandle()->isExposed()) return true;
  }
  return false;
}

// median_ms and p90_ms of the step times t (milliseconds).
inline void report(benchmark::State& state, std::vector<double> t) {
  if (t.empty()) return;
  std::sort(t.begin(), t.end());
  state.counters["median_ms"] = t[t.size() / 2];
  state.counters["p90_ms"] = t[t.size() * 9 / 10];
}

}  // namespace gn::bench

// The main of a benchmark program whose windows need the Qt application.
#define GN_QT_BENCHMARK_MAIN()           \
  int main(int argc, char** argv) {      \
    QApplication app(argc, argv);        \
    benchmark::Initialize(&argc, argv);  \
    benchmark::RunSpecifiedBenchmarks(); \
    benchmark::Shutdown();               \
    return 0;                            \
  }
