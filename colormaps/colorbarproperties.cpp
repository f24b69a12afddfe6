/*
 * Edits a figure's `ColorBarProperties` record through a small modal window. Opening it builds the
 * controls, stores their handles and the edited figure in the dialog's own application data, fills
 * the controls from the record and then blocks until the dialog is gone. Meanwhile the controls
 * send one callback string, which comes back through the dispatcher to setCBP; that changes a copy
 * of the record, stores it, refills the controls from what was stored and redraws the bar. No
 * state is kept in C++ variables between callbacks, so the handles must be in the application data
 * before the first refresh.
 */
#include "colormaps/colorbarproperties.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colourdialog.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Heights in build() are written as H minus an offset, so they count down from the top edge: H -
// 25 puts the lower edge of the first frame at 168.
constexpr double kW = 160, kH = 193;
constexpr const char* kCallback = "cbproperties('set')";

// The second text of a pair serves twice: as the Tag of its menu item and as the stored
// ColorBarPosition. setCBP compares the tag of whatever fired with these codes, so no other
// control of the dialog may use one as its tag.
const std::array<std::pair<const char*, const char*>, 6> kPositions = {{{"top/left", "UL"},
                                                                        {"middle/left", "ML"},
                                                                        {"bottom/left", "BL"},
                                                                        {"top/right", "UR"},
                                                                        {"middle/right", "MR"},
                                                                        {"bottom/right", "BR"}}};

rt::Value row(std::initializer_list<double> v) {
  return rt::Value::row(std::vector<double>(v));
}

// Takes the properties by value, so the callback is appended to a private copy. Parts that must
// not fire, such as frames and captions, go to hg::uicontrol directly.
hg::Handle control(hg::Handle fig, hg::PropList props) {
  props.emplace_back("Callback", kCallback);
  return hg::uicontrol(fig, props);
}

hg::Handle frame(hg::Handle fig, const rt::Value& pos, const char* tooltip) {
  return hg::uicontrol(fig, {{"Style", "frame"}, {"Position", pos}, {"TooltipString", tooltip}});
}

// The steps come in units of the value and are divided by the range, since SliderStep wants
// fractions: the width, from 5 to 40 in steps of 1 and 5, gets 1/35 and 5/35. The value starts at
// the lower end until refresh sets the real one.
void slider(hg::Handle fig, const char* tag, double y, double lo, double hi, double small,
            double big, const char* tooltip, const char* caption) {
  control(fig, {{"Style", "slider"},
                {"Tag", tag},
                {"Position", row({10, y, 90, 16})},
                {"Min", lo},
                {"Max", hi},
                {"Value", lo},
                {"SliderStep", row({small / (hi - lo), big / (hi - lo)})},
                {"TooltipString", tooltip}});
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Position", row({105, y, 45, 16})},
                      {"String", caption},
                      {"FontAngle", "italic"},
                      {"FontSize", 8}});
}

hg::Handle menuitem(hg::Handle menu, const char* label, const char* tag) {
  return hg::uimenu(menu, {{"Label", label}, {"Tag", tag}, {"Callback", kCallback}});
}

