/*
 * Builds the main window in one pass: figure, stored record, control defaults, three views, tool
 * bar, frames, bottom bar and sliders, then a first drawing of everything. The order carries the
 * dependencies, since defaults reach only controls made after them and the "handles" struct covers
 * only objects that exist when it is taken. The sliders and their menus are built from a table of
 * descriptions. User actions come back as command strings, and those for resizing and pointer
 * motion are attached late, when the window is complete enough to answer them.
 */
#include "app/mainwindow.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/controlsrefresh.hpp"
#include "app/dispatcher.hpp"
#include "app/mainlayout.hpp"
#include "app/mainrecord.hpp"
#include "app/maintoolbars.hpp"
#include "app/objectsmenu.hpp"
#include "app/scenefollowers.hpp"
#include "colormaps/colortables.hpp"
#include "config/defaults.hpp"
#include "config/paths.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/viewfigure.hpp"
#include "view3d/axes3d.hpp"
#include "ui/axesfit.hpp"
#include "views/planaxes.hpp"

namespace gn {

namespace {

rt::Value rgb(const std::array<double, 3>& c) {
  return rt::Value::row({c[0], c[1], c[2]});
}

// "gnomara" and a random whole number from 0 to 10000.
std::string window_name() {
  // A draw of 0.25 gives gnomara2500. Two windows can draw the same number, so the name is not
  // guaranteed to be unique.
  return rt::sprintf("gnomara%i", {rt::Value(std::round(10000 * rt::num::rand()))});
}

// The default colour map: the Blue2red control colours (one per column in the library)
// interpolated to 256 colours.
rt::Matrix default_colormap() {
  const rt::Value maps = param_databaseparameters().ColorMaps;
  const rt::Matrix controls = rt::Matrix::from_value(maps.field("Blue2red"));
  // Swaps rows and columns, because continuouscolormap is given one colour per row: a 3 by n table
  // becomes n by 3.
  rt::Matrix rows(controls.cols, controls.rows);
  for (std::size_t r = 0; r < controls.rows; ++r)
    for (std::size_t c = 0; c < controls.cols; ++c) rows(c, r) = controls(r, c);
  return continuouscolormap(rows);
}

hg::Handle create_figure(const std::string& name, const rt::Matrix& colormap) {
  const hg::Handle hfig =
      createviewfigure("Gnomara", name, rt::Value("w"), rt::Value::row({1, 1, 1024, 768}));
  // Setting CloseRequestFcn replaces the default closing, so the window stays until the command's
  // own code deletes it. The resize and pointer callbacks are left out here and set by
  // createmainwindow at the end.
  hg::set(hfig, {{"KeyPressFcn", "gnomara('Keyboard')"},
                 {"ButtonDownFcn", "gnomara('StartRZM')"},
                 {"CloseRequestFcn", "gnomara('Close')"},
                 {"Colormap", colormap.to_value()}});
  return hfig;
}

// Every control made later in the window takes these.
void set_control_defaults(hg::Handle hfig, const std::array<double, 3>& frame_color) {
  // A value given when a control is created wins over these, as the slider letters do with font
  // size 8. With Interruptible off and BusyAction cancel, a control's callback runs to its end and
  // an event from another control arriving meanwhile is dropped, not queued.
  hg::set(hfig, {{"DefaultUIControlFontName", "arial"},
                 {"DefaultUIControlFontSize", 10},
                 {"DefaultUIControlFontAngle", "normal"},
                 {"DefaultUIControlFontWeight", "light"},
                 {"DefaultUIControlForegroundColor", "k"},
                 {"DefaultUIControlBackgroundColor", rgb(frame_color)},
                 {"DefaultUIControlInterruptible", "off"},
                 {"DefaultUIControlBusyAction", "cancel"}});
}

void create_frames(hg::Handle hfig, const std::array<double, 3>& frame_color) {
  // The border takes the same colour as the default background, so the frames show as plain areas
  // without an outline. No position is given here; the tags are what make the frames available
  // through the "handles" struct.
  for (const char* tag : {"MidV", "MidH", "Left", "Right", "Bottom"})
    hg::uicontrol(hfig, {{"Style", "frame"},
                         {"Units", "pixels"},
                         {"Tag", tag},
                         {"HitTest", "off"},
                         {"ForegroundColor", rgb(frame_color)}});
}

// --- sliders and their menus ----------------------------------------------------------------

struct MenuItem {
  const char* label;
  const char* tag;  // "" for the disabled title
  // Draws a line above the item; ignored for a title.
  bool separator;
};

// Describes one row at the window's lower left: a letter with a context menu, and the slider to
// its right. The entries in sliders() are filled by position, so a new field needs a value at the
// same place in all of them.
struct Slider {
  const char* label_tag;
  const char* letter;
  const char* label_tooltip;
  const char* slider_tag;
  double y;
  // The steps are fractions of max - min, not slider units: step1 for a click on an arrow, step2
  // for a click in the trough.
  double min, max, step1, step2, value;
  const char* slider_tooltip;
  std::vector<MenuItem> items;
  // Labels of items that all get preset_tag as their tag.
  std::vector<const char*> presets;
  const char* preset_tag;
  std::vector<MenuItem> after;  // items after the presets
};

// The rows sit at y = 0, 20 and 40 and are 12 pixels high, which leaves 8 between them. Latitude
// spans 180, so its steps are 1 and 5 degrees; the time slider spans 360, so 1/48 and 1/24 move it
// by 7.5 and 15. The date slider spans 364 while its steps divide by 365, so they come to just
// under 5 and 15.
std::vector<Slider> sliders() {
  return {
      {"latitudeT",
       "L",
       "Latitude menu (right-clic)",
       "latitudeslider",
       0,
       -90,
       90,
       1.0 / 180,
       5.0 / 180,
       0,
       "Move slider to change latitude",
       {{"-- Latitude menu --", "", false}, {"Set latitude", "latitude", true}},
       {"North Pole", "Arctic circle", "Tropic of Cancer", "Equator", "Tropic of Capricorn",
        "Antarctic circle", "South Pole"},
       "preL",
       // The configuration window edits the folders and the town database behind "Select town".
       {{"Select town", "towns", true}, {"Configuration", "config", true}}},
      {"dateT",
       "D",
       "Date menu (right-clic)",
       "dateslider",
       20,
       1,
       365,
       5.0 / 365,
       15.0 / 365,
       1,
       "Move slider to change solar date",
       {{"-- Date menu --", "", false},
        {"Set date", "date", true},
        {"Current date", "currentdate", true}},
       {"Spring equinox", "Summer solstice", "Autumnal equinox", "Winter solstice"},
       "preD",
       {}},
      {"timeT",
       "T",
       "Time menu (right-clic)",
       "timeslider",
       40,
       -180,
       180,
       1.0 / 48,
       1.0 / 24,
       12,
       "Move slider to change solar time",
       {{"-- Time menu --", "", false},
        {"Set time", "heure", true},
        {"Current time", "currenttime", true}},
       {"Sunrise", "Noon", "Sunset"},
       "preT",
       {}},
  };
}

void menu_item(hg::Handle menu, const MenuItem& m) {
  // The tag decides the kind of item, so it may be empty but not null. A title gets neither tag
  // nor callback, and therefore no field in the "handles" struct.
  if (!*m.tag) {
    hg::uimenu(menu, {{"Label", m.label}, {"Enable", "off"}});
    return;
  }
  hg::uimenu(menu, {{"Label", m.label},
                    {"Tag", m.tag},
                    {"Separator", m.separator ? "on" : "off"},
                    {"Callback", kSetCommand}});
}

void create_slider(hg::Handle hfig, const Slider& s, const std::array<double, 3>& frame_color) {
  // The letter's background is the frame colour less 0.15 per component, so 0.80 becomes 0.65.
  // Components below 0.15 would leave the valid range of 0 to 1.
  const hg::Handle label = hg::uicontrol(
      hfig, {{"Style", "text"},
             {"Units", "pixels"},
             {"String", s.letter},
             {"Position", rt::Value::row({0, s.y, 20, 12})},
             {"HorizontalAlignment", "center"},
             {"FontSize", 8},
             {"BackgroundColor", rt::Value::row({frame_color[0] - 0.15, frame_color[1] - 0.15,
                                                 frame_color[2] - 0.15})},
             {"TooltipString", s.label_tooltip},
             {"Tag", s.label_tag}});
  // The menu is a child of the figure, not of the label; the property set next is what opens it
  // from the letter.
  const hg::Handle menu = hg::uicontextmenu(hfig);
  hg::set(label, "UIContextMenu", rt::Value(menu));
  for (const MenuItem& m : s.items) menu_item(menu, m);
  // Puts a separator above the first preset only, setting the group off from the items before it.
  bool first = true;
  for (const char* p : s.presets) {
    // All presets of a slider have the same tag and callback, so the label alone tells which one
    // was chosen.
    menu_item(menu, {p, s.preset_tag, first});
    first = false;
  }
  for (const MenuItem& m : s.after) menu_item(menu, m);

  // Starts at x = 20, where the 20-pixel letter ends.
  hg::uicontrol(hfig, {{"Style", "slider"},
                       {"Units", "pixels"},
                       {"Position", rt::Value::row({20, s.y, 100, 12})},
                       {"Min", s.min},
                       {"Max", s.max},
                       {"SliderStep", rt::Value::row({s.step1, s.step2})},
                       {"Value", s.value},
                       {"TooltipString", s.slider_tooltip},
                       {"Callback", kSetCommand},
                       {"Tag", s.slider_tag}});
}

// The first drawing of every view from the record just stored.
void first_refresh(hg::Handle hfig) {
  // These calls receive at most the window handle, so the record, axes and "handles" struct must
  // already be stored on the window.
  refreshlayoutandsun(hfig);
  illuminationmodele3d(hfig, "dull");
  showviewpoint3d();
  updateobjectsmenu(hfig);
  updateshadows(hfig);
  updatemasks(hfig, "exact");
  updateviewpoint(hfig);
  updatebuttons(hfig);
  listoftowns(hfig);
}

}  // namespace

hg::Handle createmainwindow() {
  // Checked before the figure exists, so a missing library throws without leaving a half-built
  // window behind.
  const rt::Value icons = loadiconlibrary();
  if (!icons.is_struct())
    throw rt::RuntimeError("The main window needs the icon library, which is missing.");
  const std::array<double, 3> frame_color = param_windowsbackgroundcolor();
  const rt::Matrix colormap = default_colormap();

  const hg::Handle hfig = create_figure(window_name(), colormap);
  // The toolkit chooses an accelerated OpenGL format for the views itself.
  hg::setappdata(hfig, "DefaultWVisual", rt::Value::empty_string());
  // Comes before the views and bars, as the bottom bar takes its sizes from values stored on the
  // window.
  storemainrecord(hfig, {frame_color, colormap, icons});
  set_control_defaults(hfig, frame_color);

  const hg::Handle ax3 = createaxes3d(hfig);
  const hg::Handle ax2 = createaxes2d(hfig);
  const hg::Handle axS = createaxes1d(hfig);
  createTB(hfig);
  // Later controls are drawn over earlier ones, so frames made after the bottom bar or the sliders
  // could cover them.
  create_frames(hfig, frame_color);
  createTB2(hfig);
  for (const Slider& s : sliders()) create_slider(hfig, s, frame_color);

  // Collects the tagged objects made so far, one field per tag; a shared tag such as preL gives a
  // list of seven handles. Objects created later are not in this copy.
  const rt::Value handles = hg::guihandles(hfig);
  hg::setappdata(hfig, "axesS", rt::Value(axS));
  hg::setappdata(hfig, "axes2D", rt::Value(ax2));
  hg::setappdata(hfig, "axes3D", rt::Value(ax3));
  hg::setappdata(hfig, "handles", handles);
  // Set after the handles are stored, so that a resize during construction does not run the update
  // on an unfinished window.
  hg::set(hfig, "ResizeFcn", "gnomara('UpdateFigure')");
  followscene(hfig);

  first_refresh(hfig);
  seticonfile(hfig, "gnomara.ico");
  // Attached last, so pointer movement sends no commands while the first drawing is under way.
  hg::set(hfig, "WindowButtonMotionFcn", "gnomara('PointerPosition')");
  return hfig;
}

}  // namespace gn
