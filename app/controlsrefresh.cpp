/*
 * Copies the settings kept in a main window's app data into its controls and markers. The
 * functions find their objects through the window's "handles" struct, so that struct must be in
 * place before a refresh. Settings are read and not written here: a caller stores the new value
 * first and then asks for the refresh. The overloads without a window act on the current figure.
 * The recent-towns menu is the exception in its source, being filled from the town database.
 */
#include "app/controlsrefresh.hpp"

#include <cmath>
#include <vector>

#include "app/dispatcher.hpp"
#include "config/towndb.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "solar/chartgeometry.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

constexpr std::size_t kRecentTowns = 10;

// One tag can stand for several objects, as "preG" does for the spacing presets, so the field is
// read as a list.
std::vector<hg::Handle> tagged(hg::Handle hfig, std::string_view tag) {
  return hg::handles_of(getfield1(getappdata1(hfig, "handles"), tag));
}

// The tag must have at least one object, since front() needs a list that is not empty.
hg::Handle tagged1(hg::Handle hfig, std::string_view tag) {
  return tagged(hfig, tag).front();
}

rt::Value rgb(const std::array<double, 3>& c) {
  return rt::Value::row({c[0], c[1], c[2]});
}

// Marks the spacing presets whose label, in centimetres, is the grid's spacing (a hidden
// grid keeps its spacing, so the sign does not count).
void markgridspacing(hg::Handle hfig) {
  // A GridSize of -0.125 gives 12.5, which marks the preset labelled "12.5".
  const double cm = std::abs(appnumber(hfig, "GridSize")) * 100;
  for (hg::Handle item : tagged(hfig, "preG")) {
    // A label that does not hold exactly one number is unmarked. The comparison is exact, without
    // a tolerance.
    const std::vector<double> v = rt::str2num1(hg::get_string(item, "Label"));
    hg::set(item, "Checked", v.size() == 1 && v.front() == cm ? "on" : "off");
  }
}

void showupdates(hg::Handle hfig) {
  const rt::Value icons = loadiconlibrary();
  const bool off = appnumber(hfig, "NoUpdates") != 0;
  const char* icon = off ? "icon16_refreshgray" : "icon16_refreshblue";
  const hg::Handle button = tagged1(hfig, "updates");
  // Without a loaded library, or without this icon in it, the button keeps its picture and the
  // tooltip alone tells the state.
  if (icons.is_struct() && icons.has_field(icon)) hg::set(button, "CData", icons.field(icon));
  hg::set(button, "TooltipString", off ? "No updates" : "Updates shadows and masks");
}

void showprojection(hg::Handle hfig) {
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  const std::string label = projectionlabel(type);
  // An unknown type gives an empty label, and the button then keeps the text it had.
  if (!label.empty()) hg::set(tagged1(hfig, "projection"), "String", label);
  // The camera modes apply to the stereographic chart only.
  hg::set(tagged1(hfig, "cameramode"),
          {{"String", getappdata1(hfig, "CameraMode")},
           {"Enable", rt::lower(type) == "stereography" ? "on" : "off"}});
}

// The number takes at least eight characters: 12.345 becomes "   12.35 [m]".
std::string metres(double v) {
  return rt::sprintf("%8.2f [m]", {rt::Value(v)});
}

}  // namespace

// Upper and lower case count here. Two types share the label "Stereographic", so the label alone
// does not tell the type.
std::string projectionlabel(const std::string& type) {
  if (type == "stereography" || type == "stereography2") return "Stereographic";
  if (type == "equivalent") return "Equivalent";
  if (type == "orthographic") return "Orthographic";
  return "";
}

