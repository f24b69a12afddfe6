/*
 * Builds the main window's toolbar and bottom bar from fixed tables, and fits the bottom bar to
 * the window's width. A table row supplies the tag, texts and look of a control, and most controls
 * share one callback command, so the tag is what tells them apart. createTB2 creates the read-outs
 * without positions and links each to its frame; placereadouts then positions both. fitbottombar
 * repeats that last step with narrowed widths whenever the layout changes. The window's record
 * must already hold FrameThickness, ToolBarHeight and FrameColor.
 */
#include "app/maintoolbars.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

struct Tool {
  const char* tag;
  const char* tooltip;
  // Name of a field in the icon library; a name the library lacks costs the button its picture,
  // not its place.
  const char* icon;
  bool separator;
};

// Built on the first call and kept for the program's life. The order of the rows is the order of
// the buttons from the left.
const std::vector<Tool>& tools() {
  static const std::vector<Tool> t = {
      {"new", "New model", "icon16_new", false},
      {"open", "Open model", "icon16_open", true},
      {"save", "Save model (F12)", "icon16_save", true},
      {"saveas", "Save model as", "icon16_save4", false},
      {"print", "Print", "icon16_print", true},
      {"SaveView", "Save current view", "icon16_appareil_photo", true},
      {"SelectView", "Select/rename/delete custom views", "icon16_eye", false},
      {"graphicsettings", "Set graphic properties", "icon16_screen", true},
      {"editcolors", "Modify color palette", "icon16_selectcolor", false},
      {"editcolormap", "Edit color map", "icon16_colorbar", false},
      {"windowcolor", "Window background color", "icon16_windowcolor", false},
      {"updates", "Disable/enable updates (shadows and masks)", "icon16_refreshblue", true},
      {"image", "Add an image object", "icon16_background", true},
      {"towns", "Select town and/or modify town database", "icon16_earth2", true},
      {"horizontalpanel", "Add horizontal panel", "icon16_horizontal_panel", true},
      {"verticalpanel", "Add vertical panel", "icon16_vertical_panel", false},
      {"prism", "Add prism", "icon16_prism", false},
      {"stl", "Import an STL model", "icon16_stl", true},
      {"solarpanel", "Add a solar panel", "icon16_solar_panel", true},
      {"horizontalmesh", "Add an horizontal mesh", "icon16_hmesh", true},
      {"verticalmesh", "Add a vertical mesh", "icon16_vmesh", false},
      {"InteractiveMultiSelection", "Select several objects (interactive selection)",
       "icon16_selection", true},
      {"ListSelection", "Select several objects (list of objects)", "icon16_selectionliste", false},
      {"exportstl", "Export objects to STL model", "icon16_save2", true},
      {"exportcsv", "Export numerical results to csv file (Comma Separated Values) for Excel",
       "icon16_excel", false},
      {"help", "Gnomara manual", "icon16_help", true},
  };
  return t;
}

// --- context menus ----------------------------------------------------------------------------

// A menu item; an empty tag makes an item without tag or callback.
hg::Handle item(hg::Handle parent, const std::string& label, const std::string& tag,
                bool separator = false) {
  hg::PropList props = {{"Label", label}, {"Separator", separator ? "on" : "off"}};
  // Without a tag the shared callback could not tell which item was chosen, so the two are given
  // together or not at all.
  if (!tag.empty()) {
    props.emplace_back("Tag", tag);
    props.emplace_back("Callback", kSetCommand);
  }
  return hg::uimenu(parent, props);
}

// A heading: it is disabled so that it cannot be chosen, and it has neither tag nor callback.
hg::Handle title(hg::Handle menu, const std::string& label) {
  return hg::uimenu(menu, {{"Label", label}, {"Enable", "off"}});
}

// A preset group: one tag, told apart by label; only the first item is separated.
void presets(hg::Handle menu, const std::vector<std::string>& labels, const std::string& tag) {
  bool first = true;
  for (const std::string& l : labels) {
    item(menu, l, tag, first);
    first = false;
  }
}

// "Set spacing" has a tag of its own, while the five presets share preG, so the label text is what
// carries the chosen spacing.
void grid_menu(hg::Handle menu) {
  title(menu, "-- Grid spacing --");
  item(menu, "Set spacing", "gsize", true);
  presets(menu, {"12.5", "25.0", "50.0", "100.0", "200.0"}, "preG");
}

