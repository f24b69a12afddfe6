#include "platform/graphics/camera.hpp"

#include <algorithm>
#include <limits>
#include <numbers>

namespace hg {
namespace {

constexpr double kDeg = std::numbers::pi / 180;
// The automatic camera stands this many plot-box diagonals away from its target.
constexpr double kAutoDistance = 5;
// No perspective can show 180 degrees: wider angles draw as this one.
constexpr double kWidestAngle = 179;

double range_of(const std::array<double, 2>& lim) {
  const double r = lim[1] - lim[0];
  return std::isfinite(r) && r > 0 ? r : 1.0;
}

Vec3 ranges(const ViewState& s) {
  return {range_of(s.xlim), range_of(s.ylim), range_of(s.zlim)};
}

Vec3 centre(const ViewState& s) {
  return {(s.xlim[0] + s.xlim[1]) / 2, (s.ylim[0] + s.ylim[1]) / 2, (s.zlim[0] + s.zlim[1]) / 2};
}

Vec3 signs(const ViewState& s) {
  return {s.x_reverse ? -1.0 : 1.0, s.y_reverse ? -1.0 : 1.0, s.z_reverse ? -1.0 : 1.0};
}

Vec3 scaled_to_smallest(Vec3 v) {
  return v / std::min({v.x, v.y, v.z});
}

void resolve_aspect_ratios(ViewState& s) {
  const Vec3 r = ranges(s);
  if (s.data_aspect_ratio_mode == Mode::Auto) {
    if (s.plot_box_aspect_ratio_mode == Mode::Auto) s.plot_box_aspect_ratio = {1, 1, 1};
    s.data_aspect_ratio = scaled_to_smallest(div(r, s.plot_box_aspect_ratio));
  }
  if (s.plot_box_aspect_ratio_mode == Mode::Auto)
    s.plot_box_aspect_ratio = scaled_to_smallest(div(r, s.data_aspect_ratio));
}

// Half sizes of the plot box in box space.
Vec3 half_box(const ViewState& s) {
  return div(ranges(s), s.data_aspect_ratio) / 2;
}

std::array<Vec3, 8> box_corners(const ViewState& s) {
  const Vec3 h = half_box(s);
  std::array<Vec3, 8> c;
  for (int i = 0; i < 8; ++i)
    c[i] = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
  return c;
}

bool vertical(double el) {
  return std::abs(std::cos(el * kDeg)) < 1e-9;
}

// The automatic up vector (box space): z, or for a view straight down (up) the direction on
// the ground that a slightly lower (higher) view would show upwards.
Vec3 auto_up(double az, double el) {
  if (!vertical(el)) return {0, 0, 1};
  const double sgn = std::sin(el * kDeg) > 0 ? 1.0 : -1.0;
  return {-sgn * std::sin(az * kDeg), sgn * std::cos(az * kDeg), 0};
}

// View angles of the current camera; the azimuth of a vertical view comes from the up vector.
std::array<double, 2> angles_of_camera(const ViewState& s) {
  const Vec3 v = data_to_box(s, s.camera_position) - data_to_box(s, s.camera_target);
  const double n = norm(v);
  if (!(n > 0)) return s.view;
  const double horiz = std::hypot(v.x, v.y);
  const double el = std::atan2(v.z, horiz) / kDeg;
  double az = s.view[0];
  if (horiz > 1e-12 * n) {
    az = std::atan2(v.x, -v.y) / kDeg;
  } else {
    const Vec3 u = data_dir_to_box(s, s.camera_up_vector);
    if (std::hypot(u.x, u.y) > 1e-12 * norm(u))
      az = v.z > 0 ? std::atan2(-u.x, u.y) / kDeg : std::atan2(u.x, -u.y) / kDeg;
  }
  return {az, el};
}

// Projected coordinates of a box point: x_c / depth in perspective, x_c / distance otherwise.
bool project(const ViewState& s, const CameraFrame& f, Vec3 q, double& xp, double& yp,
             double& depth) {
  const Vec3 d = q - f.eye;
  depth = dot(d, f.forward);
  const double den = s.projection == Projection::Perspective ? depth : f.distance;
  xp = dot(d, f.right) / den;
  yp = dot(d, f.up) / den;
  return den > 0;
}

// Largest projected half extents of the plot box about the line of sight.
void box_extent(const ViewState& s, const CameraFrame& f, double& ex, double& ey) {
  ex = ey = 0;
  for (const Vec3& c : box_corners(s)) {
    double xp = 0, yp = 0, depth = 0;
    if (!project(s, f, c, xp, yp, depth)) continue;  // behind a perspective camera
    ex = std::max(ex, std::abs(xp));
    ey = std::max(ey, std::abs(yp));
  }
}

// Depths (along the line of sight, from the eye) of the planes facing the camera through the
// nearest and the farthest corners of the plot box. A perspective view sees nothing behind
// the eye, so there the near plane stays a little in front of it.
void depth_range(const ViewState& s, const CameraFrame& f, double& near, double& far) {
  near = std::numeric_limits<double>::infinity();
  far = -near;
  for (const Vec3& c : box_corners(s)) {
    const double depth = dot(c - f.eye, f.forward);
    near = std::min(near, depth);
    far = std::max(far, depth);
  }
  if (s.projection == Projection::Perspective) {
    near = std::max(near, 1e-3 * f.distance);
    if (far <= near) far = 2 * near;  // the whole box behind the eye
  }
}

double auto_view_angle(const ViewState& s) {
  const CameraFrame f = camera_frame(s);
  double ex = 0, ey = 0;
  box_extent(s, f, ex, ey);
  const double w = s.viewport.w, h = s.viewport.h;
  double t = std::max(ex, ey);
  // Without stretching, the angle spans the smaller side of the viewport and the box must
  // fit both sides.
  if (!stretch_to_fill(s) && w > 0 && h > 0) {
    const double m = std::min(w, h);
    t = std::max(ex * m / w, ey * m / h);
  }
  if (!(t > 0) || !std::isfinite(t)) return s.camera_view_angle;
  return 2 * std::atan(t) / kDeg;
}

}  // namespace

Vec3 view_direction(double az, double el) {
  const double a = az * kDeg, e = el * kDeg;
  return {std::sin(a) * std::cos(e), -std::cos(a) * std::cos(e), std::sin(e)};
}

bool right_handed(const ViewState& s) {
  const int normal = !s.x_reverse + !s.y_reverse + !s.z_reverse;
  return normal % 2 == 1;
}

bool stretch_to_fill(const ViewState& s) {
  return s.data_aspect_ratio_mode == Mode::Auto && s.plot_box_aspect_ratio_mode == Mode::Auto &&
         s.camera_view_angle_mode == Mode::Auto;
}

Vec3 data_to_box(const ViewState& s, Vec3 p) {
  return div(mul(signs(s), p - centre(s)), s.data_aspect_ratio);
}

Vec3 box_to_data(const ViewState& s, Vec3 q) {
  return centre(s) + mul(signs(s), mul(q, s.data_aspect_ratio));
}

Vec3 data_dir_to_box(const ViewState& s, Vec3 d) {
  return div(mul(signs(s), d), s.data_aspect_ratio);
}

Vec3 box_dir_to_data(const ViewState& s, Vec3 d) {
  return mul(signs(s), mul(d, s.data_aspect_ratio));
}

void update_camera(ViewState& s) {
  resolve_aspect_ratios(s);
  if (s.camera_target_mode == Mode::Auto) s.camera_target = centre(s);
  if (s.camera_position_mode == Mode::Auto) {
    const double distance = kAutoDistance * 2 * norm(half_box(s));
    const Vec3 eye =
        data_to_box(s, s.camera_target) + distance * view_direction(s.view[0], s.view[1]);
    s.camera_position = box_to_data(s, eye);
  } else {
    s.view = angles_of_camera(s);
  }
  if (s.camera_up_vector_mode == Mode::Auto)
    s.camera_up_vector = normalized(box_dir_to_data(s, auto_up(s.view[0], s.view[1])));
  if (s.camera_view_angle_mode == Mode::Auto) s.camera_view_angle = auto_view_angle(s);
}

CameraFrame camera_frame(const ViewState& s) {
  CameraFrame f;
  f.eye = data_to_box(s, s.camera_position);
  f.target = data_to_box(s, s.camera_target);
  const Vec3 to_target = f.target - f.eye;
  f.distance = norm(to_target);
  if (f.distance > 0) {
    f.forward = to_target / f.distance;
  } else {  // camera on its target: look along View at unit distance
    f.forward = -view_direction(s.view[0], s.view[1]);
    f.distance = 1;
  }
  Vec3 up = data_dir_to_box(s, s.camera_up_vector);
  Vec3 right = cross(f.forward, up);
  if (!(norm(right) > 1e-12 * norm(up))) {  // up along the line of sight: use the automatic one
    const double el = std::asin(std::clamp(-f.forward.z, -1.0, 1.0)) / kDeg;
    right = cross(f.forward, auto_up(s.view[0], el));
    if (!(norm(right) > 1e-12)) right = cross(f.forward, Vec3{0, 1, 0});
  }
  f.right = normalized(right);
  f.up = cross(f.right, f.forward);
  return f;
}

ScreenMap screen_map(const ViewState& s) {
  ScreenMap m;
  const Viewport& vp = s.viewport;
  m.cx = vp.x + vp.w / 2;
  m.cy = vp.y + vp.h / 2;
  if (stretch_to_fill(s)) {
    double ex = 0, ey = 0;
    box_extent(s, camera_frame(s), ex, ey);
    if (!(ex > 0)) ex = ey;
    if (!(ey > 0)) ey = ex;
    if (ex > 0 && ey > 0) {
      m.sx = vp.w / 2 / ex;
      m.sy = vp.h / 2 / ey;
      return m;
    }
  }
  const double angle = std::clamp(s.camera_view_angle, 1e-9, kWidestAngle);
  m.sx = m.sy = std::min(vp.w, vp.h) / 2 / std::tan(angle / 2 * kDeg);
  return m;
}

PixelProjector::PixelProjector(const ViewState& s)
    : s_(s), f_(camera_frame(s)), m_(screen_map(s)) {}

Vec3 PixelProjector::operator()(Vec3 p) const {
  double xp = 0, yp = 0, depth = 0;
  if (!project(s_, f_, data_to_box(s_, p), xp, yp, depth)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, depth};
  }
  return {m_.cx + m_.sx * xp, m_.cy + m_.sy * yp, depth};
}

