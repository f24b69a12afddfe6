#include "ui/controlsizing.hpp"

#include <algorithm>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

namespace {

struct Extent {
  double w = 0, h = 0;
};

Extent extent_of(hg::Handle h) {
  const rt::Value e = hg::get(h, "Extent");
  return {e[2], e[3]};
}

// Edit fields are measured at their own text plus one mean character of margin.
ControlSize measure_edit(hg::Handle h, const rt::Value& string) {
  const std::size_t nc = string.is_char() ? string.chars().size() : 0;
  hg::set(h, "Units", "characters");
  hg::set(h, "Position", hg::get(h, "Extent"));
  hg::set(h, "Units", "pixels");
  const Extent e = extent_of(h);
  // An empty field has no mean character to add; it needs no room of its own.
  const double margin = nc > 0 ? 1.0 + 1.0 / static_cast<double>(nc) : 1.0;
  return {margin * e.w, e.h};
}

// Lists are measured on their longest entry (the first of equal length), which is what a
// closed pop-up menu shows in first place, with room for the arrow or the scroll bar.
ControlSize measure_list(hg::Handle h, const rt::Value& string) {
  rt::Value probe = string;
  if (string.is_cell() && string.numel() > 0) {
    std::size_t longest = 0, best = 0;
    for (std::size_t i = 0; i < string.numel(); ++i) {
      const rt::Value& item = string.cell_at(i);
      const std::size_t n = item.is_char() ? item.chars().size() : 0;
      if (n > best) best = n, longest = i;
    }
    probe = string.cell_at(longest);
  }
  hg::set(h, {{"Units", "pixels"}, {"String", probe}});
  const Extent e = extent_of(h);
  return {e.w + 35, e.h};
}

}  // namespace

ControlSize sizeofuicontrol(hg::Handle h) {
  const rt::Value units = hg::get(h, "Units");
  const rt::Value position = hg::get(h, "Position");
  const rt::Value string = hg::get(h, "String");
  const std::string style = rt::lower(hg::get_string(h, "Style"));
  ControlSize s;
  if (style == "text" || style == "pushbutton" || style == "togglebutton" || style == "slider" ||
      style == "frame") {
    hg::set(h, "Units", "pixels");
    const Extent e = extent_of(h);
    s = {e.w, e.h};
  } else if (style == "radiobutton" || style == "checkbox") {
    hg::set(h, "Units", "pixels");
    const Extent e = extent_of(h);
    s = {e.w + e.h, e.h};  // room for the square mark
  } else if (style == "edit") {
    s = measure_edit(h, string);
  } else if (style == "listbox" || style == "popupmenu") {
    s = measure_list(h, string);
  } else {
    hg::set(h, {{"Units", units}, {"Position", position}});
    throw rt::RuntimeError("sizeofuicontrol: no size rule for the style '" + style + "'.");
  }
  hg::set(h, {{"Units", units}, {"String", string}, {"Position", position}});
  return s;
}

std::string c79(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), 'O');
}

ButtonFrameSpacing param_buttonframe() {
  return {};
}

std::array<double, 3> param_windowsbackgroundcolor() {
  return {212.0 / 255, 208.0 / 255, 200.0 / 255};
}

double param_axessize() {
  return 20;
}

int param_titlemaxwidth() {
  return 75;
}

hg::PropList dialog_control_defaults(const rt::Value& background, double fontsize,
                                     const std::string& busyaction) {
  return {{"DefaultUicontrolHorizontalAlignment", "left"},
          {"DefaultUicontrolHitTest", "on"},
          {"DefaultUicontrolFontName", "arial"},
          {"DefaultUicontrolFontSize", fontsize},
          {"DefaultUicontrolFontAngle", "normal"},
          {"DefaultUicontrolFontWeight", "light"},
          {"DefaultUicontrolForegroundColor", rt::Value::row({0, 0, 0})},
          {"DefaultUicontrolBackgroundColor", background},
          {"DefaultUicontrolInterruptible", "off"},
          {"DefaultUicontrolBusyAction", busyaction},
          {"DefaultUicontrolUnits", "pixels"}};
}

void releasefocusuicontrol(hg::Handle huic) {
  // A disabled or inactive control stays so: the focus goes, the lock does not.
  const std::string was = hg::get_string(huic, "Enable");
  hg::set(huic, {{"Enable", "off"}, {"Enable", was}});
}

}  // namespace gn