void objects_menu(hg::Handle menu) {
  title(menu, "-- Objects --");
  // The objects menu refresh finds these by label.
  struct Kind {
    const char* label;
    bool sep;
  };
  // The empty tag leaves these entries without a callback; they are headings for the kinds of
  // object until the refresh works on them.
  for (const Kind& k :
       {Kind{"Horizontal panels", true}, Kind{"Vertical panels", false}, Kind{"Prisms", false},
        Kind{"STL models", true}, Kind{"Solar panels", true}, Kind{"Horizontal meshes", true},
        Kind{"Vertical meshes", false}, Kind{"Surface meshes", false}, Kind{"Images", true}})
    item(menu, k.label, "", k.sep);
}

void projection_menu(hg::Handle menu) {
  title(menu, "-- Projection --");
  item(menu, "Stereographic", "stereography", true);
  item(menu, "Equivalent", "equivalent");
  item(menu, "Orthographic", "orthographic");
  item(menu, "Edit skyline", "skyline", true);
}

void functions_menu(hg::Handle menu) {
  title(menu, "-- Keys/functions --");
  struct Key {
    const char* label;
    const char* tag;
    bool sep;
  };
  // In the KF tags the number is the character code of the key in the label: "1" is KF49, "a" is
  // KF97, "C" is KF67, TAB is KF9 and ESC is KF27. Upper and lower case are therefore different
  // commands. Keys without a character, such as F1 or CTRL, have KE and a name instead.
  static const std::vector<Key> keys = {
      {"F1 - Select a saved 3D view", "KEf1", true},
      {"F2 - Save current 3D view", "KEf2", false},
      {"F3 - Select through saved 2D view", "KEf3", false},
      {"F4 - Save current 2D view", "KEf4", false},
      {"F5 - Select colormap", "KEf5", false},
      {"F7 - Set options for maps (period, precision, ...)", "KEf7", false},
      {"F8 - Update all values at view point", "KEf8", false},
      {"F9 - Update all active meshes", "KEf9", false},
      {"F12 - Save model", "KEf12", false},
      {"1 - Separate window with the projection", "KF49", true},
      {"2 - Separate window with the 2D view", "KF50", false},
      {"3 - Separate window with the 3D view", "KF51", false},
      {"4 - View whole model and shadows (3D view)", "KF52", false},
      {"5 - View whole model (3D view)", "KF53", false},
      {"6 - View whole model (2D view)", "KF54", false},
      {"7 - Isochrone projection", "KF55", false},
      {"8 - Perspective view", "KF56", false},
      {"TAB - Change mode for selected object", "KF9", true},
      {"ESC - Unselect current object", "KF27", false},
      {"CTRL - Place rotation point at vertices", "KEcontrol", false},
      {"a - Set ground altitude (AMSL)", "KF97", true},
      {"c - Hide/show compass", "KF99", false},
      {"C - Change compass style", "KF67", false},
      {"g - Place rotation point at center of gravity of the selected object", "KF103", false},
      {"G - Absolute rotation point", "KF71", false},
      {"k - Isochronal maps in hours or in kWh/m\u00b2", "KF107", false},
      {"m - Diary mean for isochronal maps", "KF109", false},
      {"p - Change projection (stereographic, equivalent or orthographic)", "KF112", false},
      {"r - Change renderer (Z-buffer or OpenGL for transparent objects)", "KF114", false},
      {"s - Hide/show shadows on ground (3D view)", "KF115", false},
      {"t - Place view point in the middle of the plane view", "KF116", false},
      {"u - View from top, Y axis upward (same as 2D view)", "KF117", false},
      {"v - Factor at view point (sun, sky or view factor)", "KF118", false},
      {"V - Delete factor values", "KF86", false},
      {"w - Hide/show solid shadows (3D view)", "KF119", false},
  };
  for (const Key& k : keys) item(menu, k.label, k.tag, k.sep);
}

