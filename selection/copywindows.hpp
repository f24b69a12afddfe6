// What the two windows that copy objects share: the window, its preview and its record, the
// end of the copy and the keys.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The toolbar along the bottom of a window: groups of controls side by side, each in a frame,
// with the height and frame colour of main window hfig's toolbars. A group's width is the sum
// of its controls' measured widths, or `width` when positive, or the rest of the window when
// negative (its one control then fills it).
struct ToolbarControl {
  std::string style, tag, text, tooltip, callback, press;
  bool black = false;
  bool centred = false;
};
struct ToolbarGroup {
  double width = 0;
  std::vector<ToolbarControl> controls;
};
ToolbarControl toolbarcontrol(std::string style, std::string tag, std::string text,
                              std::string tooltip, std::string callback);
void buildtoolbar(hg::Handle fig, hg::Handle hfig, const std::vector<ToolbarGroup>& groups);

// A hidden 600 x 600 window centred on the screen, its keys and presses sent to `dispatcher`.
hg::Handle copywindowfigure(const char* name, const char* tag, const char* style,
                            const std::string& dispatcher);
// The preview axes with a copy of the 3D patch of each object of hsel (`hobj`, NaN where an
// object has none) and hidden context copies of the other solids (`hoth`); the window's
// record written with the copy settings of main window hfig.
void buildcopypreview(hg::Handle fig, const rt::Value& hsel, hg::Handle hfig, double phase);
// The copy preview drawn again from the window's record.
void redrawpreview(hg::Handle fig);
// The settings applied to the objects behind the preview copies; the window closes first.
void finishcopy(hg::Handle fig);
// Esc, "5", "a" (then `refresh`) and, in the copy phase, "G".
void copywindowkey(hg::Handle fig, const std::function<void()>& refresh);

// The tag of the control or menu item just used; a control other than a slider is disabled
// and enabled again, so that the keys go back to the window.
std::string pressedtag(hg::Handle obj);
// The callback words of a copy window: "StartRZM" starts the preview navigation; "Set" and
// "Keyboard" act on the window whose callback runs (else the current figure), `refresh`
// after the key "a"; anything else does nothing.
void copywindowaction(const rt::Value& action, const std::function<void(hg::Handle)>& set,
                      const std::function<void(hg::Handle)>& refresh);
// Registers a copy window's dispatcher: two inputs open it, one is a callback word.
void registercopywindow(const char* name, void (*open)(const rt::Value&, hg::Handle),
                        void (*act)(const rt::Value&));

}  // namespace gn
