/*
 * Creates the energy evolution window of a map and answers its menus, buttons, mouse and keys. The
 * controls carry callback strings that the dispatcher registered here turns into calls of eevol,
 * which finds the window and passes the action on. SetEE and KeyboardEE then change a State, a
 * working copy of the main window's settings and the window's record, and store_and_redraw writes
 * it back before drawing. The settings belong to the main window and are shared, so a change also
 * redraws the other evolution windows, while the selected day and step belong to one window.
 */
#include "results/evolutionwindow.hpp"

#include <algorithm>
#include <cstdio>

#include "colormaps/colormapchooser.hpp"
#include "colormaps/colormapeditor.hpp"
#include "colormaps/colorpicker.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "results/evolutioncharts.hpp"
#include "results/evolutionexport.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/windowpictures.hpp"

namespace gn {

namespace {

constexpr const char* kTag = "EnergyEvolution";

// The has_dispatcher test makes repeated calls harmless to the registration. It must have run
// before a callback string such as eevol('set') is used, which is why the entry points call it
// first.
void register_eevol() {
  if (hg::has_dispatcher("eevol")) return;
  hg::register_dispatcher("eevol", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.empty())
      InitEE(hg::gcf());
    else if (args[0].is_char())
      eevol(args[0].str());
    else if (args[0].is_numeric() && !args[0].isempty())
      eevol(hg::Handle(args[0].scalar()));
    return {};
  });
}

// Outside a running callback there is no callback figure, so the current figure takes its place.
hg::Handle callbackfigure() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : hg::gcf();
}

hg::Handle mainof(hg::Handle hfig) {
  return hg::Handle(getappdata1(hfig, "handleGnomara").scalar());
}

// A window whose main window is gone has nothing to read its settings from: its controls
// then do nothing.
bool orphan(hg::Handle hfig) {
  return !hg::ishandle(mainof(hfig));
}

// The settings and the window's record, stored back after an action; settings that changed
// mark the model modified, as they are saved with it.
struct State {
  // The order of the members matters: hhel is initialised before A, which is read through it. A0
  // keeps the settings as they were, to detect a change. A State needs a living main window, so
  // callers test orphan first.
  hg::Handle hfig, hhel;
  rt::Value A, A0, E;
  explicit State(hg::Handle f)
      : hfig(f),
        hhel(mainof(f)),
        A(getappdata1(hhel, "EnergyEvolutionProperties")),
        A0(A),
        E(getappdata1(f, "propE")) {}
  double a(const char* f) const { return getfield1(A, f).scalar(); }
  void seta(const char* f, double v) { A.set_field(f, rt::Value(v)); }
  double e(const char* f) const { return getfield1(E, f).scalar(); }
  void sete(const char* f, double v) { E.set_field(f, rt::Value(v)); }
  // Expects a setting that is 0 or 1, which 1 - a swaps.
  void toggle(const char* f) { seta(f, 1 - a(f)); }
  // Storing comes first because UpdateEE reads the app data and not this object. Moving the
  // selected day alters E alone, so A still equals A0 and the model is not marked as modified.
  void store_and_redraw() {
    hg::setappdata(hhel, "EnergyEvolutionProperties", A);
    if (A != A0) hg::setappdata(hhel, "SaveStatus", rt::Value(0.0));
    hg::setappdata(hfig, "propE", E);
    UpdateEE(hfig);
    UpdateAllEE(hfig);
  }
  // Moves the selected day (mode 1) or time step (mode 2) by n within the record.
  void step(double n) {
    // Day 25 of 30 moved by 10 stops at 30, and step 4 moved by -10 stops at 1. Modes 3 and 4 have
    // no selected position to move, so nothing changes.
    const double mode = a("mode");
    if (mode == 1) sete("ijour", std::clamp(e("ijour") + n, 1.0, e("nbg2")));
    if (mode == 2) sete("iheure", std::clamp(e("iheure") + n, 1.0, e("nbg1")));
  }
};

const std::string kSeparator = std::string(57, '-') + " ";

void keyhelp() {
  helpdialog(rt::Value::cellstr(
                 {kSeparator, "<F5> - Select colormap", kSeparator,
                  "<SPACE> - Go forward (hour or date)", "<BACKSPACE> - Rewind (hour or date)",
                  kSeparator, "<TAB> - Change result backward(radiance, loss, ...)",
                  "<RETURN> - Change result forward (radiance, loss, ...)", kSeparator,
                  "<c> - Curves (lines)", "<s> - Solid curves (filled curves)",
                  "<g> - Hide/show grid", "<n> - Hide/show night zone", kSeparator}),
             "Available keys for Solar Energy Evolution window");
}