void views_menu(hg::Handle menu) {
  title(menu, "-- Predefined views --");
  struct View {
    const char* label;
    const char* tag;
  };
  // The parent entry gets no tag and so no callback, since it merely opens; the views under it
  // have tags and run the shared command.
  auto submenu = [&](const char* label, const std::vector<View>& views) {
    const hg::Handle sub = item(menu, label, "", true);
    for (const View& v : views) item(sub, v.label, v.tag);
  };
  submenu("Isometric view", {{" 45\u00b0", "ISO45"},
                             {"135\u00b0", "ISO135"},
                             {"225\u00b0", "ISO225"},
                             {"315\u00b0", "ISO315"}});
  submenu("From cardinal points", {{"north", "Vnorth"},
                                   {"north-east", "Vnortheast"},
                                   {"east", "Veast"},
                                   {"south-east", "Vsoutheast"},
                                   {"south", "Vsouth"},
                                   {"south-west", "Vsouthwest"},
                                   {"west", "Vwest"},
                                   {"north-west", "Vnorthwest"}});
  submenu("From top", {{"north up", "Vnorthup"},
                       {"east up", "Veastup"},
                       {"south up", "Vsouthup"},
                       {"west up", "Vwestup"}});
  // Filled with the saved views by the views menu refresh; the entries have no callback.
  hg::uimenu(menu, {{"Label", "Custom 2D views"}, {"Tag", "Vsaved2D"}, {"Separator", "on"}});
  // No separator here or on the next entry, so the three custom lists stand together as one group.
  hg::uimenu(menu, {{"Label", "Custom 3D views"}, {"Tag", "Vsaved3D"}});
  hg::uimenu(menu, {{"Label", "Custom 2D/3D views"}, {"Tag", "Vsaved2D3D"}});
}

// --- the bottom bar -------------------------------------------------------------------------

enum class Menu { None, Grid, Objects, Modes, Projection, Functions, Views };

// One cell of the bottom bar, made of a frame and a text inside it. In the table below a read-out
// either reacts to a click or has a context menu, not both.
struct Readout {
  const char* tag;
  const char* frame_tag;  // only two frames are tagged
  double w;               // < 0: the square colour swatch, H - 6 wide
  const char* text;
  const char* tooltip;
  bool clickable;  // buttondownfcn "gnomara('Set')"
  Menu menu;
};

// The rows run from left to right, and their index also pairs a read-out with its entry in the
// width lists, so both must keep the same order. At a bar height of 25 the fourteen natural widths
// add up to 979.
const std::vector<Readout>& readouts() {
  static const std::vector<Readout> r = {
      {"Xposition", "", 70, "0.00 [m]", "Pointer X position or view point X position (right-clic)",
       true, Menu::None},
      {"Yposition", "", 70, "0.00 [m]", "Pointer Y position or view point Y position (right-clic)",
       true, Menu::None},
      {"Zposition", "", 70, "0.00 [m]", "View point elevation (right-clic)", true, Menu::None},
      {"grid", "", 30, "ON*", "Hide/show grid", true, Menu::None},
      {"gridS", "", 50, "1.0 [m]", "Grid spacing (right-clic for menu)", false, Menu::Grid},
      {"objectcolor", "", -1, "OO", "Default color for new objects (right-clic)", true, Menu::None},
      {"objectheight", "", 70, "0.00 [m]", "Default height/elevation for new objects (right-clic)",
       true, Menu::None},
      {"object", "", 150, "none", "Selected object name", false, Menu::Objects},
      {"mode", "", 70, "none", "Selected object mode (right-clic for menu)", false, Menu::Modes},
      {"indicateurM", "", 120, "--", "Set selected object properties manually (right-clic)", true,
       Menu::None},
      {"projection", "projectionF", 80, "normal", "Projection (right-click fore menu)", false,
       Menu::Projection},
      {"cameramode", "cameramodeF", 70, "normal", "Camera mode", true, Menu::None},
      {"fonctions", "", 70, "functions", "Available functions (right-clic for menu)", false,
       Menu::Functions},
      {"views", "", 40, "views", "Pre-defined and custom views (2D & 3D)", false, Menu::Views},
  };
  return r;
}

