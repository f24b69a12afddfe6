#include "views/viewtitles.hpp"

#include <cmath>
#include <vector>

#include "config/paths.hpp"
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

std::string viewpointpiece(hg::Handle hfig) {
  const rt::Value vp = getappdata1(hfig, "ViewPointPosition");
  return fmt(" | %.2f m", {rt::Value(vp.numel() >= 3 ? vp[2] : 0.0)});
}

std::string factortitle(hg::Handle hfig, const std::string& label) {
  std::string t = label;
  if (appnumber(hfig, "ComputeInProjection") == 0) t += " (in 3D space)";
  const double g = appnumber(hfig, "FortranGridSize");
  return t + viewpointpiece(hfig) + fmt(" | %ix%i grid", {rt::Value(g), rt::Value(g)});
}

std::string replaceall(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// "hh:mm" pieces of an hour x; 60 minutes roll over to the next hour.
std::pair<double, double> hourminutes(double x) {
  double h = std::floor(x), m = rt::num::round((x - h) * 60);
  if (m == 60) m = 0, h += 1;
  return {h, m};
}

// The sun-map title as the plan shows it: the view point's height after the hours, the
// day count of a period not capped.
std::string sunmaptitle(hg::Handle hfig) {
  const double type = appnumber(hfig, "IsochronalMapType");
  std::string t = type == 1 ? "Sunny period" : "Sun flux";
  const std::string sta = convertl2dmh(appnumber(hfig, "Latitude"));
  const rt::Value ville = getappdata1(hfig, "Ville");
  const std::string town = ville.is_char() ? ville.str() : "";
  t += town.empty() ? fmt(" | %s", {rt::Value(sta)})
                    : fmt(" | %s (%s)", {rt::Value(town), rt::Value(sta)});
  const rt::Value period = getappdata1(hfig, "Period");
  const double cut = appnumber(hfig, "DateCutPeriod"), n = appnumber(hfig, "OneDayPeriod");
  const double date1 = getfield1(period, "date1").scalar();
  const rt::Value d1(stringdate(date1, cut));
  double nbj = 1;
  if (n > 1) {
    t += fmt(" | %s | %i days", {d1, rt::Value(n)});
    nbj = n;
  } else if (n == 1) {
    t += fmt(" | %s", {d1});
  } else {
    const double date2 = getfield1(period, "date2").scalar();
    nbj = date2 - date1 + 1;
    t += fmt(" | %s | %s | %i days", {d1, rt::Value(stringdate(date2, cut)), rt::Value(nbj)});
  }
  if (nbj > 1 && appnumber(hfig, "IsochronalMapMean") != 0)
    t = replaceall(t, "days", "days (mean)");
  const double x1 = getfield1(period, "hour1").scalar(), x2 = getfield1(period, "hour2").scalar();
  if (x2 - x1 == 24) {
    t += " | 24 hours";
  } else {
    const auto [h1, m1] = hourminutes(x1);
    const auto [h2, m2] = hourminutes(x2);
    t +=
        fmt(" | %02i:%02i %02i:%02i", {rt::Value(h1), rt::Value(m1), rt::Value(h2), rt::Value(m2)});
  }
  t += viewpointpiece(hfig);
  const double north = appnumber(hfig, "NorthAngle");
  if (north != 0) t += fmt(" | North at %i°", {rt::Value(rt::num::round(north))});
  const double altitude = appnumber(hfig, "Altitude");
  if (type == 2 && altitude != 0) t += fmt(" | %i m (AMSL)", {rt::Value(rt::num::round(altitude))});
  return t +
         fmt(" | %i min", {rt::Value(rt::num::round(appnumber(hfig, "FortranGridSizeIso") * 60))});
}

std::string windowname(const std::string& name, const char* kind) {
  return fmt("%s (%s)  -  GNOMARA %s",
             {rt::Value(name), rt::Value(kind), rt::Value(stversion(getversion().version_number))});
}

}  // namespace

std::string figurename2d(const std::string& name) {
  return windowname(name, "2D View");
}

std::string figurename1d(const std::string& name) {
  return windowname(name, "Projection");
}

std::string titletext2d(hg::Handle hfig) {
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  if (type == "stereography") return sunmaptitle(hfig);
  if (type == "stereography2") return factortitle(hfig, "Stereo factor");
  if (type == "equivalent") return factortitle(hfig, "Sky factor");
  if (type == "orthographic") return factortitle(hfig, "View factor");
  return {};
}

void updatetitle2d(hg::Handle hfig) {
  const rt::Value htit = getappdata1(hfig, "title");
  if (appnumber(hfig, "isvalue") == 0) {
    for (std::size_t i = 0; i < htit.numel(); ++i)
      hg::set(htit[i], {{"Visible", "off"}, {"HitTest", "off"}});
    return;
  }
  const std::string tit = titletext2d(hfig);
  if (!tit.empty()) updatetitleposition(hfig, htit, tit);
}

void updatetitle1d(hg::Handle hfig) {
  if (hg::get_string(hfig, "Tag") != "Gnomara1D") return;
  updatetitleposition(hfig, getappdata1(hfig, "title"), "essai");
}

}  // namespace gn
