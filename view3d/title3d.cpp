/*
 * Words the title of a 3D window and lays it out in the window's title pair. One function decides
 * from the window's stored settings whether the title is hidden, shown with a text, or left alone;
 * both the drawing and the plain text query go through it, so they can't disagree. The texts are
 * built from parts joined by " | ".
 */
#include "view3d/title3d.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "config/towndb.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/titlebox.hpp"

namespace gn {

namespace {

std::string fmt(std::string_view f, const std::vector<rt::Value>& args) {
  return rt::sprintf(f, args);
}

// "Lyon (45° 45' N)", or the latitude alone without a town.
std::string site(hg::Handle hfig) {
  const std::string sta = convertl2dmh(appnumber(hfig, "Latitude"));
  const rt::Value ville = getappdata1(hfig, "Ville");
  // A town value that isn't text counts as no town.
  const std::string town = ville.is_char() ? ville.str() : "";
  return town.empty() ? sta : fmt("%s (%s)", {rt::Value(town), rt::Value(sta)});
}

std::string replaceall(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text. Since "days (mean)" contains "days" itself,
  // starting again at the same place would never end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Hours and minutes of an hour x; 60 minutes roll over to the next hour.
std::pair<double, double> hourminutes(double x) {
  // For 11.995 the minutes are 59.7, which round to 60 and so give 12:00 instead of 11:60.
  double h = std::floor(x), m = rt::num::round((x - h) * 60);
  if (m == 60) m = 0, h += 1;
  return {h, m};
}

std::string visibilitytitle(hg::Handle hfig) {
  const std::vector<double> vp = getappdata1(hfig, "ViewPointPosition").to_doubles();
  // A view point with fewer than three coordinates is shown at height 0.
  return fmt("Visibility map at Z=%.1f m | Target at Z=%.1f m",
             {getappdata1(hfig, "VisibilityPlanHeight"), rt::Value(vp.size() >= 3 ? vp[2] : 0.0)});
}

std::string sitetimetitle(hg::Handle hfig) {
  return site(hfig) + " | " + textedateheure(appnumber(hfig, "tauS"), appnumber(hfig, "sigmaS"));
}

}  // namespace

std::string factortitle(hg::Handle hfig, const std::string& label, const std::string& beforegrid) {
  std::string t = label;
  if (appnumber(hfig, "ComputeInProjection") == 0) t += " (in 3D space)";
  const rt::Value g(appnumber(hfig, "FortranGridSize"));
  // The grid is square, so one size fills both numbers.
  return t + beforegrid + fmt(" | %ix%i grid", {g, g});
}

std::string sunmaptitle(hg::Handle hfig, const std::string& afterhours, bool capdays) {
  const double type = appnumber(hfig, "IsochronalMapType");
  std::string t = (type == 1 ? "Sunny period | " : "Sun flux | ") + site(hfig);
  const rt::Value period = getappdata1(hfig, "Period");
  // The day count picks the form: above 1, the start date and that count; exactly 1, the date
  // alone; otherwise both dates and the days between them.
  const double cut = appnumber(hfig, "DateCutPeriod"), n = appnumber(hfig, "OneDayPeriod");
  const double date1 = getfield1(period, "date1").scalar();
  const rt::Value d1(stringdate(date1, cut));
  double nbj = 1;
  if (n > 1) {
    nbj = n;
    t += fmt(" | %s | %i days", {d1, rt::Value(n)});
  } else if (n == 1) {
    t += fmt(" | %s", {d1});
  } else {
    const double date2 = getfield1(period, "date2").scalar();
    // Both end dates count: day 10 to day 12 makes 3 days. With capdays the number stops at 365,
    // while the dates are still shown as stored.
    nbj = date2 - date1 + 1;
    if (capdays) nbj = std::min(nbj, 365.0);
    t += fmt(" | %s | %s | %i days", {d1, rt::Value(stringdate(date2, cut)), rt::Value(nbj)});
  }
  // A mean over a single day would say nothing. Above one day the text already holds the word
  // "days" to be marked.
  if (nbj > 1 && appnumber(hfig, "IsochronalMapMean") != 0)
    t = replaceall(t, "days", "days (mean)");
  const double x1 = getfield1(period, "hour1").scalar(), x2 = getfield1(period, "hour2").scalar();
  if (x2 - x1 == 24) {
    t += " | 24 hours";
  } else {
    // Hours are stored as decimals: 8.5 and 17.25 read "08:30 17:15".
    const auto [h1, m1] = hourminutes(x1);
    const auto [h2, m2] = hourminutes(x2);
    t +=
        fmt(" | %02i:%02i %02i:%02i", {rt::Value(h1), rt::Value(m1), rt::Value(h2), rt::Value(m2)});
  }
  t += afterhours;
  const double north = appnumber(hfig, "NorthAngle");
  if (north != 0) t += fmt(" | North at %i°", {rt::Value(rt::num::round(north))});
  const double altitude = appnumber(hfig, "Altitude");
  // The altitude is mentioned for the sun flux alone, not for the sunny period.
  if (type == 2 && altitude != 0) t += fmt(" | %i m (AMSL)", {rt::Value(rt::num::round(altitude))});
  // The time step is stored in hours, so 0.25 reads "15 min".
  return t +
         fmt(" | %i min", {rt::Value(rt::num::round(appnumber(hfig, "FortranGridSizeIso") * 60))});
}

namespace {

// What the title does: hide the pair, or lay out a text (nothing for an unknown projection).
enum class Shown { hidden, text, nothing };

// The order of the tests matters: the visibility map comes before everything else, and the hidden
// case before the site and time, so asking for these can't bring up a title in a plain view of
// another projection.
std::pair<Shown, std::string> choose(hg::Handle hfig, bool sitetime) {
  if (appnumber(hfig, "ComputeVisibility") != 0) return {Shown::text, visibilitytitle(hfig)};
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  const bool maps = appnumber(hfig, "ismesh") != 0;
  if (!maps && type != "stereography") return {Shown::hidden, {}};
  if (sitetime || !maps) return {Shown::text, sitetimetitle(hfig)};
  if (type == "stereography") return {Shown::text, sunmaptitle(hfig, "", true)};
  if (type == "stereography2") return {Shown::text, factortitle(hfig, "Stereo factor", "")};
  if (type == "equivalent") return {Shown::text, factortitle(hfig, "Sky factor", "")};
  if (type == "orthographic") return {Shown::text, factortitle(hfig, "View factor", "")};
  return {Shown::nothing, {}};
}

void update(hg::Handle hfig, bool sitetime) {
  const auto [shown, text] = choose(hfig, sitetime);
  const rt::Value htit = getappdata1(hfig, "title");
  if (shown == Shown::hidden) {
    // Either object of the pair may have been deleted, so each is checked. HitTest goes off as
    // well, so the hidden title takes no clicks.
    for (std::size_t i = 0; i < htit.numel(); ++i)
      if (hg::ishandle(htit[i])) hg::set(htit[i], {{"Visible", "off"}, {"HitTest", "off"}});
  } else if (shown == Shown::text) {
    // An unknown projection reaches neither branch and leaves the present title as it is.
    updatetitleposition(hfig, htit, text);
  }
}

}  // namespace

// Gives the text without touching the window; a hidden title and an unknown projection both return
// no value.
std::optional<std::string> titletext3d(hg::Handle hfig, bool sitetime) {
  auto [shown, text] = choose(hfig, sitetime);
  if (shown != Shown::text) return std::nullopt;
  return std::move(text);
}

void updatetitle3d(hg::Handle hfig) {
  update(hfig, false);
}

// The string's content is ignored: passing one merely selects the title with site and time.
void updatetitle3d(hg::Handle hfig, const std::string&) {
  update(hfig, true);
}

}  // namespace gn
