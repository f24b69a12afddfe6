/*
 * Changes the setting behind the current map kind: either the period editor takes over, or a typed
 * number goes through gridsizeanswer and, if accepted, is stored and the old results are reset.
 */
#include "maps/mapoptions.hpp"

#include <algorithm>
#include <cmath>

#include "config/texthelpers.hpp"
#include "maps/periodeditor.hpp"
#include "maps/periodrules.hpp"
#include "maps/resets.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"

namespace gn {

std::optional<double> gridsizeanswer(const std::string& answer, double g0) {
  const std::optional<double> a = readtypednumber(answer);
  // Compared before rounding: 100.4 for 100 is a new answer, stored as 100 all the same.
  if (!a || *a == g0) return std::nullopt;
  // The sign is dropped first, then comes rounding, then the clamp: -30 gives 30, 10.4 rounds to
  // 10 and is raised to 20, 600 is cut to 500.
  return std::min(std::max(rt::round(std::fabs(*a)), 20.0), 500.0);
}

void setmapcomputationoptions(hg::Handle hfig) {
  if (getappdata1(hfig, "ProjectionType").str() == "stereography") {
    editperiod(hfig);
    return;
  }
  const double g0 = getappdata1(hfig, "FortranGridSize").scalar();
  const rt::Value answer =
      inputdialog(rt::Value("Grid size [20-500]:"), "Map computation", rt::Value(1.0),
                  rt::Value::cellstr({rt::num2str(g0)}));
  // An answer that is no cell or holds nothing ends here, before cell_at(0) is read, with the maps
  // and SaveStatus untouched.
  if (!answer.is_cell() || answer.isempty()) return;
  const std::optional<double> g = gridsizeanswer(answer.cell_at(0).str(), g0);
  if (!g) return;
  hg::setappdata(hfig, "FortranGridSize", rt::Value(*g));
  resetvalues(hfig);
  resetmaps(hfig);
  hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
}

}  // namespace gn
