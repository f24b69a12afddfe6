// energymap: hours of sun and direct solar energy on map points over a period.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/sys.hpp"
#include "tools/common/scene_job.hpp"
#include "tools/common/tool_frame.hpp"
#include "tools/energymap/energymap.hpp"
#include "tools/energymap/energymap_job.hpp"

namespace {

namespace tl = gn::tools;
using gn::energymap::Job;

// Runs one job from the command line, leaving with a status at the first step that fails. The
// job's body goes from run.reader into job, compute turns it into totals and two tables, and these
// go out through run.result. With -evol, FileSink writes to that same writer while compute runs,
// so the order of the calls in main is the layout of the result file.
constexpr std::string_view kUsage = "energymap name [-print][-d][-evol]";
// The position of an option here is the number tested in main's match_options callback, so reorder
// both together.
constexpr std::array<std::string_view, 3> kOptions = {"-print", "-d", "-evol"};

// Evolution records go straight to the result file, step by step.
class FileSink final : public gn::energymap::EvolutionSink {
 public:
  explicit FileSink(tl::LeWriter& out) : out_(out) {}
  void step(std::int32_t j, std::int32_t k, double day, double hour) override {
    out_.write_int32(j);
    out_.write_int32(k);
    out_.write_real8(day);
    out_.write_real8(hour);
  }
  // A step's outcome starts with a flag: 0 ends it here, 1 is followed by the irradiance and the
  // shaded numbers. The length of that list is not written with it.
  void dark() override { out_.write_int32(0); }
  void lit(double irradiance, std::span<const std::int32_t> shaded) override {
    out_.write_int32(1);
    out_.write_real8(irradiance);
    out_.write_int32s(shaded);
  }

 private:
  tl::LeWriter& out_;
};

// The unit brings its own leading space: 12.5 with " hours" ends in " 12.5 hours". Fifteen digits
// with sign, point and exponent stay well within buf.
std::string with_unit(std::string_view label, double v, std::string_view unit) {
  char buf[40];
  std::snprintf(buf, sizeof buf, " %.15g", v);
  return std::string(label) + buf + std::string(unit);
}

}  // namespace

int main(int argc, char** argv) {
  rt::sys::open_standard_descriptors();
  tl::Stopwatch clock;
  const auto args = tl::arguments(argc, argv);
  if (!tl::argument_count_ok(args)) return tl::usage(kUsage);
  bool print = false, evol = false;
  gn::energymap::Options options;
  tl::match_options(args, kOptions, [&](std::size_t o) {
    if (o == 0) print = true;
    if (o == 1) options.shift = false;
    if (o == 2) evol = true;
  });

  auto opened = tl::open_job(args[0], {"Running energymap.exe", 5, ".maps"},
                             [&](std::span<const std::int32_t> h) {
                               if (!print) return;
                               tl::say("vertices: ", {double(h[0])});
                               tl::say("faces:    ", {double(h[1])});
                               tl::say("points:   ", {double(h[2])});
                               tl::say("grid:     ", {double(h[3]), double(h[4])});
                             });
  if (const int* status = std::get_if<int>(&opened)) return tl::finish(*status);
  // A reference into opened, which must therefore outlive every use of run.
  tl::OpenJob& run = std::get<tl::OpenJob>(opened);

  if (print) tl::say("Reading data ...");
  Job job;
  if (!gn::energymap::read_energymap_body(run.reader, run.header, job)) return tl::finish(tl::read_errors());
  if (print) {
    tl::say("day1:      ", {double(job.day1)});
    tl::say("day2:      ", {double(job.day2)});
    tl::say("hour1:     ", {job.hour1});
    tl::say("hour2:     ", {job.hour2});
    if (options.shift) tl::say("Shifting ...");
    tl::say("Computing ...");
  }

  tl::LeWriter& out = run.result;
  out.write_int32(evol ? 1 : 0);
  FileSink sink(out);
  const gn::energymap::Result res = gn::energymap::compute(job, options, evol ? &sink : nullptr);
  // Stands where the next step's j would be and so ends the records; without -evol the leading 0
  // is followed directly by the totals.
  if (evol) out.write_int32(-1);
  out.write_real8s(std::array{res.ttot, res.tday, res.etot});
  out.write_real8s(res.sunny);
  out.write_real8s(res.energy);
  // Closed before the totals are shown, so a failed close returns its status without printing
  // them.
  if (const int status = tl::close_result(out)) return tl::finish(status);
  if (print) {
    tl::say(with_unit("total:     ", res.ttot, " hours"));
    tl::say(with_unit("daylight:  ", res.tday, " hours"));
    tl::say("Etot:  ", {res.etot});
    tl::say(tl::timing_line("Time: ", clock.seconds(), " sec"));
  }
  return tl::finish(tl::kExitOk);
}
