/*
 * Lets a user edit a colour map by dragging red, green and blue markers in a figure window. The
 * markers themselves hold the key values: readkeys collects them, editormap turns them into a map,
 * updateCCM stores that map on the editor figure, and RefreshCCM hands it on to the calling
 * window. Settings such as the number of colours, the front component and the marker being dragged
 * live in the figure's application data. Controls call back through text commands that the
 * registered dispatcher passes to dispatch, so initCCM registers it before building the window.
 */
#include "colormaps/colormapeditor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colortables.hpp"
#include "config/paths.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "platform/runtime/sys.hpp"
#include "ui/appdata.hpp"
#include "ui/choicedialog.hpp"
#include "ui/icons.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

constexpr double kW = 600, kH = 480;
constexpr const char* kApp = "GNOMARA";
constexpr std::size_t kDiscreteLimit = 25;  // maps of fewer rows count as discrete

rt::Value row(std::initializer_list<double> v) {
  return rt::Value::row(std::vector<double>(v));
}

// Builds the callback text for one action: cb("menu") gives ccolormap('menu'). The quoted word
// arrives as the single argument of the function registered in register_ccolormap and must match a
// branch in dispatch, because an unknown action is ignored there without a message.
std::string cb(const char* action) {
  return std::string("ccolormap('") + action + "')";
}

// Evenly spaced places from 0 to 1: five keys give 0, 0.25, 0.5, 0.75 and 1. A single key sits at
// 0, which avoids dividing by n - 1 = 0.
std::vector<double> positions(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
  return x;
}

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// These words also form the tags of the markers ("redpoint") and curves ("redline"), so changing
// one breaks the lookups by tag. Any letter other than r or g gives blue.
const char* colourname(char c) {
  return c == 'r' ? "red" : c == 'g' ? "green" : "blue";
}

// An entry that is absent reads as 0, so flags not stored yet count as off and a missing colour
// count means a continuous map.
double number(hg::Handle fig, const char* key) {
  const rt::Value v = hg::getappdata(fig, key);
  return v.isempty() ? 0.0 : v.scalar();
}

// Gives the first object with the tag, or NaN when there is none.
hg::Handle handle(hg::Handle fig, const char* tag) {
  const std::vector<hg::Handle> h = hg::findall(fig, {{"Tag", rt::Value(tag)}});
  return h.empty() ? std::nan("") : h.front();
}

// The markers of one component in key order (by their place along the map).
std::vector<hg::Handle> markers(hg::Handle fig, char c) {
  const std::string tag = std::string(colourname(c)) + "point";
  std::vector<hg::Handle> m = hg::findall(fig, {{"Tag", rt::Value(tag)}});
  // The order of the search result says nothing about the place of a key, so the sort by x is what
  // makes element i the i-th key. Markers sharing one x keep the order in which they were found.
  std::stable_sort(m.begin(), m.end(), [](hg::Handle a, hg::Handle b) {
    return hg::get(a, "XData")[0] < hg::get(b, "XData")[0];
  });
  return m;
}

hg::Handle curve(hg::Handle fig, char c) {
  return handle(fig, (std::string(colourname(c)) + "line").c_str());
}

// The height of each marker is the value of its key, and no separate copy is kept. Any edit must
// therefore move the markers first and call updateCCM afterwards, or the map is rebuilt from the
// old values.
KeyRows readkeys(hg::Handle fig) {
  KeyRows k;
  for (const char c : {'r', 'g', 'b'})
    for (const hg::Handle m : markers(fig, c)) k.row(c).push_back(hg::get(m, "YData")[0]);
  return k;
}

// Moves the existing markers without creating or deleting any, so it suits edits that keep the
// number of keys. It relies on the markers already having distinct x values, since markers()
// orders them by x; after a change of count, setkeys is needed instead.
void placekeys(hg::Handle fig, KeyRows keys) {
  const std::vector<double> x = positions(keys.size());
  for (const char c : {'r', 'g', 'b'}) {
    const std::vector<hg::Handle> m = markers(fig, c);
    for (std::size_t i = 0; i < m.size() && i < x.size(); ++i)
      hg::set(m[i], {{"XData", rt::Value(x[i])}, {"YData", rt::Value(keys.row(c)[i])}});
  }
}

// Depth decides what is drawn in front: curves lie at 1 or 2, markers at 3, the markers of the
// front component at 4 and the value readout at 5. Pressing a marker starts the drag.
hg::Handle marker(hg::Handle ax, char c, double x, double y) {
  const std::array<double, 3> col = {c == 'r' ? 1.0 : 0.0, c == 'g' ? 1.0 : 0.0,
                                     c == 'b' ? 1.0 : 0.0};
  const rt::Value colour = row({col[0], col[1], col[2]});
  return hg::line(ax, {{"XData", rt::Value(x)},
                       {"YData", rt::Value(y)},
                       {"ZData", rt::Value(3.0)},
                       {"LineStyle", "none"},
                       {"Marker", "o"},
                       {"MarkerSize", 6},
                       {"MarkerEdgeColor", colour},
                       {"MarkerFaceColor", colour},
                       {"Tag", std::string(colourname(c)) + "point"},
                       {"ButtonDownFcn", cb("prepareMoveP")}});
}

// One vertical line per key, solid at both ends and dotted between. They ignore clicks, and their
// shared tag lets setcontrol remove them all when the number of keys changes.
void guidelines(hg::Handle ax, std::size_t nP) {
  const std::vector<double> x = positions(nP);
  for (std::size_t i = 0; i < nP; ++i)
    hg::line(ax, {{"XData", row({x[i], x[i]})},
                  {"YData", row({0, 1})},
                  {"Color", "w"},
                  {"LineStyle", i == 0 || i + 1 == nP ? "-" : ":"},
                  {"HitTest", "off"},
                  {"Tag", "lineC"}});
}

// Has to run again after markers are replaced, because the stored set would otherwise still name
// the deleted ones.
void storehandles(hg::Handle fig) {
  hg::setappdata(fig, "handles", hg::guihandles(fig));
}

// New markers for nP keys (at the provisional place (1, 1)) and their guide lines.
void setcontrol(hg::Handle fig, std::size_t nP) {
  const hg::Handle ax = handle(fig, "axes1");
  // The old objects go before the new ones are made: both carry the same tags, so a search would
  // otherwise return the two sets mixed and readkeys would see too many keys.
  for (const char* tag : {"redpoint", "greenpoint", "bluepoint", "lineC"})
    hg::delete_objects(hg::findall(ax, {{"Tag", rt::Value(tag)}}));
  for (std::size_t i = 0; i < nP; ++i)
    for (const char c : {'r', 'g', 'b'}) marker(ax, c, 1, 1);
  guidelines(ax, nP);
  storehandles(fig);
  // The stored count, the slider and its label are set together because the count can change
  // through loading and importing as well as through the slider.
  hg::setappdata(fig, "nP", rt::Value(static_cast<double>(nP)));
  hg::set(handle(fig, "controlS"), "Value", static_cast<double>(nP));
  hg::set(handle(fig, "controlT"), "String", std::to_string(nP) + " points");
}

