// Value points: "+" markers of the plan with a label beside them, each showing one map value
// (sunny hours, energy, or a factor) computed at that point.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// New value points at (Xcal, Ycal) with rows [value value1 value2] of Vcal ("create" mode,
// whatever the mode text says).
void createvalueatpoint(hg::Handle hfig, const std::vector<double>& Xcal,
                        const std::vector<double>& Ycal, const rt::Matrix& Vcal,
                        const std::string& mode);
// The first existing value points take the rows of Vcal (records and labels; markers stay).
void createvalueatpoint(hg::Handle hfig, const std::vector<double>& Xcal,
                        const std::vector<double>& Ycal, const rt::Matrix& Vcal);

// A new value point at the view point, or (all) every value point computed again at the
// view-point height in one tool run. A failed run keeps every point as it was and tells
// the user why.
void computevalueatpoint(hg::Handle hfig, bool all = false);

// The value points of a sun-chart window labelled again for sunny hours (type 1) or
// energy, totals or means per day (imean).
void changevaluetype(hg::Handle hfig, double type, bool imean);

// The label of a value and the console line that goes with it ("" when there is none).
struct ValueLabel {
  std::string label;
  std::string console;
};
// projection: the window's ProjectionType; maptype: IsochronalMapType; mean: values shown
// as means over a period of more than one day.
ValueLabel valuelabel(const std::string& projection, double maptype, bool mean, double value);

}  // namespace gn
