// Opening models that Octave saved compressed (its `save -v7`, MATLAB's default form): the
// program writes each model, Octave loads it and saves it again with -v7, and the reading of
// that file is timed beside Octave's own `load` of it. Models: n prisms; a town of STL
// triangles with a map of measuring points; a measuring mesh whose map values are all 0.
// Before anything is timed, the model and Octave's copy are each opened in the program's main
// window as a user opens a model: a file the program refuses is no model, and the benchmark
// stops with the reader's reason.
// Counters: the sizes of the program's file and Octave's (MB), the peak of heap bytes of the
// read (peak_MB) and Octave's load in seconds (octave_s).
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"). With "--write <folder>" the
// program writes the models and Octave's files there, checks that each opens, and runs no
// benchmark, for measuring both readers from outside (/usr/bin/time -v).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "app/modelopen.hpp"
#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "bench/heappeak.hpp"
#include "bench/prismsmodel.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/stlobject.hpp"

namespace {

namespace fs = std::filesystem;
using gn::bench::MainWindowRun;

// Writes the main window's model to `file` with its horizontal measuring mesh made, as a user
// makes one, over the square [0, side - 1]^2, then meshed again by the program at 1 m (side x
// side points) and given the map values value(i) at point i.
void writegridmesh(const MainWindowRun& run, std::size_t side, const fs::path& file,
                   const std::function<double(std::size_t)>& value) {
  const double s = double(side - 1);
  gn::createhorizontalmesh(run.fig, rt::Matrix({{0, 0}, {s, 0}, {s, s}, {0, s}}).to_value());
  rt::Value model = gn::modelcontent(run.fig, file.string());
  rt::Value objects = model.field("propOBJ");
  for (std::size_t k = 0; k < objects.numel(); ++k) {
    rt::Value rec = objects.cell_at(k);
    if (rec.field("type").str() != "Hmesh") continue;
    rec.set_field("size", 1.0);
    gn::meshhorizontalmesh(rec);
    std::vector<double> v(rec.field("X").numel());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = value(i);
    rec.set_field("cdata", rt::Value::column(v));
    objects.set_cell(k, rec);
  }
  model.set_field("propOBJ", objects);
  gn::writemodel(file, model);
}

// Writes the model `name`, made in the main window of `run`, into `folder` as <name>.gnomara.
fs::path writemodel(const MainWindowRun& run, const std::string& name, const fs::path& folder) {
  const fs::path file = folder / (name + ".gnomara");
  if (name.rfind("prisms", 0) == 0) {
    fs::copy_file(gn::bench::prismsmodel(run, std::stoul(name.substr(6))), file,
                  fs::copy_options::overwrite_existing);
  } else if (name == "stltown") {  // 10^6 triangles, a map of 10^5 points (sun hours)
    gn::createstl(run.fig, gn::bench::townimport(1000000), "create");
    writegridmesh(run, 317, file, [](std::size_t i) { return double((i * 7) % 49) / 4; });
  } else {  // "zeromesh": a mesh of 4 10^6 points whose map values are all 0
    writegridmesh(run, 2000, file, [](std::size_t) { return 0.0; });
  }
  gn::bench::settle_all();
  return file;
}

// The text of every message box shown while the program waits for it to be closed, each box
// closed once read: an opening refused shows its reason in an error box and waits.
class BoxReader : public hg::EventLoop {
 public:
  BoxReader() : inner_(hg::event_loop()) { hg::set_event_loop(this); }
  ~BoxReader() override { hg::set_event_loop(&inner_); }
  BoxReader(const BoxReader&) = delete;
  BoxReader& operator=(const BoxReader&) = delete;

  void process_events() override { inner_.process_events(); }
  void sleep(double seconds) override { inner_.sleep(seconds); }
  void run_until(const std::function<bool()>& done, std::string_view what) override {
    for (hg::Handle text : hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}})) {
      for (const std::string& line : hg::get(text, "String").cellstr_items())
        said += (said.empty() ? "" : " ") + line;
      hg::delete_object(hg::ancestor_figure(text));
    }
    if (!done()) inner_.run_until(done, what);
  }

  std::string said;

 private:
  hg::EventLoop& inner_;
};