hg::Handle build() {
  const hg::Handle fig =
      colourdialog("Colorbar properties", "ColorbarProperties", kW, kH, kCallback, "cancel");
  // Set before the first control is made, because defaults act on objects created later. They turn
  // hit testing off, so the position text and the limits frame, which carry context menus, turn it
  // on again for themselves.
  hg::set(fig, {{"DefaultUicontrolHitTest", "off"}, {"DefaultUicontrolFontSize", 10}});
  const double H = kH;

  frame(fig, row({2, H - 25, 156, 23}), "Colorbar position");
  const hg::Handle cm = hg::uicontextmenu(fig);
  for (const auto& [label, code] : kPositions) menuitem(cm, label, code);
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Tag", "position"},
                      {"String", "top/left"},
                      {"Position", row({10, H - 21, 145, 16})},
                      {"Enable", "inactive"},
                      {"HitTest", "on"},
                      {"TooltipString", "Colorbar position"},
                      {"UIContextMenu", cm}});

  frame(fig, row({2, H - 132, 156, 105}), "Colorbar aspect");
  slider(fig, "width", H - 50, 5, 40, 1, 5, "Colorbar width", "width");
  slider(fig, "spacing", H - 75, 2, 20, 1, 2, "Label spacing", "spacing");
  slider(fig, "nlab", H - 100, 3, 15, 1, 2, "Number of labels", "labels");
  control(fig, {{"Style", "pushbutton"},
                {"Tag", "font"},
                {"String", "font"},
                {"Position", row({10, H - 127, 50, 20})},
                {"TooltipString", "Colorbar font"}});
  control(fig, {{"Style", "checkbox"},
                {"Tag", "maxi"},
                {"String", "extend"},
                {"Position", row({70, H - 127, 80, 16})},
                {"TooltipString", "Extend colorbar to figure height"}});

  // Copy and paste have no buttons: they hang on the frame behind the limit fields, and refresh
  // finds the paste item by its tag to grey it out.
  const hg::Handle lm = hg::uicontextmenu(fig);
  menuitem(lm, "copy limit values", "copy");
  menuitem(lm, "paste limit values", "paste");
  hg::uicontrol(fig, {{"Style", "frame"},
                      {"Position", row({2, H - 190, 156, 56})},
                      {"TooltipString", "Colormap and color limits"},
                      {"Enable", "inactive"},
                      {"HitTest", "on"},
                      {"UIContextMenu", lm}});
  control(fig, {{"Style", "edit"},
                {"Tag", "vmin"},
                {"String", ""},
                {"HorizontalAlignment", "center"},
                {"Position", row({10, H - 160, 65, 20})},
                {"TooltipString", "Min value"}});
  control(fig, {{"Style", "edit"},
                {"Tag", "vmax"},
                {"String", ""},
                {"HorizontalAlignment", "center"},
                {"Position", row({85, H - 160, 65, 20})},
                {"TooltipString", "Max value"}});
  control(fig, {{"Style", "checkbox"},
                {"Tag", "auto"},
                {"String", "auto"},
                {"Position", row({8, H - 184, 45, 16})},
                {"TooltipString", "Automatic values"}});
  control(fig, {{"Style", "checkbox"},
                {"Tag", "flip"},
                {"String", "flip"},
                {"Position", row({58, H - 184, 35, 16})},
                {"TooltipString", "Flip colors"}});
  control(fig, {{"Style", "checkbox"},
                {"Tag", "match"},
                {"String", "match"},
                {"Position", row({98, H - 184, 55, 16})},
                {"TooltipString", "Color number matches label number"}});
  return fig;
}

double field(const rt::Value& r, const char* name) {
  return getfield1(r, name).scalar();
}

// Rounds to two decimals for display, and %g then keeps six significant digits: 12.345 shows as
// 12.35, 12345.678 as 12345.7. The stored limit keeps its full precision.
std::string limit_text(double v) {
  return rt::sprintf("%g", {rt::Value(rt::round(100 * v) / 100)});
}

// The controls from the target's record.
void refresh(hg::Handle fig) {
  // The handles are keyed by control tag, so a tag changed in build() must be changed here and in
  // setCBP too.
  const rt::Value handles = getappdata1(fig, "handles");
  auto h = [&](const char* tag) { return getfield1(handles, tag).scalar(); };
  const hg::Handle target = getappdata1(fig, "handleGNO").scalar();
  const rt::Value r = getappdata1(target, "ColorBarProperties");

  const rt::Value& posi = getfield1(r, "ColorBarPosition");
  // Stays "manual" when the record holds no text there, or a text that is none of the codes; "BR"
  // gives "position: bottom/right".
  std::string label = "manual";
  if (posi.is_char())
    for (const auto& [l, code] : kPositions)
      if (posi.str() == code) label = l;
  hg::set(h("position"), "String", "position: " + label);

  const double maxi = field(r, "ColorBarMaximiseHeight");
  hg::set(h("maxi"), "Value", maxi);
  // Extending the bar to the figure height locks the spacing slider; clearing the box frees it at
  // the next refresh.
  hg::set(h("spacing"), "Enable", maxi != 0 ? "off" : "on");
  // Clamps what the slider shows, not the record: a stored width of 60 appears as 40 and stays 60
  // until the slider itself is used.
  auto shown = [&](const char* tag, const char* name) {
    const hg::Handle s = h(tag);
    hg::set(s, "Value",
            std::clamp(field(r, name), hg::get_double(s, "Min"), hg::get_double(s, "Max")));
  };
  shown("spacing", "ColorBarVerticalSpacing");
  shown("width", "ColorBarWidth");
  shown("nlab", "ColorBarLabels");
  hg::set(h("match"), "Value", field(r, "ColorBarMatch"));
  hg::set(h("flip"), "Value", field(r, "ColorBarFlip"));

  const rt::Value clim = getfield1(r, "ColorBarCLim");
  const hg::Handle ha = getappdata1(target, "axes3D").scalar();
  // Empty limits stand for automatic ones. The axes must go to automatic mode before CLim is read,
  // or the fields would show the fixed limits that were in force until now.
  if (clim.isempty()) {
    hg::set(h("auto"), "Value", 1);
    hg::set(ha, "CLimMode", "auto");
    const rt::Value lim = hg::get(ha, "CLim");
    for (const auto& [tag, v] : {std::pair{"vmin", lim[0]}, std::pair{"vmax", lim[1]}})
      hg::set(h(tag), {{"String", limit_text(v)},
                       {"Enable", "off"},
                       {"BackgroundColor", hg::get(fig, "Color")}});
  } else {
    // Fixed limits come from the record and not from the axes, because setCBP refreshes the dialog
    // before it redraws the bar.
    hg::set(h("auto"), "Value", 0);
    for (const auto& [tag, v] : {std::pair{"vmin", clim[0]}, std::pair{"vmax", clim[1]}})
      hg::set(h(tag), {{"String", limit_text(v)}, {"Enable", "on"}, {"BackgroundColor", "w"}});
  }
  // Must follow both branches above, since the one for fixed limits switches the fields on. A
  // window with this mark keeps its limits locked whatever the record says.
  if (hg::isappdata(target, "ColorBarNoChangeValue"))
    for (const char* tag : {"auto", "vmin", "vmax"}) hg::set(h(tag), "Enable", "off");
  // Nothing to paste before limits were copied.
  hg::set(h("paste"), "Enable", hg::isappdata(hg::kRoot, "ColorBarCLim") ? "on" : "off");
}

