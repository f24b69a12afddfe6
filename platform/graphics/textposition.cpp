#include "platform/graphics/textposition.hpp"

#include <cmath>
#include <limits>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/internal.hpp"

namespace hg {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double component(const rt::Value& p, std::size_t k) {
  return p.is_numeric() && p.numel() > k ? p[k] : 0.0;
}

// Pixels per unit along x and y for the non-data units, over the plot box `vp`.
void unit_factors(std::string_view units, const Viewport& vp, double& fx, double& fy) {
  if (units == "normalized") {
    fx = vp.w, fy = vp.h;
    return;
  }
  // The other units are those of object positions (a rectangle of one unit from the origin).
  const Rect r = detail::to_pixels({0, 0, 1, 1}, units, vp.w, vp.h);
  fx = r[2], fy = r[3];
}

}  // namespace

Vec3 text_anchor_pixels(Handle t) {
  const Handle ax = get(t, "Parent").scalar();
  const ViewState s = view_state(ax);
  const rt::Value pos = get(t, "Position");
  const double x = component(pos, 0), y = component(pos, 1), z = component(pos, 2);
  const std::string units = get_string(t, "Units");
  if (units == "data") {
    if (!(s.viewport.w > 0 && s.viewport.h > 0)) return {kNaN, kNaN, 0};
    const Vec3 p = data_to_pixel(s, {x, y, z});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {kNaN, kNaN, 0};
    return p;
  }
  double fx = 1, fy = 1;
  unit_factors(units, s.viewport, fx, fy);
  return {s.viewport.x + x * fx, s.viewport.y + y * fy, 0};
}

rt::Value text_position_at(Handle t, double px, double py, std::string_view units,
                           const rt::Value& previous) {
  const Handle ax = get(t, "Parent").scalar();
  const ViewState s = view_state(ax);
  const double z = component(previous, 2);
  if (units == "data") {
    // The point of the pick line at the previous height; the front point when the line runs
    // level with it.
    const rt::Matrix line = pick_line(s, px, py);
    const double z0 = line(0, 2), z1 = line(1, 2);
    double k = 0;
    if (z1 != z0) k = (z - z0) / (z1 - z0);
    if (!std::isfinite(k)) k = 0;
    return rt::Value::row({line(0, 0) + k * (line(1, 0) - line(0, 0)),
                           line(0, 1) + k * (line(1, 1) - line(0, 1)), z0 + k * (z1 - z0)});
  }
  double fx = 1, fy = 1;
  unit_factors(units, s.viewport, fx, fy);
  if (fx == 0 || fy == 0) return previous;
  return rt::Value::row({(px - s.viewport.x) / fx, (py - s.viewport.y) / fy, z});
}

}  // namespace hg