// Puts any number of keys into the editor. The markers are rebuilt only when the stored count or
// the number of red markers differs from the new count; otherwise they are reused. The map does
// not change until the caller runs updateCCM.
void setkeys(hg::Handle fig, const KeyRows& keys) {
  if (keys.size() != static_cast<std::size_t>(number(fig, "nP")) ||
      markers(fig, 'r').size() != keys.size())
    setcontrol(fig, keys.size());
  // Markers still at their provisional place would all sort alike: place them by index.
  const std::vector<double> x = positions(keys.size());
  for (const char c : {'r', 'g', 'b'}) {
    std::vector<hg::Handle> m = hg::findall(
        handle(fig, "axes1"), {{"Tag", rt::Value(std::string(colourname(c)) + "point")}});
    std::reverse(m.begin(), m.end());  // creation order
    const std::vector<double>& v = keys.row(c);
    for (std::size_t i = 0; i < m.size() && i < v.size(); ++i)
      hg::set(m[i], {{"XData", rt::Value(x[i])}, {"YData", rt::Value(v[i])}});
  }
}

// The common last step of every edit: it reads the markers, redraws the curves and recomputes the
// map. With may_apply false the calling window is left alone even if "apply" is on, which initCCM
// uses while opening.
void updateCCM(hg::Handle fig, bool may_apply = true) {
  const KeyRows keys = readkeys(fig);
  const bool separate = number(fig, "separate") != 0;
  const std::vector<double> x = positions(keys.size());
  for (const char c : {'r', 'g', 'b'}) {
    // In separate mode the curves are hidden, since each key is then a colour of its own with
    // nothing interpolated between them. The depth is rewritten together with the points because
    // its length has to follow the number of keys.
    hg::set(curve(fig, c), {{"XData", rt::Value::row(x)},
                            {"YData", rt::Value::row(keys.row(c))},
                            {"ZData", rt::Value::row(std::vector<double>(x.size(), 1.0))},
                            {"Visible", separate ? "off" : "on"}});
  }
  // The count is held at 0 or more before the cast, as a negative double cannot be converted to an
  // unsigned size.
  const rt::Matrix map =
      editormap(keys, separate, static_cast<std::size_t>(std::max(0.0, number(fig, "discrete"))));
  // The map must be on the figure before RefreshCCM runs, because that function reads it back from
  // there rather than taking it as an argument.
  hg::set(fig, "Colormap", map.to_value());
  if (may_apply && number(fig, "apply") != 0) RefreshCCM(fig);
}

// Brings the next component to the front in the cycle red, green, blue, red. The argument names
// the component before the wanted one, not the wanted one itself: passing b raises red. Without it
// the stored front component is used.
void toggleCCM(hg::Handle fig, std::optional<char> col = std::nullopt) {
  // Everything is lowered first, so that just one component stands out afterwards.
  for (const char c : {'r', 'g', 'b'}) {
    for (const hg::Handle m : markers(fig, c)) hg::set(m, "ZData", rt::Value(3.0));
    const rt::Value x = hg::get(curve(fig, c), "XData");
    hg::set(curve(fig, c), "ZData", rt::Value::row(std::vector<double>(x.numel(), 1.0)));
  }
  const std::string front = hg::getappdata(fig, "frontcolor").str();
  const char c = col ? *col : (front.empty() ? 'b' : front[0]);
  const char next = c == 'r' ? 'g' : c == 'g' ? 'b' : 'r';
  for (const hg::Handle m : markers(fig, next)) hg::set(m, "ZData", rt::Value(4.0));
  const rt::Value x = hg::get(curve(fig, next), "XData");
  hg::set(curve(fig, next), "ZData", rt::Value::row(std::vector<double>(x.numel(), 2.0)));
  hg::setappdata(fig, "frontcolor", rt::Value(std::string(1, next)));
}

// True for an ordinary click with the main button. The right click that opens the context menu
// thus neither starts a drag nor changes the front component.
bool plainclick(hg::Handle fig) {
  std::string s = hg::get_string(fig, "SelectionType");
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s == "normal";
}

// The first row of CurrentPoint is used; coordinate 0 is x and 1 is y, both in the units of the
// axes. The result can lie outside 0 to 1 when the pointer leaves the drawing area, so callers
// clamp it.
double pointer(hg::Handle ax, std::size_t coordinate) {
  return rt::Matrix::from_value(hg::get(ax, "CurrentPoint"))(0, coordinate);
}

// Runs on every pointer motion during a drag. Just the height of the marker changes; its x stays
// fixed, so dragging can never reorder the keys.
void MoveP(hg::Handle fig) {
  // The handle is stored when the button goes down and removed when it comes up. Without one, or
  // if the marker has since been deleted, the motion is ignored, as NaN is no valid handle.
  const hg::Handle m = hg::getappdata(fig, "moving").isempty()
                           ? std::nan("")
                           : hg::getappdata(fig, "moving").scalar();
  if (!hg::ishandle(m)) return;
  const double y = snaplevel(pointer(handle(fig, "axes1"), 1));
  hg::set(m, "YData", rt::Value(y));
  const double x = hg::get(m, "XData")[0];
  const std::string tag = hg::get_string(m, "Tag");
  // The letter comes from the tag, so a red marker at level 128 is shown as "R:128".
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[0])));
  hg::set(handle(fig, "indicateur"),
          {{"Position", row({x + 0.02, y, 5})},
           {"Visible", "on"},
           {"String", std::string(1, letter) + ":" +
                          std::to_string(static_cast<long>(std::lround(255 * y)))}});
  updateCCM(fig);
  // Draws at once, so that the curve and strip keep up with the pointer instead of waiting for the
  // drag to end.
  hg::drawnow();
}

