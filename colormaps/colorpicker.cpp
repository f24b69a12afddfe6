/*
 * Shows a window of colour swatches and blocks until a hidden text object in it, the token, is
 * deleted. The opener builds the window and waits on the token, while swatch clicks and key
 * presses arrive through the "set" action. A click stores its colour in the window's "col" data
 * before deleting the token; Esc and the close box only delete the token, so "col" stays empty.
 * The opener then reads "col" and deletes the window itself.
 */
#include "colormaps/colorpicker.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "colormaps/colortables.hpp"
#include "colormaps/colourdialog.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

constexpr double kEspa = 3, kLb = 16, kX0 = 10;
// Twelve swatches of 16 (192), eleven gaps of 3 and a margin of 10 at each side give a width of
// 245.
constexpr double kLfig = 20 + 11 * kEspa + 192, kHfig = 92;
constexpr const char* kToken = "tempSCO";

hg::Handle token_of(hg::Handle fig) {
  for (const hg::Handle c : hg::allchild(fig))
    if (hg::get_string(c, "Tag") == kToken) return c;
  // NaN is no handle, so delete_token does nothing when the token is already gone.
  return std::nan("");
}

void delete_token(hg::Handle fig) {
  const hg::Handle t = token_of(fig);
  if (hg::ishandle(t)) hg::delete_object(t);
}

void swatch_row(hg::Handle fig, int k, const rt::Matrix& colours, const char* tooltip) {
  // Rows count from the top: k = 1, 2, 3 gives y = 62, 32, 2.
  const double y = kHfig - 30 * k;
  hg::uicontrol(fig, {{"Style", "frame"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({2, y, kLfig - 4, 28})}});
  // The window has room for 12 swatches a row: a longer palette shows its first 12.
  for (std::size_t i = 0; i < std::min<std::size_t>(colours.rows, 12); ++i)
    hg::uicontrol(fig, {{"Style", "pushbutton"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({kX0 + static_cast<double>(i) * (kLb + kEspa),
                                                     y + 6, kLb, kLb})},
                        {"BackgroundColor", rt::Value::row(colours.row_values(i))},
                        {"Tag", "precolor"},
                        {"Callback", "gnomara('SetSCO')"},
                        {"TooltipString", tooltip}});
}

rt::Matrix palette(hg::Handle owner, const char* key) {
  return rt::Matrix::from_value(getappdata1(owner, key));
}

}  // namespace

rt::Value selectcolor(hg::Handle h) {
  // The palettes first: an owner without them gets no window at all.
  rt::Matrix wheel = itten();
  // The wheel's channels run to 255, while BackgroundColor takes 0..1.
  for (double& v : wheel.data) v /= 255;
  const rt::Matrix user = palette(h, "ColorMapColors");
  const rt::Matrix windows = palette(h, "WindowsColors");

  const hg::Handle fig =
      colourdialog("Select color", "SelectColor", kLfig, kHfig, "gnomara('SetSCO')", "queue");
  // Closing deletes only the token: the window must outlive the wait so that "col" can still be
  // read.
  hg::set(
      fig, "CloseRequestFcn",
      hg::Callback([fig] { delete_token(fig); }, "delete(findobj('tag','tempSCO','parent',gcf))"));
  swatch_row(fig, 1, wheel, "Predefined colors (Itten like palette)");
  swatch_row(fig, 2, user, "Predefined colors (user palette)");
  swatch_row(fig, 3, windows, "User defined colors (Windows)");
  const hg::Handle token =
      hg::uicontrol(fig, {{"Style", "text"}, {"Visible", "off"}, {"Tag", kToken}});
  hg::setappdata(fig, "gnomara", rt::Value(h));
  hg::setappdata(fig, "col", rt::Value());
  seticonfile(fig, "selectcolor.ico");

  const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
  hg::set(fig, "Position", rt::Value::row({p[0] - kLfig / 2, p[1] - kHfig / 2, kLfig, kHfig}));
  hg::set(fig, "Visible", "on");
  hg::movegui(fig, "onscreen");

  hg::waitfor(token);
  // The window itself may have been deleted during the wait, which counts as no choice.
  if (!hg::ishandle(fig)) return {};
  const rt::Value col = hg::getappdata(fig, "col");
  hg::delete_object(fig);
  return col;
}

rt::Value selectcolor() {
  return selectcolor(hg::gcf());
}

rt::Value selectcolor(const std::string& action) {
  if (action != "set") return {};
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(obj) || !hg::ishandle(fig)) return {};
  // The window is its own callback object for a key press; keys other than Esc leave the wait
  // running.
  if (obj == fig) {
    if (hg::get(fig, "CurrentCharacter").str() == "\x1b") delete_token(fig);
  } else if (hg::get_string(obj, "Tag") == "precolor") {
    hg::setappdata(fig, "col", hg::get(obj, "BackgroundColor"));
    delete_token(fig);
  }
  return {};
}

}  // namespace gn
