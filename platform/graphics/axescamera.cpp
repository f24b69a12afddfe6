/*
 * Connects graphics handles to camera math that works on a plain ViewState. The navigation calls
 * share one path: the axes' properties are read into a state and its automatic values updated, the
 * math function of the same name changes the state, and what differs is written back. Lights,
 * materials and turned data are set on the objects directly, with the state read only where a
 * placement needs it. The remaining functions measure drawn data, directly for framing and through
 * a cache for automatic limits.
 */
#include "platform/graphics/axescamera.hpp"

#include "platform/graphics/internal.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/objectcache.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"

namespace hg {
namespace {

// A value with fewer than three elements gives a default Vec3 instead of a read past its end.
Vec3 vec3(const rt::Value& v) {
  if (v.numel() < 3) return {};
  return {v[0], v[1], v[2]};
}

rt::Value row(Vec3 v) {
  return rt::Value::row({v.x, v.y, v.z});
}

// Falls back to [0 1] when there are fewer than two elements, a usable range for limits.
std::array<double, 2> pair(const rt::Value& v) {
  if (v.numel() < 2) return {0, 1};
  return {v[0], v[1]};
}

// Any word other than "manual" counts as automatic.
Mode mode(Handle ax, const char* name) {
  return get_string(ax, name) == "manual" ? Mode::Manual : Mode::Auto;
}

std::string lowered(std::string_view s) {
  std::string r(s);
  // tolower is undefined for negative values, hence the step through unsigned char for bytes above
  // 127.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

const char* mode_name(Mode m) {
  return m == Mode::Manual ? "manual" : "auto";
}

// Validity is tested first, so type_of is asked only about a live handle. The function name lets
// the message point to the call the user made.
void require_type(Handle h, const char* type, const char* function) {
  if (!ishandle(h) || type_of(h) != type)
    throw rt::RuntimeError(std::string(function) + ": the handle is not of type " + type + ".");
}

// Reads the axes, lets f change the state, writes it back.
void change(Handle ax, const char* function, const std::function<void(ViewState&)>& f) {
  // The function f works on a copy, so if it throws, nothing has been written to the axes.
  require_type(ax, "axes", function);
  ViewState s = view_state(ax);
  f(s);
  set_view_state(ax, s);
}

// The smallest and largest finite elements of v; false when there is none.
bool extent(const rt::Value& v, double& lo, double& hi) {
  // The range starts inverted, at plus and minus infinity. Without a finite element it stays so,
  // and the final comparison gives false.
  lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v.to_doubles())
    if (std::isfinite(x)) lo = std::min(lo, x), hi = std::max(hi, x);
  return lo <= hi;
}

// The ranges are taken coordinate by coordinate, not point by point: x = [1 NaN] with y = [2 9]
// still reaches y = 9. Two opposite corners then describe the whole box. Empty z means the plane z
// = 0, while z with no finite element gives empty bounds.
Bounds bounds_of_coordinates(const rt::Value& x, const rt::Value& y, const rt::Value& z) {
  Bounds b;
  Vec3 lo, hi;
  if (!extent(x, lo.x, hi.x) || !extent(y, lo.y, hi.y)) return b;
  if (z.isempty())
    lo.z = hi.z = 0;
  else if (!extent(z, lo.z, hi.z))
    return b;
  b.add(lo);
  b.add(hi);
  return b;
}

// Starts with h itself, so an axes is its own answer. An empty Parent or a dead handle ends the
// climb, and the caller gets an error instead of a null handle.
Handle ancestor_axes(Handle h) {
  for (Handle a = h; ishandle(a);) {
    if (type_of(a) == "axes") return a;
    const rt::Value parent = get(a, "Parent");
    if (parent.isempty()) break;
    a = parent.scalar();
  }
  throw rt::RuntimeError("The object is not in an axes.");
}

// Uses the middle of the limits, not of the data: limits 0 to 10 give 5 even when all points lie
// near 0.
Vec3 plot_box_centre(Handle h) {
  const Handle ax = ancestor_axes(h);
  const ViewState s = view_state(ax);
  return {(s.xlim[0] + s.xlim[1]) / 2, (s.ylim[0] + s.ylim[1]) / 2, (s.zlim[0] + s.zlim[1]) / 2};
}

// The style is passed on to the placement because a local light's position is a point, while an
// infinite light's is a direction. An existing light takes its view from its parent axes and
// returns the same handle; an axes gets a new light on each call.
Handle place_light(Handle h, const std::function<Vec3(const ViewState&, LightStyle)>& where) {
  if (!ishandle(h)) throw rt::RuntimeError("camlight: not a valid handle.");
  if (type_of(h) == "light") {
    const ViewState s = view_state(get(h, "Parent").scalar());
    const LightStyle style =
        get_string(h, "Style") == "local" ? LightStyle::Local : LightStyle::Infinite;
    set(h, "Position", row(where(s, style)));
    return h;
  }
  require_type(h, "axes", "camlight");
  const ViewState s = view_state(h);
  return light(h, {{"Style", "local"}, {"Position", row(where(s, LightStyle::Local))}});
}

}  // namespace

ViewState view_state(Handle ax) {
  ViewState s;
  s.xlim = pair(get(ax, "XLim"));
  s.ylim = pair(get(ax, "YLim"));
  s.zlim = pair(get(ax, "ZLim"));
  s.x_reverse = get_string(ax, "XDir") == "reverse";
  s.y_reverse = get_string(ax, "YDir") == "reverse";
  s.z_reverse = get_string(ax, "ZDir") == "reverse";
  s.data_aspect_ratio = vec3(get(ax, "DataAspectRatio"));
  s.data_aspect_ratio_mode = mode(ax, "DataAspectRatioMode");
  s.plot_box_aspect_ratio = vec3(get(ax, "PlotBoxAspectRatio"));
  s.plot_box_aspect_ratio_mode = mode(ax, "PlotBoxAspectRatioMode");
  s.camera_position = vec3(get(ax, "CameraPosition"));
  s.camera_position_mode = mode(ax, "CameraPositionMode");
  s.camera_target = vec3(get(ax, "CameraTarget"));
  s.camera_target_mode = mode(ax, "CameraTargetMode");
  s.camera_up_vector = vec3(get(ax, "CameraUpVector"));
  s.camera_up_vector_mode = mode(ax, "CameraUpVectorMode");
  s.camera_view_angle = get_double(ax, "CameraViewAngle");
  s.camera_view_angle_mode = mode(ax, "CameraViewAngleMode");
  s.view = pair(get(ax, "View"));
  s.projection = get_string(ax, "Projection") == "perspective" ? Projection::Perspective
                                                               : Projection::Orthographic;
  const Rect r = pixel_position(ax);
  // An axes without area, as in a figure shrunk to nothing, keeps the default viewport of
  // ViewState.
  if (r[2] > 0 && r[3] > 0) s.viewport = {r[0], r[1], r[2], r[3]};
  // Has to come last, since the automatic values are worked out from the limits, manual values,
  // modes and viewport read above.
  update_camera(s);
  return s;
}

void set_view_state(Handle ax, const ViewState& s) {
  // Each value first, then its mode: setting a value makes its mode manual. Only what
  // changes is written, so that observers hear of real changes only.
  struct Moded {
    const char* name;
    rt::Value value;
    Mode mode;
  };
  const Moded props[] = {
      {"DataAspectRatio", row(s.data_aspect_ratio), s.data_aspect_ratio_mode},
      {"PlotBoxAspectRatio", row(s.plot_box_aspect_ratio), s.plot_box_aspect_ratio_mode},
      {"CameraPosition", row(s.camera_position), s.camera_position_mode},
      {"CameraTarget", row(s.camera_target), s.camera_target_mode},
      {"CameraUpVector", row(s.camera_up_vector), s.camera_up_vector_mode},
      {"CameraViewAngle", s.camera_view_angle, s.camera_view_angle_mode}};
  PropList changed;
  for (const Moded& p : props) {
    const std::string mode_prop = std::string(p.name) + "Mode";
    const bool value_differs = !(get(ax, p.name) == p.value);
    if (value_differs) changed.emplace_back(p.name, p.value);
    // The mode is written again even if it has not changed: an automatic CameraTarget that moved
    // needs its new value, which turns it manual, and then "auto" to turn it back.
    if (value_differs || get_string(ax, mode_prop) != mode_name(p.mode))
      changed.emplace_back(mode_prop, mode_name(p.mode));
  }
  // View has no mode of its own, so only its value is compared.
  const rt::Value v = rt::Value::row({s.view[0], s.view[1]});
  if (!(get(ax, "View") == v)) changed.emplace_back("View", v);
  // The changes are handed over as one list, and when nothing differs no call is made at all.
  if (!changed.empty()) detail::set_view_properties(ax, changed);
}

void refresh_camera(Handle ax) {
  require_type(ax, "axes", "refresh_camera");
  // Looks like a copy onto itself, but reading recomputes the automatic values, so those that have
  // become stale differ from the axes and are written.
  set_view_state(ax, view_state(ax));
}

rt::Value axes_pick_line(Handle ax, double fx, double fy) {
  return pick_line(view_state(ax), fx, fy).to_value();
}

// In this and the following wrappers the inner call takes a ViewState, so it picks the math
// overload of the same name and does not call itself.
void view(Handle ax, double az, double el) {
  change(ax, "view", [&](ViewState& s) { view(s, az, el); });
}
void view(Handle ax, int dimension) {
  change(ax, "view", [&](ViewState& s) { view(s, dimension); });
}
void campos(Handle ax, Vec3 p) {
  change(ax, "campos", [&](ViewState& s) { campos(s, p); });
}
void camtarget(Handle ax, Vec3 t) {
  change(ax, "camtarget", [&](ViewState& s) { camtarget(s, t); });
}
void camup(Handle ax, Vec3 u) {
  change(ax, "camup", [&](ViewState& s) { camup(s, u); });
}
void camva(Handle ax, double a) {
  change(ax, "camva", [&](ViewState& s) { camva(s, a); });
}

void camorbit(Handle ax, double dtheta, double dphi, std::string_view coordsys,
              std::string_view direction) {
  const CoordSys cs = coordsys_from_name(coordsys);
  // The direction is looked at only in data coordinates. In camera coordinates a fixed z is
  // passed, and whatever name was given goes unread.
  const Vec3 dir = cs == CoordSys::Data ? axis_direction(direction) : Vec3{0, 0, 1};
  change(ax, "camorbit", [&](ViewState& s) { camorbit(s, dtheta, dphi, cs, dir); });
}

void camdolly(Handle ax, double dx, double dy, double dz, std::string_view target_mode,
              std::string_view coordsys) {
  // Both words are compared in lower case and checked before the axes is read, so the choices
  // below can treat the remaining word as the default.
  const std::string t = lowered(target_mode), c = lowered(coordsys);
  if (t != "movetarget" && t != "fixtarget")
    throw rt::RuntimeError("camdolly: the target mode must be \"movetarget\" or \"fixtarget\".");
  if (c != "camera" && c != "pixels" && c != "data")
    throw rt::RuntimeError("camdolly: the coordinates must be \"camera\", \"pixels\" or \"data\".");
  const DollyTarget target = t == "fixtarget" ? DollyTarget::FixTarget : DollyTarget::MoveTarget;
  const DollyUnits units = c == "pixels" ? DollyUnits::Pixels
                           : c == "data" ? DollyUnits::Data
                                         : DollyUnits::Camera;
  change(ax, "camdolly", [&](ViewState& s) { camdolly(s, dx, dy, dz, target, units); });
}

void camzoom(Handle ax, double zf) {
  change(ax, "camzoom", [&](ViewState& s) { camzoom(s, zf); });
}

void camlookat(Handle ax, const std::vector<Handle>& objects) {
  // The handle is checked here as well as in change, because its children are asked for first.
  require_type(ax, "axes", "camlookat");
  const Bounds b = data_bounds_of(objects.empty() ? children(ax) : objects);
  change(ax, "camlookat", [&](ViewState& s) { camlookat(s, b); });
}

Handle camlight(Handle h, std::string_view where) {
  camlight(ViewState{}, where);  // refuses an unknown placement before anything changes
  // The lambda receives the state of the axes that holds the light, not the default one used for
  // the check above.
  return place_light(h, [&](const ViewState& s, LightStyle st) { return camlight(s, where, st); });
}

Handle camlight(Handle h, double az, double el) {
  return place_light(h, [&](const ViewState& s, LightStyle st) { return camlight(s, az, el, st); });
}

void lightangle(Handle light, double az, double el) {
  require_type(light, "light", "lightangle");
  set(light, "Position", row(lightangle(az, el)));
}

void material(Handle h, std::string_view name) {
  // The preset is looked up before any object is touched. For an axes only direct children are
  // considered, and one without patches or surfaces is left alone without an error.
  const Material m = material(name);
  std::vector<Handle> targets;
  if (ishandle(h) && type_of(h) == "axes") {
    for (Handle c : children(h))
      if (type_of(c) == "patch" || type_of(c) == "surface") targets.push_back(c);
  } else if (ishandle(h) && (type_of(h) == "patch" || type_of(h) == "surface")) {
    targets.push_back(h);
  } else {
    throw rt::RuntimeError("material: the handle is not an axes, patch or surface.");
  }
  for (Handle t : targets)
    set(t, {{"AmbientStrength", m.ambient_strength},
            {"DiffuseStrength", m.diffuse_strength},
            {"SpecularStrength", m.specular_strength},
            {"SpecularExponent", m.specular_exponent},
            {"SpecularColorReflectance", m.specular_color_reflectance}});
}

void daspect(Handle ax, Vec3 ratio) {
  change(ax, "daspect", [&](ViewState& s) { daspect(s, ratio); });
}

void axis_equal(Handle ax) {
  change(ax, "axis", [&](ViewState& s) { axis_equal(s); });
}

// The centre is looked up first, so here even an invalid handle fails with the message that the
// object is not in an axes.
void rotate(Handle h, Vec3 direction, double alpha) {
  rotate(h, direction, alpha, plot_box_centre(h));
}

void rotate(Handle h, Vec3 direction, double alpha, Vec3 origin) {
  if (!ishandle(h)) throw rt::RuntimeError("rotate: not a valid handle.");
  const std::string type = type_of(h);
  if (type == "patch") {
    const rt::Matrix v = rt::Matrix::from_value(get(h, "Vertices"));
    // The result has three columns even for a patch with two, since a turn about x or y lifts its
    // points out of the plane.
    rt::Matrix xyz(v.rows, 3, 0.0);  // a flat patch lies in z = 0
    for (std::size_t r = 0; r < v.rows; ++r)
      for (std::size_t c = 0; c < std::min<std::size_t>(v.cols, 3); ++c) xyz(r, c) = v(r, c);
    rotate(xyz, direction, alpha, origin);
    set(h, "Vertices", xyz.to_value());
    return;
  }
  if (type != "surface" && type != "line")
    throw rt::RuntimeError("rotate: the handle is not a patch, surface or line.");
  rt::Matrix x = rt::Matrix::from_value(get(h, "XData"));
  rt::Matrix y = rt::Matrix::from_value(get(h, "YData"));
  rt::Matrix z = rt::Matrix::from_value(get(h, "ZData"));
  if (type == "surface") {  // vectors along the grid become grids
    // Vectors work only while a whole column shares one x and a whole row one y. After a turn each
    // point has its own, so a surface of 2 by 3 points needs x and y of 2 by 3 as well.
    const SurfaceData d = surf(x, y, z);
    x = d.x, y = d.y;
  } else if (z.empty()) {
    // A line without z lies in z = 0 and gets a z for each point, ready to leave that plane.
    z = rt::Matrix(x.rows, x.cols, 0.0);
  }
  rotate(x, y, z, direction, alpha, origin);
  set(h, {{"XData", x.to_value()}, {"YData", y.to_value()}, {"ZData", z.to_value()}});
}

Bounds data_bounds(Handle h) {
  if (!ishandle(h)) return {};
  const std::string type = type_of(h);
  if (type == "axes") return data_bounds_of(children(h));
  if (type == "patch") {
    const rt::Value v = get(h, "Vertices");  // shares the table, no copy
    Bounds b;
    // The direct read below needs a table of doubles with at least two columns. Other non-empty
    // tables go through a converted matrix.
    if (v.cols() < 2 || !v.is_double()) return v.isempty() ? b : bounds_of(rt::Matrix::from_value(v));
    // Column by column, in place: a shadow of a large model moves on every step of a sun drag.
    const double* d = v.data();
    // The table is stored by columns: with n = 4, vertex 1 has x at d[1], y at d[5] and z at d[9].
    const std::size_t n = v.rows();
    const double* z = v.cols() > 2 ? d + 2 * n : nullptr;
    for (std::size_t r = 0; r < n; ++r) b.add(Vec3{d[r], d[r + n], z ? z[r] : 0.0});
    return b;
  }
  if (type == "surface" || type == "line")
    return bounds_of_coordinates(get(h, "XData"), get(h, "YData"), get(h, "ZData"));
  if (type == "image") return bounds_of_coordinates(get(h, "XData"), get(h, "YData"), {});
  if (type == "text") {
    Bounds b;
    // Only the anchor point counts, not the space the letters take.
    b.add(vec3(get(h, "Position")));
    return b;
  }
  return {};
}

Bounds data_bounds_of(const std::vector<Handle>& hs) {
  Bounds b;
  // Handles that are invalid or have nothing to measure add empty bounds and so leave the sum as
  // it is.
  for (Handle h : hs) b.add(data_bounds(h));
  return b;
}

std::array<double, 2> auto_limits(double lo, double hi) {
  // The negated comparison catches NaN as well as the inverted range of empty data.
  if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
  // Without this case the range would be 0 and its logarithm minus infinity.
  if (lo == hi) return {lo - 1, hi + 1};
  // Aims at about five steps. For 0.3 to 9.7 raw is 1.88 and p is 1; 1 is too small, so the step
  // is 2, and the limits widen to 0 and 10.
  const double raw = (hi - lo) / 5;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double k : {1.0, 2.0, 5.0, 10.0})
    if (k * p >= raw * 0.999) {
      // The factor 0.999 keeps a range that exceeds a round step only by rounding error from
      // jumping to the next step. The loop always finds one, since 10 * p lies above raw.
      step = k * p;
      break;
    }
  // The 1e-9 does the same for the ends: a quotient of 5.0000000001 stays 5 and adds no empty
  // step.
  return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step};
}

Bounds kept_data_bounds(Handle h) {
  // One cache serves all callers and lives as long as the program; data_bounds is handed over to
  // fill in what it lacks.
  static ObjectCache<Bounds> cache;
  return cache.get(h, data_bounds);
}

Bounds limits_bounds(Handle ax) {
  Bounds b;
  // Takes allchild rather than children, so objects with hidden handles widen the limits too.
  // Lights and texts do not count, and with nothing visible the bounds stay empty.
  for (Handle h : allchild(ax)) {
    const std::string type = type_of(h);
    if (!(type == "patch" || type == "surface" || type == "line" || type == "image") ||
        get_string(h, "Visible") != "on")
      continue;
    b.add(kept_data_bounds(h));
  }
  return b;
}

}  // namespace hg