// Modes and None leave the menu as it is. For Modes the empty menu is still attached to its
// read-out, ready to be filled later.
void fill_menu(hg::Handle menu, Menu kind) {
  switch (kind) {
    case Menu::Grid:
      grid_menu(menu);
      break;
    case Menu::Objects:
      objects_menu(menu);
      break;
    case Menu::Projection:
      projection_menu(menu);
      break;
    case Menu::Functions:
      functions_menu(menu);
      break;
    case Menu::Views:
      views_menu(menu);
      break;
    case Menu::Modes:  // filled with the edit modes when an object is selected
    case Menu::None:
      break;
  }
}

// Takes d from each component and returns a new row, so grey 0.8 with d 0.2 becomes 0.6; the
// colour passed in is not changed.
rt::Value minus(const rt::Value& colour, double d) {
  std::vector<double> c = colour.to_doubles();
  for (double& x : c) x -= d;
  return rt::Value::row(c);
}

}  // namespace

void createTB(hg::Handle hfig) {
  const rt::Value icons = loadiconlibrary();
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "MainToolBar"}});
  // Keeps the bar's handle in the window's record, so that it can be reached without a search by
  // tag.
  hg::setappdata(hfig, "handleMainToolBar", rt::Value(bar));
  for (const Tool& t : tools()) {
    // Help has a command of its own; the other buttons run the shared one and are told apart by
    // tag.
    const bool help = std::string(t.tag) == "help";
    hg::PropList props = {{"TooltipString", t.tooltip},
                          {"Tag", t.tag},
                          {"Separator", t.separator ? "on" : "off"},
                          {"ClickedCallback", help ? "gnomara('Help')" : kSetCommand}};
    // A missing library or picture still gives a working button, with its tooltip but no image.
    if (icons.is_struct() && icons.has_field(t.icon))
      props.emplace_back("CData", icons.field(t.icon));
    hg::uipushtool(bar, props);
  }
}

namespace {
// Width of each read-out: its own, or a square in the bar's height for the colour swatch.
std::vector<double> readoutwidths(double H) {
  std::vector<double> w;
  // A negative width in the table marks the swatch: at a bar height of 25 it becomes 19 pixels
  // wide, the height of its frame.
  for (const Readout& r : readouts()) w.push_back(r.w < 0 ? H - 6 : r.w);
  return w;
}
}  // namespace

// Returns one width per read-out in table order, without touching the window. It starts from the
// natural widths at each call, so a bar that was narrowed returns to full size once the window is
// wide again.
std::vector<double> bottombarwidths(double T, double H, double L) {
  std::vector<double> w = readoutwidths(H);
  double natural = 0;
  for (double x : w) natural += x;
  // The last text ends 2 pixels inside its frame: at most at the window's right edge.
  const double gaps = 3.0 * static_cast<double>(w.size() - 1);
  // With T 8 and thirteen gaps of 3 pixels, a window 1024 wide leaves 1024 - 8 - 39 + 2 = 979,
  // exactly the natural sum at a bar height of 25.
  const double room = L - T - gaps + 2;
  // A window too narrow to leave any room keeps the natural widths, since no share could be worked
  // out from it.
  if (natural <= room || room <= 0) return w;
  // Narrower than the bar: the read-outs wider than 50 pixels give up the same share of what
  // they have beyond 50 (a read-out of "0.00 [m]" stays readable), and when that is not
  // enough all of them are narrowed alike, never below 12 pixels.
  double floors = 0, beyond = 0;
  for (double x : w) {
    floors += std::min(x, 50.0);
    beyond += std::max(0.0, x - 50.0);
  }
  // The share of the excess that is kept. At a window width of 800 the room is 755, the floors sum
  // to 639 and the excess to 340, so keep is 116 / 340, about 0.34: a width of 150 becomes 84 and
  // one of 70 becomes 56. The test avoids a division by zero when nothing is wider than 50.
  const double keep = beyond > 0 ? std::max(0.0, (room - floors) / beyond) : 0.0;
  // Takes effect when even the floors do not fit. At a window width of 640 the room is 595, so
  // keep is 0 and scale is 595 / 639, about 0.93: a floor of 50 becomes 46 and a width of 30
  // becomes 27.
  const double scale = floors > room ? room / floors : 1.0;
  // Rounding down keeps the sum within the room, except where the minimum of 12 pixels lifts a
  // width again.
  for (double& x : w)
    x = std::max(12.0, std::floor(scale * std::min(x, 50.0) + keep * std::max(0.0, x - 50.0)));
  return w;
}