// Shows the colour under the pointer on the strip. It is looked up in the figure's map by
// position, so a discrete map reports its exact row rather than a blended screen colour.
void GetC(hg::Handle fig) {
  const rt::Matrix M = rt::Matrix::from_value(hg::get(fig, "Colormap"));
  // An empty map has no row to show, and stripcell needs at least one cell to clamp to.
  if (M.rows == 0) return;
  // stripcell counts from 1 while the matrix counts from 0.
  const std::size_t k = stripcell(pointer(handle(fig, "axes2"), 0), M.rows) - 1;
  hg::set(handle(fig, "indicateurRGB"),
          {{"String", rgbreadout(M(k, 0), M(k, 1), M(k, 2))}, {"Visible", "on"}});
  hg::set(handle(fig, "indicateurHSV"),
          {{"String", hsvreadout(M(k, 0), M(k, 1), M(k, 2))}, {"Visible", "on"}});
}

// A discrete value of 0 means a continuous map; any other value is the number of colours. When
// separate is nonzero, editormap ignores the count.
void setkind(hg::Handle fig, double discrete, double separate) {
  hg::setappdata(fig, "discrete", rt::Value(discrete));
  hg::setappdata(fig, "separate", rt::Value(separate));
}

// In separate mode each key is one colour, so the number of colours follows the number of keys and
// its controls are locked. Leaving the mode keeps the map discrete with nP colours: the box stays
// ticked and the slider already shows that count.
void separateCC(hg::Handle fig) {
  const hg::Handle box = handle(fig, "discrete");
  const hg::Handle s = handle(fig, "colorS"), t = handle(fig, "colorT");
  const double nP = number(fig, "nP");
  if (hg::get_double(handle(fig, "separate"), "Value") != 0) {
    hg::set(s, {{"Enable", "off"}, {"Value", nP}});
    hg::set(t, {{"Enable", "off"}, {"String", std::to_string(static_cast<int>(nP)) + " colors"}});
    hg::set(box, {{"Enable", "off"}, {"Value", 1.0}});
    setkind(fig, 0, 1);
  } else {
    for (const hg::Handle h : {s, t, box}) hg::set(h, "Enable", "on");
    setkind(fig, nP, 0);
  }
  updateCCM(fig);
}

// Unticking stores 0 but leaves the slider where it is, so ticking the box again brings back the
// same number of colours.
void discretebox(hg::Handle fig) {
  const hg::Handle s = handle(fig, "colorS"), t = handle(fig, "colorT");
  const bool on = hg::get_double(handle(fig, "discrete"), "Value") != 0;
  hg::set(s, "Enable", on ? "on" : "off");
  hg::set(t, "Enable", on ? "on" : "off");
  setkind(fig, on ? std::round(hg::get_double(s, "Value")) : 0, number(fig, "separate"));
  updateCCM(fig);
}

// The slider can stop between whole numbers, so the rounded value is written back: 7.6 becomes 8
// in the slider, the label and the map alike.
void discreten(hg::Handle fig) {
  const hg::Handle s = handle(fig, "colorS");
  const double n = std::round(hg::get_double(s, "Value"));
  hg::set(s, "Value", n);
  hg::set(handle(fig, "colorT"), "String", std::to_string(static_cast<int>(n)) + " colors");
  setkind(fig, n, number(fig, "separate"));
  updateCCM(fig);
}

// Changes the number of keys while keeping the shape of the curves. The old keys are read and
// resampled before setkeys deletes their markers. Fewer than two keys would leave nothing to
// interpolate between.
void controlP(hg::Handle fig) {
  const double n = std::round(hg::get_double(handle(fig, "controlS"), "Value"));
  if (n == number(fig, "nP") || n < 2) return;
  setkeys(fig, resampled(readkeys(fig), static_cast<std::size_t>(n)));
  updateCCM(fig);
}

// The number typed in a dialog answer, or nothing.
std::optional<double> typed(const rt::Value& answer, std::size_t i) {
  // An answer with no such cell, as when the dialog is cancelled, counts as nothing typed.
  if (answer.numel() <= i) return std::nullopt;
  return readtypednumber(answer.cell_at(i).str());
}

std::string capitalised(const char* s) {
  std::string t(s);
  t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  return t;
}

// Dialogs show levels from 0 to 255 while keys are fractions from 0 to 1: 0.5 is offered as "128".
std::string roundtext(double v) {
  return std::to_string(static_cast<long>(std::lround(255 * v)));
}

// Serves all entries of the context menu, telling them apart by the tag of the object whose
// callback is running. The work is done on a copy of the keys, so a cancelled dialog or an
// unreadable number returns before any marker has moved.
void menuC(hg::Handle fig) {
  const std::string tag = hg::get_string(hg::gcbo(), "Tag");
  KeyRows keys = readkeys(fig);
  if (keys.size() < 2) return;
  // Operations that need no input are finished inside menuoperation. A false result leaves the two
  // that ask for numbers, whose tags are a component letter followed by "val" or "lin".
  if (!menuoperation(tag, keys)) {
    if (tag.size() < 4) return;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(tag[0])));
    const std::string what = tag.substr(1);
    std::vector<double>& y = keys.row(c);
    const std::string name = colourname(c);
    if (what == "val") {
      // The average of the present keys is offered as the default, which keeps the overall
      // strength of the component if it is accepted.
      double mean = 0;
      for (const double v : y) mean += v;
      mean /= static_cast<double>(y.size());
      const rt::Value a = inputdialog(rt::Value("Constant value of " + name + " component:"),
                                      capitalised(colourname(c)) + " component", rt::Value(1.0),
                                      rt::Value::cellstr({roundtext(mean)}));
      const std::optional<double> v = typed(a, 0);
      if (!v) return;
      // Numbers out of range are brought back to the nearest end: 300 gives 1 and -5 gives 0.
      std::fill(y.begin(), y.end(), clamp01(std::round(*v) / 255));
    } else if (what == "lin") {
      const rt::Value a =
          inputdialog(rt::Value::cellstr({"Starting value of " + name + " component:",
                                          "Ending value of " + name + " component:"}),
                      "Linear " + name + " component", rt::Value(1.0),
                      rt::Value::cellstr({roundtext(y.front()), roundtext(y.back())}));
      const std::optional<double> from = typed(a, 0), to = typed(a, 1);
      if (!from || !to) return;
      // The limits are applied to the levels before the call, because ramp expects 0 to 255 and
      // does the division by 255 itself.
      y = ramp(std::clamp(std::round(*from), 0.0, 255.0), std::clamp(std::round(*to), 0.0, 255.0),
               y.size());
    } else {
      return;
    }
  }
  placekeys(fig, keys);
  updateCCM(fig);
}

// A library that is not a struct has no names. The dialogs list exactly this order, so the chosen
// number can be used as an index into the same vector.
std::vector<std::string> sortednames(const rt::Value& library) {
  std::vector<std::string> names =
      library.is_struct() ? library.field_names() : std::vector<std::string>{};
  std::sort(names.begin(), names.end());
  return names;
}

