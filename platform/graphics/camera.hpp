// The view transform of an axes as plain math on its view state: the camera (position,
// target, up vector, view angle) and the View angles, the data and plot-box aspect ratios,
// the axis directions, orthographic and perspective projection, the automatic camera, and
// the mapping data -> normalized -> pixels with its inverse, the pick line.
//
// Internally everything happens in "box space": data divided by the data aspect ratio,
// centred on the middle of the limits and mirrored along reversed axes. The View angles, the
// automatic camera and the screen live in box space; the camera properties are data units.
#pragma once

#include <array>
#include <cmath>

#include "platform/runtime/matrix.hpp"

namespace hg {

struct Vec3 {
  double x = 0, y = 0, z = 0;

  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
  friend Vec3 operator*(Vec3 a, double k) { return k * a; }
  friend Vec3 operator/(Vec3 a, double k) { return {a.x / k, a.y / k, a.z / k}; }
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 normalized(Vec3 a) {
  const double n = norm(a);
  return n > 0 ? a / n : a;
}
inline Vec3 mul(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}  // per element
inline Vec3 div(Vec3 a, Vec3 b) {
  return {a.x / b.x, a.y / b.y, a.z / b.z};
}

enum class Mode { Auto, Manual };
enum class Projection { Orthographic, Perspective };

// Where the axes are drawn: pixels of the figure, from its lower-left corner.
struct Viewport {
  double x = 0, y = 0, w = 400, h = 400;
};

// The view state of one axes, as its properties hold it. The defaults are those of a new
// axes: limits [0 1], seen from above (View [0 90]).
struct ViewState {
  std::array<double, 2> xlim{0, 1}, ylim{0, 1}, zlim{0, 1};
  bool x_reverse = false, y_reverse = false, z_reverse = false;
  Vec3 data_aspect_ratio{1, 1, 1};
  Mode data_aspect_ratio_mode = Mode::Auto;
  Vec3 plot_box_aspect_ratio{1, 1, 1};
  Mode plot_box_aspect_ratio_mode = Mode::Auto;
  Vec3 camera_position{0.5, 0.5, 9.16025403784439};
  Mode camera_position_mode = Mode::Auto;
  Vec3 camera_target{0.5, 0.5, 0.5};
  Mode camera_target_mode = Mode::Auto;
  Vec3 camera_up_vector{0, 1, 0};
  Mode camera_up_vector_mode = Mode::Auto;
  double camera_view_angle = 6.60861036031192;  // degrees
  Mode camera_view_angle_mode = Mode::Auto;
  std::array<double, 2> view{0, 90};  // [azimuth elevation], degrees
  Projection projection = Projection::Orthographic;
  Viewport viewport;
};

// The platform's two standard views.
inline constexpr std::array<double, 2> kView2{0, 90};
inline constexpr std::array<double, 2> kView3{-37.5, 30};

// Recomputes every property whose mode is auto from the others, in the order the platform
// derives them: aspect ratios, target (centre of the limits), position (from View, five
// plot-box diagonals away), up vector (z, or the screen's vertical for views along z), view
// angle (the smallest that shows the whole plot box). With a manual position, View is read
// back from the camera. Call after changing anything.
void update_camera(ViewState& s);

// Unit vector from the target towards the camera for View angles (box space): azimuth from
// the -y axis counter-clockwise about z, elevation up from the x-y plane.
Vec3 view_direction(double az, double el);

// True when an odd number of the three axes run in their normal direction (a reversed axis
// mirrors the picture, so orbits about a data axis turn the other way on screen).
bool right_handed(const ViewState& s);

// Plot box aspect ratios take over from the data ones when they alone are manual; with all
// three of data aspect ratio, plot box aspect ratio and view angle automatic, the picture is
// stretched to fill the viewport.
bool stretch_to_fill(const ViewState& s);

// Box space <-> data, for points and for directions.
Vec3 data_to_box(const ViewState& s, Vec3 p);
Vec3 box_to_data(const ViewState& s, Vec3 q);
Vec3 data_dir_to_box(const ViewState& s, Vec3 d);
Vec3 box_dir_to_data(const ViewState& s, Vec3 d);

// The camera in box space: eye, target, unit forward/right/up axes of the screen, distance.
struct CameraFrame {
  Vec3 eye, target, forward, right, up;
  double distance = 1;
};
CameraFrame camera_frame(const ViewState& s);

// Screen scale: pixels per unit of projected coordinates (x_c / depth for perspective,
// x_c / distance for orthographic) and the viewport centre.
struct ScreenMap {
  double sx = 1, sy = 1, cx = 0, cy = 0;
};
ScreenMap screen_map(const ViewState& s);

// Data point -> [x y depth]: pixels of the figure (from the lower left) and the distance in
// front of the camera along the view direction (box units).
Vec3 data_to_pixel(const ViewState& s, Vec3 p);
// The same for many points (hit testing): the camera is set up once.
class PixelProjector {
 public:
  explicit PixelProjector(const ViewState& s);
  Vec3 operator()(Vec3 p) const;

 private:
  ViewState s_;
  CameraFrame f_;
  ScreenMap m_;
};
// Data point -> [x y depth] with x, y normalized over the viewport (0 left/bottom, 1 right/top).
Vec3 data_to_normalized(const ViewState& s, Vec3 p);

// The line of data points under a figure pixel, cut by the planes facing the camera through
// the nearest and the farthest corners of the plot box: a 2x3 matrix, front point then back
// point (an axes' CurrentPoint).
rt::Matrix pick_line(const ViewState& s, double px, double py);

// The same transform for a renderer: a 4x4 matrix, row-major, taking a data point
// [x y z 1] to clip coordinates whose x/w, y/w run from -1 to 1 across the viewport and
// whose z/w runs from -1 to 1 between the nearest and the farthest corners of the plot box
// (a margin of 1 % keeps its faces inside).
std::array<double, 16> clip_matrix(const ViewState& s);

}  // namespace hg