Vec3 data_to_pixel(const ViewState& s, Vec3 p) {
  return PixelProjector(s)(p);
}

Vec3 data_to_normalized(const ViewState& s, Vec3 p) {
  const Vec3 px = data_to_pixel(s, p);
  return {(px.x - s.viewport.x) / s.viewport.w, (px.y - s.viewport.y) / s.viewport.h, px.z};
}

rt::Matrix pick_line(const ViewState& s, double px, double py) {
  const CameraFrame f = camera_frame(s);
  const ScreenMap m = screen_map(s);
  const double xp = (px - m.cx) / m.sx, yp = (py - m.cy) / m.sy;
  // A point of the line at depth z is origin + z * dir (dir has unit depth).
  Vec3 origin = f.eye, dir = f.forward + xp * f.right + yp * f.up;
  if (s.projection == Projection::Orthographic) {
    origin = f.eye + f.distance * (xp * f.right + yp * f.up);
    dir = f.forward;
  }
  double near = 0, far = 0;
  depth_range(s, f, near, far);
  const Vec3 front = box_to_data(s, origin + near * dir);
  const Vec3 back = box_to_data(s, origin + far * dir);
  return rt::Matrix({{front.x, front.y, front.z}, {back.x, back.y, back.z}});
}

std::array<double, 16> clip_matrix(const ViewState& s) {
  const CameraFrame f = camera_frame(s);
  const ScreenMap m = screen_map(s);
  double near = 0, far = 0;
  depth_range(s, f, near, far);
  const double margin = 0.01 * (far - near) + 1e-12 * f.distance;  // keep the box faces in
  near -= margin, far += margin;
  if (s.projection == Projection::Perspective) near = std::max(near, 1e-3 * f.distance);
  // Box point -> [x_c y_c z_c 1] (camera axes, z_c the depth), then clip coordinates.
  const Vec3 axes[3] = {f.right, f.up, f.forward};
  double view[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) view[r][c] = axes[r][c];
    view[r][3] = -dot(axes[r], f.eye);
  }
  const double kx = m.sx / (s.viewport.w / 2), ky = m.sy / (s.viewport.h / 2);
  double proj[4][4] = {};
  if (s.projection == Projection::Perspective) {
    proj[0][0] = kx, proj[1][1] = ky;
    proj[2][2] = (near + far) / (far - near), proj[2][3] = 2 * near * far / (near - far);
    proj[3][2] = 1;
  } else {
    proj[0][0] = kx / f.distance, proj[1][1] = ky / f.distance;
    proj[2][2] = 2 / (far - near), proj[2][3] = -(near + far) / (far - near);
    proj[3][3] = 1;
  }
  // Data -> box: per axis sign / ratio about the centre of the limits.
  const Vec3 scale = data_dir_to_box(s, {1, 1, 1}), shift = data_to_box(s, {0, 0, 0});
  double pv[4][4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) pv[r][c] += proj[r][k] * view[k][c];
  for (int r = 0; r < 4; ++r) pv[r][3] += proj[r][3];
  std::array<double, 16> out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 4 + c] = pv[r][c] * scale[c];
    out[r * 4 + 3] = pv[r][0] * shift.x + pv[r][1] * shift.y + pv[r][2] * shift.z + pv[r][3];
  }
  return out;
}

}  // namespace hg
