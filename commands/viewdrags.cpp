#include "commands/viewdrags.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"
#include "views/planaxes.hpp"

namespace gn {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Gains of the drags: the plan pan follows the pointer one to one; the 3D drags and the plan
// zoom are fast; the camera angle and the walk are slow.
constexpr double kPanGain = 1;
constexpr double kFastGain = 500;
constexpr double kSlowGain = 10;

// The camera angle drag keeps its angle within these bounds (degrees); the view cannot
// show more than kWidestShown.
constexpr double kNarrowest = 1, kWidest = 1000, kWidestShown = 179;

std::array<double, 2> pair(const rt::Value& v) {
  return {v[0], v[1]};
}

hg::Vec3 vec3(const rt::Value& v) {
  return {v[0], v[1], v[2]};
}

rt::Value row(hg::Vec3 v) {
  return rt::Value::row({v.x, v.y, v.z});
}

// One pointer move of a drag: the window, its axes of the given key, and the offset of the
// pointer from `lastcp`. A step-by-step drag moves `lastcp` to the pointer.
struct Step {
  hg::Handle fig;
  hg::Handle ax;
  std::array<double, 2> d;
};

Step step(const char* axes_key, double gain, bool step_by_step) {
  const hg::Handle fig = hg::gcf();
  const rt::Value cp = hg::get(fig, "CurrentPoint");
  const rt::Value position = hg::get(fig, "Position");
  const std::array<double, 2> cp0 = pair(getappdata1(fig, "lastcp"));
  const std::array<double, 2> now = pair(cp);
  if (step_by_step) hg::setappdata(fig, "lastcp", cp);
  return {fig, getappdata1(fig, axes_key).scalar(),
          dragoffset(cp0, now, {position[2], position[3]}, gain)};
}

// Limits [lo hi] moved by `shift` of their width, or scaled about their middle by 1 − q.
rt::Value shifted(const rt::Value& lim, double shift) {
  const double w = lim[1] - lim[0];
  return rt::Value::row({lim[0] + shift * w, lim[1] + shift * w});
}
rt::Value scaled(const rt::Value& lim, double q) {
  const double m = (lim[0] + lim[1]) / 2, h = (lim[1] - lim[0]) / 2;
  return rt::Value::row({m - h * (1 - q), m + h * (1 - q)});
}

// After a plan drag: the background patch follows the limits; grid and axis lines wait for
// the release.
void plan_moved(hg::Handle fig) {
  updatepatch2d(fig);
  hg::drawnow();
}

// The camera drags move the light with the camera.
void headlight(hg::Handle ax) {
  for (const hg::Handle l : hg::findall(ax, {{"Tag", rt::Value("light")}})) {
    if (hg::type_of(l) != "light") continue;
    hg::camlight(l, "headlight");
    return;
  }
}

}  // namespace

std::array<double, 2> dragoffset(const std::array<double, 2>& cp0, const std::array<double, 2>& cp,
                                 const std::array<double, 2>& size, double gain) {
  return {gain * (cp0[0] - cp[0]) / size[0], gain * (cp0[1] - cp[1]) / size[1]};
}

double zoomfraction(double dy) {
  return std::clamp(-dy / 70, -0.9, 0.9);
}

void movefunc2d() {
  const Step s = step("axes2D", kPanGain, true);
  hg::set(s.ax, {{"XLim", shifted(hg::get(s.ax, "XLim"), s.d[0])},
                 {"YLim", shifted(hg::get(s.ax, "YLim"), s.d[1])}});
  plan_moved(s.fig);
}

void zoomfunc2d() {
  const Step s = step("axes2D", kFastGain, true);
  const double q = zoomfraction(s.d[1]);
  hg::set(s.ax,
          {{"XLim", scaled(hg::get(s.ax, "XLim"), q)}, {"YLim", scaled(hg::get(s.ax, "YLim"), q)}});
  plan_moved(s.fig);
}

void rotatefunc3d() {
  const Step s = step("axes3D", kFastGain, true);
  // The platform's orbit already turns the other way in a left-handed axes.
  hg::camorbit(s.ax, s.d[0], s.d[1], "data", "z");
  hg::drawnow();
}

void zoomfunc3d() {
  const Step s = step("axes3D", kFastGain, true);
  camzoom2(s.ax, 1 + zoomfraction(s.d[1]));
  hg::drawnow();
}

void movefunc3d() {
  const Step s = step("axes3D", kFastGain, true);
  hg::camdolly(s.ax, s.d[0], s.d[1], 0, "movetarget", "pixels");
  hg::drawnow();
}

void turnleftright() {
  const Step s = step("axes3D", kFastGain, false);
  const hg::Vec3 p = vec3(hg::get(s.ax, "CameraPosition"));
  const hg::Vec3 t0 = vec3(getappdata1(s.fig, "cameratarget"));
  hg::Vec3 u = t0 - p;
  const double n = hg::norm(u);
  if (!(n > 0)) return;  // no view direction to turn
  u = u / n;
  const double a = -s.d[0] * kDeg;
  const hg::Vec3 turned{u.x * std::cos(a) + u.y * std::sin(a),
                        -u.x * std::sin(a) + u.y * std::cos(a), u.z};
  hg::set(s.ax, "CameraTarget", row(p + n * turned));
  headlight(s.ax);
  hg::drawnow();
}

void moveforwardbackward() {
  const Step s = step("axes3D", kSlowGain, false);
  const hg::Vec3 p = vec3(hg::get(s.ax, "CameraPosition"));
  const hg::Vec3 t = vec3(hg::get(s.ax, "CameraTarget"));
  const double n = hg::norm(t - p);
  if (!(n > 0)) return;
  const hg::Vec3 walk = s.d[1] / n * (t - p);
  hg::set(s.ax, {{"CameraPosition", row(p - walk)}, {"CameraTarget", row(t - walk)}});
  headlight(s.ax);
  hg::drawnow();
}

void cameraangle() {
  const Step s = step("axes3D", kSlowGain, false);
  const double a0 = getappdata1(s.fig, "cameraviewangle").scalar();
  const double a = std::clamp(a0 * (1 + s.d[1]), kNarrowest, kWidest);
  hg::set(s.ax, "CameraViewAngle", std::min(a, kWidestShown));
  headlight(s.ax);
  hg::drawnow();
}

void camzoom2(hg::Handle ax, double zf) {
  if (!(zf > 0) || !std::isfinite(zf))
    throw rt::RuntimeError("camzoom2: the zoom factor must be a positive number.");
  // 2 atan(fov / 2 / zf / dis) with fov = 2 dis tan(a/2): the distance cancels, so a camera
  // standing on its target zooms too.
  const double a = hg::view_state(ax).camera_view_angle;
  hg::set(ax, "CameraViewAngle", 2 * std::atan(std::tan(a / 2 * kDeg) / zf) / kDeg);
}

}  // namespace gn
