// The map tools against their Embree reference on synthetic towns: the same rays from the
// same points on the same number of threads, timed side by side. Prints a Markdown table of
// times, their ratio and the peak memory of each run, a row as each case ends.
//
//   town_ratios [--large] [--tris=N,...] [--points=N,...] [--grids=G,...] [--threads=T,...]
//               [--tools=NAME,...] [--steps-per-day=N] [--timeout=S] [--max-product=N]
//               [--street-town]
//   town_ratios --check [--tris=N --points=N]
//
// --street-town runs a town of 3,600 boxes (36,000 triangles) with 14,400 and 36,000 points
// along its streets instead of the sizes above (--large runs both), for sunmap's three
// projections unless --tools names others: a few triangles per point, where sunmap chooses
// between its two searches.
//
// Every run is a child process of its own, so that its peak memory is its own; a run that
// passes the timeout is stopped and shown as such. --check compares the verdicts of the
// tools with the reference's on a town instead (1,200 triangles and 2,000 points unless
// sizes are given), and fails when they differ on a ray that passes farther than a
// millimetre from every scene edge.
#include <omp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/town_check.hpp"
#include "bench/town_cases.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace {

using namespace gn;
using tools::SkyProjection;

struct ToolKind {
  const char* name;          // in the table
  const char* key;           // on the command line
  SkyProjection projection;  // of sunmap's sky grid; sunmap_proj draws the stereographic one
  // The reference finds each ray's first face in table order (every hit along the ray)
  // and adds the weights in that order, as the weighted chart does; otherwise it stops at
  // any hit.
  bool ordered = false;
};
constexpr ToolKind kTools[] = {{"sunmap -equ", "sunmap-equ", SkyProjection::Equivalent},
                               {"sunmap -ste", "sunmap-ste", SkyProjection::Stereographic},
                               {"sunmap -ort", "sunmap-ort", SkyProjection::Orthographic},
                               {"sunmap_proj", "sunmap_proj", SkyProjection::Stereographic},
                               // Weighted charts add the covered cells' weights in cell order.
                               {"sunmap_proj -equ", "sunmap_proj-equ", SkyProjection::Equivalent},
                               {"sunmap_proj -ort", "sunmap_proj-ort", SkyProjection::Orthographic},
                               // What adding them in table order, each cell's first face, costs.
                               {"sunmap_proj -equ, ordered reference", "sunmap_proj-equ-ordered",
                                SkyProjection::Equivalent, true},
                               {"energymap", "energymap", SkyProjection::Stereographic}};

struct Settings {
  std::vector<long> tris{1000, 10000, 100000};
  std::vector<long> points{1000, 10000};
  std::vector<long> grids{40};
  std::vector<long> threads{1, 8};
  std::vector<std::string> tools;  // empty: all
  long steps_per_day = 24;
  double timeout = 30;
  // Scenes whose triangles times points pass this are left out, so that the default run
  // takes minutes; --large lifts it.
  double max_product = 1e8;
  bool check = false;
  bool sized = false;  // --tris or --points given
  bool street_town = false;
  bool sizes = true;  // the triangles x points above
};

// The town of --street-town: triangles, and the point counts it is run with.
constexpr long kStreetTownTriangles = 36000;
constexpr long kStreetTownPoints[] = {14400, 36000};

struct Case {
  const ToolKind* tool;
  long tris, points, grid, threads, steps_per_day;
};

// What a child reports: the time of the computation and the mean of its per-point result
// (a factor in percent, or hours of sun), which the two sides of a case should share.
struct Outcome {
  double seconds = 0, mean = 0;
  long triangles = 0, points = 0, rays = 0;
};

