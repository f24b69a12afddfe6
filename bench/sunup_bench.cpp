// The time slider's ends over the whole range: every 0.01 degree of latitude and every day of
// the year on which the sun rises, each day's dawn and dusk as the hour commands hold them
// (dayhourangles), then read back as the model reader reads a stored date and hour
// (sunabovehorizon). Counters: the ends, those the reader would move (none), those where the
// chart's reading lay below the horizon and the sphere's crossing is used, the largest miss of
// the chart's reading there (degrees of elevation), and the lowest sine of elevation at an end
// and at an end of the sphere.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"

namespace {

double sineofelevation(double alpha, double tau, double sigma) {
  constexpr double d = std::numbers::pi / 180;
  return std::sin(alpha * d) * std::sin(tau * d) +
         std::cos(alpha * d) * std::cos(tau * d) * std::cos(sigma * d);
}

void BM_DawnAndDuskEveryLatitudeAndDay(benchmark::State& state) {
  double ends = 0, moved = 0, sphere = 0, chartmiss = 0, lowestsine = 1, spheresine = 1;
  for (auto _ : state) {
    ends = moved = sphere = chartmiss = 0;
    lowestsine = spheresine = 1;
    for (int hundredths = -9000; hundredths <= 9000; ++hundredths) {
      const double alpha = hundredths / 100.0;
      for (int day = 1; day <= 365; ++day) {
        const double tau = gn::jourtau(day);
        if (!gn::sunup(alpha, tau, 0)) continue;  // a polar night
        const gn::DawnDusk chart = gn::aubecrepuscule(alpha, tau);
        const gn::HourAngleRange r = gn::dayhourangles(alpha, tau);
        for (const double sigma : {r.sigma1, r.sigma2}) {
          ++ends;
          const gn::SunDateHour read = gn::sunabovehorizon(alpha, tau, sigma);
          if (read.tau != tau || read.sigma != sigma) ++moved;
          if (std::abs(r.sigma2) < 180)
            lowestsine = std::min(lowestsine, sineofelevation(alpha, tau, sigma));
        }
        // The chart's dusk (its polar day's midnight included), where the sphere's replaced it.
        const double chartdusk = std::min(chart.sigma2, 180.0);
        if (r.sigma2 != chartdusk) {
          sphere += 2;
          chartmiss = std::max(chartmiss, -gn::sunelevation(alpha, tau, chartdusk));
          spheresine = std::min(spheresine, sineofelevation(alpha, tau, r.sigma2));
        }
      }
    }
    benchmark::DoNotOptimize(moved);
  }
  state.counters["ends"] = ends;
  state.counters["moved_on_reading"] = moved;
  state.counters["sphere_ends"] = sphere;
  state.counters["chart_miss_deg"] = chartmiss;
  state.counters["lowest_sine"] = lowestsine;
  state.counters["lowest_sine_sphere"] = spheresine;
}
BENCHMARK(BM_DawnAndDuskEveryLatitudeAndDay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
