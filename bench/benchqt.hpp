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
#include <chrono>
#include <memory>
#include <vector>

#include "platform/graphics/qt/axesview.hpp"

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

// Runs `work` (the model's share of a step), then what the event loop does next (the
// drawing); adds the seconds of each to `model` and `picture`.
template <class Work>
void timedstep(Work&& work, double& model, double& picture) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  work();
  const auto t1 = clock::now();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const auto t2 = clock::now();
  model += std::chrono::duration<double>(t1 - t0).count();
  picture += std::chrono::duration<double>(t2 - t1).count();
}

// An axes drawn alone in a widget of w x h pixels, shown: the widget owns the view.
struct ShownAxes {
  std::unique_ptr<QWidget> area;
  hgqt::AxesView* view = nullptr;
};
inline ShownAxes showaxes(hg::Handle ax, int w, int h) {
  ShownAxes s{std::make_unique<QWidget>()};
  s.area->resize(w, h);
  s.view = static_cast<hgqt::AxesView*>(hgqt::create_axes_view(ax, s.area.get()));
  s.area->show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  return s;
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