template <class T>
double mean_of(const std::vector<T>& v) {
  double s = 0;
  for (const T& x : v) s += static_cast<double>(x);
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

std::vector<double> factors_of(const std::vector<std::int64_t>& blocked, std::size_t cells) {
  std::vector<double> f;
  for (std::int64_t b : blocked)
    f.push_back(100.0 * static_cast<double>(static_cast<std::int64_t>(cells) - b) /
                static_cast<double>(cells));
  return f;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool is_energymap(const Case& c) {
  return std::string_view(c.tool->name) == "energymap";
}
bool is_proj(const Case& c) {
  return std::string_view(c.tool->name).starts_with("sunmap_proj");
}

// The directions of a case's rays: sunmap_proj draws the stereographic chart whatever the
// weights of its projection.
std::vector<tools::Vec3> case_directions(const Case& c) {
  return bench::sky_directions(static_cast<std::int32_t>(c.grid),
                               is_proj(c) ? SkyProjection::Stereographic : c.tool->projection);
}

// The weight of each direction of case_directions(c) in the weighted chart of its tool's
// projection.
std::vector<double> chart_weights(const Case& c) {
  std::vector<double> w;
  if (!c.tool->ordered) return w;
  const std::vector<double> centres = tools::sky_cell_centres(static_cast<std::int32_t>(c.grid));
  for (double y : centres)
    for (double x : centres) {
      const double r2 = x * x + y * y;
      if (r2 > 1) continue;
      w.push_back(tools::chart_cell_weight(c.tool->projection, r2));
    }
  return w;
}

Outcome run_tool(const Case& c) {
  tools::SceneInput scene = bench::town(c.tris, c.points);
  Outcome o{0, 0, static_cast<long>(scene.faces.size() / 3), static_cast<long>(scene.PX.size()), 0};
  if (is_energymap(c)) {
    const energymap::Job job = bench::year_job(scene, static_cast<std::int32_t>(c.steps_per_day));
    o.rays = o.points * static_cast<long>(bench::sun_steps(job).size());
    const auto t0 = std::chrono::steady_clock::now();
    const energymap::Result r = energymap::compute(job, {}, nullptr);
    o.seconds = since(t0);
    o.mean = mean_of(r.sunny);
    return o;
  }
  tools::SunmapJob job;
  job.scene = std::move(scene);
  job.grid = static_cast<std::int32_t>(c.grid);
  o.rays = o.points * static_cast<long>(case_directions(c).size());
  const auto t0 = std::chrono::steady_clock::now();
  const tools::SunmapResult r = is_proj(c) ? tools::sunmap_proj(job, {c.tool->projection, true})
                                           : tools::sunmap(job, {c.tool->projection, true});
  o.seconds = since(t0);
  o.mean = mean_of(r.factors);
  return o;
}

Outcome run_reference(const Case& c) {
  tools::SceneInput scene = bench::town(c.tris, c.points);
  bench::shift_points(scene);  // as the tools do first
  Outcome o{0, 0, static_cast<long>(scene.faces.size() / 3), static_cast<long>(scene.PX.size()), 0};
  const bench::Points pts{scene.PX, scene.PY, scene.PZ};
  if (is_energymap(c)) {
    const energymap::Job job = bench::year_job(scene, static_cast<std::int32_t>(c.steps_per_day));
    const std::vector<bench::SunStep> steps = bench::sun_steps(job);
    o.rays = o.points * static_cast<long>(steps.size());
    const auto t0 = std::chrono::steady_clock::now();
    const bench::EmbreeScene rt(scene.faces, scene.X, scene.Y, scene.Z, static_cast<int>(c.threads));
    const bench::SunTotals t = bench::sun_totals(rt, pts, steps);
    o.seconds = since(t0);
    o.mean = mean_of(t.sunny);
    return o;
  }
  const std::vector<tools::Vec3> dirs = case_directions(c);
  o.rays = o.points * static_cast<long>(dirs.size());
  const std::vector<double> weights = chart_weights(c);
  const auto t0 = std::chrono::steady_clock::now();
  const bench::EmbreeScene rt(scene.faces, scene.X, scene.Y, scene.Z, static_cast<int>(c.threads));
  if (c.tool->ordered) {
    const std::vector<double> hidden = bench::hidden_weight_in_table_order(rt, pts, dirs, weights);
    o.seconds = since(t0);
    double total = 0;
    for (double w : weights) total += w;
    std::vector<double> factors;
    for (double h : hidden) factors.push_back(100 * (total - h) / total);
    o.mean = mean_of(factors);
    return o;
  }
  const std::vector<std::int64_t> blocked = is_proj(c) ? bench::blocked_by_point(rt, pts, dirs)
                                                       : bench::blocked_by_direction(rt, pts, dirs);
  o.seconds = since(t0);
  o.mean = mean_of(factors_of(blocked, dirs.size()));
  return o;
}

struct Run {
  bool done = false;  // false: stopped at the timeout, or failed
  Outcome outcome;
  double peak_mb = 0;
};

// Runs `work` in a child process on `threads` threads; its peak resident memory comes back
// with its outcome. The parent never starts OpenMP threads, so that the child may.
Run in_child(const std::function<Outcome()>& work, long threads, double timeout) {
  int fd[2];
  Run run;
  if (pipe(fd) != 0) return run;
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    close(fd[0]);
    omp_set_num_threads(static_cast<int>(threads));
    const Outcome o = work();
    const ssize_t wrote = write(fd[1], &o, sizeof o);
    _exit(wrote == static_cast<ssize_t>(sizeof o) ? 0 : 1);
  }
  close(fd[1]);
  const auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t got = wait4(pid, &status, WNOHANG, &usage);
    if (got == pid) break;
    if (since(t0) > timeout) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      close(fd[0]);
      run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // until it was stopped
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.done = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             read(fd[0], &run.outcome, sizeof run.outcome) == static_cast<ssize_t>(sizeof run.outcome);
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  close(fd[0]);
  return run;
}

std::string seconds_text(const Run& r, double timeout) {
  char buf[64];
  if (!r.done)
    std::snprintf(buf, sizeof buf, "> %.0f", timeout);
  else
    std::snprintf(buf, sizeof buf, "%.3f", r.outcome.seconds);
  return buf;
}

void print_row(const Case& c, const Run& tool, const Run& ref, double timeout) {
  const Run& any = tool.done ? tool : ref;
  char grid[32], ratio[32], means[64];
  if (is_energymap(c))
    std::snprintf(grid, sizeof grid, "year, %ld/day", c.steps_per_day);
  else
    std::snprintf(grid, sizeof grid, "%ld", c.grid);
  if (tool.done && ref.done && ref.outcome.seconds > 0)
    std::snprintf(ratio, sizeof ratio, "%.2f", tool.outcome.seconds / ref.outcome.seconds);
  else
    std::snprintf(ratio, sizeof ratio, "-");
  if (tool.done && ref.done)
    std::snprintf(means, sizeof means, "%.3f / %.3f", tool.outcome.mean, ref.outcome.mean);
  else
    std::snprintf(means, sizeof means, "-");
  std::printf("| %s | %ld | %ld | %s | %ld | %.3g | %s | %s | %s | %.0f | %.0f | %s |\n",
              c.tool->name, any.outcome.triangles, any.outcome.points, grid, c.threads,
              static_cast<double>(any.outcome.rays), seconds_text(tool, timeout).c_str(),
              seconds_text(ref, timeout).c_str(), ratio, tool.peak_mb, ref.peak_mb, means);
  std::fflush(stdout);
}

std::vector<std::string> items(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) out.emplace_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return out;
}

