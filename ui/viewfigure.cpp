/*
 * Builds a figure with the settings that the view windows share, leaving tag, name, colour and
 * position to the caller.
 */
#include "ui/viewfigure.hpp"

namespace gn {

hg::Handle createviewfigure(const std::string& tag, const std::string& name,
                            const rt::Value& colour, const rt::Value& position) {
  // The figure starts invisible, so the caller can fill it first and must then turn Visible on
  // itself.
  return hg::figure({{"Visible", "off"},
                     {"IntegerHandle", "off"},
                     {"MenuBar", "none"},
                     {"ToolBar", "none"},
                     {"Units", "pixels"},
                     {"Position", position},
                     {"Color", colour},
                     {"Name", name},
                     {"NumberTitle", "off"},
                     {"Selected", "off"},
                     {"BusyAction", "cancel"},
                     {"Interruptible", "off"},
                     {"Renderer", "opengl"},
                     {"Tag", tag},
                     {"Pointer", "arrow"}});
}

}  // namespace gn