// A colour choice: the picker of the main window; true when a colour was chosen.
bool choosecolour(State& s, const char* field, double aspect) {
  const rt::Value c = selectcolor(s.hhel);
  // An empty value means no colour was picked; the callers then return without storing or
  // redrawing.
  if (c.isempty()) return false;
  s.A.set_field(field, c);
  // The drawing style is switched to the one the colour applies to, so the choice can be seen at
  // once. The surface uses the colour map instead of these colours, hence the change from mode 4
  // to the single day.
  s.seta("aspect", aspect);
  if (s.a("mode") == 4) s.seta("mode", 1);
  return true;
}

struct MenuItem {
  const char* label;
  const char* tag;
  double userdata;  // 0: none
  bool separator;
};

}  // namespace

void eevol(hg::Handle hm) {
  register_eevol();
  InitEE(hm);
}

// Runs the action on the window the callback came from. An action not in this list is ignored.
void eevol(const std::string& action) {
  register_eevol();
  const hg::Handle hfig = callbackfigure();
  if (action == "keyboard")
    KeyboardEE(hfig);
  else if (action == "set")
    SetEE(hfig);
  else if (action == "object")
    ObjectEE(hfig);
  else if (action == "close")
    CloseEE(hfig);
  else if (action == "update")
    UpdateEE(hfig);
}

