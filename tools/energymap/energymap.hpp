// Sun maps: hours of direct sun and direct clear-sky energy received by map points over a
// period, with the shadows of the scene triangles. Plain arrays in, plain arrays out; the
// evolution records leave through a sink as they are produced, never held for the period.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/scene_job.hpp"

namespace gn::energymap {

// Largest time grid a job may ask for: the window program's step is at least a minute
// and its period at most a year. Larger counts are refused as a bad job: they would run
// for days and, with the evolution records, write without bound.
inline constexpr std::int32_t kMaxStepsPerDay = 24 * 60;
inline constexpr std::int32_t kMaxDays = 366;

// A time grid a run can examine: at least one step per day and one day, within the bounds.
inline bool time_grid_ok(std::int32_t nbg1, std::int32_t nbg2) {
  return nbg1 >= 1 && nbg1 <= kMaxStepsPerDay && nbg2 >= 1 && nbg2 <= kMaxDays;
}

struct Job {
  tools::SceneInput scene;  // faces (checked vertex numbers), vertex and map point columns
  std::int32_t nbg1 = 1;    // time steps per day
  std::int32_t nbg2 = 1;    // number of days
  double hour1 = 0, hour2 = 24;
  std::int32_t day1 = 0, day2 = 0;
  double latitude = 0;                                    // degrees
  std::int32_t icut = 6;                                  // month whose 21st day is day 0 (6 or 12)
  double altitude = 0;                                    // metres
  std::int32_t isobj = 0;                                 // 0 free points, 1 object map
  std::array<double, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};  // A, B, C of the surface frame
};

struct Options {
  bool shift = true;  // move points lying on the plan line of a scene edge (off with -d)
};

// Receives the evolution records in file order: step() for every examined time step, then
// dark() or lit() for it. `shaded` holds one flag per map point (1 shaded).
class EvolutionSink {
 public:
  virtual ~EvolutionSink() = default;
  virtual void step(std::int32_t j, std::int32_t k, double day, double hour) = 0;
  virtual void dark() = 0;
  virtual void lit(double irradiance, std::span<const std::int32_t> shaded) = 0;
};

struct Result {
  double ttot = 0;             // hours of the period
  double tday = 0;             // hours with the sun above the horizon
  double etot = 0;             // kWh/m2 on an unshaded receiver
  std::vector<double> sunny;   // per point, hours of direct sun
  std::vector<double> energy;  // per point, kWh/m2
};

// The faces must hold valid vertex numbers (read_scene checks them). `sink` may be null.
Result compute(const Job& job, const Options& options, EvolutionSink* sink);

}  // namespace gn::energymap
