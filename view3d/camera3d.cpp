/*
 * Turns the camera of 3D axes about its target: the vectors are read from the axes, camrotate
 * computes the new pose, and only position and up vector are written back. rotatefunck3d is the
 * step for a whole window; it levels the up vector first, then hands the angles to camorbit5 and
 * redraws. That order counts, because camorbit5 reads the up vector from the axes again.
 */
#include "view3d/camera3d.hpp"

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/navigation.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

hg::Vec3 vec(hg::Handle ax, std::string_view prop) {
  const std::vector<double> v = hg::get(ax, prop).to_doubles();
  if (v.size() != 3) throw rt::RuntimeError(std::string(prop) + " is no 3-vector.");
  return {v[0], v[1], v[2]};
}

rt::Value row(const hg::Vec3& v) {
  return rt::Value::row({v[0], v[1], v[2]});
}

}  // namespace

bool righthanded(hg::Handle ax) {
  return hg::right_handed(hg::view_state(ax));
}

void camorbit5(hg::Handle ax, double dtheta, double dphi, const std::string& coordsys,
               const std::string& direction) {
  const hg::Vec3 pos = vec(ax, "CameraPosition"), target = vec(ax, "CameraTarget"),
                 dar = vec(ax, "DataAspectRatio"), up = vec(ax, "CameraUpVector");
  // Reversing one axis mirrors the picture, so the angle changes sign to keep the turn's direction
  // on the screen.
  if (!righthanded(ax)) dtheta = -dtheta;
  const hg::CameraPose p =
      hg::camrotate(pos, target, dar, up, dtheta, dphi, hg::coordsys_from_name(coordsys),
                    hg::axis_direction(direction));
  hg::set(ax, {{"CameraPosition", row(p.position)}, {"CameraUpVector", row(p.up)}});
}

std::array<double, 3> crosssimple(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const hg::Vec3 c = hg::cross({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
  return {c.x, c.y, c.z};
}

void rotatefunck3d(const std::array<double, 2>& d0, hg::Handle hfig) {
  const hg::Handle ha = appnumber(hfig, "axes3D");
  std::array<double, 2> d = d0;
  std::array<double, 3> v = {0, 0, 1};
  if (vec(ha, "CameraUpVector")[2] < 0) {
    d[0] = -d[0];
    v = {0, 0, -1};
  }
  const hg::Vec3 p = vec(ha, "CameraPosition"), t = vec(ha, "CameraTarget");
  const std::array<double, 3> c = crosssimple(v, {p[0] - t[0], p[1] - t[1], p[2] - t[2]});
  // The product vanishes when the line of sight is vertical; a vertical up vector would then be
  // parallel to it and define no screen direction, so the present one stays. From (10, 0, 10) to
  // the origin it is (0, 10, 0), and the up vector is set.
  if (c[0] != 0 || c[1] != 0 || c[2] != 0)
    hg::set(ha, "CameraUpVector", rt::Value::row({v[0], v[1], v[2]}));
  camorbit5(ha, d[0], d[1], "data", "z");
  hg::drawnow();
}

void rotatefunck3d(const std::array<double, 2>& d) {
  rotatefunck3d(d, hg::gcf());
}

}  // namespace gn
