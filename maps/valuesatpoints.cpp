/*
 * Computes a map value at single points of the plan and keeps it on "+" markers with text labels.
 * computevalueatpoint gathers the points, computevalues runs the driver that suits ProjectionType,
 * and writevalues draws or updates the points from rows of [shown value, hour total, energy
 * total]. The totals stay on the markers, so changevaluetype can relabel them without another run.
 * The figure's application data carries the projection, type, mean and period settings between
 * these steps, so a setting must be written there before the labels are made.
 */
#include "maps/valuesatpoints.hpp"

#include <cmath>
#include <cstdio>

#include "config/texthelpers.hpp"
#include "maps/energymapdriver.hpp"
#include "maps/sunmapdriver.hpp"
#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/mapperiod.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/stopnotice.hpp"

namespace gn {

namespace {

// The pairing rests on position alone: two separate searches by tag have to list markers and
// labels in the same order. A marker created or deleted without its label would shift the pairs
// that follow.
struct ValuePoints {
  hg::Handle ax = 0;
  std::vector<hg::Handle> markers, labels;  // the i-th label belongs to the i-th marker
};

ValuePoints valuepoints(hg::Handle hfig) {
  ValuePoints p;
  p.ax = getappdata1(hfig, "axes2D").scalar();
  p.markers = hg::findobj(p.ax, {{"Tag", rt::Value("ValueAtPoint")}});
  p.labels = hg::findobj(p.ax, {{"Tag", rt::Value("ValueAtPointText")}});
  return p;
}

std::string print(const char* format, double v) {
  return rt::sprintf(format, {rt::Value(v)});
}

// Means are marked when they are taken over more than one day.
bool meanmarked(hg::Handle hfig) {
  if (getappdata1(hfig, "IsochronalMapMean").scalar() == 0) return false;
  // A nonzero OneDayPeriod is taken as the day count itself. Otherwise the dates are counted with
  // both ends included, so date1 50 and date2 52 give 3 days.
  const double N = getappdata1(hfig, "OneDayPeriod").scalar();
  const rt::Value period = getappdata1(hfig, "Period");
  const double days =
      N != 0 ? N : getfield1(period, "date2").scalar() - getfield1(period, "date1").scalar() + 1;
  // The mean over a single day equals the total, so it gets no mark.
  return days > 1;
}

// Here z is the height the value was computed for, not the level the marker is drawn at. Row i of
// V needs three columns.
void store(hg::Handle marker, double x, double y, double z, const rt::Matrix& V, std::size_t i) {
  hg::setappdata(marker, "position", rt::Value::row({x, y, z}));
  hg::setappdata(marker, "value", rt::Value(V(i, 0)));
  hg::setappdata(marker, "value1", rt::Value(V(i, 1)));
  hg::setappdata(marker, "value2", rt::Value(V(i, 2)));
}

// Both modes read the settings from the figure at the time of the call, so the labels follow the
// current projection, type and mean.
void writevalues(hg::Handle hfig, const std::vector<double>& Xcal, const std::vector<double>& Ycal,
                 const rt::Matrix& Vcal, bool create) {
  const ValuePoints p = valuepoints(hfig);
  const std::string projection = getappdata1(hfig, "ProjectionType").str();
  const double maptype = getappdata1(hfig, "IsochronalMapType").scalar();
  const double z = getappdata1(hfig, "ViewPointPosition")[2];
  const bool mean = meanmarked(hfig);
  const std::array<double, 3> c = foregroundcolor(rt::Value(double(hfig)));
  const rt::Value colour = rt::Value::row({c[0], c[1], c[2]});
  const double level = planlevel("Htext");
  // The shortest input sets the count, so no index runs past an array.
  std::size_t n = std::min({Xcal.size(), Ycal.size(), Vcal.rows});
  // When updating, surplus rows are ignored and surplus points keep their old label and record.
  if (!create) n = std::min({n, p.markers.size(), p.labels.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // For a NaN value both texts are empty, but the point is still drawn or updated and its record
    // stored.
    const ValueLabel l = valuelabel(projection, maptype, mean, Vcal(i, 0));
    std::fputs(l.console.c_str(), stdout);
    if (create) {
      const hg::Handle m = hg::line(p.ax, {{"XData", Xcal[i]},
                                           {"YData", Ycal[i]},
                                           {"ZData", level},
                                           {"Marker", "+"},
                                           {"MarkerSize", 10.0},
                                           {"LineStyle", "none"},
                                           {"Color", colour},
                                           {"Tag", "ValueAtPoint"},
                                           {"HitTest", "off"}});
      hg::text(p.ax, {{"String", l.label},
                      {"Units", "data"},
                      {"Position", rt::Value::row({Xcal[i], Ycal[i], level})},
                      {"FontSize", 8.0},
                      {"FontName", "arial"},
                      {"HorizontalAlignment", "left"},
                      {"VerticalAlignment", "bottom"},
                      {"Color", colour},
                      {"Tag", "ValueAtPointText"},
                      {"HitTest", "off"}});
      hg::setappdata(m, "type", rt::Value("ValueAtPoint"));
      store(m, Xcal[i], Ycal[i], z, Vcal, i);
    } else {
      // The marker itself is not moved; its label text and its record change.
      hg::set(p.labels[i], "String", l.label);
      store(p.markers[i], Xcal[i], Ycal[i], z, Vcal, i);
    }
  }
  std::fflush(stdout);
}

// The shown values at the points and their rows [value value1 value2], or the failure.
struct PointValues {
  // Can be empty without a failure, when the projection is none of those computevalues knows.
  rt::Matrix V;
  std::optional<ToolFailure> failure;
};

// Picks the driver by projection and brings both kinds of result into the same three-column rows.
PointValues computevalues(hg::Handle hfig, const std::vector<double>& X,
                          const std::vector<double>& Y, const std::vector<double>& Z) {
  PointValues out;
  const std::string projection = getappdata1(hfig, "ProjectionType").str();
  if (projection == "stereography") {
    const SunMap m = energymap(hfig, X, Y, Z);
    // An empty result means the run failed. Returning here leaves IsochronalMapTime as it was.
    if (m.V1.empty()) {
      out.failure = m.failure;
      return out;
    }
    hg::setappdata(hfig, "IsochronalMapTime", rt::Value(m.tjour));
    const bool hours = getappdata1(hfig, "IsochronalMapType").scalar() == 1;
    // The shown column alone is divided by the days; the other two stay totals. An energy of 12
    // over 7 days is shown as 1.71 and still stored as 12, so it can be divided anew later.
    const double divide = getappdata1(hfig, "IsochronalMapMean").scalar() != 0 ? m.nbj : 1;
    for (std::size_t i = 0; i < m.V1.size(); ++i)
      out.V.append_row({(hours ? m.V1[i] : m.V2[i]) / divide, m.V1[i], m.V2[i]});
  } else if (projection == "stereography2" || projection == "orthographic" ||
             projection == "equivalent") {
    const FactorMap m = sunmap(hfig, projection, X, Y, Z);
    if (m.V.empty()) {
      out.failure = m.failure;
      return out;
    }
    // Factors have no hours or energy. The NaN columns are what changevaluetype later recognises
    // as missing totals.
    for (double v : m.V) out.V.append_row({v, NAN, NAN});
  }
  return out;
}

}  // namespace

ValueLabel valuelabel(const std::string& projection, double maptype, bool mean, double value) {
  if (std::isnan(value)) return {};
  const std::string consolemark = mean ? "(mean)" : "", labelmark = mean ? "^{m}" : "";
  if (projection == "stereography") {
    // Type 1 shows hours as a clock text, 5.5 becoming "05:30"; other types are shown as energy.
    if (maptype == 1) {
      const std::string hours = hourstring(value);
      return {hours + labelmark, "Sunny period: " + hours + " " + consolemark + "\n"};
    }
    // The label has one decimal and the console two: 12/7 gives "1.7" and "1.71".
    return {print("%.1f", value) + labelmark, print("Sun flux: %.2f ", value) + consolemark + "\n"};
  }
  // Factors ignore both the type and the mean mark. An unknown projection leaves the name null,
  // which ends in empty texts.
  const char* name = projection == "stereography2"  ? "Stereo factor: "
                     : projection == "equivalent"   ? "Sky factor: "
                     : projection == "orthographic" ? "View factor: "
                                                    : nullptr;
  if (!name) return {};
  return {print("%.1f", value), name + print("%.2f", value) + "\n"};
}

// The unnamed text argument serves to select this overload and is not read.
void createvalueatpoint(hg::Handle hfig, const std::vector<double>& Xcal,
                        const std::vector<double>& Ycal, const rt::Matrix& Vcal,
                        const std::string&) {
  writevalues(hfig, Xcal, Ycal, Vcal, true);
}

void createvalueatpoint(hg::Handle hfig, const std::vector<double>& Xcal,
                        const std::vector<double>& Ycal, const rt::Matrix& Vcal) {
  writevalues(hfig, Xcal, Ycal, Vcal, false);
}

// Collects the points, runs them together and writes the rows back in the order of the markers.
void computevalueatpoint(hg::Handle hfig, bool all) {
  const ValuePoints p = valuepoints(hfig);
  // With no marker there is nothing to recompute, so neither the selection is cleared nor a wait
  // window opened.
  if (all && p.markers.empty()) return;
  unselectobject(hfig);
  const rt::Value vp = getappdata1(hfig, "ViewPointPosition");
  std::vector<double> X{vp[0]}, Y{vp[1]};
  hg::Handle wait = 0;
  if (all) {
    wait = waitbar2("Computing values at points. Please wait ...", WaitStop::offered);
    X.clear(), Y.clear();
    for (hg::Handle m : p.markers) {
      // Positions come from the drawn markers, in the order writevalues will find them again, so
      // row i returns to marker i.
      X.push_back(hg::get(m, "XData")[0]);
      Y.push_back(hg::get(m, "YData")[0]);
    }
  }
  // The points share the current view-point height, whatever height their records held before.
  const std::vector<double> Z(X.size(), vp[2]);
  const PointValues v = computevalues(hfig, X, Y, Z);
  // The window may already be gone by now, hence the handle check. It is closed before a message
  // box opens.
  if (all && hg::ishandle(wait)) hg::delete_object(wait);
  constexpr const char* kKept = "The value points keep what they showed before.";
  // A stop by the user is told as a notice, a failure as an error with its reason.
  if (v.failure && v.failure->stopped)
    saystopped({"Values stopped",
                "The values at points were stopped before they were computed.",
                {kKept}});
  else if (v.failure)
    errordialog(
        rt::Value("The values at points were not computed: " + v.failure->why + " " + kKept));
  // Covers a failed run as well as a projection without values; points and SaveStatus stay
  // untouched.
  if (v.V.empty()) return;
  if (all)
    createvalueatpoint(hfig, X, Y, v.V);
  else
    createvalueatpoint(hfig, X, Y, v.V, "create");
  hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
}

namespace {

// Why the point `marker` has no totals to show another value type, and what gives them: its
// values cleared by a change they depend on (its value gone too), or a point of a model saved
// by a release that kept its shown value only.
std::string novaluesfortype(hg::Handle marker) {
  // A cleared point has lost its shown value too, while one from an older model still has that
  // value and lacks just the totals.
  const std::string cause =
      std::isnan(getappdata1(marker, "value").scalar())
          ? "a change of the period, the site, the view point, the projection or the map "
            "options cleared them."
          : "they come from a model saved by an older release of Gnomara, which did not keep "
            "them.";
  return "The value points have no values to show for this option: " + cause +
         " Update the values (F8, \"Update all values at view point\") to show it.";
}

}  // namespace

// Relabels from the totals stored on the markers, without a new run.
void changevaluetype(hg::Handle hfig, double type, bool imean) {
  if (getappdata1(hfig, "ProjectionType").str() != "stereography") return;
  const ValuePoints p = valuepoints(hfig);
  if (p.markers.empty()) return;
  const double nbj = perioddays(hfig);
  // Both settings are written before the labels because writevalues reads them back. They also
  // stay switched when a point without totals ends the call below.
  hg::setappdata(hfig, "IsochronalMapType", rt::Value(type));
  hg::setappdata(hfig, "IsochronalMapMean", rt::Value(imean ? 1.0 : 0.0));
  rt::Matrix V;
  std::vector<double> X, Y;
  for (hg::Handle m : p.markers) {
    const double v1 = getappdata1(m, "value1").scalar();
    // One point without totals stops the whole relabelling before a label changes, so hours and
    // energies are not mixed on the plan.
    if (std::isnan(v1)) {
      infodialog(rt::Value(novaluesfortype(m)), "Values to update");
      return;
    }
    const double v2 = getappdata1(m, "value2").scalar();
    const rt::Value pos = getappdata1(m, "position");
    // Totals of 6 hours and 30 energy over 3 days, shown as mean energy, give the row {10, 6, 30}.
    V.append_row({(type == 1 ? v1 : v2) / (imean ? nbj : 1), v1, v2});
    X.push_back(pos[0]);
    Y.push_back(pos[1]);
  }
  createvalueatpoint(hfig, X, Y, V);
}

}  // namespace gn