namespace {

// The toolbar, menus, axes and record of the new evolution window hfig of map hm, drawn once.
void BuildEE(hg::Handle hfig, hg::Handle hm, hg::Handle hhel, const rt::Value& propE) {
  // The number of days decides which buttons the toolbar gets.
  createTB(hfig, getfield1(propE, "nbg2").scalar());

  const hg::Handle cm = hg::uicontextmenu(hfig, {{"Tag", "Menu"}});
  hg::set(hfig, "UIContextMenu", rt::Value(cm));
  const auto add = [](hg::Handle parent, const MenuItem& m) {
    // Menu items share one callback, and SetEE tells them apart by their tag. The Type and Mode
    // items share a tag within their group, so the value to set travels in UserData.
    hg::PropList p = {{"Label", m.label},
                      {"Callback", "eevol('set')"},
                      {"Separator", m.separator ? "on" : "off"}};
    if (m.tag[0] != 0) p.push_back({"Tag", m.tag});
    if (m.userdata != 0) p.push_back({"UserData", m.userdata});
    return hg::uimenu(parent, p);
  };
  for (const MenuItem& m :
       {MenuItem{"Solar radiance", "Type", 10, false},
        MenuItem{"Solar radiance (actual and maximum)", "Type", 11, false},
        MenuItem{"Solar radiance (maximum)", "Type", 12, false},
        MenuItem{"Loss of solar radiance", "Type", 13, false},
        MenuItem{"Lighted surface ratio", "Type", 14, false},
        MenuItem{"Cumulated solar energy", "Type", 15, false},
        MenuItem{"Cumulated solar energy (actual and maximum)", "Type", 16, false},
        MenuItem{"Evolution on a single day", "Mode", 1, true},
        MenuItem{"Evolution on several days at a given moment", "Mode", 2, false},
        MenuItem{"Maximum for each day", "Mode", 3, false},
        MenuItem{"Evolution over complete period", "Mode", 4, false}})
    add(cm, m);
  const hg::Handle options = hg::uimenu(cm, {{"Label", "Options"}, {"Separator", "on"}});
  for (const MenuItem& m :
       {MenuItem{"Curves (lines)", "aspect1", 0, false},
        MenuItem{"Solid curves (filled curves)", "aspect2", 0, false},
        MenuItem{"Curve color (actual)", "real_color_curve", 0, true},
        MenuItem{"Curve color (maximum, ie without objects)", "max_color_curve", 0, false},
        MenuItem{"Solid curve color (actual)", "real_color_surf", 0, true},
        MenuItem{"Solid curve color (maximum, ie without objects)", "max_color_surf", 0, false},
        MenuItem{"Show night (0-24h)", "night1", 0, true},
        MenuItem{"Show day only (sunrise to sunset)", "night2", 0, false},
        MenuItem{"Set scale to maximum value", "vmax", 0, true}, MenuItem{"Grid", "grid", 0, true}})
    add(options, m);

  hg::Handle axes[2];
  // Both axes start at the same place; UpdateEE moves the one that is not needed out of sight.
  // Their tags and handles stay valid for the life of the window because they are never recreated
  // on a redraw.
  for (int i = 0; i < 2; ++i)
    axes[i] = hg::axes(hfig, {{"Tag", i == 0 ? "axes2D" : "axes3D"},
                              {"Box", i == 0 ? "on" : "off"},
                              {"Units", "normalized"},
                              {"Position", rt::Value::row({0.08, 0.08, 0.88, 0.84})},
                              {"NextPlot", "add"},
                              {"TickLength", rt::Value::row({0, 0})},
                              {"XLimMode", "auto"},
                              {"YLimMode", "auto"},
                              {"ZLimMode", "auto"},
                              {"Color", rt::Value::row({1, 1, 1})},
                              {"HitTest", "off"}});
  seticonfile(hfig, "curve_blue.ico");
  hg::movegui(hfig, "northwest");

  // The record of handles is taken once the menus and axes exist, since UpdateEE looks up the menu
  // items in it to set their check marks.
  hg::setappdata(hfig, "handles", hg::guihandles(hfig));
  hg::setappdata(hfig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(hfig, "handleMap", rt::Value(hm));
  hg::setappdata(hfig, "axes2D", rt::Value(axes[0]));
  hg::setappdata(hfig, "axes3D", rt::Value(axes[1]));
  // The window works from this entry: later moves of the selected day or step are stored here and
  // not in the map's own eevol entry.
  hg::setappdata(hfig, "propE", propE);
  hg::setappdata(hfig, "ColorMap", getappdata1(hhel, "ColorMap"));
  hg::setappdata(hfig, "Renderer", rt::Value("zbuffer"));
  hg::setappdata(hfig, "AntiAliasing", hg::getappdata(hhel, "AntiAliasing"));
  rt::Value cb = rt::Value::structure();
  // Starting values for the colour bar of the surface. UpdateEE replaces the title by the unit of
  // the type shown when it draws a surface.
  const std::pair<const char*, rt::Value> bar[] = {{"ColorBarPosition", rt::Value("UR")},
                                                   {"ColorBarMargin", rt::Value(4.0)},
                                                   {"ColorBarLabels", rt::Value(9.0)},
                                                   {"ColorBarTitle", rt::Value("kW")},
                                                   {"ColorBarFontSize", rt::Value(10.0)},
                                                   {"ColorBarFontName", rt::Value("arial")},
                                                   {"ColorBarFontAngle", rt::Value("normal")},
                                                   {"ColorBarFontWeight", rt::Value("normal")},
                                                   {"ColorBarMatch", rt::Value(1.0)},
                                                   {"ColorBarFlip", rt::Value(0.0)},
                                                   {"ColorBarWidth", rt::Value(20.0)},
                                                   {"ColorBarMaximiseHeight", rt::Value(0.0)},
                                                   {"ColorBarCLim", rt::Value()},
                                                   {"ColorBarCLim0", rt::Value()},
                                                   {"ColorBarVerticalSpacing", rt::Value(4.0)},
                                                   {"ColorBarDiscrete", rt::Value(0.0)}};
  for (const auto& [k, v] : bar) cb.set_field(k, v);
  hg::setappdata(hfig, "ColorBarProperties", cb);
  hg::setappdata(hfig, "ColorBarNoChangeValue", rt::Value(1.0));
  hg::setappdata(hfig, "ColorBarAlwaysZbuffer", rt::Value(1.0));
  // Drawing comes last because it reads the handles, axes, record and main window stored above.
  UpdateEE(hfig);
}

}  // namespace

// Opens a window for a map object whose axes lie directly in the main window, as the two Parent
// steps require. A handle that is gone or a map without an evolution record opens nothing, and
// both are tested before a figure is created.
void InitEE(hg::Handle hm) {
  register_eevol();
  if (!hg::ishandle(hm)) return;
  const hg::Handle ax = hg::Handle(hg::get(hm, "Parent").scalar());
  const hg::Handle hhel = hg::Handle(hg::get(ax, "Parent").scalar());
  const rt::Value propE = hg::getappdata(hm, "eevol");
  if (propE.isempty()) return;
  const std::string title =
      rt::sprintf("Evolution of solar energy on map %s", {getappdata1(hm, "nom")});
  // The figure stays hidden until it is completely drawn, and is shown by the last line of this
  // method.
  const hg::Handle hfig = hg::figure({{"Visible", "off"},
                                      {"Renderer", "zbuffer"},
                                      {"MenuBar", "none"},
                                      {"NumberTitle", "off"},
                                      {"IntegerHandle", "off"},
                                      {"Name", title},
                                      {"Units", "pixels"},
                                      {"Position", rt::Value::row({1, 1, 700, 400})},
                                      {"Resize", "off"},
                                      {"Color", rt::Value::row({1, 1, 1})},
                                      {"WindowStyle", "normal"},
                                      {"KeyPressFcn", "eevol('keyboard')"},
                                      {"CloseRequestFcn", "eevol('close')"},
                                      {"Tag", kTag}});
  // The error is passed on after the clean-up, so the caller still learns that no window was
  // opened.
  try {
    BuildEE(hfig, hm, hhel, propE);
  } catch (...) {
    hg::delete_object(hfig);  // never a hidden half-built window left behind
    throw;
  }
  hg::set(hfig, "Visible", "on");
}

void createTB(hg::Handle hfig, double nbj) {
  const rt::Value library = loadiconlibrary();
  // A missing icon library or icon gives an empty picture, and the button is still created with
  // its tag and tip.
  const auto picture = [&](const char* name) {
    return library.is_struct() && library.has_field(name) ? library.field(name) : rt::Value();
  };
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "MainToolBar"}});
  hg::setappdata(hfig, "handleMainToolBar", rt::Value(bar));
  struct Button {
    const char *tag, *tip, *icon;
    bool separator, steps;
  };
  for (const Button& b :
       {Button{"print", "Print", "icon16_print", false, false},
        Button{"editcolormap", "Edit color map", "icon16_colorbar", true, false},
        Button{"rewind10", "Fast rewind", "icon16_dplayr", true, true},
        Button{"rewind1", "Slow rewind", "icon16_playr", false, true},
        Button{"forward1", "Slow forward", "icon16_play", false, true},
        Button{"forward10", "Fast forward", "icon16_dplay", false, true},
        Button{"exportcsv",
               "Export numerical results to csv file (Comma Separated Values) for Excel",
               "icon16_excel", true, false},
        Button{"help", "Help on isochronal projection", "icon16_help", true, false}}) {
    // With a single day the buttons that move the selection are left out.
    if (b.steps && nbj <= 1) continue;
    hg::uipushtool(bar, {{"Tag", b.tag},
                         {"TooltipString", b.tip},
                         {"CData", picture(b.icon)},
                         {"Separator", b.separator ? "on" : "off"},
                         {"ClickedCallback", "eevol('set')"}});
  }
}

