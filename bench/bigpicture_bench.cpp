// A scanned plan added as an image object, at the sizes users meet: 7000 x 5000 pixels (an A4
// sheet at 600 dpi) and 8000 x 8000 (the most a picture may hold). "Scaling" times the file read
// into the scaling window until that window has drawn the picture; "Object" times the image
// object entering the model until the plan and the 3D view of the main window have drawn it.
// peak_MB is the most memory the process held during a step (resident, so the graphics
// library's copies count too), above_MB that less what it held before the step. Run under a
// display (xvfb-run -a -s "-screen 0 1600x1200x24"; software OpenGL there).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <QtCore/QElapsedTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "app/dispatcher.hpp"
#include "app/objectsmenu.hpp"
#include "app/startup.hpp"
#include "bench/benchqt.hpp"
#include "bench/benchwindow.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "objectedit/readimage.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/session.hpp"
#include "scene/image.hpp"

namespace {

using gn::bench::settle;

// Kilobytes of a line of /proc/self/status ("VmHWM:", "VmRSS:").
double status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word)
    if (word == key) {
      double kb = 0;
      in >> kb;
      return kb;
    }
  return NAN;
}

// The peak of resident memory starts again from what is resident now.
void restart_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A plan-like picture file of w x h pixels: white paper, a grid, two coloured blocks and a
// diagonal (a PNG of about a megabyte), made once per size in a private folder.
class Plans {
 public:
  Plans() {
    char tmpl[] = "/tmp/gnomara-bench-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~Plans() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;
  const std::string& file(int w, int h) {
    auto it = files_.find({w, h});
    if (it != files_.end()) return it->second;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      p.setPen(QPen(Qt::black, 2));
      for (int x = 0; x < w; x += 100) p.drawLine(x, 0, x, h);
      for (int y = 0; y < h; y += 100) p.drawLine(0, y, w, y);
      p.fillRect(w / 10, h / 10, w / 4, h / 6, QColor(255, 0, 0));
      p.fillRect(2 * w / 3, 3 * h / 4, w / 4, h / 6, QColor(0, 0, 255));
      p.setPen(QPen(QColor(0, 160, 0), 12));
      p.drawLine(0, 0, w, h);
    }
    const std::string f =
        (dir_ / ("plan" + std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
    img.save(QString::fromStdString(f));
    return files_.emplace(std::make_pair(w, h), f).first->second;
  }

 private:
  std::filesystem::path dir_;
  std::map<std::pair<int, int>, std::string> files_;
};

Plans& plans() {
  static Plans p;
  return p;
}

// The program's main window, shown, on a fresh model.
struct Program {
  gn::bench::MainWindowRun run;
  hg::Handle fig = run.fig;
  bool ready = false;

  Program() {
    settle();
    QWidget* w = run.session->window(fig);
    if (!w || !gn::bench::exposed(w)) return;
    settle();
    ready = true;
  }
  ~Program() {
    if (hg::ishandle(fig)) hg::setappdata(fig, "SaveStatus", 1.0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

std::uint64_t frames_of(hg::Handle ax) {
  for (const hgqt::AxesView* v : hgqt::axes_views())
    if (v->axes() == ax) return v->frames_shown();
  return 0;
}

// Lets the event loop run until every axes of `axes` has shown a frame more than `before`
// counts (a minute at the most); false when one has not.
bool drawn(const std::vector<hg::Handle>& axes, const std::vector<std::uint64_t>& before) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 60000) {
    settle();
    bool all = true;
    for (std::size_t k = 0; k < axes.size(); ++k) all = all && frames_of(axes[k]) > before[k];
    if (all) return true;
  }
  return false;
}

struct Peak {
  double before_kb = status_kb("VmRSS:");
  Peak() { restart_peak(); }
  void report(benchmark::State& state) const {
    const double peak = status_kb("VmHWM:");
    state.counters["peak_MB"] = benchmark::Counter(peak / 1024, benchmark::Counter::kAvgIterations);
    state.counters["above_MB"] =
        benchmark::Counter((peak - before_kb) / 1024, benchmark::Counter::kAvgIterations);
  }
};

hg::Handle scaling_axes() {
  const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraS")}});
  if (w.size() != 1) return NAN;
  const std::vector<hg::Handle> ax = hg::findobj(w[0], {{"Type", rt::Value("axes")}});
  return ax.size() == 1 ? ax[0] : NAN;
}

void BM_Scaling(benchmark::State& state) {
  const std::string& file =
      plans().file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Program prog;
  if (!prog.ready) {
    state.SkipWithError("no main window");
    return;
  }
  for (auto _ : state) {
    const Peak peak;
    bool closed = false;
    gn::readimage(prog.fig, file, [&](const gn::ImageChoice&) { closed = true; });
    const hg::Handle ax = scaling_axes();
    if (std::isnan(ax) || !drawn({ax}, {0})) {
      state.SkipWithError("the scaling window did not draw");
      return;
    }
    peak.report(state);
    state.PauseTiming();
    hg::delete_object(hg::get(ax, "Parent").scalar());
    settle();
    if (!closed) state.SkipWithError("the scaling window did not close");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Scaling)
    ->Args({7000, 5000})
    ->Args({8000, 8000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_Object(benchmark::State& state) {
  const std::string& file =
      plans().file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Program prog;
  if (!prog.ready) {
    state.SkipWithError("no main window");
    return;
  }
  const hg::Handle ax2 = hg::getappdata(prog.fig, "axes2D").scalar();
  const hg::Handle ax3 = hg::getappdata(prog.fig, "axes3D").scalar();
  for (auto _ : state) {
    state.PauseTiming();
    rt::Value M = gn::picturematrix(file);
    const std::vector<std::uint64_t> before{frames_of(ax2), frames_of(ax3)};
    state.ResumeTiming();
    const Peak peak;
    gn::createimage(prog.fig, M, 0.01, "plan");
    M = rt::Value();
    gn::updateobjectsmenu(prog.fig);
    if (!drawn({ax2, ax3}, before)) {
      state.SkipWithError("the views did not draw the image");
      return;
    }
    peak.report(state);
    state.PauseTiming();
    for (hg::Handle h : hg::findall(prog.fig, {{"Tag", rt::Value("Image")}})) hg::delete_object(h);
    settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Object)
    ->Args({7000, 5000})
    ->Args({8000, 8000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

GN_QT_BENCHMARK_MAIN();