void updatebuttons(hg::Handle hfig) {
  markgridspacing(hfig);
  hg::set(tagged1(hfig, "latitudeslider"), "Value", appnumber(hfig, "Latitude"));
  // A plain swatch: the same colour behind and in front.
  const rt::Value colour = getappdata1(hfig, "ObjectColor");
  hg::set(tagged1(hfig, "objectcolor"), {{"BackgroundColor", colour}, {"ForegroundColor", colour}});
  hg::set(tagged1(hfig, "objectheight"), "String", metres(appnumber(hfig, "ObjectHeight")));
  // The third coordinate of the view point is its height.
  hg::set(tagged1(hfig, "Zposition"), "String", metres(getappdata1(hfig, "ViewPointPosition")[2]));
  showupdates(hfig);
  showprojection(hfig);
}

void updatebuttons() {
  updatebuttons(hg::gcf());
}

void updatepositionsolaire(hg::Handle hfig) {
  const auto p =
      tausigmapositionsolaire(appnumber(hfig, "tauS"), appnumber(hfig, "sigmaS"), appnumber(hfig, "Latitude"));
  if (!p) return;
  hg::set(tagged1(hfig, "sun"), {{"XData", p->x}, {"YData", p->y}});
}

void updatepositionsolaire() {
  updatepositionsolaire(hg::gcf());
}

void updateviewpoint(hg::Handle hfig) {
  hg::set(tagged1(hfig, "viewpoint"),
          {{"MarkerFaceColor", getappdata1(hfig, "ViewPointColor")},
           {"MarkerSize", getappdata1(hfig, "ViewPointSize")},
           {"MarkerEdgeColor", rgb(foregroundcolor(getappdata1(hfig, "BackGroundColor")))}});
}

// For "Quito", -0.25, 2849.6 and -3 the first line is "Quito (0° 15' S)", then come "Altitude:
// 2850 m" and "North: -3°".
std::string latitudevilletext(const std::string& ville, double latitude, double altitude,
                              double northangle) {
  const std::string lat = convertl2dmh(latitude);
  std::string text = ville.empty() ? lat : ville + " (" + lat + ")";
  // Zero is tested before rounding, so an altitude of 0.3 still gets its line, reading 0 m.
  if (altitude != 0)
    text = rt::sprintf("%s\nAltitude: %i m", {rt::Value(text), rt::Value(std::round(altitude))});
  if (northangle != 0)
    text = rt::sprintf("%s\nNorth: %i\u00b0", {rt::Value(text), rt::Value(std::round(northangle))});
  return text;
}

void updatelatitudeville(hg::Handle hfig) {
  const rt::Value ville = getappdata1(hfig, "Ville");
  // A Ville that is not text counts as no town, and the latitude then stands without brackets.
  hg::set(tagged1(hfig, "LatitudeVille"), "String",
          latitudevilletext(ville.is_char() ? ville.str() : "", appnumber(hfig, "Latitude"),
                            appnumber(hfig, "Altitude"), appnumber(hfig, "NorthAngle")));
}

void updatelatitudeville() {
  updatelatitudeville(hg::gcf());
}

void listoftowns(hg::Handle hfig) {
  const std::vector<std::string> towns = loadtowndb().town;
  if (towns.empty()) return;
  const hg::Handle menu = hg::get(tagged1(hfig, "latitudeT"), "UIContextMenu").scalar();
  // The old items go first, so that a repeated call replaces the list. With an empty database the
  // function has already returned and the menu stays as it was.
  hg::delete_objects(hg::findall(menu, {{"Tag", rt::Value("preTOWN")}}));
  // With 25 towns the list starts at index 15 and ends at 24; with 7 it starts at 0. The test
  // keeps the unsigned subtraction from wrapping round.
  const std::size_t first = towns.size() > kRecentTowns ? towns.size() - kRecentTowns : 0;
  for (std::size_t i = first; i < towns.size(); ++i)
    hg::uimenu(menu, {{"Label", towns[i]},
                      {"Tag", "preTOWN"},
                      {"Callback", kSetCommand},
                      {"Separator", i == first ? "on" : "off"}});
}

}  // namespace gn
