/*
 * Builds and places the small modal dialogs of the STL window. stldialog returns a figure that is
 * still hidden, so the caller can fill it with controls before showbeside moves it next to the STL
 * window and shows it.
 */
#include "stlimport/stldialogs.hpp"

#include <array>

#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"

namespace gn {

hg::Handle stldialog(const std::string& title, const std::string& tag, const std::string& callback,
                     const std::string& icon) {
  const std::array<double, 3> c = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({c[0], c[1], c[2]});
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Name", title},
                                     {"NumberTitle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Units", "pixels"},
                                     {"Resize", "off"},
                                     {"WindowStyle", "modal"},
                                     {"Color", colour},
                                     {"Renderer", "zbuffer"},
                                     {"Tag", tag},
                                     {"KeyPressFcn", callback},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"IntegerHandle", "off"},
                                     {"Position", rt::Value::row({1, 1, 190, 203})}});
  seticonfile(fig, icon);
  // Figure defaults reach only controls created later, so they are set before the caller adds any.
  hg::set(fig, dialog_control_defaults(colour, 8, "cancel"));
  hg::set(fig, "DefaultUicontrolSelectionHighlight", "off");
  return fig;
}

void showbeside(hg::Handle hdlg, hg::Handle hstl) {
  const hg::Rect s = hg::pixel_position(hstl);
  hg::Rect d = hg::pixel_position(hdlg);
  // Positions are left, bottom, width, height. An STL window at {100, 50, 800, 600} puts a dialog
  // 203 high at left 907 and bottom 479.
  d[0] = s[0] + s[2] + 7;
  d[1] = s[1] + s[3] - d[3] + 32;
  hg::set_pixel_position(hdlg, d);
  // Corrects a position off the screen while the dialog is still hidden.
  hg::movegui(hdlg, "onscreen");
  hg::set(hdlg, "Visible", "on");
}

void refocus(hg::Handle control) {
  hg::set(control, "Visible", "off");
  hg::set(control, "Visible", "on");
}

}  // namespace gn