// The object whose callback is running decides the action through its tag. Branches that change
// the State fall through to the store and redraw at the end; those that return leave the settings
// as they are.
void SetEE(hg::Handle hfig) {
  if (orphan(hfig)) return;
  State s(hfig);
  const hg::Handle h = hg::gcbo();
  const std::string tag = hg::ishandle(h) ? hg::get_string(h, "Tag") : std::string();
  const hg::Handle hm = hg::Handle(getappdata1(hfig, "handleMap").scalar());
  if (tag == "grid") {
    s.toggle("grid");
  } else if (tag == "exportcsv") {
    // Exporting changes neither settings nor record, so no redraw follows.
    exportenergyevolution(hm, s.hhel);
    return;
  } else if (tag == "Type" || tag == "Mode") {
    s.seta(tag == "Type" ? "type" : "mode", hg::get(h, "UserData").scalar());
  } else if (tag == "aspect1" || tag == "aspect2") {
    s.seta("aspect", tag == "aspect1" ? 1 : 2);
  } else if (tag == "real_color_curve" || tag == "real_curve") {
    if (!choosecolour(s, "real_color_curve", 1)) return;
  } else if (tag == "max_color_curve" || tag == "max_curve") {
    if (!choosecolour(s, "max_color_curve", 1)) return;
  } else if (tag == "real_color_surf" || tag == "real_surf") {
    if (!choosecolour(s, "real_color_surf", 2)) return;
  } else if (tag == "max_color_surf" || tag == "max_surf") {
    if (!choosecolour(s, "max_color_surf", 2)) return;
  } else if (tag == "night1" || tag == "night2") {
    s.seta("night", tag == "night1" ? 1 : 0);
  } else if (tag == "vmax") {
    s.toggle("vmax");
  } else if (tag == "rewind10" || tag == "rewind1" || tag == "forward1" || tag == "forward10") {
    // The first letter gives the direction and the last character the size: rewind10 gives -10 and
    // forward1 gives 1.
    s.step((tag[0] == 'r' ? -1 : 1) * (tag.back() == '0' ? 10 : 1));
  } else if (tag == "editcolormap") {
    ccolormap();
  } else if (tag == "print") {
    gnomaraprint(hfig);
  } else if (tag == "help") {
    // The button shares the help of the '?' key.
    KeyboardEE(hfig, '?', {});
    return;
  } else {
    std::printf(" fonction inconnue %s\n", tag.c_str());
    std::fflush(stdout);
  }
  s.store_and_redraw();
}

