// A colour-map change on the main window showing a 100,000-face map: the map chosen as the
// colour-map chooser applies it (the window's map, its figure colour map, the colour bar
// redrawn, which also sets the colour limits), then what the event loop does next: the 3D
// view and the bar drawn again. Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"):
// the views draw with OpenGL. Counters: model_ms and redraw_ms, the two halves of a change.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "bench/benchqt.hpp"
#include "bench/benchwindow.hpp"
#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colortables.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/drawlist.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/axesfit.hpp"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// The 256 colours of a library map.
rt::Value expanded(const rt::Value& library, const char* name) {
  const rt::Matrix keys = rt::Matrix::from_value(library.field(name));
  rt::Matrix t(keys.cols, keys.rows);
  for (std::size_t r = 0; r < keys.rows; ++r)
    for (std::size_t c = 0; c < keys.cols; ++c) t(c, r) = keys(r, c);
  return gn::continuouscolormap(t).to_value();
}

// A map mesh of 224 x 224 squares (100,352 faces) with values at the corners of each face,
// drawn as a measuring mesh's map is (interpolated colours, unlit, no edges).
hg::Handle map_patch(hg::Handle ax) {
  constexpr std::size_t n = 224;
  rt::Matrix V((n + 1) * (n + 1), 3), F(2 * n * n, 3);
  std::vector<double> value(V.rows);
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i) {
      const std::size_t k = j * (n + 1) + i;
      V(k, 0) = double(i), V(k, 1) = double(j);
      value[k] = 8 + 4 * std::sin(double(i) / 20) * std::cos(double(j) / 30);
    }
  std::vector<double> corners;
  corners.reserve(3 * F.rows);
  std::size_t f = 0;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      for (const auto& tri :
           {std::array<std::size_t, 3>{a, b, d}, std::array<std::size_t, 3>{a, d, c}}) {
        for (std::size_t k = 0; k < 3; ++k) {
          F(f, k) = double(tri[k] + 1);
          corners.push_back(value[tri[k]]);
        }
        ++f;
      }
    }
  return hg::patch(ax, {{"Faces", F.to_value()},
                        {"Vertices", V.to_value()},
                        {"CData", rt::Value::matrix(3, F.rows, corners)},
                        {"FaceColor", "interp"},
                        {"EdgeColor", "none"},
                        {"FaceLighting", "none"}});
}

struct MapWindow : gn::bench::MainWindowRun {
  std::vector<rt::Value> maps;

  MapWindow() {
    const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
    map_patch(ax3);
    gn::axistight(ax3);  // as the scene does for every object it adds to the 3D view
    hg::set(ax3, {{"CameraTarget", rt::Value::row({112, 112, 0})},
                  {"CameraPosition", rt::Value::row({112, -150, 250})},
                  {"CameraUpVector", rt::Value::row({0, 0, 1})},
                  {"CameraViewAngle", 50.0}});
    const rt::Value library = gn::loadcolormaps();
    maps = {expanded(library, "GrayLevels"), expanded(library, "Blue2red")};
    gn::gnomaracolorbar(fig);
    session->window(fig);
    settle();
  }
  // One map applied as the chooser does it, then drawn.
  void change(const rt::Value& map, double& model, double& picture) {
    gn::bench::timedstep(
        [&] {
          hg::setappdata(fig, "ColorMap", map);
          hg::set(fig, "Colormap", map);
          gn::gnomaracolorbar(fig);
        },
        model, picture);
  }
};

void BM_ColormapChange(benchmark::State& state) {
  MapWindow w;
  std::size_t k = 0;
  double model = 0, picture = 0;
  for (int i = 0; i < 4; ++i) w.change(w.maps[k++ % 2], model, picture);
  model = picture = 0;
  for (auto _ : state) w.change(w.maps[k++ % 2], model, picture);
  const double n = static_cast<double>(state.iterations());
  state.counters["model_ms"] = 1e3 * model / n;
  state.counters["redraw_ms"] = 1e3 * picture / n;
}
BENCHMARK(BM_ColormapChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FigureColormapOnly(benchmark::State& state) {
  MapWindow w;
  std::size_t k = 0;
  double model = 0, picture = 0;
  auto step = [&] {
    gn::bench::timedstep([&] { hg::set(w.fig, "Colormap", w.maps[k++ % 2]); }, model, picture);
  };
  for (int i = 0; i < 4; ++i) step();
  model = picture = 0;
  for (auto _ : state) step();
  state.counters["redraw_ms"] = 1e3 * picture / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FigureColormapOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a change: the same view drawn again after a camera nudge, nothing rebuilt.
void BM_RedrawOnly(benchmark::State& state) {
  MapWindow w;
  const hg::Handle ax3 = hg::getappdata(w.fig, "axes3D").scalar();
  double model = 0, picture = 0;
  int k = 0;
  auto nudge = [&] {
    gn::bench::timedstep([&] { hg::set(ax3, "CameraViewAngle", 50.0 + 0.01 * (k++ % 2)); }, model,
                         picture);
  };
  for (int i = 0; i < 4; ++i) nudge();
  model = picture = 0;
  for (auto _ : state) nudge();
  state.counters["redraw_ms"] = 1e3 * picture / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RedrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map's draw item built from the model, as when the map is computed or opened (no display
// needed): its corners listed, coloured and shared between the faces around each vertex.
void BM_BuildMapItem(benchmark::State& state) {
  hg::reset();
  const hg::Handle ax = hg::axes(hg::figure());
  const hg::Handle p = map_patch(ax);
  hgqt::DrawList list(ax);
  for (auto _ : state) {
    list.invalidate(p);
    list.update();
  }
  state.counters["vertices"] = static_cast<double>(list.items()[0]->tri_rgba.size());
  hg::reset();
}
BENCHMARK(BM_BuildMapItem)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
