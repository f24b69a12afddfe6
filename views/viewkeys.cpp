/*
 * Turns a key pressed in a separate plan or sky-chart window into a change of its settings or
 * drawing. The public functions build a Key, from the window's current key or from the one passed
 * in, and a switch on its first character picks the action. Most actions store the new setting in
 * the window's data and then call an update that takes only the window, so the store has to come
 * first. Plan function keys come without a character and work on the main window's saved views
 * while that window is open.
 */
#include "views/viewkeys.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "config/texthelpers.hpp"
#include "maps/valuesatpoints.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "sunchart/compass.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/renderers.hpp"
#include "view3d/savedviews.hpp"
#include "views/planaxes.hpp"
#include "views/planwindow.hpp"
#include "views/skychartwindow.hpp"
#include "views/viewtitles.hpp"

namespace gn {

namespace {

// Must stay in ascending order: fontsizestep moves by index and takes the next entry as the
// greater size.
constexpr std::array<double, 11> kFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24};

std::string separator() {
  return std::string(57, '-') + " ";
}

void store(hg::Handle h, const char* key, double v) {
  hg::setappdata(h, key, rt::Value(v));
}

// Steps the size of the first text and gives the result to all texts, so differing sizes become
// equal. Only direct children of the axes count, and with none there is no first text to read.
void fontkey(hg::Handle ax, bool greater) {
  std::vector<hg::Handle> texts;
  for (const hg::Handle h : hg::findall(ax, {{"Type", rt::Value("text")}}))
    if (hg::get_double(h, "Parent") == ax) texts.push_back(h);
  if (texts.empty()) return;
  hg::set(texts, "FontSize", fontsizestep(hg::get_double(texts.front(), "FontSize"), greater));
}

// The character and key name, the character asked for when the key is "/"; false when there
// is nothing to handle.
struct Key {
  std::string cc, ck;
};
// A null cc means that both parts come from the window; with a cc given, a null ck leaves the key
// name empty.
Key resolve(hg::Handle hfig, const std::string* cc, const std::string* ck) {
  Key k;
  if (cc) {
    k.cc = *cc;
    if (ck) k.ck = *ck;
  } else {
    const rt::Value c = hg::get(hfig, "CurrentCharacter");
    k.cc = c.is_char() ? c.str() : std::string();
    k.ck = hg::get_string(hfig, "CurrentKey");
  }
  // Only the first byte of the typed text is kept. An empty entry leaves cc empty with the key
  // name still set, which planfunctionkey ignores unless it is f1 or f2.
  if (!k.cc.empty() && k.cc[0] == '/') {
    const std::string typed = entercharacter();
    k.cc = typed.empty() ? std::string() : typed.substr(0, 1);
  }
  return k;
}

// F1: the next saved view that has plan limits; F2: the plan limits saved as a new view.
// Both in the main window when it is still open, else in the window's own copy.
void planfunctionkey(const std::string& ck, hg::Handle hfig) {
  rt::Value hhel = getappdata1(hfig, "handleGnomara");
  const hg::Handle owner = (!hhel.isempty() && hg::ishandle(hhel.scalar())) ? hhel.scalar() : hfig;
  if (ck == "f1") {
    const rt::Value list = hg::getappdata(owner, "SavedViews");
    if (!list.is_cell() || list.isempty() || list.cols() < 6) return;
    std::vector<std::string> names;
    // Cells are numbered down the columns, so the sixth column starts at 5 * rows. With 3 rows,
    // the limits of the second view are in cell 1 + 15 = 16.
    for (std::size_t r = 0; r < list.rows(); ++r)
      if (!list.cell_at(r + 5 * list.rows()).isempty()) names.push_back(list.cell_at(r).str());
    if (names.empty()) return;
    double i =
        hg::getappdata(owner, "IndiceView").isempty() ? 1 : appnumber(owner, "IndiceView") + 1;
    // The index counts within the views that have limits, not within the whole list. With two such
    // views, 2 + 1 = 3 wraps to 1; an index left over from a longer list wraps too.
    if (i > static_cast<double>(names.size()) || i < 1) i = 1;
    applyview(names[static_cast<std::size_t>(i) - 1], hfig, 2, owner);
    store(owner, "IndiceView", i);
  } else if (ck == "f2") {
    savecustomview(owner, "view2D", hfig);
  }
}

void escape(hg::Handle hfig) {
  hg::drawnow();
  // Empty callbacks end a drag still under way, so later mouse moves do nothing.
  hg::set(hfig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
  // A renderer set aside in oldrenderer comes back first; with none, the recorded one is used.
  const rt::Value old = getappdata1(hfig, "oldrenderer");
  hg::set(hfig, "Renderer", old.isempty() ? getappdata1(hfig, "Renderer") : old);
}

// 3 - t swaps 1 and 2, and 1 - m swaps 0 and 1. The choice is stored under any projection, but
// values and title are redrawn only for "stereography".
void valuekeys(hg::Handle hfig, bool type) {
  double t = appnumber(hfig, "IsochronalMapType"), m = appnumber(hfig, "IsochronalMapMean");
  if (type)
    store(hfig, "IsochronalMapType", t = 3 - t);
  else
    store(hfig, "IsochronalMapMean", m = 1 - m);
  if (getappdata1(hfig, "ProjectionType").str() != "stereography") return;
  changevaluetype(hfig, t, m != 0);
  updatetitle2d(hfig);
}

// The sixth element of the compass record says whether it is shown, so shorter records are left
// alone. Changing the style also shows a hidden compass, so that the change can be seen.
void compasskey(hg::Handle hfig, bool style) {
  rt::Value compass = getappdata1(hfig, "Compass");
  std::vector<double> c = compass.to_doubles();
  if (c.size() < 6) return;
  if (style) {
    store(hfig, "CompassStyle", appnumber(hfig, "CompassStyle") == 1 ? 2 : 1);
    c[5] = 1;
  } else {
    c[5] = c[5] != 0 ? 0 : 1;
  }
  hg::setappdata(hfig, "Compass", rt::Value::array(compass.dims(), c));
  compassm(hfig, "update");
}

void wholemodel(hg::Handle hfig) {
  // The redraw is skipped when focusing left the plan as it was.
  if (focuson2d(hfig) != PlanFocus::Unchanged) updatefigure2d(hfig);
}

void planhelp() {
  const std::string s = separator();
  helpdialog(
      rt::Value::cellstr(
          {s, "<F1> - Select a saved 2D view", "<F2> - Save current 2D view", s,
           "<6> - View whole model", s, "<c> - Hide/show compass", "<C> - Change compass style",
           "<f> - Smaller font size", "<F> - Greater font size",
           "<k> - Values in hours or in kWh/m² (isochronal)", "<m> - Diary means (isochronal)",
           "<r> - Change renderer (Z-buffer or OpenGL for transparent objects)",
           "<s> - Hide/show shadows", "<t> - Hide/show title", s}),
      "Available keys for 2D view window");
}

void skyhelp() {
  const std::string s = separator();
  helpdialog(
      rt::Value::cellstr(
          {s, "<f> - Smaller font size", "<F> - Greater font size", "<e> - Hide/show sharp edges",
           "<E> - Change limit angle for sharp edge detection", "<t> - Hide/show title", s}),
      "Available keys for 1D view window");
}

void limitangle(hg::Handle hfig) {
  const rt::Value answer =
      inputdialog(rt::Value::cellstr({"Limite angle (°):"}), "Sharp edge detection", rt::Value(1.0),
                  rt::Value::cellstr({rt::num2str(appnumber(hfig, "SharpEdgeAngle"))}));
  // No answer, or below a text without a number, leaves the angle and the present edges untouched.
  if (!answer.is_cell() || answer.isempty()) return;
  double alpha = 0;
  if (!sharpedgeangle(answer.cell_at(0).str(), alpha)) return;
  // computesharpedges1d is given only the window, so the angle must be in its record before the
  // call; the redraw then needs the new edges.
  store(hfig, "SharpEdgeAngle", alpha);
  const hg::Handle wait = waitbar2("Detecting sharp edges. Please wait ...");
  computesharpedges1d(hfig);
  updatefigure1d(hfig);
  // The wait window may already be gone by now, and then there is nothing to delete.
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

void plankeys(const Key& k, hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  if (k.cc.empty()) {
    if (!k.ck.empty()) planfunctionkey(k.ck, hfig);
    return;
  }
  // The cast keeps bytes above 127 from turning negative where char is signed; they end in the
  // default branch.
  switch (static_cast<unsigned char>(k.cc[0])) {
    case 'f':
      fontkey(ax, false);
      break;
    case 'F':
      fontkey(ax, true);
      break;
    case '6':
      wholemodel(hfig);
      break;
    case 'c':
      compasskey(hfig, false);
      break;
    case 'C':
      compasskey(hfig, true);
      break;
    case 's':
      store(hfig, "Shadow2D", 1 - appnumber(hfig, "Shadow2D"));
      updateshadows2d(hfig);
      break;
    case 'r':
      // The new renderer is recorded because escape falls back on that entry.
      hg::setappdata(hfig, "Renderer", rt::Value(switchrenderer(hfig)));
      break;
    // 27 is the character code of the Escape key.
    case 27:
      escape(hfig);
      break;
    case 'k':
      valuekeys(hfig, true);
      break;
    case 'm':
      valuekeys(hfig, false);
      break;
    case 't':
      store(hfig, "ShowTitle", 1 - appnumber(hfig, "ShowTitle"));
      updatetitle2d(hfig);
      break;
    case '?':
      planhelp();
      break;
    default:
      break;
  }
}

void skykeys(const Key& k, hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axesS").scalar();
  // The chart has no plan of its own: function keys do nothing here.
  if (k.cc.empty()) return;
  switch (static_cast<unsigned char>(k.cc[0])) {
    case 'f':
      fontkey(ax, false);
      break;
    case 'F':
      fontkey(ax, true);
      break;
    case 'E':
      limitangle(hfig);
      break;
    case 'e':
      store(hfig, "DisplaySharpEdges", 1 - appnumber(hfig, "DisplaySharpEdges"));
      updatefigure1d(hfig);
      break;
    case '?':
      skyhelp();
      break;
    default:
      break;
  }
}

}  // namespace

// The strict comparison keeps the smaller size on a tie: 13 is as near to 12 as to 14, so it snaps
// to 12 and gives 14 or 11. At the ends the size stays: 24 does not grow and 8 does not shrink.
double fontsizestep(double s, bool greater) {
  std::size_t i = 0;
  for (std::size_t j = 1; j < kFontSizes.size(); ++j)
    if (std::abs(kFontSizes[j] - s) < std::abs(kFontSizes[i] - s)) i = j;
  if (greater)
    i = std::min(i + 1, kFontSizes.size() - 1);
  else if (i > 0)
    --i;
  return kFontSizes[i];
}

// Returns false without touching alpha when no number can be read, so callers must test the result
// before using it.
bool sharpedgeangle(const std::string& typed, double& alpha) {
  const std::optional<double> v = readtypednumber(typed);
  if (!v) return false;
  alpha = std::clamp(rt::num::round(*v), 1.0, 90.0);
  return true;
}

void keyboardfunction2d(hg::Handle hfig) {
  plankeys(resolve(hfig, nullptr, nullptr), hfig);
}

// Giving both strings keeps resolve from reading the window's own key, but a "/" passed in still
// asks for a character.
void keyboardfunction2d(const std::string& cc, const std::string& ck, hg::Handle hfig) {
  plankeys(resolve(hfig, &cc, &ck), hfig);
}

void keyboardfunction1d(hg::Handle hfig) {
  // Tested before resolve, so that a "/" in another kind of window does not open the character
  // prompt.
  if (hg::get_string(hfig, "Tag") != "Gnomara1D") return;
  skykeys(resolve(hfig, nullptr, nullptr), hfig);
}

void keyboardfunction1d(const std::string& cc, const std::string& ck, hg::Handle hfig) {
  if (hg::get_string(hfig, "Tag") != "Gnomara1D") return;
  skykeys(resolve(hfig, &cc, &ck), hfig);
}

}  // namespace gn
