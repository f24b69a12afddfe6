// The sun map driver: hours of sun and solar energy at map points over the map period, and
// on request the energy evolution record `propE` of a map surface, computed by the
// energymap tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maps/tooljob.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The map period of a main window as the tool gets it.
struct MapPeriod {
  double x1 = 0, x2 = 24;  // hours of the day
  double y1 = 0, y2 = 0;   // first and last day, widened around date1 for OneDayPeriod > 1
  double nbg1 = 1;         // time steps per day
  double nbg2 = 1;         // days computed
  double nbj = 1;          // days of the period as the callers count them
  double icut = 12;        // DateCutPeriod
};
MapPeriod mapperiod(hg::Handle hhel);

struct SunMap {
  std::vector<double> V1;  // sunny hours per point
  std::vector<double> V2;  // kWh per square metre per point
  double nbj = 0;          // set even when the run failed
  double ttot = 0, tjour = 0, Etot = 0;
  rt::Value propE;                    // [] unless an evolution was asked for and returned
  std::optional<ToolFailure> failure;  // set when V1 is empty
};

// The sun map at the points (X, Y, Z) of the main window hhel. indifa and norma as for
// sunmap (object map or free points); tri, the map triangles over the points, and ievol
// non-zero ask for the evolution record.
SunMap energymap(hg::Handle hhel, const std::vector<double>& X, const std::vector<double>& Y,
                 const std::vector<double>& Z, const rt::Matrix& tri = {},
                 const rt::Value& indifa = rt::Value(), const std::vector<double>& norma = {},
                 double ievol = 0);

// What an energymap result file holds for nbp points on a time grid of nbg1 steps by nbg2
// days: the evolution, when present, as the powers E and V (nbg2 x nbg1, kW) of the map
// triangles tri whose areas are given.
struct EnergyResult {
  bool evolution = false;
  double Atot = 0;
  rt::Matrix E, V;
  double ttot = 0, tjour = 0, Etot = 0;
  std::vector<double> V1, V2;
};
// Reads the records as a stream up to their terminator: a day index outside 1..nbg2, a step
// outside 1..nbg1, a file that ends early, map triangles that name no point or values that
// are not finite make it nullopt.
std::optional<EnergyResult> readenergyresult(const std::string& path, std::size_t nbp,
                                             std::size_t nbg1, std::size_t nbg2,
                                             const rt::Matrix& tri,
                                             const std::vector<double>& areas);

}  // namespace gn
