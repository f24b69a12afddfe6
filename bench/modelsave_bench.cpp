// Saving a model of many prisms, and GNU Octave's save of the same variables as the yardstick.
// BM_SaveModelOfPrisms is the whole save of the main window (its snapshot of the model and the
// file); BM_SaveModelFile writes the same variables through rt::matfile::save alone, and
// BM_SaveModelFileWithTheLibrary as the MAT library wrote them before (staged in memory, the
// bytes read back to be checked, then copied beside the file and renamed), side by side.
// Each runs five saves of a model of 10^3, 3*10^3 and 10^4 prisms; counters: the objects, the
// fastest and the median save in seconds, milliseconds per object, the file's size, and for
// the whole save Octave's fastest of three `save -v6` and `save -v7` of the variables of the
// file we wrote (loaded first, only the save timed) with our fastest over Octave's -v6.
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "bench/benchwindow.hpp"
#include "bench/prismsmodel.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matfile_level5.hpp"
#include "platform/runtime/matfile_libwrite_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"

namespace {

namespace fs = std::filesystem;
using gn::bench::settle_all;

constexpr int kSaves = 5;

// A main window holding the opened model of n prisms, and a file name to save it under.
struct OpenModel {
  gn::bench::MainWindowRun run;
  std::string saved;

  explicit OpenModel(benchmark::State& state) {
    const std::string file = gn::bench::prismsmodel(run, static_cast<std::size_t>(state.range(0)));
    hg::setappdata(run.fig, "SaveStatus", rt::Value(1.0));
    if (gn::gnomaraopen(run.fig, file) != 0) state.SkipWithError("the model did not open");
    settle_all();
    saved = (fs::path(run.home.str()) / "saved.gnomara").string();
  }
  // The variables a save of the window writes.
  rt::matfile::Variables variables() const {
    const rt::Value model = gn::modelcontent(run.fig, saved);
    rt::matfile::Variables vars;
    for (const char* name : gn::kModelVariables) vars.emplace_back(name, model.field(name));
    return vars;
  }
};

// Times kSaves runs of `save` writing `file` (one benchmark iteration) and sets the counters.
void time_saves(benchmark::State& state, const std::string& file,
                const std::function<void()>& save) {
  std::vector<double> seconds;
  for (auto _ : state) {
    for (int i = 0; i < kSaves; ++i) {
      const auto start = std::chrono::steady_clock::now();
      save();
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetIterationTime(seconds.back());
  }
  std::sort(seconds.begin(), seconds.end());
  const double n = double(state.range(0));
  state.counters["objects"] = n;
  state.counters["min_s"] = seconds.front();
  state.counters["median_s"] = seconds[seconds.size() / 2];
  state.counters["ms_per_object"] = 1e3 * seconds.front() / n;
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}

fs::path octave() {
  for (const char* p : {"/usr/bin/octave-cli", "/usr/local/bin/octave-cli"})
    if (fs::exists(p)) return p;
  return {};
}

// Octave's fastest of three saves of the file's variables as -v6 and as -v7, in seconds;
// {0, 0} without Octave.
std::pair<double, double> octave_saves(const fs::path& file) {
  if (octave().empty()) return {0, 0};
  const fs::path dir = file.parent_path();
  std::ofstream(dir / "octave_save.m")
      << "s = load('" << file.filename().string() << "', '-mat');\n"
      << "t6 = inf; t7 = inf;\n"
         "for i = 1:3\n"
         "  tic; save('-v6', 'o6.mat', '-struct', 's'); t6 = min(t6, toc);\n"
         "  tic; save('-v7', 'o7.mat', '-struct', 's'); t7 = min(t7, toc);\n"
         "end\n"
         "fid = fopen('octave_times.txt', 'w'); fprintf(fid, '%.6f %.6f\\n', t6, t7); fclose(fid);\n";
  rt::sys::run_program(octave(),
                       {"--no-gui", "--norc", "--quiet", "--no-window-system", "octave_save.m"}, dir);
  double t6 = 0, t7 = 0;
  std::ifstream(dir / "octave_times.txt") >> t6 >> t7;
  return {t6, t7};
}

// The main window's save of its model of n prisms.
void BM_SaveModelOfPrisms(benchmark::State& state) {
  OpenModel m(state);
  time_saves(state, m.saved, [&] {
    if (gn::gnomarasave(m.run.fig, m.saved) != 1) state.SkipWithError("the model was not saved");
    settle_all();
  });
  const auto [v6, v7] = octave_saves(m.saved);
  state.counters["octave_v6_s"] = v6;
  state.counters["octave_v7_s"] = v7;
  state.counters["ours_over_v6"] = v6 > 0 ? state.counters["min_s"] / v6 : 0;
}
BENCHMARK(BM_SaveModelOfPrisms)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// The file of the model's variables written by rt::matfile::save.
void BM_SaveModelFile(benchmark::State& state) {
  const OpenModel m(state);
  const rt::matfile::Variables vars = m.variables();
  time_saves(state, m.saved, [&] { rt::matfile::save(m.saved, vars); });
}
BENCHMARK(BM_SaveModelFile)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// The same file written by the MAT library, as the program wrote it before.
void BM_SaveModelFileWithTheLibrary(benchmark::State& state) {
  const OpenModel m(state);
  const rt::matfile::Variables vars = m.variables();
  time_saves(state, m.saved, [&] {
    const bool ok = rt::sys::write_atomically(m.saved, [&](const fs::path& temp) {
      gn_test::libwrite::save(temp, vars);
      std::ifstream in(temp, std::ios::binary);
      const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
      return rt::matfile::check_level5(bytes).problem.empty();
    });
    if (!ok) state.SkipWithError("the library's file was not written");
  });
}
BENCHMARK(BM_SaveModelFileWithTheLibrary)->Arg(1000)->Arg(3000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
