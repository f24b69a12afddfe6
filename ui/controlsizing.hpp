// Sizing of controls from their texts, and the small constants of the dialog layouts.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/graphics.hpp"

    namespace gn {

  struct ControlSize {
    double L = 0;  // pixels
    double H = 0;
  };

  // The pixel size a control needs to show its text. The control is left as it was (units,
  // string and position restored). Styles without a text rule raise rt::RuntimeError.
  ControlSize sizeofuicontrol(hg::Handle h);

  // A placeholder of n letters O, so that a field is laid out wide enough for n characters.
  std::string c79(int n);

  struct ButtonFrameSpacing {
    double espaf = 2;  // frame to window edge
    double espab = 6;  // between controls, and controls to frame
  };
  ButtonFrameSpacing param_buttonframe();

  // The dialog background colour [212 208 200]/255.
  std::array<double, 3> param_windowsbackgroundcolor();

  // Default half-extent of the plan and 3D views (scene units).
  double param_axessize();

  // The widest title line of the separate windows, in percent of the window's width.
  int param_titlemaxwidth();

  // The control defaults that the dialog windows set on themselves: font "arial" of
  // `fontsize`, light, black text on `background`, aligned left, hit test on, pixel units, not
  // interruptible, and the busy action given.
  hg::PropList dialog_control_defaults(const rt::Value& background, double fontsize,
                                       const std::string& busyaction);

  // Takes the keyboard focus from a control so that keys reach the window's own handler.
  void releasefocusuicontrol(hg::Handle huic);

}  // namespace gn
