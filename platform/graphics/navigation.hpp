// The navigation functions of the graphics layer on an axes' view state (camera.hpp) and on
// plain arrays: view, the camera setters, orbit, rotation, dolly, zoom, look-at, light
// placement, material presets, aspect ratios and the rotation of drawn data.
// Each function that changes a ViewState leaves it updated (update_camera).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/graphics/camera.hpp"
#include "platform/runtime/matrix.hpp"

namespace hg {

// View angles in degrees; the camera position returns to automatic placement. view(s, 2) is
// [0 90] (from above), view(s, 3) is [-37.5 30]; other dimensions are refused.
void view(ViewState& s, double az, double el);
void view(ViewState& s, int dimension);

// Camera setters: the value, and the property's mode becomes manual. A view angle must be
// positive (angles of 180 degrees and more draw as the widest the projection allows); an up
// vector must not be zero.
void campos(ViewState& s, Vec3 position);
void camtarget(ViewState& s, Vec3 target);
void camup(ViewState& s, Vec3 up);
void camva(ViewState& s, double angle);

// Coordinate system of an orbit: "data" turns about a data axis through the target; any
// other name ("camera", "none") turns about the screen's vertical and horizontal axes.
enum class CoordSys { Data, Camera };
CoordSys coordsys_from_name(std::string_view name);
// The unit vector of the data axis "x", "y" or "z" (any case).
Vec3 axis_direction(std::string_view letter);

// The camera rotation as pure math: the position orbits the target by dtheta about the
// direction (data) or the screen's vertical (camera), then by dphi towards the direction (or
// the screen's up); the up vector turns with it. Works in data scaled by the aspect ratio.
struct CameraPose {
  Vec3 position, up;
};
CameraPose camrotate(Vec3 position, Vec3 target, Vec3 data_aspect_ratio, Vec3 up, double dtheta,
                     double dphi, CoordSys coordsys, Vec3 direction);

// Orbits the camera of s about its target (position and up vector set, target and view angle
// unchanged). dtheta turns the other way in a left-handed axes, so that an orbit looks the
// same on screen whatever the axis directions.
void camorbit(ViewState& s, double dtheta, double dphi, CoordSys coordsys = CoordSys::Data,
              Vec3 direction = {0, 0, 1});

// Moves the camera across the view (dx right, dy up) and along it (dz forward). Units: Camera
// - dx, dy in half widths of the view at the target, dz in camera-target distances; Pixels -
// dx, dy in pixels at the target, dz as Camera; Data - a data offset. MoveTarget moves the
// target along; FixTarget keeps it (the camera turns to keep looking at it).
enum class DollyTarget { MoveTarget, FixTarget };
enum class DollyUnits { Camera, Pixels, Data };
void camdolly(ViewState& s, double dx, double dy, double dz,
              DollyTarget target = DollyTarget::MoveTarget, DollyUnits units = DollyUnits::Camera);

// Magnifies the view by zf (> 1 zooms in) through the view angle: a' = 2 atan(tan(a/2) / zf).
void camzoom(ViewState& s, double zf);

// An axis-aligned box of data points; empty until a finite point is added.
struct Bounds {
  Vec3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::infinity()};
  Vec3 hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()};
  // Inline: the data bounds of a large table add every row (a shadow on each sun step).
  void add(Vec3 p) {
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) return;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  void add(const Bounds& b);
  bool empty() const { return !(lo.x <= hi.x); }
};
// Bounds of the rows [x y z] of an n x 3 matrix (an n x 2 matrix has z = 0); rows with a NaN
// are skipped.
Bounds bounds_of(const rt::Matrix& xyz);

// Aims the camera at the centre of b and moves it along its line of sight until the sphere
// around b fills the view angle, which is kept (and fixed). An empty box changes nothing.
void camlookat(ViewState& s, const Bounds& b);

// Light placement relative to the camera: az to the right and el upwards of the line from
// the target to the camera, at the camera's distance from the target. A local light gets
// that position; an infinite light the direction from the target (data units).
enum class LightStyle { Local, Infinite };
Vec3 camlight(const ViewState& s, double az, double el, LightStyle style = LightStyle::Local);
// "headlight" (at the camera), "right" (30, 30) or "left" (-30, 30), any case.
Vec3 camlight(const ViewState& s, std::string_view where, LightStyle style = LightStyle::Local);

// Direction of a light at azimuth az and elevation el, measured as View measures them.
Vec3 lightangle(double az, double el);

// Reflectance of lit surfaces; presets "default", "shiny", "dull", "metal" (any case).
struct Material {
  double ambient_strength = 0.3, diffuse_strength = 0.6, specular_strength = 0.9;
  double specular_exponent = 10, specular_color_reflectance = 1.0;
};
Material material(std::string_view name);

// Data aspect ratio (positive components), mode manual.
void daspect(ViewState& s, Vec3 ratio);
// One data unit as long on every axis: data aspect ratio [1 1 1], plot box follows.
void axis_equal(ViewState& s);

// Rotation of drawn data in place by alpha degrees (right-hand rule) about the axis through
// origin along direction. rotation_axis gives the direction of [theta phi]: azimuth theta
// from +x towards +y, elevation phi, degrees.
Vec3 rotation_axis(double theta, double phi);
void rotate(rt::Matrix& xyz, Vec3 direction, double alpha, Vec3 origin);  // rows [x y z]
void rotate(rt::Matrix& x, rt::Matrix& y, rt::Matrix& z, Vec3 direction, double alpha,
            Vec3 origin);  // grids of equal size
// One vector turned about an axis through the origin (right-hand rule), degrees.
Vec3 rotate_vector(Vec3 v, Vec3 axis, double alpha);

}  // namespace hg
