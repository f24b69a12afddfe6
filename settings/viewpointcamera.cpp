/*
 * Moves the camera of the 3D axes to the view point kept in the main window's app data.
 */
#include "settings/viewpointcamera.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"

namespace gn {

void updatecamera(hg::Handle hfig, const std::string& mode) {
  const hg::Handle ax = getappdata1(hfig, "axes3D").scalar();
  if (rt::lower(mode) != "on shoulder") return;
  // Read after the mode test, so other modes need no view point.
  const std::vector<double> p = getappdata1(hfig, "ViewPointPosition").to_doubles();
  if (p.size() < 3) throw rt::RuntimeError("The view point has no height.");
  const double x = p[0], y = p[1], z = p[2] + kEyeHeight;
  hg::set(ax, {{"CameraPosition", rt::Value::row({x, y, z})},
               {"CameraTarget", rt::Value::row({x, y + 1, z})},
               {"CameraViewAngle", 120},
               {"CameraUpVector", rt::Value::row({0, 0, 1})},
               {"Projection", "perspective"}});
}

}  // namespace gn
