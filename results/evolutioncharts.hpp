// The drawing of an energy evolution window: the series of the chosen result type in the
// chosen mode as curves, filled curves or a surface over hours and days, with its title,
// ticks, night zones, grid, menu check marks and colour bar.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The day ticks of a record of nbg2 days from day y1 (cut month icut): the 21st of every
// month of a full year, else at most 11 ticks spread evenly over the days; none for one day.
struct DayTicks {
  std::vector<double> pos;
  std::vector<std::string> labels;
};
DayTicks evolutiondayticks(double nbg2, double y1, double icut);

// Where the days of the record are drawn: a full year at the day counts from the cut date
// (y1, y1 + 1, ...), so that the ticks of the 21st of each month sit on their days; a
// shorter record at 1 to nbg2, where its ticks are.
std::vector<double> evolutiondays(double nbg2, double y1);

// What one drawing shows of the record propE for result type `type` (10..16) in mode `mode`
// (1..4), with the selected day and step of the record. `mode` is the mode drawn (1 for a
// one-day record). Modes 1 to 3 give the abscissa and the actual and maximum series (each
// empty when the type has none); mode 4 gives the surface (days x steps) over the hours.
struct EvolutionView {
  double mode = 1;
  std::vector<double> abscissa;
  std::vector<double> actual, maximum;
  rt::Matrix surface;
  std::vector<double> hours;  // the centres of the time steps
  std::string title, unit;
};
EvolutionView evolutionview(const rt::Value& propE, double type, double mode);

// The common scale of the value axis: the greatest value of the type over the whole record.
double evolutionscale(const rt::Value& propE, double type);

// The upper limit and the ticks of a value axis whose greatest value is vmax: the automatic
// limit of the platform (1 for 0 or no value) and its ticks from 0.
struct ValueAxis {
  double ymax = 1;
  std::vector<double> ticks;
};
ValueAxis evolutionvalueaxis(double vmax);

// Redraws the energy evolution window hfig from its record and its main window's settings.
void UpdateEE(hg::Handle hfig);

}  // namespace gn
