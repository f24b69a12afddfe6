// The isochronal window of a main window: the chart of solar hour against day of the year
// with the scene's sky masks seen from the view point, the night zone, the sun-height lines,
// the period of the maps and, on demand, a clear-sky radiation map. The window keeps its own
// cut date; every other setting is read from the main window at each drawing.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "sunchart/projectionisochrone.hpp"

namespace gn {

// Opens, or brings forward and redraws, the isochronal window of main window hhel.
void isochrone(hg::Handle hhel);
// The window's callbacks: "keyboard", "update", "set", "close"; other texts do nothing.
void isochrone(const std::string& action);
void register_isochrone();

void InitISO(hg::Handle hhel);
// Redraws the chart; with keepmasks the mask patch and the depth range stay as they are.
void UpdateISO(hg::Handle hfig, bool keepmasks = false);
void KeyboardISO(hg::Handle hfig);
void KeyboardISO(hg::Handle hfig, const std::string& cc, const std::string& ck);
void KeyFunctionISO(hg::Handle hfig, const std::string& ck);
void SetISO(hg::Handle hfig);
void CloseISO(hg::Handle hfig);

// The help lines of the window's keys.
std::vector<std::string> isochronehelp();

// The cut month after key c: 12 from 6, 6 from anything else.
double nextcutmonth(double cut);
// The radiation map kind after key m: 0, 1, 2, 3, then 0 again.
double nextmapkind(double kind);
// Vertical offset of the chart for a cut month: 182.5 for December, else 0.
double cutoffset(double cut);

// The clear-sky value of map kind k (1 absorption %, 2 emissivity %, other flux kW/m²) for
// a sun height h (radians, raised to 1e-10) at altitude z (metres).
double airmass(double h, double altitude);
double radiationvalue(int kind, double h, double altitude);

struct RadiationMap {
  std::vector<double> hours;  // 241 samples 0..24
  std::vector<double> days;   // 366 rows dyc..dyc + 365
  rt::Matrix values;          // 366 x 241
  double vmin = 0, vmax = 0;
  std::vector<std::string> title;  // two lines
  double annual = 0;               // kWh/m² over 365 rows, flux maps only
};
RadiationMap radiationmap(int kind, double latitude, double altitude, double dyc);

// The darkened cells around the period [x1 x2] x [y1 y2] on a chart that starts at dyc:
// 16 vertices (x, y, 100) and the triangles of every cell outside the clear band. The days
// y1, y2 count from the cut at offset dycperiod; on a chart cut elsewhere the band is moved
// to the same days of the year, and cut in two when it crosses the chart's edge.
struct PeriodOverlay {
  rt::Matrix vertices;  // 16 x 3
  rt::Matrix faces;     // rows of three 1-based vertex numbers
};
PeriodOverlay periodoverlay(double x1, double x2, double y1, double y2, double dycperiod,
                            double dyc);

// The masks of the rising half-year completed by their mirror on the other half of the chart
// that starts at dyc, plus one not-a-number vertex when faces and vertices are as many.
IsochroneMasks mirroredmasks(const IsochroneMasks& m, double dyc);

}  // namespace gn