// Library entries hold one component per row and one key per column, the other way round from a
// colour map, which has one colour per row.
KeyRows keysofmatrix(const rt::Matrix& K) {
  KeyRows k;
  for (std::size_t i = 0; i < K.cols; ++i) {
    k.r.push_back(K(0, i));
    k.g.push_back(K(1, i));
    k.b.push_back(K(2, i));
  }
  return k;
}

// Loads keys, not a finished map: the discrete and separate settings of the editor stay as they
// are and are applied to the loaded keys.
void loadCCM(hg::Handle fig) {
  const rt::Value library = loadcolormaps();
  if (library.isempty()) {
    errordialog(rt::Value(
        rt::sprintf("Unable to load GNOMARA database %s ... Aborting.", {getpathtext("DBFile")})));
    return;
  }
  const std::vector<std::string> names = sortednames(library);
  if (names.empty()) return;
  const int choice = choixmultiple("Select colormap", rt::Value::cellstr(names));
  // Choices count from 1, so 0 or less means nothing was picked.
  if (choice <= 0) return;
  const rt::Matrix K = rt::Matrix::from_value(library.field(names[choice - 1]));
  // Three components and at least two keys are required; an entry of another shape leaves the
  // editor unchanged.
  if (K.rows != 3 || K.cols < 2) return;
  setkeys(fig, keysofmatrix(K));
  updateCCM(fig);
}

// Stores the keys alone as a 3 by n matrix, so a map saved while discrete comes back as keys that
// can be shown either way.
void saveCCM(hg::Handle fig) {
  // A database without a colour-map record yet takes its first map.
  const rt::Value library = loadcolormaps();
  if (library.isempty() && !firstcolormapsavable()) return;
  const KeyRows keys = readkeys(fig);
  rt::Matrix K(3, keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    K(0, i) = keys.r[i];
    K(1, i) = keys.g[i];
    K(2, i) = keys.b[i];
  }
  std::string offered;
  // Asks again until a map is saved or the user cancels. A rejected name is offered again for
  // correction, while declining to replace an existing map returns to an empty field.
  for (;;) {
    const rt::Value a = inputdialog(rt::Value("Name"), "Colormap name", rt::Value(1.0),
                                    rt::Value::cellstr({offered}));
    if (a.numel() == 0) return;
    const std::string name = a.cell_at(0).str();
    offered.clear();
    if (!validcolormapname(name)) {
      errordialog(rt::Value::cellstr(
          {"Invalid colormap name \"" + name + "\".",
           "A name starts with a letter, followed by letters, digits or underscores",
           "(63 characters at most)."}));
      offered = name;
      continue;
    }
    if (library.is_struct() && library.has_field(name)) {
      std::string answer = questiondialog(rt::Value("Colormap " + name + " exists ... Replace ?"),
                                          "Colormap", {"Yes", "No", "Cancel"}, "No");
      std::transform(answer.begin(), answer.end(), answer.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      if (answer == "cancel") return;
      if (answer != "yes") continue;
    }
    // Written over the library as the file holds it then: maps another program saved while
    // the dialogs waited stay. A save that fails says why itself.
    savecolormap(name, K.to_value());
    return;
  }
}

// Needs no figure because the editor's markers are not touched: a map stays on screen even after
// its record is deleted.
void deleteCCM() {
  const rt::Value library = loadcolormaps();
  if (library.isempty()) {
    colormapsunchanged();
    return;
  }
  const std::vector<std::string> names = sortednames(library);
  if (names.empty()) return;
  const int choice = choixmultiple("Select colormap to delete", rt::Value::cellstr(names));
  if (choice <= 0) return;
  const std::string& name = names[choice - 1];
  std::string answer =
      questiondialog(rt::Value("Delete colormap " + name + "?"), "Delete", {"Yes", "No"}, "No");
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char ch) { return std::tolower(ch); });
  if (answer != "yes") return;
  deletecolormap(name);
}

// The position in this list is what the import dialog returns, and the word itself is passed to
// the lookup of standard maps, so each entry must be a name known there.
const std::array<const char*, 11> kStandard = {
    "jet", "hsv", "hot", "pink", "spring", "summer", "autumn", "winter", "copper", "cool", "gray"};

void importCCM(hg::Handle fig) {
  const int choice = choixmultiple(
      "Import Matlab colormap",
      rt::Value::cellstr(std::vector<std::string>(kStandard.begin(), kStandard.end())));
  if (choice <= 0) return;
  const std::optional<rt::Matrix> map = hg::colormap_by_name(kStandard[choice - 1], 256);
  if (!map) return;
  // Nine of the 256 rows become keys: 0, 32, 64, 96, 128, 159, 191, 223 and 255. The editor then
  // draws straight lines between them, so the result approximates the standard map instead of
  // copying it.
  setkeys(fig, keysof(*map, 9));
  updateCCM(fig);
}

// Writes the map as the editor now shows it: 256 lines for a continuous map, or one line per
// colour for a discrete or separate one.
void exportCCM(hg::Handle fig) {
  const std::string start = hg::getappdata(fig, "OUTDirectory").str();
  const hg::FileAnswer a =
      hg::uiputfile(rt::Value("*.txt"), "Export colormap in RGB format", start);
  if (!a.name.is_char()) return;
  const std::filesystem::path file = std::filesystem::path(a.folder.str()) / a.name.str();
  const std::string text = colormaptext(rt::Matrix::from_value(hg::get(fig, "Colormap")));
  bool written = false;
  // An exception and a plain false result lead to the same message, so the user hears of either
  // kind of failure.
  try {
    written = rt::sys::write_atomically(file, [&](const std::filesystem::path& temp) {
      std::ofstream out(temp, std::ios::binary);
      out << text;
      return static_cast<bool>(out);
    });
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    errordialog(rt::Value("Unable to open file " + file.string() + "."));
    return;
  }
  // The folder becomes the next starting point only after a successful write.
  hg::setappdata(fig, "OUTDirectory", rt::Value(a.folder.str()));
}

