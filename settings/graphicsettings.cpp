/*
 * A modal dialog of three pages is built from one table of controls, and the display options it
 * edits are kept as keys on the main window. InitGS makes the controls, stores their handles, the
 * main window and the active tab as app data of the dialog, then waits until the dialog is gone. A
 * click comes back through graphicsettings("select") to SelectGS, which finds the control by its
 * tag, writes the matching key and redraws what depends on it. UpdateButtonsGS then reads the keys
 * again and sets the visible page from them, so the controls show what is stored.
 */
#include "settings/graphicsettings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "colormaps/colourdialog.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "settings/settingsservices.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/axes3d.hpp"

namespace gn {

namespace {

// Size of the dialog. The rows are placed as H minus an offset, which measures them from the top:
// H - 45 puts the first row of a page at y = 185.
constexpr double W = 200, H = 230;
// Shared by the tab buttons, the controls other than texts and, during the build, the close
// request. SelectGS tells them apart by the calling object and its tag.
constexpr const char* kSelect = "gnomara('SelectGS')";

// One row of the table. `page` has to equal a label in kTabs, or the control is never shown. `tag`
// becomes the field name under which ctl finds the handle and the name SelectGS dispatches on, so
// it must be unique in the table.
struct Control {
  const char* page;
  const char* tag;
  const char* style;
  const char* label;
  // An empty tip means that no tooltip is set.
  const char* tip;
  double x, y, w, h;
  double min = 0, max = 0;  // sliders only
  // Comes after the slider range, so rows that are not sliders pass 0, 0 to reach it.
  const char* align = "left";
};

// The controls of the three pages, in the order they are made.
const std::vector<Control>& controls() {
  // Built on the first call and kept, so InitGS and UpdateButtonsGS walk the same rows. A control
  // added here also needs a branch in SelectGS to have an effect, and a line in the refresh
  // function of its page to show its key.
  static const std::vector<Control> c = {
      {"projection", "cardinalpoints", "checkbox", "Cardinal points", "Hide/show cardinal points",
       15, H - 45, W - 20, 16},
      {"projection", "axes", "checkbox", "Axes NS/EW", "Hide/show North-South and East-West axes",
       15, H - 70, W - 20, 16},
      {"projection", "north", "text", "North location:", "", 15, H - 95, 75, 16},
      {"projection", "northT", "radiobutton", "top", "North on top (northern hemisphere)", 90,
       H - 95, 35, 16},
      {"projection", "northB", "radiobutton", "bottom", "North at bottom (southern hemisphere)",
       130, H - 95, 65, 16},
      {"projection", "suntrajectories", "checkbox", "Sun trajectories",
       "Hide/show sun trajectories", 15, H - 120, W - 20, 16},
      {"projection", "datelabels", "checkbox", "Date labels", "Hide/show date labels", 15, H - 145,
       W / 2 - 20, 16},
      {"projection", "timelabels", "checkbox", "Time labels", "Hide/show time labels", W / 2 + 5,
       H - 145, W / 2 - 20, 16},
      {"projection", "maskprecision", "text", "Mask precision:", "", 15, H - 170, 75, 16},
      {"projection", "maskprecisionS", "slider", "",
       "Mask precision (number of points for mask edges)", 95, H - 168, 75, 12, 2, 36},
      {"projection", "maskprecisionT", "text", "20",
       "Mask precision (number of points for mask edges)", 175, H - 170, 20, 16, 0, 0, "center"},
      {"projection", "stereointeractivemode", "text", "Interactive mode:", "", 15, H - 195, W - 30,
       16},
      {"projection", "stereointeractivemode1", "checkbox", "none", "No mask update", 15, H - 220,
       W / 3 - 20, 16},
      {"projection", "stereointeractivemode2", "checkbox", "fast", "Mask update (fast method)",
       W / 3 + 12, H - 220, W / 3 - 10, 16},
      {"projection", "stereointeractivemode3", "checkbox", "exact", "Mask update (exact method)",
       2 * W / 3 + 5, H - 220, W / 3 - 20, 16},

      {"2D view", "shadow2D", "checkbox", "Shadows on viewpoint plane",
       "Display shadows on viewpoint plane", 15, H - 45, W - 20, 16},
      {"2D view", "shadow2DcolorT", "text", "Gray level:", "", 15, H - 65, 95, 16, 0, 0, "right"},
      {"2D view", "shadow2DcolorS", "slider", "", "Shadows gray level", 120, H - 63, 65, 12, 0.1,
       1},
      {"2D view", "shadow2DalphaT", "text", "Transparency:", "", 15, H - 85, 95, 16, 0, 0, "right"},
      {"2D view", "shadow2DalphaS", "slider", "", "Shadows transparency (OpenGL only)", 120, H - 83,
       65, 12, 0.1, 1},
      {"2D view", "rendererT", "text", "Renderer:", "", 15, H - 110, 50, 16},
      {"2D view", "zbuffer", "radiobutton", "Z-buffer", "Z-Buffer renderer (slow, no transparency)",
       70, H - 110, 60, 16},
      {"2D view", "opengl", "radiobutton", "OpenGL", "OpenGL renderer (fast, transparency)", W - 65,
       H - 110, 60, 16},
      {"2D view", "VPsnap", "checkbox", "Snap view point", "View point snaps to grid while moving",
       15, H - 135, 100, 16},
      {"2D view", "show_XYaxes", "checkbox", "axes", "Show X and Y axes", 125, H - 135, 65, 16},
      {"2D view", "linecolorT", "text", "Line color:", "", 15, H - 160, 50, 16},
      {"2D view", "linecolor", "pushbutton", "----", "Line color (object creation, selection, ...)",
       70, H - 160, 32, 16, 0, 0, "center"},
      {"2D view", "compassT", "text", "Compass:", "", 15, H - 185, 50, 16},
      {"2D view", "compass", "radiobutton", "classic", "Classic compass with a needle", 70, H - 185,
       60, 16},
      {"2D view", "compassST", "radiobutton", "sun traj.", "Compass with sun trajectories", W - 65,
       H - 185, 60, 16},
      {"2D view", "AA", "checkbox", "Anti-aliasing", "Use anti-aliasing filter to create images",
       15, H - 210, 100, 16},

      {"3D view", "shadow3D", "checkbox", "Shadows on ground", "Display shadows on ground", 15,
       H - 45, W - 20, 16},
      {"3D view", "shadow3DcolorT", "text", "Gray level:", "", 15, H - 65, 95, 16, 0, 0, "right"},
      {"3D view", "shadow3DcolorS", "slider", "", "Shadows gray level", 120, H - 63, 65, 12, 0.1,
       1},
      {"3D view", "shadow3DalphaT", "text", "Transparency:", "", 15, H - 85, 95, 16, 0, 0, "right"},
      {"3D view", "shadow3DalphaS", "slider", "", "Shadows transparency (OpenGL only)", 120, H - 83,
       65, 12, 0.1, 0.99},
      {"3D view", "solidshadows", "checkbox", "Solid shadows", "Display solid shadows", 15, H - 110,
       W - 20, 16},
      {"3D view", "solidshadowscolorT", "text", "Gray level:", "", 15, H - 130, 95, 16, 0, 0,
       "right"},
      {"3D view", "solidshadowscolorS", "slider", "", "Shadows gray level", 120, H - 128, 65, 12,
       0.1, 1},
      {"3D view", "solidshadowsalphaT", "text", "Transparency:", "", 15, H - 150, 95, 16, 0, 0,
       "right"},
      {"3D view", "solidshadowsalphaS", "slider", "", "Shadows transparency (OpenGL only)", 120,
       H - 148, 65, 12, 0.1, 1},
      {"3D view", "VP3D", "checkbox", "Show view point", "Show view point position", 15, H - 175,
       100, 16},
  };
  return c;
}

// The label is both the text of the button and the page name that is stored in ActiveTab when the
// button is clicked.
struct Tab {
  const char* label;
  const char* tip;
  double x, w;
};
// These labels must match the page strings in controls() and the names compared in
// UpdateButtonsGS. Neighbouring buttons overlap by one unit (3 + 74 = 77 against 76), and the last
// one ends at 198, where the frame behind them ends too.
const Tab kTabs[] = {{"projection", "Projection properties", 3, 74},
                     {"2D view", "2D view properties", 76, 61},
                     {"3D view", "3D view properties", 136, 62}};

// Works only once InitGS has stored the main window on the dialog, which it does before the first
// refresh.
hg::Handle mainof(hg::Handle dlg) {
  return getappdata1(dlg, "gnomara").scalar();
}

// Expects one handle under the tag. The field "tab" holds three, so UpdateButtonsGS reads that one
// with handles_of instead.
hg::Handle ctl(const rt::Value& handles, const char* tag) {
  return handles.field(tag).scalar();
}

double key(hg::Handle main, const char* k) {
  return appnumber(main, k);
}

// 1 - the first component of a grey, kept within the grey-level slider's range.
double greylevel(hg::Handle main, const char* k) {
  // A stored 0.65 shows as 0.35; white, 1, gives 0 and shows as 0.1. Only the shown number is
  // limited: the key keeps its value until the slider is used.
  return std::clamp(1 - getappdata1(main, k)[0], 0.1, 1.0);
}

// Can switch controls on as well as off, and the last call for a tag wins, so the order of calls
// in the refresh functions matters.
void enable(const rt::Value& handles, std::initializer_list<const char*> tags, bool on) {
  for (const char* t : tags) hg::set(ctl(handles, t), "Enable", on ? "on" : "off");
}

void value(const rt::Value& handles, const char* tag, double v) {
  hg::set(ctl(handles, tag), "Value", v);
}

// Expects the controls of the page to be enabled already, as UpdateButtonsGS leaves them, and only
// switches some of them off.
void refreshprojection(const rt::Value& hs, hg::Handle main, bool stereo) {
  enable(hs, {"north", "northT", "northB"}, false);
  const double traj = key(main, "StereoShowSunTrajectories");
  value(hs, "suntrajectories", traj);
  // Date and time labels need the trajectories. Their boxes are only disabled here; the values set
  // below still show the stored state.
  if (traj == 0) enable(hs, {"datelabels", "timelabels"}, false);
  value(hs, "cardinalpoints", key(main, "StereoShowCardinalPoints"));
  value(hs, "axes", key(main, "StereoShowAxes"));
  value(hs, "datelabels", key(main, "StereoShowDateLabels"));
  value(hs, "timelabels", key(main, "StereoShowTimeLabels"));
  const double precision = key(main, "MaskPrecision");
  value(hs, "maskprecisionS", precision);
  hg::set(ctl(hs, "maskprecisionT"), "String", rt::num2str(precision));
  const std::string mode = getappdata1(main, "MaskInteractiveMode").str();
  value(hs, "stereointeractivemode1", mode == "none");
  value(hs, "stereointeractivemode2", mode == "fast");
  // A mode that is neither "none" nor "fast" counts as exact, so exactly one of the three boxes is
  // ticked whatever the key holds.
  value(hs, "stereointeractivemode3", mode != "none" && mode != "fast");
  if (!stereo) enable(hs, {"suntrajectories", "datelabels", "timelabels"}, false);
}

void refresh2d(const rt::Value& hs, hg::Handle main, bool stereo) {
  const double shadow = key(main, "Shadow2D");
  value(hs, "shadow2D", shadow);
  value(hs, "shadow2DcolorS", greylevel(main, "Shadow2DColor"));
  value(hs, "shadow2DalphaS", key(main, "Shadow2DAlpha"));
  // This call may enable the sliders, so the test for `stereo` further down has to stay after it;
  // the other way round, sliders would be usable outside stereography.
  enable(hs, {"shadow2DcolorS", "shadow2DalphaS", "shadow2DcolorT", "shadow2DalphaT"}, shadow != 0);
  // Compared in lower case, and any name other than "zbuffer" shows as OpenGL, so one of the two
  // buttons is always chosen.
  const bool zbuffer = rt::lower(getappdata1(main, "Renderer").str()) == "zbuffer";
  value(hs, "zbuffer", zbuffer);
  value(hs, "opengl", !zbuffer);
  value(hs, "VPsnap", key(main, "ViewPointSnap"));
  value(hs, "show_XYaxes", key(main, "ViewXYAxes"));
  hg::set(ctl(hs, "linecolor"), "ForegroundColor", getappdata1(main, "LineColor"));
  // SelectGS writes 1 for the classic compass and 2 for the other; a value other than 1 shows as
  // the second.
  const bool classic = key(main, "CompassStyle") == 1;
  value(hs, "compass", classic);
  value(hs, "compassST", !classic);
  if (!stereo)
    enable(hs, {"shadow2D", "shadow2DcolorS", "shadow2DalphaS", "shadow2DcolorT", "shadow2DalphaT"},
           false);
  double aa = key(main, "AntiAliasing");
  // A result of 0 shows the box unticked and disabled whatever the key holds. It is done on each
  // refresh because UpdateButtonsGS has just enabled the whole page.
  if (param_checkantialiasing() == 0) {
    aa = 0;
    enable(hs, {"AA"}, false);
  }
  // The key holds 0 or 2 while a box takes 0 or 1, hence the comparison.
  value(hs, "AA", aa != 0);
}

void refresh3d(const rt::Value& hs, hg::Handle main, bool stereo) {
  const double ground = key(main, "Shadow3D");
  value(hs, "shadow3D", ground);
  value(hs, "shadow3DcolorS", greylevel(main, "Shadow3DColor"));
  // The limits are those of this slider in the table, whose maximum is 0.99: a stored 1 shows as
  // 0.99 and the key stays 1.
  value(hs, "shadow3DalphaS", std::clamp(key(main, "Shadow3DAlpha"), 0.1, 0.99));
  enable(hs, {"shadow3DcolorS", "shadow3DalphaS", "shadow3DcolorT", "shadow3DalphaT"}, ground != 0);
  const double solid = key(main, "SolidShadows");
  value(hs, "solidshadows", solid);
  value(hs, "solidshadowscolorS", greylevel(main, "SolidShadowsColor"));
  value(hs, "solidshadowsalphaS", key(main, "SolidShadowsAlpha"));
  enable(hs,
         {"solidshadowscolorS", "solidshadowsalphaS", "solidshadowscolorT", "solidshadowsalphaT"},
         solid != 0);
  value(hs, "VP3D", key(main, "ViewPoint3D"));
  // Placed after both calls that follow the shadow flags, since either could enable its sliders
  // again. The view point box is left out and stays usable in any projection.
  if (!stereo)
    enable(hs,
           {"shadow3D", "shadow3DcolorS", "shadow3DalphaS", "shadow3DcolorT", "shadow3DalphaT",
            "solidshadows", "solidshadowscolorS", "solidshadowsalphaS", "solidshadowscolorT",
            "solidshadowsalphaT"},
           false);
}

// The widths of the labels were chosen for a smaller font than the one in use: a label is
// widened, at its place, to the width its text measures, so that it is not cut or wrapped.
void fittext(hg::Handle h, const Control& k) {
  // Rounded up to a whole unit: a text measuring 75.2 in a label 75 wide gets 76. A text that fits
  // leaves the width of the table alone.
  const double need = std::ceil(sizeofuicontrol(h).L);
  if (need > k.w) hg::set(h, "Position", rt::Value::row({k.x, k.y, need, k.h}));
}

// Deleting the dialog is also what lets the wait at the end of InitGS return.
void closedialog(hg::Handle dlg) {
  if (hg::ishandle(dlg)) hg::delete_object(dlg);
}

// 27 is the character code of Escape. The string can be empty, so that is tested before its first
// character is read.
bool escape(hg::Handle dlg) {
  const std::string ch = hg::get(dlg, "CurrentCharacter").str();
  return !ch.empty() && ch[0] == 27;
}

// The main window is the current figure on entry, so it is fetched before the dialog is created.
// The call returns only when the dialog no longer exists.
void InitGS() {
  const hg::Handle main = hg::gcf();
  const hg::Handle dlg = colourdialog("Graphic properties", "GraphicSettings", W, H,
                                      "gnomara('KeyboardGS')", "cancel");
  // Until the build is finished a close request goes to SelectGS, which deletes the dialog only if
  // its current character is Escape. This keeps the dialog from being closed half made; the normal
  // closing is set near the end.
  hg::set(dlg, "CloseRequestFcn", kSelect);
  hg::uicontrol(dlg, {{"Style", "frame"}, {"Position", rt::Value::row({2, H - 21, W - 4, 19})}});
  hg::uicontrol(dlg, {{"Style", "frame"}, {"Position", rt::Value::row({2, 2, W - 4, H - 25})}});
  // The three buttons share one tag, so guihandles gathers them in a single field and SelectGS
  // needs a single branch for them.
  for (const Tab& t : kTabs)
    hg::uicontrol(dlg, {{"Style", "pushbutton"},
                        {"Tag", "tab"},
                        {"String", t.label},
                        {"TooltipString", t.tip},
                        {"FontSize", 8},
                        {"HorizontalAlignment", "center"},
                        {"Position", rt::Value::row({t.x, H - 21, t.w, 18})},
                        {"Callback", kSelect}});
  for (const Control& k : controls()) {
    hg::PropList p = {{"Style", k.style},
                      {"Tag", k.tag},
                      {"String", k.label},
                      {"HorizontalAlignment", k.align},
                      {"Position", rt::Value::row({k.x, k.y, k.w, k.h})}};
    if (*k.tip) p.emplace_back("TooltipString", k.tip);
    if (std::string(k.style) != "text") p.emplace_back("Callback", kSelect);
    if (std::string(k.style) == "slider") {
      // SliderStep is a fraction of the range, so the range is divided into steps: 2 to 36 has 34
      // steps of 1, and 0.1 to 1 has 9 steps of 0.1. The range 0.1 to 0.99 has 89 steps of 0.01
      // and takes 10 at a time, which gives 0.1 again. The larger step is twice the small one.
      const double steps =
          std::string(k.tag) == "shadow3DalphaS" ? 89 : (k.max - k.min == 34 ? 34 : 9);
      const double unit = std::string(k.tag) == "shadow3DalphaS" ? 10 : 1;
      p.emplace_back("Min", k.min);
      p.emplace_back("Max", k.max);
      // A starting value equal to the slider's minimum, so that it lies inside the range; the
      // stored one is set when the page is refreshed.
      p.emplace_back("Value", std::string(k.tag) == "maskprecisionS" ? 2 : 0.1);
      p.emplace_back("SliderStep", rt::Value::row({unit / steps, 2 * unit / steps}));
    }
    if (std::string(k.tag) == "linecolor") {
      p.emplace_back("FontWeight", "bold");
      p.emplace_back("FontSize", 12);
    }
    const hg::Handle h = hg::uicontrol(dlg, p);
    if (std::string(k.style) == "text") fittext(h, k);
    // The key is cleared too, so that the main window does not keep a setting the user cannot
    // switch off here.
    if (std::string(k.tag) == "AA" && param_checkantialiasing() == 0) {
      setmainkey(main, "AntiAliasing", rt::Value(0.0));
      hg::set(h, "Enable", "off");
    }
  }
  // Taken after the last control is made, because guihandles collects those that exist at that
  // moment. UpdateButtonsGS reads all three items stored here, so they have to be in place before
  // it is called.
  hg::setappdata(dlg, "handles", hg::guihandles(dlg));
  hg::setappdata(dlg, "gnomara", rt::Value(main));
  hg::setappdata(dlg, "ActiveTab", rt::Value("projection"));
  UpdateButtonsGS(dlg);
  seticonfile(dlg, "screen.ico");
  hg::movegui(dlg, "northwest");
  // Shown only now, when the first page is filled in and the dialog is in its place.
  hg::set(dlg, "Visible", "on");
  hg::set(dlg, "CloseRequestFcn", "closereq");
  hg::waitfor(dlg);
}

// Handles a click in the dialog: the tag picks one branch, which writes a key of the main window
// and, where something drawn depends on it, redraws that. The final refresh then brings the
// controls back in line with the keys.
void SelectGS() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle dlg = hg::gcbf();
  if (!hg::ishandle(obj) || !hg::ishandle(dlg)) return;
  // Here the dialog itself is the caller, as with a close request during the build, so there is no
  // control to handle.
  if (obj == dlg) {
    if (escape(dlg)) closedialog(dlg);
    return;
  }
  const hg::Handle main = mainof(dlg);
  const std::string tag = hg::get_string(obj, "Tag");
  const rt::Value v = hg::type_of(obj) == "uicontrol" ? hg::get(obj, "Value") : rt::Value();
  const double x = v.isempty() ? 0 : v.scalar();
  // The inverse of greylevel: a slider at 1 gives black and one at 0.35 gives 0.65 in all three
  // components.
  const auto grey = [x] { return rt::Value::row({1 - x, 1 - x, 1 - x}); };
  const SettingsServices& s = settings_services();