namespace {
// Each read-out of the bottom bar and its frame at the widths given, from the left.
void placereadouts(hg::Handle hfig, const std::vector<double>& widths) {
  const double T = getappdata1(hfig, "FrameThickness").scalar();
  const double H = getappdata1(hfig, "ToolBarHeight").scalar();
  double x = T;
  // `widths` must have an entry for each read-out, as it is indexed without a check.
  for (std::size_t k = 0; k < readouts().size(); ++k) {
    const double w = widths[k];
    const bool swatch = readouts()[k].w < 0;
    for (hg::Handle h : hg::findall(hfig, {{"Tag", rt::Value(readouts()[k].tag)}})) {
      // The search goes by tag alone, so an object of another type that has the same tag is left
      // where it is.
      if (hg::type_of(h) != "uicontrol") continue;
      // The text lies 2 pixels inside its frame at either side. The swatch is also a pixel shorter
      // at top and bottom, which keeps it square: 15 x 15 in a bar 25 high.
      hg::set(h, "Position", swatch ? rt::Value::row({x + 2, 5, w - 4, H - 10})
                                    : rt::Value::row({x + 2, 4, w - 4, H - 8}));
      const rt::Value box = hg::getappdata(h, "BarFrame");
      // A read-out whose frame is missing or has been deleted is still placed, just without one.
      if (box.numel() == 1 && hg::ishandle(box.scalar()))
        hg::set(box.scalar(), "Position", rt::Value::row({x, 3, w, H - 6}));
    }
    // The gap of 3 pixels is the one that bottombarwidths subtracts; change both together or the
    // last read-out will no longer end at the window's edge.
    x += w + 3;
  }
}
}  // namespace

// Creates the frame, the text and, where the table asks for one, the context menu of each
// read-out. Positions are left to placereadouts, so building and resizing follow the same rules.
void createTB2(hg::Handle hfig) {
  const rt::Value C = getappdata1(hfig, "FrameColor");
  const double H = getappdata1(hfig, "ToolBarHeight").scalar();
  const rt::Value border = minus(C, 0.2);
  for (const Readout& r : readouts()) {
    // With HitTest off the frame takes no clicks, so they reach the text control or the window.
    hg::PropList frame = {
        {"Style", "frame"}, {"Units", "pixels"}, {"HitTest", "off"}, {"ForegroundColor", border}};
    if (*r.frame_tag) frame.emplace_back("Tag", r.frame_tag);
    const hg::Handle box = hg::uicontrol(hfig, frame);

    hg::PropList text = {
        {"Style", "text"}, {"Units", "pixels"}, {"String", r.text}, {"TooltipString", r.tooltip},
        {"Tag", r.tag},    {"HitTest", "on"},   {"Enable", "on"}};
    // The swatch shows its value as a background colour, red to begin with, so it has no need of
    // the font and alignment settings of the others.
    if (r.w < 0) {
      text.emplace_back("BackgroundColor", "r");
      text.emplace_back("BusyAction", "cancel");
    } else {
      text.emplace_back("FontSize", 8);
      text.emplace_back("HorizontalAlignment", "center");
      text.emplace_back("ForegroundColor", "k");
    }
    if (r.clickable) text.emplace_back("ButtonDownFcn", kSetCommand);
    const hg::Handle h = hg::uicontrol(hfig, text);
    // This link is how placereadouts finds the frame, most frames having no tag to search by.
    hg::setappdata(h, "BarFrame", rt::Value(box));

    if (r.menu != Menu::None) {
      const hg::Handle menu = hg::uicontextmenu(hfig);
      hg::set(h, "UIContextMenu", rt::Value(menu));
      fill_menu(menu, r.menu);
    }
  }
  // Comes after the loop because it finds the controls by tag. It uses the natural widths whatever
  // the window's width; the first layout narrows them if needed.
  placereadouts(hfig, readoutwidths(H));
}

// The layout passes L in, so the width used here is the one from which the other parts of the
// window were placed.
void fitbottombar(hg::Handle hfig, double L) {
  const double T = getappdata1(hfig, "FrameThickness").scalar();
  const double H = getappdata1(hfig, "ToolBarHeight").scalar();
  placereadouts(hfig, bottombarwidths(T, H, L));
}

}  // namespace gn