// Creates the window hidden, with its menu, axes, toolbar and controls, then fills in the markers
// and stored settings. The markers come last because setcontrol looks up the axes, the slider and
// the label by tag. It leaves "apply" off, so nothing reaches the calling window until initCCM
// turns it on.
hg::Handle build(hg::Handle calling, const rt::Matrix& start) {
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Name", "Create colormaps"},
                                     {"Tag", "ccolormap"},
                                     {"Units", "pixels"},
                                     {"Position", row({1, 1, kW, kH})},
                                     {"Color", "k"},
                                     {"Colormap", start.to_value()},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Resize", "off"},
                                     {"NumberTitle", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"ButtonDownFcn", cb("toggle")}});
  const rt::Value panel = row({212.0 / 255, 208.0 / 255, 200.0 / 255});
  // Defaults affect only controls created later, so they are set before the first one. Clicks are
  // off by default, and each control meant for the user turns them on again.
  hg::set(fig, {{"DefaultUicontrolHorizontalAlignment", "left"},
                {"DefaultUicontrolFontName", "arial"},
                {"DefaultUicontrolFontSize", 10},
                {"DefaultUicontrolFontWeight", "light"},
                {"DefaultUicontrolForegroundColor", "k"},
                {"DefaultUicontrolBackgroundColor", panel},
                {"DefaultUicontrolHitTest", "off"},
                {"DefaultUicontrolInterruptible", "off"},
                {"DefaultUicontrolBusyAction", "cancel"}});

  const hg::Handle menu = hg::uicontextmenu(fig);
  // All entries share one callback; the tag alone tells menuC which operation was chosen.
  const auto entry = [&](hg::Handle parent, const std::string& label, const std::string& tag,
                         bool sep) {
    hg::uimenu(parent, {{"Label", label},
                        {"Tag", tag},
                        {"Separator", sep ? "on" : "off"},
                        {"Callback", cb("menu")}});
  };
  const hg::Handle swap = hg::uimenu(menu, {{"Label", "swap RGB"}});
  entry(swap, "R <-> G", "RG", false);
  entry(swap, "R <-> B", "RB", false);
  entry(swap, "G <-> B", "GB", false);
  entry(swap, "RGB -> BRG", "BRG", true);
  const hg::Handle flip = hg::uimenu(menu, {{"Label", "flip"}});
  entry(flip, "Left <-> Right", "LR", false);
  entry(flip, "Top <-> Bottom", "TB", false);
  // The tag is the first letter of the component plus the operation, so flipping red left to right
  // is "RLR". menuoperation and menuC split it after that letter.
  for (const char* c : {"Red", "Green", "Blue"}) {
    const hg::Handle sub = hg::uimenu(menu, {{"Label", c}});
    const std::string p(1, c[0]);
    entry(sub, "Left <-> Right", p + "LR", false);
    entry(sub, "Top <-> Bottom", p + "TB", false);
    entry(sub, "constant (0)", p + "0", true);
    entry(sub, "constant (255)", p + "255", false);
    entry(sub, "constant", p + "val", false);
    entry(sub, "linear (0 -> 255)", p + "lin+", true);
    entry(sub, "linear (255 -> 0)", p + "lin-", false);
    entry(sub, "linear", p + "lin", false);
  }
  hg::set(fig, "UIContextMenu", menu);

  // The limits reach slightly beyond 0 and 1 so that markers at the extremes stay fully visible.
  // The axes ignore clicks, which lets a click on the empty area reach the figure and switch the
  // front component.
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                       {"Position", row({30, 40, kW - 40, kH - 100})},
                                       {"XLim", row({-0.05, 1.05})},
                                       {"YLim", row({-0.05, 1.05})},
                                       {"Visible", "off"},
                                       {"Color", "k"},
                                       {"HitTest", "off"},
                                       {"Tag", "axes1"}});
  hg::text(ax, {{"Units", "data"},
                {"Position", row({0.52, 0.5, 5})},
                {"HorizontalAlignment", "left"},
                {"VerticalAlignment", "middle"},
                {"FontSize", 8},
                {"Color", "w"},
                {"BackgroundColor", "k"},
                {"String", " "},
                {"Visible", "off"},
                {"HitTest", "off"},
                {"Tag", "indicateur"}});
  for (const double level : {0.0, 64.0, 128.0, 192.0, 255.0}) {
    hg::line(ax, {{"XData", row({0, 1})},
                  {"YData", row({level / 255, level / 255})},
                  {"Color", "w"},
                  {"LineStyle", level == 0 || level == 255 ? "-" : ":"},
                  {"HitTest", "off"}});
    hg::text(ax, {{"Position", row({-0.01, level / 255})},
                  {"String", std::to_string(static_cast<int>(level))},
                  {"HorizontalAlignment", "right"},
                  {"Color", "w"},
                  {"HitTest", "off"}});
  }
  // Nine keys here must agree with the starting value of the control point slider, its label and
  // the setcontrol call below.
  const KeyRows keys = keysof(start, 9);
  const std::vector<double> x = positions(9);
  for (const char c : {'r', 'g', 'b'}) {
    const std::array<double, 3> col = {c == 'r' ? 1.0 : 0.0, c == 'g' ? 1.0 : 0.0,
                                       c == 'b' ? 1.0 : 0.0};
    hg::line(ax, {{"XData", rt::Value::row(x)},
                  {"YData", rt::Value::row(keys.row(c))},
                  {"ZData", rt::Value::row(std::vector<double>(9, 1.0))},
                  {"Color", row({col[0], col[1], col[2]})},
                  {"LineWidth", 2},
                  {"HitTest", "off"},
                  {"Tag", std::string(colourname(c)) + "line"}});
  }

  const hg::Handle strip = hg::axes(fig, {{"Units", "pixels"},
                                          {"Position", row({30, kH - 50, kW - 40, 20})},
                                          {"XLim", row({-0.05, 1.05})},
                                          {"YLim", row({-0.05, 1.05})},
                                          {"CLim", row({0, 1})},
                                          {"XTick", rt::Value()},
                                          {"YTick", rt::Value()},
                                          {"Visible", "off"},
                                          {"Tag", "axes2"}});
  for (const auto& [tag, px, align] :
       {std::tuple{"indicateurRGB", 0.0, "left"}, std::tuple{"indicateurHSV", 1.0, "right"}})
    hg::text(strip, {{"Position", row({px, -0.07})},
                     {"HorizontalAlignment", align},
                     {"VerticalAlignment", "top"},
                     {"FontName", "courier"},
                     {"FontSize", 6},
                     {"FontWeight", "light"},
                     {"Color", "w"},
                     {"String", " "},
                     {"Visible", "off"},
                     {"HitTest", "off"},
                     {"Tag", tag}});
  // One rectangle whose colour value runs from 0 at the left to 1 at the right. With colour limits
  // of 0 to 1 it spans the whole map of the figure, so changing the Colormap recolours the strip
  // without redrawing it.
  hg::patch(strip, {{"Vertices", rt::Value::matrix(4, 2, {0, 1, 1, 0, 0, 0, 1, 1})},
                    {"Faces", row({1, 2, 3, 4})},
                    {"FaceVertexCData", rt::Value::column({0, 1, 1, 0})},
                    {"CDataMapping", "scaled"},
                    {"FaceColor", "interp"},
                    {"EdgeColor", "w"},
                    {"LineWidth", 0.2},
                    {"Tag", "strip"},
                    {"ButtonDownFcn", cb("prepareGetC")}});

  const rt::Value icons = loadiconlibrary();
  // This return comes before CallingFig is stored, and initCCM takes its absence as a sign that
  // the build did not finish and deletes the figure.
  if (icons.isempty()) return fig;
  struct Tool {
    const char *action, *tooltip, *icon;
    bool separator;
  };
  static const Tool tools[] = {
      {"load", "Load colormap from library", "icon16_open", false},
      {"save", "Save colormap to library", "icon16_save", false},
      {"delete", "Delete a saved colormap", "icon16_delete", true},
      {"import", "Import standard colormap", "icon16_open2", true},
      {"export", "Export colormap in RGB format (ascii file)", "icon16_save2", false},
      {"refresh", "Use current color map", "icon16_refresh", true}};
  const hg::Handle bar = hg::uitoolbar(fig, {{"Tag", "ToolBar"}});
  for (const Tool& t : tools) {
    hg::PropList props = {{"Tag", t.action},
                          {"TooltipString", t.tooltip},
                          {"ClickedCallback", cb(t.action)},
                          {"Separator", t.separator ? "on" : "off"}};
    // A button whose icon is absent from the library is still created, just without a picture.
    if (icons.is_struct() && icons.has_field(t.icon))
      props.emplace_back("CData", icons.field(t.icon));
    hg::uipushtool(bar, props);
  }

  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", row({0, 0, 2000, 25})}});
  hg::uicontrol(fig, {{"Style", "checkbox"},
                      {"Tag", "discrete"},
                      {"Position", row({20, 4, 80, 16})},
                      {"String", "discrete"},
                      {"Value", 0.0},
                      {"HitTest", "on"},
                      {"TooltipString", "Discrete number of colors"},
                      {"Callback", cb("discrete")}});
  // The range of 2 to 20 matches the row counts that initCCM opens as discrete. A small step of
  // 1/18 over a range of 18 moves by exactly one colour.
  hg::uicontrol(fig, {{"Style", "slider"},
                      {"Tag", "colorS"},
                      {"Position", row({100, 5, 100, 14})},
                      {"Min", 2},
                      {"Max", 20},
                      {"Value", 8},
                      {"SliderStep", row({1.0 / 18, 5.0 / 18})},
                      {"Enable", "off"},
                      {"HitTest", "on"},
                      {"TooltipString", "Number of colors for discrete colormaps"},
                      {"Callback", cb("discreten")}});
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Tag", "colorT"},
                      {"Position", row({210, 4, 60, 16})},
                      {"String", "8 colors"},
                      {"Enable", "off"}});
  // The range is 10 wide, so a step of 0.1 adds or removes one key and 0.2 two.
  hg::uicontrol(fig, {{"Style", "slider"},
                      {"Tag", "controlS"},
                      {"Position", row({280, 5, 100, 14})},
                      {"Min", 2},
                      {"Max", 12},
                      {"Value", 9},
                      {"SliderStep", row({0.1, 0.2})},
                      {"HitTest", "on"},
                      {"TooltipString", "Number of control points"},
                      {"Callback", cb("controlP")}});
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Tag", "controlT"},
                      {"Position", row({390, 4, 50, 16})},
                      {"String", "9 points"}});
  hg::uicontrol(fig, {{"Style", "checkbox"},
                      {"Tag", "separate"},
                      {"Position", row({450, 4, 100, 16})},
                      {"String", "separate"},
                      {"Value", 0.0},
                      {"HitTest", "on"},
                      {"TooltipString", "Set colors separetely (true discrete colormap)"},
                      {"Callback", cb("separate")}});
  hg::uicontrol(fig, {{"Style", "checkbox"},
                      {"Tag", "apply"},
                      {"Position", row({kW - 65, 4, 60, 16})},
                      {"String", "apply"},
                      {"Value", 1.0},
                      {"HitTest", "on"},
                      {"TooltipString", "Apply colormap immediately"},
                      {"Callback", cb("setapply")}});

  const std::filesystem::path ico =
      std::filesystem::path(GetPathCCM("IconDir", kApp)) / "colorbar.ico";
  if (std::filesystem::is_regular_file(ico)) seticon(fig, ico.string());

  setcontrol(fig, 9);
  setkeys(fig, keys);
  hg::setappdata(fig, "frontcolor", rt::Value("b"));
  setkind(fig, 0, 0);
  std::error_code ec;
  // The form with an error code gives an empty path instead of throwing when the working folder
  // cannot be read.
  hg::setappdata(fig, "OUTDirectory", rt::Value(std::filesystem::current_path(ec).string()));
  hg::setappdata(fig, "CallingApp", rt::Value(kApp));
  hg::setappdata(fig, "CallingFig", rt::Value(calling));
  hg::setappdata(fig, "apply", rt::Value(0.0));
  return fig;
}

