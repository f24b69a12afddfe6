/*
 * Lets the user pick one colour for a set of objects of the same type and returns it once the
 * window closes. InitSC checks the targets, builds the window, stores the state in its application
 * data and then blocks on a hidden token control. Meanwhile control and key events come back
 * through the "setcolor" dispatcher to SetSC, which changes the state, and UpdateSC, which paints
 * the targets and refreshes the controls from it. Deleting the token, not the window, ends the
 * wait, so that InitSC can still read the final colour.
 */
#include "settings/colourpicker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "colormaps/colourdialog.hpp"
#include "config/filehelpers.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "settings/backgroundcolour.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "view3d/commands3d.hpp"

namespace gn {

namespace {

constexpr double kEspa = 7, kHch = 30, kLslider = 100;
// Tag of the hidden control whose existence keeps InitSC waiting.
constexpr const char* kToken = "temporaire";
// The controls share this one callback; SetSC tells them apart by their tags.
constexpr const char* kSet = "setcolor('set');";
const char* const kNames[3] = {"Red", "Green", "Blue"};
// These letters end the slider and value box tags, and their order is the channel index in a
// colour.
const char kRGB[3] = {'R', 'G', 'B'};

// The property that is read for the starting colour and written when applying, with the window
// title for that type.
struct TargetKind {
  const char* property;
  const char* title;
};

// Keys are lower case, so callers lower the type name before looking it up. InitSC refuses a type
// that is not listed here, which is why UpdateSC can use `at` without a check.
const std::map<std::string, TargetKind>& kinds() {
  static const std::map<std::string, TargetKind> k = {
      {"line", {"Color", "Set line color"}},
      {"axes", {"Color", "Set axes color"}},
      {"figure", {"Color", "Set window color"}},
      {"light", {"Color", "Set light color"}},
      {"text", {"BackgroundColor", "Set text color"}},
      {"uicontrol", {"BackgroundColor", "Set button color"}},
      {"patch", {"FaceColor", "Set object color"}},
      {"rectangle", {"FaceColor", "Set object color"}},
      {"surface", {"FaceColor", "Set object color"}},
  };
  return k;
}

// Flushes at once so that the message is not held in the output buffer while the picker waits.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Targets can be deleted while the picker is open, so handles are filtered again at each refresh.
// The order is kept, and the first survivor stands for the group.
std::vector<hg::Handle> alive(const std::vector<hg::Handle>& hh) {
  std::vector<hg::Handle> out;
  for (const hg::Handle h : hh)
    if (hg::ishandle(h)) out.push_back(h);
  return out;
}

std::array<double, 3> rgb3(const rt::Value& v) {
  return {v[0], v[1], v[2]};
}
rt::Value row3(const std::array<double, 3>& c) {
  return rt::Value::row({c[0], c[1], c[2]});
}

// NaN stands for "no token"; endpicker tests for it with `ishandle`.
hg::Handle tokenof(hg::Handle fig) {
  for (const hg::Handle c : hg::allchild(fig))
    if (hg::get_string(c, "Tag") == kToken) return c;
  return std::nan("");
}

// Ends the wait in InitSC, which then reads the colour and deletes the window itself. Deleting the
// window here instead would make InitSC return an empty value. A second call finds no token and
// does nothing.
void endpicker(hg::Handle fig) {
  const hg::Handle t = tokenof(fig);
  if (hg::ishandle(t)) hg::delete_object(t);
}

hg::Handle control(const rt::Value& handles, const char* tag) {
  return handles.field(tag).scalar();
}

void registerpicker();

// --- apply and refresh -------------------------------------------------------------------

void UpdateSC(hg::Handle fig, bool iapply) {
  const rt::Value handles = getappdata1(fig, "handles");
  const std::array<double, 3> c = rgb3(getappdata1(fig, "color"));
  const rt::Matrix colh = rt::Matrix::from_value(getappdata1(fig, "colh"));
  const double indh = appnumber(fig, "indh");
  const std::vector<hg::Handle> targets = alive(hg::handles_of(getappdata1(fig, "htarget")));
  // With no target left the picker closes. This can happen during the first refresh, before InitSC
  // has begun to wait.
  if (targets.empty()) {
    say("Target object(s) do not exist ... Aborting.");
    endpicker(fig);
    return;
  }
  if (iapply) {
    // InitSC admitted targets of one type only, so the property of the first one fits them all.
    const TargetKind& k = kinds().at(rt::lower(hg::type_of(targets.front())));
    hg::set(targets, k.property, row3(c));
    // `capp` is set only if the picker was opened from a callback of a main or 3D window. That
    // window then gets its full background repaint, provided it still exists.
    if (getappdata1(fig, "capp").str() == "GNOMARA") {
      const rt::Value cfig = getappdata1(fig, "cfig");
      if (hg::ishandle(cfig)) {
        const std::string tag = hg::get_string(cfig.scalar(), "Tag");
        if (tag == "Gnomara")
          changebackgroundcolor(cfig.scalar(), row3(c));
        else if (tag == "Gnomara3D")
          changebackgroundcolor3d(cfig.scalar(), row3(c));
      }
    }
  }
  // The slider takes the unrounded level and the box the rounded one: 0.33 gives 84.15 on the
  // slider and 84 in the box.
  for (int i = 0; i < 3; ++i) {
    hg::set(control(handles, (std::string("slider") + kRGB[i]).c_str()), "Value", 255 * c[i]);
    hg::set(control(handles, (std::string("value") + kRGB[i]).c_str()), "String",
            rt::sprintf("%d", {rt::Value(rt::num::round(255 * c[i]))}));
  }
  hg::set(control(handles, "hexa"), "String", hexcolour(c));
  hg::set(control(handles, "apply"), "Value", appnumber(fig, "apply"));
  // `indh` counts history rows from 1, so undo is off on the first row and redo on the last. A new
  // picker has a single row and both are off.
  hg::set(control(handles, "undo"), "Enable", indh <= 1 ? "off" : "on");
  hg::set(control(handles, "redo"), "Enable",
          indh >= static_cast<double>(colh.rows) ? "off" : "on");
}

// --- control events ----------------------------------------------------------------------

void SetSC(hg::Handle fig, std::string ta) {
  // The state is copied into locals and written back at the end, so the early returns below leave
  // history and colour as they were.
  std::array<double, 3> c = rgb3(getappdata1(fig, "color"));
  rt::Matrix colh = rt::Matrix::from_value(getappdata1(fig, "colh"));
  std::size_t indh = static_cast<std::size_t>(appnumber(fig, "indh"));
  double apply = appnumber(fig, "apply");
  hg::Handle obj = std::nan("");
  // An empty name means a control's callback, and the control's tag then names the action.
  // KeyboardSC passes the name itself, and only names of actions that never read `obj`.
  if (ta.empty()) {
    obj = hg::gcbo();
    if (!hg::ishandle(obj)) return;
    ta = hg::get_string(obj, "Tag");
    if (hg::type_of(obj) == "uicontrol" && hg::get_string(obj, "Style") != "slider")
      releasefocusuicontrol(obj);
  }
  bool isnew = true;
  // Follows the "apply" box unless a branch overrides it for this one event.
  double iapply = apply;
  if (ta.size() == 7 && ta.starts_with("slider")) {
    // "sliderG" ends in G and gives channel 1. A letter outside RGB makes `find` return npos,
    // which becomes -1 and is refused on the next line.
    const int i = static_cast<int>(std::string("RGB").find(ta.back()));
    if (i < 0 || i > 2) return;
    c[i] = hg::get_double(obj, "Value") / 255;
  } else if (ta.size() == 6 && ta.starts_with("value")) {
    const int i = static_cast<int>(std::string("RGB").find(ta.back()));
    if (i < 0 || i > 2) return;
    // Typed text is read, never evaluated; a text that is no finite number is refused and the
    // box shows the colour's value again.
    const std::optional<double> v = readtypednumber(hg::get_string(obj, "String"));
    if (!v) {
      UpdateSC(fig, false);
      return;
    }
    // Typed levels outside 0 to 255 are clamped: 300 gives 1.0 and -5 gives 0.
    c[i] = std::max(std::min(*v / 255, 1.0), 0.0);
  } else if (ta == "hexa") {
    const rt::Value text = hg::get(obj, "String");
    const std::string s = text.is_char() && text.rows() <= 1 ? text.str() : std::string();
    // Text of another length is passed over without a message, while six characters that are not
    // hexadecimal beep. In both cases `c` is unchanged and UpdateSC rewrites the box from it.
    if (s.size() == 6) {
      if (const auto h = readhexcolour(s)) {
        c = *h;
      } else {
        cbeep();
        say("Unable to undestand hexadecimal code " + s + " ...");
      }
    }
  } else if (ta == "windows") {
    // The button's own background is the colour it stands for, so the palette buttons need no
    // distinct tags.
    c = rgb3(hg::get(obj, "BackgroundColor"));
  } else if (ta == "undo") {
    if (indh <= 1) return;
    isnew = false;
    --indh;
    // `indh` counts from 1 and matrix rows from 0: going back from row 3 sets `indh` to 2 and
    // reads index 1.
    c = {colh(indh - 1, 0), colh(indh - 1, 1), colh(indh - 1, 2)};
  } else if (ta == "redo") {
    if (indh >= colh.rows) return;
    isnew = false;
    ++indh;
    c = {colh(indh - 1, 0), colh(indh - 1, 1), colh(indh - 1, 2)};
  } else if (ta == "update") {
    // Paints the targets once with the current colour, even while "apply" is off, and adds no
    // history row.
    isnew = false;
    iapply = 1;
  } else if (ta == "apply") {
    isnew = false;
    // The stored flag is flipped rather than read from the box, and UpdateSC sets the box from it.
    // Switching it on paints the targets at once; switching it off leaves them as they are.
    apply = 1 - apply;
    iapply = apply;
    hg::setappdata(fig, "apply", rt::Value(apply));
  } else {
    return;
  }
  // A new colour drops the rows that could still be redone. With five rows and `indh` 3, `kept`
  // has four: the first three and the new colour, and `indh` becomes 4.
  if (isnew) {
    rt::Matrix kept(indh + 1, 3);
    for (std::size_t r = 0; r < indh; ++r)
      for (std::size_t j = 0; j < 3; ++j) kept(r, j) = colh(r, j);
    for (std::size_t j = 0; j < 3; ++j) kept(indh, j) = c[j];
    colh = std::move(kept);
    indh = colh.rows;
    hg::setappdata(fig, "colh", colh.to_value());
  }
  // Stored before the refresh because UpdateSC reads the colour and the position back from the
  // window.
  hg::setappdata(fig, "indh", rt::Value(static_cast<double>(indh)));
  hg::setappdata(fig, "color", row3(c));
  UpdateSC(fig, iapply != 0);
}

// Key events bypass the undo and redo buttons, so the limits that disable those buttons are tested
// again here.
void KeyboardSC(hg::Handle fig) {
  const std::string ch = hg::get(fig, "CurrentCharacter").str();
  // A key that yields no character would leave nothing to index in the switch below.
  if (ch.empty()) return;
  const double indh = appnumber(fig, "indh");
  const double rows = static_cast<double>(getappdata1(fig, "colh").rows());
  switch (ch[0]) {
    // Escape in ASCII. It closes the picker but keeps the current colour as the result; it does
    // not restore the starting one.
    case 27:
      endpicker(fig);
      break;
    case 'u':
    case 'U':
      if (indh > 1) SetSC(fig, "undo");
      break;
    case 'r':
    case 'R':
      if (indh < rows) SetSC(fig, "redo");
      break;
    case ' ':
      SetSC(fig, "update");
      break;
    default:
      break;
  }
}

// --- building ----------------------------------------------------------------------------

struct Layout {
  // Widths of a value box and of the window, side of a palette button, and heights of the palette
  // frame and of the window. InitSC computes them in this order, as the later ones depend on the
  // earlier.
  double Lva, Lfig, Rb, Hfr, Hfig;
};

// The control is created 80 wide, then measured and set to the width its text needs; the height
// stays 12.
hg::Handle label(hg::Handle fig, const std::string& text, double x, double y) {
  const hg::Handle h = hg::uicontrol(fig, {{"Style", "text"},
                                           {"String", text},
                                           {"FontSize", 8},
                                           {"Position", rt::Value::row({x, y, 80, 12})}});
  const ControlSize s = sizeofuicontrol(h);
  hg::set(h, "Position", rt::Value::row({x, y, s.L, 12}));
  return h;
}

hg::Handle frame(hg::Handle fig, double y, double h, const Layout& L) {
  return hg::uicontrol(
      fig, {{"Style", "frame"}, {"Position", rt::Value::row({kEspa, y, L.Lfig - 2 * kEspa, h})}});
}

void buildcontrols(hg::Handle fig, const Layout& L) {
  // Bottom edge of the k-th row from the top. Rows are 37 apart, a frame of 30 and a gap of 7, so
  // row 1 starts at `Hfig` - 37.
  const auto y = [&](int k) { return L.Hfig - k * (kHch + kEspa); };
  const double shades[3][3] = {{0.3, 0, 0}, {0, 0.3, 0}, {0, 0, 0.3}};
  for (int i = 0; i < 3; ++i) {
    const double yk = y(i + 1);
    const std::string tip = std::string(kNames[i]) + " component (0-255)";
    frame(fig, yk, kHch, L);
    label(fig, std::string(" ") + kNames[i] + " ", 2 * kEspa, yk + kHch - 6);
    // `SliderStep` is a fraction of the range, so the small step moves the channel by 1 level of
    // 255 and the large one by 10.
    hg::uicontrol(fig,
                  {{"Style", "slider"},
                   {"Tag", std::string("slider") + kRGB[i]},
                   {"Position", rt::Value::row({2 * kEspa, yk + kHch / 2 - 8, kLslider, 14})},
                   {"Min", 0},
                   {"Max", 255},
                   {"Value", 0},
                   {"SliderStep", rt::Value::row({1.0 / 255, 10.0 / 255})},
                   {"HitTest", "on"},
                   {"BackgroundColor", rt::Value::row({shades[i][0], shades[i][1], shades[i][2]})},
                   {"TooltipString", tip},
                   {"Callback", kSet}});
    hg::uicontrol(
        fig,
        {{"Style", "edit"},
         {"Tag", std::string("value") + kRGB[i]},
         {"String", "255"},
         {"Position", rt::Value::row({L.Lfig - 2 * kEspa - L.Lva, yk + kHch / 2 - 10, L.Lva, 20})},
         {"HitTest", "on"},
         {"BackgroundColor", "w"},
         {"TooltipString", tip},
         {"Callback", kSet}});
  }
  const double y4 = y(4);
  frame(fig, y4, kHch, L);
  label(fig, " Hexa ", 2 * kEspa, y4 + kHch - 6);
  hg::uicontrol(
      fig, {{"Style", "edit"},
            {"Tag", "hexa"},
            {"String", " FFFFFF "},
            {"FontSize", 10},
            {"Position", rt::Value::row({L.Lfig - 2 * kEspa - 50, y4 + kHch / 2 - 10, 50, 20})},
            {"HitTest", "on"},
            {"BackgroundColor", "w"},
            {"TooltipString", "Color in hexadecimal format (HTML code)"},
            {"Callback", kSet}});
  // Top of the palette frame; the buttons are placed downwards from it.
  const double t = y4 - kEspa;
  frame(fig, t - L.Hfr, L.Hfr, L);
  label(fig, " Windows colors ", 2 * kEspa, t - 6);
  const rt::Matrix w = pickerwindowscolors();
  for (int r = 1; r <= 6; ++r)
    for (int j = 1; j <= 8; ++j) {
      // Palette row for button row r and column j, both counted from 1: r = 2 and j = 3 give 10,
      // and the last button gives 47.
      const std::size_t k = static_cast<std::size_t>(8 * (r - 1) + j - 1);
      hg::uicontrol(
          fig, {{"Style", "pushbutton"},
                {"Tag", "windows"},
                {"Position", rt::Value::row({2 * kEspa + (j - 1) * L.Rb, t - 2 * kEspa - r * L.Rb,
                                             L.Rb, L.Rb})},
                {"BackgroundColor", rt::Value::row({w(k, 0) / 255, w(k, 1) / 255, w(k, 2) / 255})},
                {"HitTest", "on"},
                {"Callback", kSet}});
    }
  // The controls row is placed from the bottom of the window, not with `y`.
  const double yc = kEspa;
  frame(fig, yc, kHch, L);
  label(fig, " Controls ", 2 * kEspa, yc + kHch - 6);
  hg::uicontrol(fig, {{"Style", "checkbox"},
                      {"Tag", "apply"},
                      {"String", "apply"},
                      {"FontSize", 10},
                      {"Position", rt::Value::row({2 * kEspa, yc + kHch / 2 - 9, 100, 16})},
                      {"HitTest", "on"},
                      {"TooltipString", "Apply color immediately"},
                      {"Callback", kSet}});
  // Offsets from the right edge, for buttons 20 wide: "update" starts at 81, "undo" at 53 and
  // "redo" at 34. The last two overlap by one unit, and "redo" ends 14 before the edge.
  const struct {
    const char *tag, *text, *tip;
    double x;
  } buttons[] = {{"update", "A", "Update color (key \"space\")", L.Lfig - 3 * kEspa - 60},
                 {"undo", "<", "Undo change (key \"u\")", L.Lfig - 2 * kEspa - 39},
                 {"redo", ">", "Redo change (key \"r\")", L.Lfig - 2 * kEspa - 20}};
  for (const auto& b : buttons)
    hg::uicontrol(fig, {{"Style", "pushbutton"},
                        {"Tag", b.tag},
                        {"String", b.text},
                        {"Position", rt::Value::row({b.x, yc + kHch / 2 - 10, 20, 20})},
                        {"HitTest", "on"},
                        {"TooltipString", b.tip},
                        {"Callback", kSet}});
}

// Replaces the letters on three buttons with pictures. Without the library, or for an icon it
// lacks, the letter stays. It reads the stored `handles`, so InitSC must save that table first.
void showicons(hg::Handle fig) {
  seticonfile(fig, "rgb.ico");
  const rt::Value lib = loadiconlibrary();
  if (lib.isempty()) {
    say(" Icon Library is missing ...");
    return;
  }
  const rt::Value handles = getappdata1(fig, "handles");
  for (const auto& [tag, icon] :
       {std::pair{"update", "icon16_refresh"}, std::pair{"undo", "icon16_undo"},
        std::pair{"redo", "icon16_redo"}})
    if (lib.has_field(icon))
      hg::set(control(handles, tag), {{"CData", lib.field(icon)}, {"String", ""}});
}

// Refused targets give an empty value before any window is built.
rt::Value InitSC(const std::vector<hg::Handle>& given) {
  const std::vector<hg::Handle> targets = alive(given);
  if (targets.empty()) {
    say("Target object(s) do not exist ... Aborting.");
    return {};
  }
  const std::string type = rt::lower(hg::type_of(targets.front()));
  for (const hg::Handle h : targets)
    if (rt::lower(hg::type_of(h)) != type) {
      say("Target objects are of different types ... Aborting.");
      return {};
    }
  const auto kind = kinds().find(type);
  if (kind == kinds().end()) return {};
  // Only the first target's colour is read. A face set to a word such as "none" or "interp" is not
  // numeric and is refused here.
  const rt::Value start = hg::get(targets.front(), kind->second.property);
  if (!start.is_numeric() || start.numel() != 3) {
    say("Target objects have no color ... Aborting.");
    return {};
  }
  // The calling window is taken before the picker is created; outside a callback there is none,
  // and `capp` stays empty.
  const hg::Handle cb = hg::gcbf();
  rt::Value cfig, capp = rt::Value::empty_string();
  if (hg::ishandle(cb)) {
    cfig = rt::Value(cb);
    const std::string tag = hg::get_string(cb, "Tag");
    if (tag == "Gnomara" || tag == "Gnomara3D") capp = rt::Value("GNOMARA");
  }
  registerpicker();

  const hg::Handle fig = colourdialog(kind->second.title, "SetColorFigure", 185, 200,
                                      "setcolor('keyboard');", "cancel");
  // Closing the window runs "quit", which deletes the token and so preserves the result. Controls
  // ignore hits by default, hence the explicit `HitTest` on those that must react.
  hg::set(fig, {{"CloseRequestFcn", "setcolor('quit');"},
                {"DefaultUicontrolFontSize", 10},
                {"DefaultUicontrolHorizontalAlignment", "center"},
                {"DefaultUicontrolHitTest", "off"}});

  // The token is also a ruler: its text, in the default font size just set, gives the width of the
  // value boxes.
  const hg::Handle token = hg::uicontrol(
      fig, {{"Style", "text"}, {"Visible", "off"}, {"Tag", kToken}, {"String", " 255 "}});
  Layout L{};
  L.Lva = sizeofuicontrol(token).L;
  // With `Lva` 30 the window is 165 wide, a palette button 17.125, the palette frame 123.75 high
  // and the window 322.75 high.
  L.Lfig = 5 * kEspa + kLslider + L.Lva;
  L.Rb = (L.Lfig - 4 * kEspa) / 8;
  L.Hfr = 6 * L.Rb + 3 * kEspa;
  L.Hfig = L.Hfr + 5 * (kHch + kEspa) + 2 * kEspa;
  buildcontrols(fig, L);

  const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
  hg::set(fig,
          {{"Position", rt::Value::row({p[0] - L.Lfig / 2, p[1] - L.Hfig / 2, L.Lfig, L.Hfig})},
           {"Visible", "on"}});
  // Centring on the pointer can push the window over a screen edge, so it is moved back
  // afterwards.
  hg::movegui(fig, "onscreen");

  // The state from here to `cfig` must be complete before UpdateSC runs, since it takes everything
  // from the window.
  hg::setappdata(fig, "htarget",
                 rt::Value::row(std::vector<double>(targets.begin(), targets.end())));
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  const rt::Value c0 = rt::Value::row(start.to_doubles());
  hg::setappdata(fig, "color", c0);
  hg::setappdata(fig, "colh", c0);
  hg::setappdata(fig, "indh", rt::Value(1.0));
  hg::setappdata(fig, "apply", rt::Value(1.0));
  hg::setappdata(fig, "capp", capp);
  hg::setappdata(fig, "cfig", cfig);
  if (!capp.isempty()) showicons(fig);
  // Applies at once: several targets with different colours all take the first one's colour as the
  // picker opens.
  UpdateSC(fig, true);

  if (hg::ishandle(fig)) hg::set(fig, "Visible", "on");
  // The first refresh may already have removed the token, so it is tested before waiting.
  // Callbacks run during the wait.
  if (hg::ishandle(token)) hg::waitfor(token);
  // If the window itself was deleted, its colour is gone and the result is empty.
  if (!hg::ishandle(fig)) return {};
  const rt::Value result = hg::getappdata(fig, "color");
  hg::delete_object(fig);
  return result;
}

// Makes the callback strings such as "setcolor('set');" reach the text form of `setcolor`. Later
// pickers find the name already registered.
void registerpicker() {
  if (hg::has_dispatcher("setcolor")) return;
  hg::register_dispatcher("setcolor", 1, [](const std::vector<rt::Value>& args) {
    if (!args.empty() && args[0].is_char()) setcolor(args[0].str());
    return rt::Value();
  });
}

}  // namespace

// Levels are rounded and clamped, so each channel gives exactly two digits: (1, 0.2, 0) becomes
// "FF3300".
std::string hexcolour(const std::array<double, 3>& c) {
  std::string s;
  for (const double v : c) {
    const int n = static_cast<int>(std::clamp(rt::num::round(255 * v), 0.0, 255.0));
    s += rt::sprintf("%02X", {rt::Value(n)});
  }
  return s;
}

// Takes exactly six digits in either case, without a prefix: "FF8000" gives 1, 128/255 and 0.
// Anything else gives no value, so callers can keep their colour.
std::optional<std::array<double, 3>> readhexcolour(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  std::array<double, 3> c{};
  for (int i = 0; i < 3; ++i) {
    int n = 0;
    for (int j = 0; j < 2; ++j) {
      const char ch = text[static_cast<std::size_t>(2 * i + j)];
      int d;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return std::nullopt;
      n = 16 * n + d;
    }
    c[static_cast<std::size_t>(i)] = n / 255.0;
  }
  return c;
}

// Levels run from 0 to 255, and callers divide by 255. The row order is the button order, six rows
// of eight.
rt::Matrix pickerwindowscolors() {
  static const double table[48][3] = {
      {255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {0, 255, 128},   {128, 255, 255},
      {0, 128, 255},   {255, 128, 192}, {255, 128, 255}, {255, 0, 0},     {255, 255, 0},
      {128, 255, 0},   {0, 255, 64},    {0, 255, 255},   {0, 128, 192},   {128, 128, 192},
      {255, 0, 255},   {128, 64, 64},   {255, 128, 64},  {0, 255, 0},     {0, 128, 128},
      {0, 64, 128},    {128, 128, 255}, {128, 0, 64},    {255, 0, 128},   {128, 0, 0},
      {255, 128, 0},   {0, 128, 0},     {0, 128, 64},    {0, 0, 255},     {0, 0, 160},
      {128, 0, 128},   {128, 0, 255},   {64, 0, 0},      {128, 64, 0},    {0, 64, 0},
      {0, 64, 64},     {0, 0, 128},     {0, 0, 64},      {64, 0, 64},     {64, 0, 128},
      {0, 0, 0},       {128, 128, 0},   {128, 128, 64},  {128, 128, 128}, {64, 128, 128},
      {192, 192, 192}, {64, 0, 64},     {255, 255, 255}};
  rt::Matrix m(48, 3);
  for (std::size_t i = 0; i < 48; ++i)
    for (std::size_t j = 0; j < 3; ++j) m(i, j) = table[i][j];
  return m;
}

// Returns only after the picker has closed.
rt::Value setcolor(const std::vector<hg::Handle>& targets) {
  return InitSC(targets);
}

rt::Value setcolor(hg::Handle target) {
  return InitSC({target});
}

void setcolor(const std::string& action) {
  const hg::Handle fig = hg::gcf();
  if (action == "set") {
    // The empty name makes SetSC look up the control whose callback is running.
    SetSC(hg::gcbf(), {});
  } else if (action == "keyboard") {
    KeyboardSC(hg::gcbf());
  } else if (action == "quit") {
    // "quit" can also be called outside a callback; the current figure is then used.
    endpicker(hg::ishandle(hg::gcbf()) ? hg::gcbf() : fig);
  } else {
    say(action + ": unknown function of SETCOLOR ...");
  }
}

}  // namespace gn