  // key written, then the part of the main window that follows it
  static const std::map<std::string, const char*> stereo = {
      {"datelabels", "StereoShowDateLabels"},
      {"timelabels", "StereoShowTimeLabels"},
      {"suntrajectories", "StereoShowSunTrajectories"},
      {"cardinalpoints", "StereoShowCardinalPoints"},
      {"axes", "StereoShowAxes"}};
  static const std::map<std::string, const char*> shadowflags = {
      {"shadow2D", "Shadow2D"},         {"shadow2DalphaS", "Shadow2DAlpha"},
      {"shadow3D", "Shadow3D"},         {"shadow3DalphaS", "Shadow3DAlpha"},
      {"solidshadows", "SolidShadows"}, {"solidshadowsalphaS", "SolidShadowsAlpha"}};
  static const std::map<std::string, const char*> shadowgreys = {
      {"shadow2DcolorS", "Shadow2DColor"},
      {"shadow3DcolorS", "Shadow3DColor"},
      {"solidshadowscolorS", "SolidShadowsColor"}};
  static const std::map<std::string, const char*> modes = {{"stereointeractivemode1", "none"},
                                                           {"stereointeractivemode2", "fast"},
                                                           {"stereointeractivemode3", "exact"}};

  if (tag == "tab") {
    // Changes only the dialog: no key of the main window is written, so switching pages does not
    // alter the model.
    hg::setappdata(dlg, "ActiveTab", hg::get(obj, "String"));
  } else if (const auto it = stereo.find(tag); it != stereo.end()) {
    setmainkey(main, it->second, rt::Value(x));
    s.updatestereo(main);
  } else if (tag == "maskprecisionS") {
    // Dragging the slider can give fractions, while the key is a whole number of points: 20.6 is
    // stored as 21. The masks are redrawn with "exact" whatever interactive mode is chosen.
    setmainkey(main, "MaskPrecision", rt::Value(rt::num::round(x)));
    updatemasks(main, "exact");
  } else if (const auto it = modes.find(tag); it != modes.end()) {
    // Nothing is redrawn here. The refresh below ticks the chosen box and clears the other two, so
    // the boxes act as one choice and a click on the ticked one leaves it ticked.
    setmainkey(main, "MaskInteractiveMode", rt::Value(it->second));
  } else if (const auto it = shadowflags.find(tag); it != shadowflags.end()) {
    setmainkey(main, it->second, rt::Value(x));
    updateshadows(main);
  } else if (const auto it = shadowgreys.find(tag); it != shadowgreys.end()) {
    setmainkey(main, it->second, grey());
    updateshadows(main);
  } else if (tag == "zbuffer" || tag == "opengl") {
    // The tag doubles as the name of the renderer, so renaming either control would change the
    // stored value.
    setmainkey(main, "Renderer", rt::Value(tag));
    hg::set(main, "Renderer", tag);
  } else if (tag == "VPsnap") {
    setmainkey(main, "ViewPointSnap", rt::Value(x));
  } else if (tag == "show_XYaxes") {
    setmainkey(main, "ViewXYAxes", rt::Value(x));
    s.updatexyaxes(main);
  } else if (tag == "linecolor") {
    // The present colour is handed to the chooser as its starting value.
    setmainkey(main, "LineColor", hg::uisetcolor(getappdata1(main, "LineColor"), "Line color"));
  } else if (tag == "compass" || tag == "compassST") {
    setmainkey(main, "CompassStyle", rt::Value(tag == "compass" ? 1.0 : 2.0));
    s.createcompass(main);
  } else if (tag == "AA") {
    // A ticked box gives 1 and is stored as 2; an unticked one is stored as 0.
    setmainkey(main, "AntiAliasing", rt::Value(2 * x));
  } else if (tag == "VP3D") {
    setmainkey(main, "ViewPoint3D", rt::Value(x));
    showviewpoint3d(main);
  } else {
    // A tag without a branch writes nothing and skips the refresh.
    return;
  }
  // The handle is tested again because a branch such as the colour chooser waits for the user, and
  // the dialog may be gone by then.
  if (hg::ishandle(dlg)) UpdateButtonsGS(dlg);
}

void KeyboardGS() {
  const hg::Handle dlg = hg::gcbf();
  if (hg::ishandle(dlg) && escape(dlg)) closedialog(dlg);
}

}  // namespace