// Runs one callback action on the editor figure. The tag check keeps an action raised from another
// window, or from none, from touching figures that lack the editor's objects.
void dispatch(hg::Handle fig, const std::string& action) {
  if (!hg::ishandle(fig) || hg::get_string(fig, "Tag") != "ccolormap") return;
  if (action == "prepareMoveP") {
    if (!plainclick(fig)) return;
    const hg::Handle m = hg::gcbo();
    const char c = hg::get_string(m, "Tag")[0];
    // toggleCCM raises the component after the one it is given, so the predecessor is passed: b
    // for red, r for green and g for blue.
    toggleCCM(fig, c == 'r' ? 'b' : c == 'g' ? 'r' : 'g');
    hg::setappdata(fig, "moving", rt::Value(m));
    // The motion and release callbacks exist only during a drag; endMoveP clears them, so moving
    // the pointer at other times costs nothing.
    hg::set(fig, {{"Pointer", "fleur"},
                  {"WindowButtonMotionFcn", cb("MoveP")},
                  {"WindowButtonUpFcn", cb("endMoveP")}});
  } else if (action == "MoveP") {
    MoveP(fig);
  } else if (action == "endMoveP") {
    hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
    hg::set(handle(fig, "indicateur"), "Visible", "off");
    hg::rmappdata(fig, "moving");
    updateCCM(fig);
  } else if (action == "toggle") {
    if (plainclick(fig)) toggleCCM(fig);
  } else if (action == "separate") {
    separateCC(fig);
  } else if (action == "discrete") {
    discretebox(fig);
  } else if (action == "discreten") {
    discreten(fig);
  } else if (action == "controlP") {
    controlP(fig);
  } else if (action == "prepareGetC") {
    // Pressing only installs the callbacks, so the readout appears with the first movement and
    // goes away on release.
    if (plainclick(fig))
      hg::set(fig, {{"WindowButtonMotionFcn", cb("GetC")}, {"WindowButtonUpFcn", cb("endGetC")}});
  } else if (action == "GetC") {
    GetC(fig);
  } else if (action == "endGetC") {
    hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}});
    hg::set(handle(fig, "indicateurRGB"), "Visible", "off");
    hg::set(handle(fig, "indicateurHSV"), "Visible", "off");
  } else if (action == "refresh") {
    RefreshCCM(fig);
  } else if (action == "setapply") {
    // Flips between 0 and 1 instead of reading the checkbox, so the stored value and the tick must
    // start out equal. Turning it on does not send the map by itself; the next edit or the refresh
    // button does.
    hg::setappdata(fig, "apply", rt::Value(1 - number(fig, "apply")));
  } else if (action == "menu") {
    menuC(fig);
  } else if (action == "load") {
    loadCCM(fig);
  } else if (action == "save") {
    saveCCM(fig);
  } else if (action == "delete") {
    deleteCCM();
  } else if (action == "import") {
    importCCM(fig);
  } else if (action == "export") {
    exportCCM(fig);
  }
}

}  // namespace

