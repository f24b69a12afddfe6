/*
 * Moves the camera of a ViewState and works out light positions, material presets and rotated
 * points. The functions that change the view check their input first, then store the new value
 * with its mode and end with update_camera, so a rejected call leaves the state as it was.
 * Orbiting and rotating data share rotate_vector; the orbit runs it in space divided by the data
 * aspect ratio. Zooming, dollying and framing a box start from the current view and fix what they
 * computed as Manual. The light, material and axis helpers only return values.
 */
#include "platform/graphics/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/runtime/errors.hpp"

namespace hg {
namespace {

// Degrees times this give radians; dividing by it goes back, as camzoom does.
constexpr double kDeg = std::numbers::pi / 180;

// The cast to unsigned char is needed because std::tolower is undefined for negative char values
// other than EOF.
std::string lowered(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void require_finite(Vec3 v, const char* what) {
  if (!finite(v)) throw rt::RuntimeError(std::string(what) + " must be finite.");
}

}  // namespace

// Puts the camera position back to Auto, dropping the hold of an earlier campos or orbit, so that
// the angles decide where the camera stands.
void view(ViewState& s, double az, double el) {
  if (!std::isfinite(az) || !std::isfinite(el))
    throw rt::RuntimeError("View angles must be finite.");
  s.view = {az, el};
  s.camera_position_mode = Mode::Auto;
  update_camera(s);
}

void view(ViewState& s, int dimension) {
  if (dimension != 2 && dimension != 3)
    throw rt::RuntimeError("view: the dimension must be 2 or 3.");
  const std::array<double, 2> v = dimension == 2 ? kView2 : kView3;
  view(s, v[0], v[1]);
}

void campos(ViewState& s, Vec3 position) {
  require_finite(position, "CameraPosition");
  s.camera_position = position;
  s.camera_position_mode = Mode::Manual;
  update_camera(s);
}

void camtarget(ViewState& s, Vec3 target) {
  require_finite(target, "CameraTarget");
  s.camera_target = target;
  s.camera_target_mode = Mode::Manual;
  update_camera(s);
}

// A zero vector is refused because it names no direction.
void camup(ViewState& s, Vec3 up) {
  require_finite(up, "CameraUpVector");
  if (norm(up) == 0) throw rt::RuntimeError("CameraUpVector must not be zero.");
  s.camera_up_vector = up;
  s.camera_up_vector_mode = Mode::Manual;
  update_camera(s);
}

// Written as !(angle > 0) so that NaN is refused too; infinity needs the second test.
void camva(ViewState& s, double angle) {
  if (!(angle > 0) || !std::isfinite(angle))
    throw rt::RuntimeError("CameraViewAngle must be a positive number of degrees.");
  s.camera_view_angle = angle;
  s.camera_view_angle_mode = Mode::Manual;
  update_camera(s);
}

// Any name other than "data", in whatever case, means Camera; unlike axis_direction, nothing is
// thrown for an unknown one.
CoordSys coordsys_from_name(std::string_view name) {
  return lowered(name) == "data" ? CoordSys::Data : CoordSys::Camera;
}

Vec3 axis_direction(std::string_view letter) {
  const std::string l = lowered(letter);
  if (l == "x") return {1, 0, 0};
  if (l == "y") return {0, 1, 0};
  if (l == "z") return {0, 0, 1};
  throw rt::RuntimeError("The rotation axis must be \"x\", \"y\" or \"z\".");
}

// Rodrigues' rotation formula: a right-handed turn by alpha degrees that keeps the length of v.
// The axis may have any nonzero length. Turning (1, 0, 0) about z by 90 gives (0, 1, 0).
Vec3 rotate_vector(Vec3 v, Vec3 axis, double alpha) {
  const Vec3 k = normalized(axis);
  const double c = std::cos(alpha * kDeg), s = std::sin(alpha * kDeg);
  return c * v + s * cross(k, v) + (1 - c) * dot(k, v) * k;
}

// Turns the camera about a fixed target. Offset and up vector are divided by the aspect ratio
// first, so that the turn is rigid in the proportions shown, and multiplied back at the end.
CameraPose camrotate(Vec3 position, Vec3 target, Vec3 dar, Vec3 up, double dtheta, double dphi,
                     CoordSys coordsys, Vec3 direction) {
  Vec3 v = div(position - target, dar);
  Vec3 u = div(up, dar);
  // Horizontal turn about the direction (data) or the screen's vertical (camera).
  Vec3 vertical = normalized(div(direction, dar));
  // Here -v is the viewing direction, so the two cross products leave the part of the up vector
  // that is perpendicular to it: the vertical of the screen.
  if (coordsys == CoordSys::Camera) {
    const Vec3 right = cross(-v, u);
    vertical = normalized(cross(right, -v));
  }
  // The up vector turns along with the offset, otherwise the picture would roll.
  if (norm(vertical) > 0) {
    v = rotate_vector(v, vertical, dtheta);
    u = rotate_vector(u, vertical, dtheta);
  }
  // Vertical turn towards that axis, about the screen's horizontal. Over the pole the axis
  // is undefined; the screen's horizontal (from the up vector) takes its place.
  Vec3 tilt = cross(v, vertical);
  // The limit is relative to the length of v, so it works at any scale. With v (0, 0, 5) and
  // vertical (0, 0, 1) the product is zero, and an up vector (0, 1, 0) gives the tilt axis (-5, 0,
  // 0) instead.
  if (!(norm(tilt) > 1e-12 * norm(v))) tilt = cross(v, u);
  // A positive dphi brings the camera nearer the vertical: v (1, 0, 0) with vertical z has tilt
  // axis -y, and 90 degrees take it to (0, 0, 1).
  if (norm(tilt) > 0) {
    v = rotate_vector(v, tilt, dphi);
    u = rotate_vector(u, tilt, dphi);
  }
  return {target + mul(v, dar), mul(u, dar)};
}

void camorbit(ViewState& s, double dtheta, double dphi, CoordSys coordsys, Vec3 direction) {
  // In a view that is not right-handed the same turn appears mirrored, so its sign is flipped.
  if (!right_handed(s)) dtheta = -dtheta;
  const CameraPose p = camrotate(s.camera_position, s.camera_target, s.data_aspect_ratio,
                                 s.camera_up_vector, dtheta, dphi, coordsys, direction);
  s.camera_position = p.position;
  s.camera_up_vector = p.up;
  s.camera_position_mode = s.camera_up_vector_mode = Mode::Manual;
  update_camera(s);
}

// Moves the camera by an offset, and the target with it for MoveTarget; otherwise the target stays
// and the viewing direction changes.
void camdolly(ViewState& s, double dx, double dy, double dz, DollyTarget target, DollyUnits units) {
  Vec3 offset{dx, dy, dz};  // data units
  if (units != DollyUnits::Data) {
    const CameraFrame f = camera_frame(s);
    const ScreenMap m = screen_map(s);
    // Box units of one step across the view at the target: a pixel, or half the view.
    const bool pixels = units == DollyUnits::Pixels;
    // In a viewport 400 wide, a dx of 200 pixels and a dx of 1 in the other screen unit are the
    // same move.
    const double ux = f.distance / m.sx * (pixels ? 1.0 : s.viewport.w / 2);
    const double uy = f.distance / m.sy * (pixels ? 1.0 : s.viewport.h / 2);
    // dz is a fraction of the distance to the target in both screen units: 1 would carry the
    // camera all the way there.
    offset = box_dir_to_data(s, dx * ux * f.right + dy * uy * f.up + dz * f.distance * f.forward);
  }
  // Checked after the conversion, so a division that overflowed is caught as well, before the
  // state is touched.
  require_finite(offset, "The camera move");
  s.camera_position = s.camera_position + offset;
  s.camera_position_mode = Mode::Manual;
  if (target == DollyTarget::MoveTarget) {
    s.camera_target = s.camera_target + offset;
    s.camera_target_mode = Mode::Manual;
  }
  update_camera(s);
}

void camzoom(ViewState& s, double zf) {
  if (!(zf > 0) || !std::isfinite(zf))
    throw rt::RuntimeError("The zoom factor must be a positive number.");
  // Divides the tangent of the half angle, not the angle, so the visible width shrinks by exactly
  // zf: 90 degrees at zf 2 give about 53.13. The arctangent keeps the result below 180 however
  // small zf is.
  s.camera_view_angle = 2 * std::atan(std::tan(s.camera_view_angle / 2 * kDeg) / zf) / kDeg;
  s.camera_view_angle_mode = Mode::Manual;
  update_camera(s);
}

// The two corners are enough to cover a whole box; an empty one is skipped so its corners cannot
// stretch this one.
void Bounds::add(const Bounds& b) {
  if (b.empty()) return;
  add(b.lo);
  add(b.hi);
}

// Rows are points. Two columns count as z = 0, columns past the third are ignored, and fewer than
// two give empty bounds.
Bounds bounds_of(const rt::Matrix& xyz) {
  Bounds b;
  if (xyz.cols < 2) return b;
  for (std::size_t r = 0; r < xyz.rows; ++r)
    b.add(Vec3{xyz(r, 0), xyz(r, 1), xyz.cols > 2 ? xyz(r, 2) : 0.0});
  return b;
}

// Frames the box without turning the camera, by fitting the sphere around it into the view cone.
// An empty box changes nothing.
void camlookat(ViewState& s, const Bounds& b) {
  if (b.empty()) return;
  const CameraFrame f = camera_frame(s);
  const Vec3 centre = (b.lo + b.hi) / 2;
  const double radius = norm(data_dir_to_box(s, b.hi - b.lo)) / 2;
  // The clamp keeps the sine below from being zero; the stored angle is not altered.
  const double half = std::clamp(s.camera_view_angle, 1e-9, 179.0) / 2 * kDeg;
  // The sphere touches the cone at radius / sin(half): radius 1 at 60 degrees gives distance 2. A
  // single point has no radius, so the present distance stays.
  const double distance = radius > 0 ? radius / std::sin(half) : f.distance;
  s.camera_target = centre;
  s.camera_position = box_to_data(s, data_to_box(s, centre) - distance * f.forward);
  // The view angle is fixed as well, since the distance was computed for it.
  s.camera_target_mode = s.camera_position_mode = s.camera_view_angle_mode = Mode::Manual;
  update_camera(s);
}

// Angles are counted from the camera as seen from the target, so 0, 0 is the camera's own place.
// Azimuth 30 with elevation 30 gives 0.75 back, 0.433 right and 0.5 up.
Vec3 camlight(const ViewState& s, double az, double el, LightStyle style) {
  const CameraFrame f = camera_frame(s);
  const Vec3 back = -f.forward;  // from the target towards the camera
  const double a = az * kDeg, e = el * kDeg;
  const Vec3 dir = std::cos(e) * (std::cos(a) * back + std::sin(a) * f.right) + std::sin(e) * f.up;
  const Vec3 offset = f.distance * dir;
  // An infinite light is a direction only, so the target is not added and the conversion is the
  // one for directions.
  if (style == LightStyle::Infinite) return box_dir_to_data(s, offset);
  return box_to_data(s, f.target + offset);
}

Vec3 camlight(const ViewState& s, std::string_view where, LightStyle style) {
  const std::string w = lowered(where);
  if (w == "headlight") return camlight(s, 0, 0, style);
  if (w == "right") return camlight(s, 30, 30, style);
  if (w == "left") return camlight(s, -30, 30, style);
  throw rt::RuntimeError("camlight: unknown placement \"" + std::string(where) + "\".");
}

Vec3 lightangle(double az, double el) {
  return view_direction(az, el);
}

Material material(std::string_view name) {
  const std::string n = lowered(name);
  if (n == "default") return {0.3, 0.6, 0.9, 10, 1.0};
  if (n == "shiny") return {0.3, 0.6, 0.9, 20, 1.0};
  if (n == "dull") return {0.3, 0.8, 0.0, 10, 1.0};
  if (n == "metal") return {0.3, 0.3, 1.0, 25, 0.5};
  throw rt::RuntimeError("material: unknown preset \"" + std::string(name) + "\".");
}

// Zero is refused because camrotate divides by these numbers.
void daspect(ViewState& s, Vec3 ratio) {
  if (!finite(ratio) || !(ratio.x > 0 && ratio.y > 0 && ratio.z > 0))
    throw rt::RuntimeError("DataAspectRatio must hold three positive numbers.");
  s.data_aspect_ratio = ratio;
  s.data_aspect_ratio_mode = Mode::Manual;
  update_camera(s);
}

void axis_equal(ViewState& s) {
  // Set before daspect, whose update_camera then sees both changes at once.
  s.plot_box_aspect_ratio_mode = Mode::Auto;
  daspect(s, {1, 1, 1});
}

// Unit vector at theta degrees from x in the xy plane, raised by phi: 90, 0 gives y, and phi 90
// gives z.
Vec3 rotation_axis(double theta, double phi) {
  const double t = theta * kDeg, p = phi * kDeg;
  return {std::cos(p) * std::cos(t), std::cos(p) * std::sin(t), std::sin(p)};
}

// Works on copies of the columns, so xyz is unchanged if the call below throws.
void rotate(rt::Matrix& xyz, Vec3 direction, double alpha, Vec3 origin) {
  if (xyz.cols != 3) throw rt::RuntimeError("rotate: the points must be rows [x y z].");
  rt::Matrix x = rt::Matrix::column(xyz.col(0)), y = rt::Matrix::column(xyz.col(1)),
             z = rt::Matrix::column(xyz.col(2));
  rotate(x, y, z, direction, alpha, origin);
  for (std::size_t r = 0; r < xyz.rows; ++r) xyz(r, 0) = x[r], xyz(r, 1) = y[r], xyz(r, 2) = z[r];
}

// Only the element counts must agree, not the shapes. The checks come before the loop, so no point
// is turned when the axis is refused.
void rotate(rt::Matrix& x, rt::Matrix& y, rt::Matrix& z, Vec3 direction, double alpha,
            Vec3 origin) {
  if (x.numel() != y.numel() || x.numel() != z.numel())
    throw rt::RuntimeError("rotate: x, y and z must have the same number of elements.");
  if (!finite(direction) || norm(direction) == 0)
    throw rt::RuntimeError("rotate: the rotation axis must not be zero.");
  for (std::size_t i = 0; i < x.numel(); ++i) {
    // The whole new point is computed before x[i] is overwritten, as each coordinate depends on
    // all three old ones.
    const Vec3 p = origin + rotate_vector(Vec3{x[i], y[i], z[i]} - origin, direction, alpha);
    x[i] = p.x, y[i] = p.y, z[i] = p.z;
  }
}

}  // namespace hg