// Why the program does not open `file` as a model, opened in the main window of `run` as a
// user opens one (version check, window keys, every object record checked and made again);
// "" when it opens.
std::string refusal(const MainWindowRun& run, const fs::path& file) {
  hg::setappdata(run.fig, "SaveStatus", rt::Value(1.0));  // nothing to ask about
  BoxReader boxes;
  const bool opened = gn::gnomaraopen(run.fig, file.string()) == 0;
  gn::bench::settle_all();
  if (opened) return "";
  return boxes.said.empty() ? "not read (the console says why)" : boxes.said;
}

fs::path octave() {
  return "/usr/bin/octave-cli";
}

// Runs `code` in Octave; returns what it wrote into the file named by the variable `out`.
std::string runoctave(const std::string& code, const fs::path& scratch) {
  const fs::path out = scratch.string() + ".txt";
  rt::sys::run_program(octave(), {"--no-gui", "--norc", "--quiet", "--eval",
                                  "out = '" + out.string() + "'; " + code});
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  fs::remove(out);
  return text;
}

// Octave loads `from` and saves its variables with -v7 into `to`.
void octavecompressed(const fs::path& from, const fs::path& to) {
  runoctave(
      "s = load('" + from.string() + "'); save('-v7', '" + to.string() + "', '-struct', 's');", to);
}

// Seconds of Octave's `load` of `file`; -1 when it did not report.
double octaveload(const fs::path& file) {
  const std::string said = runoctave("t = tic; load('" + file.string() +
                                         "'); f = fopen(out, 'w'); fprintf(f, '%g', toc(t)); "
                                         "fclose(f);",
                                     file);
  return said.empty() ? -1 : std::stod(said);
}

// The model `name` and Octave's -v7 copy of it, written into `folder` in the main window of
// `run`, each checked to open there; the refusal of the first that does not, else "".
struct Written {
  fs::path ours, theirs;
  std::string refused;
};
Written writeandcheck(const MainWindowRun& run, const std::string& name, const fs::path& folder) {
  Written w;
  w.ours = writemodel(run, name, folder);
  w.theirs = folder / (name + "_v7.mat");
  octavecompressed(w.ours, w.theirs);
  for (const fs::path& file : {w.ours, w.theirs})
    if (const std::string why = refusal(run, file); !why.empty()) {
      w.refused = file.string() + " does not open as a model: " + why;
      break;
    }
  return w;
}

void BM_OpenOctaveCompressed(benchmark::State& state, const std::string& name) {
  if (!fs::exists(octave())) return state.SkipWithError("octave-cli is not installed");
  const fs::path dir = rt::sys::temp_name("octavemodels");
  fs::create_directories(dir);
  Written w;
  {
    const MainWindowRun run;
    w = writeandcheck(run, name, dir);
  }
  if (!w.refused.empty()) {
    fs::remove_all(dir);
    std::fprintf(stderr, "%s\n", w.refused.c_str());
    return state.SkipWithError(w.refused.c_str());
  }
  // What the window made and freed goes back to the system: the reading starts from a heap as
  // a program's first opening finds it.
  malloc_trim(0);
  const double octave_s = octaveload(w.theirs);
  std::int64_t peak = 0;
  std::size_t variables = 0;
  for (auto _ : state) {
    const gn::bench::HeapPeak heap;
    try {
      variables = rt::matfile::load(w.theirs).field_names().size();
    } catch (const rt::matfile::Error& e) {
      state.SkipWithError(e.what());
    }
    peak = std::max(peak, heap.bytes());
  }
  state.counters["file_MB"] = double(fs::file_size(w.ours)) / 1e6;
  state.counters["v7_MB"] = double(fs::file_size(w.theirs)) / 1e6;
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["octave_s"] = octave_s;
  state.counters["variables"] = double(variables);
  fs::remove_all(dir);
}

const char* const kModels[] = {"prisms5000", "prisms7000", "prisms10000", "stltown", "zeromesh"};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc == 3 && std::string(argv[1]) == "--write") {
    for (const char* name : kModels) {
      const MainWindowRun run;
      const Written w = writeandcheck(run, name, argv[2]);
      if (!w.refused.empty()) {
        std::fprintf(stderr, "%s\n", w.refused.c_str());
        return 1;
      }
    }
    return 0;
  }
  for (const char* name : kModels)
    benchmark::RegisterBenchmark((std::string("BM_OpenOctaveCompressed/") + name).c_str(),
                                 BM_OpenOctaveCompressed, std::string(name))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