// Picks n rows spread evenly from first to last by nearest position, without mixing colours: 3 out
// of 256 gives rows 0, 128 and 255. One row asked gives the first. An empty map or n of 0 throws.
rt::Matrix interpole(const rt::Matrix& CM, std::size_t n) {
  if (CM.rows == 0 || n == 0) throw rt::RuntimeError("interpole: an empty map or no row asked.");
  rt::Matrix C(n, CM.cols);
  const double d = n > 1 ? static_cast<double>(CM.rows - 1) / static_cast<double>(n - 1) : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto r = static_cast<std::size_t>(std::lround(static_cast<double>(i) * d));
    // The row is limited to the last one, so rounding can never step past the end of the map.
    for (std::size_t c = 0; c < CM.cols; ++c) C(i, c) = CM(std::min(r, CM.rows - 1), c);
  }
  return C;
}

// Separate mode comes first and gives one row per key, whatever the discrete count. Otherwise a
// map of 256 rows is interpolated and, if a count is set, thinned out: 4 colours are rows 0, 85,
// 170 and 255 of the smooth map.
rt::Matrix editormap(const KeyRows& keys, bool separate, std::size_t discrete) {
  const std::size_t n = keys.size();
  if (separate) {
    rt::Matrix M(n, 3);
    for (std::size_t i = 0; i < n; ++i) {
      M(i, 0) = keys.r[i];
      M(i, 1) = keys.g[i];
      M(i, 2) = keys.b[i];
    }
    return M;
  }
  rt::Matrix M(256, 3);
  const std::vector<double> x = positions(n), t = positions(256);
  const std::array<const std::vector<double>*, 3> rows = {&keys.r, &keys.g, &keys.b};
  for (std::size_t c = 0; c < 3; ++c) {
    // Interpolation needs two points, so a single key fills the column with its value and no key
    // gives black.
    const std::vector<double> v =
        n > 1 ? rt::interp1(x, *rows[c], t) : std::vector<double>(256, n ? (*rows[c])[0] : 0.0);
    for (std::size_t j = 0; j < 256; ++j) M(j, c) = clamp01(v[j]);
  }
  return discrete ? interpole(M, discrete) : M;
}

// Takes n existing rows of the map as keys. The map needs at least three columns and one row, and
// n must not be 0, or interpole throws.
KeyRows keysof(const rt::Matrix& map, std::size_t n) {
  const rt::Matrix s = interpole(map, n);
  KeyRows k;
  for (std::size_t i = 0; i < n; ++i) {
    k.r.push_back(s(i, 0));
    k.g.push_back(s(i, 1));
    k.b.push_back(s(i, 2));
  }
  return k;
}

// Reads each component's curve at n even places: keys 0, 1, 0 become 0, 0.5, 1, 0.5, 0 for n = 5.
// Going to fewer keys can lose peaks that fall between the new places, and raising the count again
// does not bring them back.
KeyRows resampled(const KeyRows& keys, std::size_t n) {
  const std::vector<double> x = positions(keys.size()), xi = positions(n);
  KeyRows out;
  for (const char c : {'r', 'g', 'b'}) {
    std::vector<double> v = rt::interp1(x, keys.row(c), xi);
    for (double& e : v) e = clamp01(e);
    out.row(c) = v;
  }
  return out;
}

// Takes levels from 0 to 255 and returns fractions, each rounded to a whole level: ramp(0, 255, 3)
// gives 0, 128/255 and 1. A single key takes the starting value.
std::vector<double> ramp(double a, double b, std::size_t n) {
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    y[i] = std::round(a + (b - a) * f) / 255;
  }
  return y;
}

// Applies an operation that needs no further input. False means the tag is unknown or needs a
// dialog, and the keys are then unchanged. The swaps are tested before the branch for single
// components, because "RG", "RB", "GB" and "BRG" also begin with a component letter.
bool menuoperation(const std::string& tag, KeyRows& k) {
  if (tag == "RG") {
    std::swap(k.r, k.g);
  } else if (tag == "RB") {
    std::swap(k.r, k.b);
  } else if (tag == "GB") {
    std::swap(k.g, k.b);
  } else if (tag == "BRG") {
    // The copy is needed because each component takes another's old values; assigning in place
    // would overwrite one before it was read.
    KeyRows old = k;
    k.r = old.b;
    k.g = old.r;
    k.b = old.g;
  } else if (tag == "LR") {
    for (const char c : {'r', 'g', 'b'}) std::reverse(k.row(c).begin(), k.row(c).end());
  } else if (tag == "TB") {
    for (const char c : {'r', 'g', 'b'})
      for (double& v : k.row(c)) v = 1 - v;
  } else if (tag.size() >= 2 && (tag[0] == 'R' || tag[0] == 'G' || tag[0] == 'B')) {
    std::vector<double>& y =
        k.row(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[0]))));
    const std::string what = tag.substr(1);
    if (what == "LR")
      std::reverse(y.begin(), y.end());
    else if (what == "TB")
      for (double& v : y) v = 1 - v;
    else if (what == "0")
      std::fill(y.begin(), y.end(), 0.0);
    else if (what == "255")
      std::fill(y.begin(), y.end(), 1.0);
    else if (what == "lin+")
      y = ramp(0, 255, y.size());
    else if (what == "lin-")
      y = ramp(255, 0, y.size());
    else
      return false;
  } else {
    return false;
  }
  return true;
}