// Writes the chosen font into r and leaves storing to the caller. The font dialog starts from the
// font of an existing bar; without a bar, or with too few parts in it, start stays empty.
void choose_font(hg::Handle target, rt::Value& r) {
  rt::Value start;
  const hg::Handle frame = colorbarframe(target);
  if (!std::isnan(frame)) {
    const rt::Value ud = hg::get(frame, "UserData");
    const std::vector<hg::Handle> parts = ud.is_struct() && ud.has_field("children")
                                              ? hg::handles_of(ud.field("children"))
                                              : std::vector<hg::Handle>{};
    // The size is tested first because it is unsigned: with two parts, size() - 3 would wrap round
    // to a huge index.
    if (parts.size() >= 3 && hg::ishandle(parts[parts.size() - 3])) {
      const hg::Handle p = parts[parts.size() - 3];
      start = rt::Value::structure();
      start.set_field("FontName", hg::get(p, "FontName"));
      start.set_field("FontUnits", rt::Value("points"));
      start.set_field("FontSize", hg::get(p, "FontSize"));
      start.set_field("FontWeight", hg::get(p, "FontWeight"));
      start.set_field("FontAngle", hg::get(p, "FontAngle"));
    }
  }
  const rt::Value f = hg::uisetfont(start, "Set Color bar font");
  // Leaves before r is touched; setCBP catches exactly this type and gives up the whole change.
  if (!f.is_struct()) throw std::invalid_argument("cancelled");
  r.set_field("ColorBarFontName", f.field("FontName"));
  // Sizes above 14 are cut: 20 is stored as 14, while 9 stays 9.
  r.set_field("ColorBarFontSize", rt::Value(std::min(f.field("FontSize").scalar(), 14.0)));
  r.set_field("ColorBarFontAngle", f.field("FontAngle"));
  r.set_field("ColorBarFontWeight", f.field("FontWeight"));
}

// A typed limit: the first number of the text, never evaluated; nothing (and a message) for a
// text that is no finite number.
std::optional<double> typed(hg::Handle edit) {
  return readtypednumber(hg::get_string(edit, "String"));
}