std::vector<long> numbers(std::string_view text) {
  std::vector<long> out;
  for (const std::string& item : items(text)) out.push_back(std::lround(std::stod(item)));
  return out;
}

bool selected(const Settings& s, const ToolKind& t) {
  return s.tools.empty() || std::find(s.tools.begin(), s.tools.end(), t.key) != s.tools.end();
}

bool parse(int argc, char** argv, Settings& s) {
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    const auto value = [&](std::string_view key) -> std::string_view {
      return arg.substr(key.size());
    };
    if (arg == "--large") {
      s.tris = {1000, 10000, 100000, 1000000};
      s.points = {1000, 10000, 100000};
      s.grids = {40, 100};
      s.timeout = 600;
      s.max_product = HUGE_VAL;
      s.street_town = true;
      s.sizes = true;
    } else if (arg == "--street-town") {
      s.street_town = true;
      s.sizes = false;
    } else if (arg == "--check") {
      s.check = true;
    } else if (arg.starts_with("--tris=")) {
      s.tris = numbers(value("--tris="));
      s.sized = true;
    } else if (arg.starts_with("--points=")) {
      s.points = numbers(value("--points="));
      s.sized = true;
    } else if (arg.starts_with("--grids=")) {
      s.grids = numbers(value("--grids="));
    } else if (arg.starts_with("--threads=")) {
      s.threads = numbers(value("--threads="));
    } else if (arg.starts_with("--tools=")) {
      s.tools = items(value("--tools="));
    } else if (arg.starts_with("--steps-per-day=")) {
      s.steps_per_day = numbers(value("--steps-per-day=")).at(0);
    } else if (arg.starts_with("--max-product=")) {
      s.max_product = std::stod(std::string(value("--max-product=")));
    } else if (arg.starts_with("--timeout=")) {
      s.timeout = std::stod(std::string(value("--timeout=")));
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[a]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  try {
    if (!parse(argc, argv, s)) return 2;
  } catch (const std::exception&) {
    std::fprintf(stderr, "unreadable number in the arguments\n");
    return 2;
  }
  if (s.tris.empty() || s.points.empty() || s.grids.empty() || s.threads.empty()) {
    std::fprintf(stderr, "an empty list in the arguments\n");
    return 2;
  }
  // The check runs on the first scene size given, or on a small town.
  if (s.check) {
    const bool ok = s.sized ? bench::check_town_verdicts(s.tris.at(0), s.points.at(0))
                            : bench::check_town_verdicts();
    return ok ? 0 : 1;
  }

  std::printf(
      "| tool | triangles | points | sky grid | threads | rays | tool s | Embree s | ratio | "
      "tool MB | Embree MB | mean result tool / Embree |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  const auto run_case = [&](const ToolKind& tool, long tris, long points) {
    // energymap's directions come from the sun's path, not from a sky grid.
    const std::vector<long> grids =
        std::string_view(tool.name) == "energymap" ? std::vector<long>{0} : s.grids;
    for (long grid : grids)
      for (long threads : s.threads) {
        const Case c{&tool, tris, points, grid, threads, s.steps_per_day};
        std::fprintf(stderr, "%s, %ld triangles, %ld points, grid %ld, %ld threads ...\n",
                     tool.name, tris, points, grid, threads);
        const Run ref = in_child([&] { return run_reference(c); }, threads, s.timeout);
        const Run mine = in_child([&] { return run_tool(c); }, threads, s.timeout);
        print_row(c, mine, ref, s.timeout);
      }
  };
  for (long tris : s.sizes ? s.tris : std::vector<long>{})
    for (long points : s.points)
      for (const ToolKind& tool : kTools)
        if (selected(s, tool) && double(tris) * double(points) <= s.max_product)
          run_case(tool, tris, points);
  if (s.street_town)
    for (long points : kStreetTownPoints)
      for (const ToolKind& tool : kTools)
        if (s.tools.empty() ? std::string_view(tool.key).starts_with("sunmap-") : selected(s, tool))
          run_case(tool, kStreetTownTriangles, points);
  return 0;
}