double snaplevel(double y) {
  return std::clamp(std::ceil(255 * y - 0.5), 0.0, 255.0) / 255;
}

// Cell under x, counted from 1: with 256 cells, 0.5 gives cell 128 and 1 gives 256. At x = 0 the
// ceiling is 0, which the last clamp lifts to 1. The strip's axes extend past its ends, hence the
// clamp on x; m must be at least 1.
std::size_t stripcell(double x, std::size_t m) {
  const double c = std::ceil(std::clamp(x, 0.0, 1.0) * static_cast<double>(m));
  return std::clamp<std::size_t>(static_cast<std::size_t>(c), 1, m);
}

namespace {
// Scales to 0 to 255 and pads each number to three places, so the readouts and exported columns
// line up: 1, 0.5 and 0 give "255 128   0".
std::string threefields(const char* head, double a, double b, double c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%3ld %3ld %3ld", head, std::lround(255 * a),
                std::lround(255 * b), std::lround(255 * c));
  return buf;
}
}  // namespace

std::string rgbreadout(double r, double g, double b) {
  return threefields("RGB: ", r, g, b);
}

// All three values are shown on the same scale of 0 to 255, hue included.
std::string hsvreadout(double r, double g, double b) {
  double h = 0, s = 0, v = 0;
  hg::rgb_to_hsv(r, g, b, h, s, v);
  return threefields("HSV: ", h, s, v);
}

// The line ends are written out here, so the file must be opened in binary mode as exportCCM does;
// text mode on Windows would double the carriage return.
std::string colormaptext(const rt::Matrix& map) {
  std::string out;
  for (std::size_t i = 0; i < map.rows; ++i)
    out += threefields("", map(i, 0), map(i, 1), map(i, 2)) + " \r\n";
  return out;
}

// Only these two parameters are looked up; any other gives an empty string. The second argument
// has no effect.
std::string GetPathCCM(const std::string& parameter, const std::string& /*app*/) {
  if (parameter != "IconDir" && parameter != "ConfigDir") return {};
  return getpathtext(parameter);
}

// Sends the editor's map to the window it was opened from and does nothing if that window is gone.
// That window keeps two versions: Colormap is what it shows, and the stored ColorMap is a
// continuous form, which initCCM prefers when the editor is opened again.
void RefreshCCM(hg::Handle editor) {
  if (!hg::ishandle(editor)) return;
  const rt::Value calling = hg::getappdata(editor, "CallingFig");
  if (calling.isempty() || !hg::ishandle(calling)) return;
  if (hg::getappdata(editor, "CallingApp").str() != kApp) return;
  const hg::Handle target = calling.scalar();
  const rt::Value M = hg::get(editor, "Colormap");
  const std::size_t m = M.dims().at(0);
  const bool discrete = m < kDiscreteLimit;
  const rt::Value M2 = discrete ? continuouscolormap(rt::Matrix::from_value(M)).to_value() : M;
  hg::set(target, "Colormap", M);
  hg::setappdata(target, "ColorMap", M2);
  rt::Value p = hg::getappdata(target, "ColorBarProperties");
  if (p.is_struct()) {
    p.set_field("ColorBarMatch", rt::Value(discrete ? 1.0 : 0.0));
    // A row of m colours has m + 1 edges including both ends, so 8 colours get 9 labels.
    if (discrete) p.set_field("ColorBarLabels", rt::Value(static_cast<double>(m + 1)));
    hg::setappdata(target, "ColorBarProperties", p);
  }
  // A NaN frame means the window has no colour bar. One that exists is redrawn only after the new
  // map and properties are in place.
  if (!std::isnan(colorbarframe(target))) gnomaracolorbar(target);
}

// Opens an editor for the calling figure and returns its handle, or NaN if the window could not be
// completed. The dispatcher is registered first because the controls created by build refer to it
// by name.
hg::Handle initCCM(hg::Handle calling) {
  register_ccolormap();
  rt::Matrix start = rt::Matrix::from_value(hg::getappdata(calling, "ColorMap"));
  const rt::Matrix current = rt::Matrix::from_value(hg::get(calling, "Colormap"));
  // The stored continuous map is used when it has rows and three columns; otherwise the displayed
  // one serves. The number of colours still comes from the displayed map, since a discrete map's
  // continuous form has lost that count.
  if (start.rows == 0 || start.cols != 3) start = current;
  const std::size_t rows = current.rows;
  const hg::Handle fig = build(calling, start);
  if (hg::getappdata(fig, "CallingFig").isempty()) {
    hg::delete_object(fig);
    return std::nan("");
  }
  hg::setappdata(fig, "apply", rt::Value(1.0));
  // A one-row map gives no discrete map to edit: it opens as a continuous one.
  if (rows >= 2 && rows <= 20) {
    const double n = static_cast<double>(rows);
    setkind(fig, n, 0);
    hg::set(handle(fig, "discrete"), "Value", 1.0);
    hg::set(handle(fig, "colorS"), {{"Value", n}, {"Enable", "on"}});
    hg::set(handle(fig, "colorT"),
            {{"Enable", "on"}, {"String", std::to_string(rows) + " colors"}});
  }
  // The editor shows the map rebuilt from its keys; the calling window keeps its own map
  // until the user changes something.
  updateCCM(fig, false);
  hg::movegui(fig, "center");
  // Shown last, so the window does not appear half built or jump while being centred.
  hg::set(fig, "Visible", "on");
  return fig;
}

// Repeated calls do nothing once the name is taken, so every entry point may call it. Called with
// no argument it opens an editor, with text it runs that action, and an argument of another type
// is ignored.
void register_ccolormap() {
  if (!hg::has_dispatcher("ccolormap"))
    hg::register_dispatcher("ccolormap", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.empty())
        ccolormap();
      else if (args[0].is_char())
        ccolormap(args[0].str());
      return {};
    });
}

// Opens the editor for the figure whose callback is running; outside a callback there is no such
// figure and nothing happens.
void ccolormap() {
  const hg::Handle from = hg::gcbf();
  if (hg::ishandle(from)) initCCM(from);
}

// For "init" the running callback belongs to the window whose map is to be edited; for any other
// action it belongs to the editor itself, which dispatch checks.
void ccolormap(const std::string& action) {
  register_ccolormap();
  if (action == "init") {
    ccolormap();
    return;
  }
  dispatch(hg::gcbf(), action);
}

}  // namespace gn