void setCBP() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::ancestor_figure(obj);
  // Run outside a callback there is no valid object, and nothing happens.
  if (!hg::ishandle(obj) || !hg::ishandle(fig)) return;
  // For a key press the calling object is the figure itself. Esc deletes the dialog, which also
  // ends the wait in cbproperties(). Another key goes on with an empty tag, so the record is
  // stored as it was and the bar redrawn.
  if (obj == fig && hg::get(fig, "CurrentCharacter").str() == "\x1b") {
    hg::delete_object(fig);
    return;
  }
  const hg::Handle target = getappdata1(fig, "handleGNO").scalar();
  const hg::Handle ha = getappdata1(target, "axes3D").scalar();
  // A working copy: the branches below change it, and nothing reaches the target until it is
  // stored near the end.
  rt::Value r = getappdata1(target, "ColorBarProperties");
  double value = 0;
  if (hg::type_of(obj) == "uicontrol") {
    const rt::Value v = hg::get(obj, "Value");
    value = v.isempty() ? 0 : v.scalar();
    releasefocusuicontrol(obj);
  }
  const std::string tag = obj == fig ? std::string() : hg::get_string(obj, "Tag");
  for (const auto& [label, code] : kPositions)
    if (tag == code) r.set_field("ColorBarPosition", rt::Value(code));
  // Sliders deliver fractions, the record holds whole numbers: 12.4 becomes 12 and 5.6 becomes 6.
  // The refresh below then moves the slider to the rounded value.
  if (tag == "spacing") {
    r.set_field("ColorBarVerticalSpacing", rt::Value(rt::round(value)));
  } else if (tag == "width") {
    r.set_field("ColorBarWidth", rt::Value(rt::round(value)));
  } else if (tag == "nlab") {
    r.set_field("ColorBarLabels", rt::Value(rt::round(value)));
  } else if (tag == "font") {
    try {
      choose_font(target, r);
    } catch (const std::invalid_argument&) {
      return;  // cancelled: nothing stored, nothing redrawn
    }
  } else if (tag == "maxi") {
    r.set_field("ColorBarMaximiseHeight", rt::Value(value));
  } else if (tag == "match") {
    r.set_field("ColorBarMatch", rt::Value(value));
  } else if (tag == "flip") {
    r.set_field("ColorBarFlip", rt::Value(value));
  } else if (tag == "auto") {
    // Checking the box stores an empty value, which means automatic; clearing it freezes the
    // limits the axes have at that moment, say [2, 8].
    r.set_field("ColorBarCLim", value != 0 ? rt::Value() : hg::get(ha, "CLim"));
  } else if (tag == "vmin" || tag == "vmax") {
    // The new limit is paired with the other one in force on the axes and must lie strictly on its
    // own side: with [2, 8], a minimum of 8 is refused. A refused entry leaves the record alone,
    // and refresh puts the old text back.
    const rt::Value lim = hg::get(ha, "CLim");
    if (const std::optional<double> n = typed(obj)) {
      if (tag == "vmin" && *n < lim[1]) r.set_field("ColorBarCLim", rt::Value::row({*n, lim[1]}));
      if (tag == "vmax" && lim[0] < *n) r.set_field("ColorBarCLim", rt::Value::row({lim[0], *n}));
    }
  } else if (tag == "copy") {
    // Kept on the root object, so that the dialog of another window can paste it.
    hg::setappdata(hg::kRoot, "ColorBarCLim", hg::get(ha, "CLim"));
  } else if (tag == "paste") {
    r.set_field("ColorBarCLim", getappdata1(hg::kRoot, "ColorBarCLim"));
  }
  // Store first: refresh reads the record back from the target, not from r.
  hg::setappdata(target, "ColorBarProperties", r);
  refresh(fig);
  gnomaracolorbar(target);
}

}  // namespace

void register_cbproperties() {
  // The functions below call this on every entry, so a second registration has to be skipped.
  if (!hg::has_dispatcher("cbproperties"))
    hg::register_dispatcher("cbproperties", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
      // Without arguments the name opens the dialog, with a text it passes on an action; other
      // arguments are ignored.
      if (args.empty())
        cbproperties();
      else if (args[0].is_char())
        cbproperties(args[0].str());
      return {};
    });
}

void cbproperties() {
  register_cbproperties();
  // Read before build(), because a new figure becomes the current one and the dialog would end up
  // editing itself.
  const hg::Handle target = hg::gcf();
  const hg::Handle fig = build();
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "handleGNO", rt::Value(target));
  // If the target's data cannot be read, the half-made dialog is removed before the error goes on
  // to the caller.
  try {
    refresh(fig);
  } catch (...) {
    hg::delete_object(fig);
    throw;
  }
  seticonfile(fig, "colorbar.ico");
  const hg::Rect p = hg::pixel_position(target);
  // To the right of the target with a gap of 7, its top 32 above the target's. A target at (100,
  // 100) measuring 400 by 501 gives x = 507 and y = 440; movegui then corrects a place off the
  // screen.
  hg::set(fig, "Position", row({p[0] + p[2] + 7, p[1] + p[3] - kH + 32, kW, kH}));
  hg::movegui(fig, "onscreen");
  hg::set(fig, "Visible", "on");
  hg::waitfor(fig);
  // The target may have been closed during the wait, so its handle is tested again before its tag
  // is read.
  if (!hg::ishandle(target) || hg::get_string(target, "Tag") != "Gnomara3D") return;
  const rt::Value main = hg::getappdata(target, "handleGnomara");
  if (hg::ishandle(main))
    hg::setappdata(main.scalar(), "ColorBarProperties", getappdata1(target, "ColorBarProperties"));
}

void cbproperties(const std::string& action) {
  register_cbproperties();
  if (action == "set") setCBP();
}

}  // namespace gn
