// The navigation functions on graphics handles: an axes' view properties are read into a
// ViewState (camera.hpp), changed by the math of navigation.hpp, and written back with their
// modes, so that automatic properties stay automatic.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/navigation.hpp"
#include "platform/runtime/value.hpp"

namespace hg {

// The view state of an axes: limits, directions, aspect ratios, camera, View, Projection and
// its pixel rectangle in the figure. Automatic properties are brought up to date.
ViewState view_state(Handle ax);
// Writes the aspect ratios, the camera properties with their modes, and View (those that
// differ from the axes' values).
void set_view_state(Handle ax, const ViewState& s);
// Brings the automatic view properties of an axes up to date after its limits, directions,
// aspect ratios, camera, View or size changed by a plain property set.
void refresh_camera(Handle ax);

// The axes' CurrentPoint for a figure pixel: the 2x3 pick line (camera.hpp).
rt::Value axes_pick_line(Handle ax, double fx, double fy);

void view(Handle ax, double az, double el);
void view(Handle ax, int dimension);
void campos(Handle ax, Vec3 position);
void camtarget(Handle ax, Vec3 target);
void camup(Handle ax, Vec3 up);
void camva(Handle ax, double angle);
// coordsys "data" (about the axis "x", "y" or "z" through the target) or any other name for
// the camera's own axes.
void camorbit(Handle ax, double dtheta, double dphi, std::string_view coordsys = "data",
              std::string_view direction = "z");
// target_mode "movetarget" or "fixtarget"; coordsys "camera", "pixels" or "data".
void camdolly(Handle ax, double dx, double dy, double dz,
              std::string_view target_mode = "movetarget", std::string_view coordsys = "camera");
void camzoom(Handle ax, double zf);
// Frames the objects (all children of ax when none are given); nothing to frame changes
// nothing.
void camlookat(Handle ax, const std::vector<Handle>& objects = {});

// Places a light relative to the camera: a light handle is moved (its style kept), an axes
// handle gets a new local light. "headlight", "right", "left", or az/el in degrees. Returns
// the light.
Handle camlight(Handle h, std::string_view where);
Handle camlight(Handle h, double az, double el);
// Moves a light to the direction az/el (measured as View).
void lightangle(Handle light, double az, double el);
// Applies a material preset to a patch or surface, or to every patch and surface of an axes.
void material(Handle h, std::string_view name);

void daspect(Handle ax, Vec3 ratio);
void axis_equal(Handle ax);

// Turns the data of a patch, surface or line in place by alpha degrees about the axis along
// direction through origin (default: the centre of its axes' plot box).
void rotate(Handle h, Vec3 direction, double alpha);
void rotate(Handle h, Vec3 direction, double alpha, Vec3 origin);

// Data bounds of a drawn object (patch, surface, line, image, text), or of the children of an
// axes; empty for other objects and for objects without finite data.
Bounds data_bounds(Handle h);
Bounds data_bounds_of(const std::vector<Handle>& hs);
// data_bounds(h) kept until h changes: the drawing of an object and the automatic limits of its
// axes read a large table once (a shadow moving with the sun changes on every step).
Bounds kept_data_bounds(Handle h);

// Limits with ticks as the platform chooses them automatically: the data range widened to
// whole tick steps; [0 1] when empty; one value v gives [v-1 v+1].
std::array<double, 2> auto_limits(double lo, double hi);
// What automatic limits cover: the visible patches, surfaces, lines and images of an axes.
Bounds limits_bounds(Handle ax);

}  // namespace hg
