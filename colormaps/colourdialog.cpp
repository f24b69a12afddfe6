/*
 * Creates the modal window, then sets the defaults for its controls from the same background
 * colour, so that controls and window match.
 */
#include "colormaps/colourdialog.hpp"

#include <array>

#include "platform/graphics/graphics.hpp"
#include "ui/controlsizing.hpp"
#include "ui/modalwindow.hpp"

namespace gn {

hg::Handle colourdialog(const std::string& name, const std::string& tag, double w, double h,
                        const std::string& keys, const std::string& busy) {
  const std::array<double, 3> c = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({c[0], c[1], c[2]});
  const hg::Handle fig =
      modalwindow(name, tag, w, h, colour, {{"Renderer", "zbuffer"}, {"KeyPressFcn", keys}});
  // Set before the handle is returned, so the defaults are in place when the caller adds controls.
  hg::set(fig, dialog_control_defaults(colour, 8, busy));
  return fig;
}

}  // namespace gn