// Works in a fixed order: colour the tabs, hide all the controls, show and enable those of the
// active page, then let the refresh function of that page set values and switch off what does not
// apply.
void UpdateButtonsGS(hg::Handle dlg) {
  const hg::Handle main = mainof(dlg);
  const rt::Value hs = getappdata1(dlg, "handles");
  const std::string active = getappdata1(dlg, "ActiveTab").str();
  const bool stereo = getappdata1(main, "ProjectionType").str() == "stereography";
  const std::array<double, 3> c = param_windowsbackgroundcolor();
  for (const hg::Handle t : hg::handles_of(hs.field("tab"))) {
    const bool on = hg::get_string(t, "String") == active;
    // The active tab is lighter than the window by 0.2 in each component, capped at 1: 0.7 becomes
    // 0.9 and 0.9 becomes 1.
    hg::set(t, "BackgroundColor",
            on ? rt::Value::row({std::min(c[0] + 0.2, 1.0), std::min(c[1] + 0.2, 1.0),
                                 std::min(c[2] + 0.2, 1.0)})
               : rt::Value::row({c[0], c[1], c[2]}));
  }
  for (const Control& k : controls()) hg::set(ctl(hs, k.tag), "Visible", "off");
  // Enabling the whole page clears what an earlier refresh disabled; without it a control switched
  // off once would stay off after its condition had changed.
  for (const Control& k : controls())
    if (active == k.page) hg::set(ctl(hs, k.tag), {{"Visible", "on"}, {"Enable", "on"}});
  if (active == "projection")
    refreshprojection(hs, main, stereo);
  else if (active == "2D view")
    refresh2d(hs, main, stereo);
  else if (active == "3D view")
    refresh3d(hs, main, stereo);
}

void graphicsettings(const std::string& action) {
  if (action == "init")
    InitGS();
  else if (action == "keyboard")
    KeyboardGS();
  else if (action == "select")
    SelectGS();
}

}  // namespace gn