// A double click gives the selection type open; a single click on a series does nothing. The
// clicked object is still the callback object, so SetEE reads the tag of the series.
void ObjectEE(hg::Handle hfig) {
  if (hg::get_string(hfig, "SelectionType") == "open") SetEE(hfig);
}

void KeyboardEE(hg::Handle hfig) {
  const rt::Value c = hg::get(hfig, "CurrentCharacter");
  // A key that produces no character becomes 0, which sends the method below to the key name
  // instead.
  const int cc = c.isempty() ? 0 : static_cast<int>(c.chars().empty() ? 0 : c.chars()[0]);
  KeyboardEE(hfig, cc, hg::get_string(hfig, "CurrentKey"));
}

void KeyboardEE(hg::Handle hfig, int cc, const std::string& ck) {
  if (orphan(hfig)) return;
  State s(hfig);
  // Keys without a character, such as F5, are handled by name and leave the State unsaved.
  if (cc == 0) {
    if (!ck.empty()) KeyFunctionEE(hfig, ck);
    return;
  }
  const double mode = s.a("mode");
  switch (cc) {
    case 9:
      // The types form a ring from 10 to 16: Tab goes from 10 to 16, and Return below goes from 16
      // to 10.
      s.seta("type", s.a("type") - 1 < 10 ? 16 : s.a("type") - 1);
      break;
    case 13:
      s.seta("type", s.a("type") + 1 > 16 ? 10 : s.a("type") + 1);
      break;
    case 32:
    case 8:
      // With a single day or step there is nowhere to go, so the redraw is skipped as well.
      if ((mode == 1 && s.e("nbg2") == 1) || (mode == 2 && s.e("nbg1") == 1)) return;
      // Space moves one forward and Backspace, code 8, one back.
      s.step(cc == 32 ? 1 : -1);
      break;
    case 'c':
      s.seta("aspect", 1);
      break;
    case 's':
      s.seta("aspect", 2);
      break;
    case 'g':
      s.toggle("grid");
      break;
    case 'n':
      s.toggle("night");
      break;
    case 'x':
      s.toggle("vmax");
      break;
    case '?':
      keyhelp();
      return;
    // Other characters still reach the redraw, but with settings equal to A0 they do not mark the
    // model as modified.
    default:
      break;
  }
  s.store_and_redraw();
}

void KeyFunctionEE(hg::Handle hfig, const std::string& ck) {
  if (ck == "f5") selectcmap(hfig);
}

void UpdateAllEE(hg::Handle hfig) {
  // The calling window is left out because store_and_redraw has just drawn it. Windows without a
  // living main window are left out too, since UpdateEE could not read their settings. UpdateEE
  // stores no settings, so this does not start another round.
  for (hg::Handle h : hg::findall(hg::kRoot, {{"Tag", rt::Value(kTag)}}))
    if (h != hfig && hg::get_string(h, "Type") == "figure" && !orphan(h)) UpdateEE(h);
}

void CloseEE(hg::Handle hfig) {
  // The test allows a close request for a window that has already been deleted.
  if (hg::ishandle(hfig)) hg::delete_object(hfig);
}

void closeevolutionwindows(hg::Handle hhel) {
  for (hg::Handle h : hg::findall(hg::kRoot, {{"Tag", rt::Value(kTag)}})) {
    if (hg::get_string(h, "Type") != "figure") continue;
    // Read with the plain getappdata and tested for empty, so a window that has no main window
    // stored is passed over. Evolution windows of another main window stay open.
    const rt::Value m = hg::getappdata(h, "handleGnomara");
    if (!m.isempty() && m.scalar() == hhel) hg::delete_object(h);
  }
}

}  // namespace gn
