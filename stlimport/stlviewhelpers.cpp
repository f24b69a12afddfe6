/*
 * Turns axes limits, camera steps and per-vertex values into the forms the STL window needs. The
 * axes functions read their input from the axes' properties and camorbit4 writes the new camera
 * back, while the colour functions are pure: cdatamodel builds on cdataopengl and then adapts the
 * corner order to the drawn surface. The rest are fixed parameters.
 */
#include "stlimport/stlviewhelpers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/navigation.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

namespace {

// The word "normal" holds one n and "reverse" none, so counting that letter counts the normal
// directions. Normal, reverse, reverse gives 1, which is odd and so right-handed: two reversals
// cancel out.
bool righthanded(hg::Handle ax) {
  std::string dirs =
      hg::get_string(ax, "XDir") + hg::get_string(ax, "YDir") + hg::get_string(ax, "ZDir");
  std::transform(dirs.begin(), dirs.end(), dirs.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::count(dirs.begin(), dirs.end(), 'n') % 2 == 1;
}

// Checks the length first, so that the fixed indices below cannot read past the end.
hg::Vec3 vec(hg::Handle ax, std::string_view prop) {
  const std::vector<double> v = hg::get(ax, prop).to_doubles();
  if (v.size() != 3) throw rt::RuntimeError("camorbit4: " + std::string(prop) + " is no 3-vector.");
  return {v[0], v[1], v[2]};
}

}  // namespace

rt::Matrix getaxisboundingbox(hg::Handle ha) {
  const std::vector<double> x = hg::get(ha, "XLim").to_doubles(),
                            y = hg::get(ha, "YLim").to_doubles(),
                            z = hg::get(ha, "ZLim").to_doubles();
  return rt::Matrix({{x[0], y[0], z[0]},
                     {x[1], y[0], z[0]},
                     {x[1], y[1], z[0]},
                     {x[0], y[1], z[0]},
                     {x[0], y[0], z[1]},
                     {x[1], y[0], z[1]},
                     {x[1], y[1], z[1]},
                     {x[0], y[1], z[1]}});
}

void camorbit4(hg::Handle ax, double dtheta, double dphi, std::string_view coordsys) {
  const hg::Vec3 pos = vec(ax, "CameraPosition"), target = vec(ax, "CameraTarget"),
                 dar = vec(ax, "DataAspectRatio"), up = vec(ax, "CameraUpVector");
  if (!righthanded(ax)) dtheta = -dtheta;
  // The last argument is the z axis as the axis of rotation. Position and up vector are both
  // written back, as a turn can change both.
  const hg::CameraPose p = hg::camrotate(pos, target, dar, up, dtheta, dphi,
                                         hg::coordsys_from_name(coordsys), {0, 0, 1});
  hg::set(ax, {{"CameraPosition", rt::Value::row({p.position[0], p.position[1], p.position[2]})},
               {"CameraUpVector", rt::Value::row({p.up[0], p.up[1], p.up[2]})}});
}

rt::Matrix cdataopengl(const rt::Matrix& faces, const std::vector<double>& cdata) {
  rt::Matrix C(faces.cols, faces.rows);
  for (std::size_t f = 0; f < faces.rows; ++f)
    for (std::size_t k = 0; k < faces.cols; ++k) {
      double v = faces(f, k);
      // A triangle in a four-column table has NaN as its fourth corner; repeating the third corner
      // keeps the column complete.
      if (k == 3 && std::isnan(v)) v = faces(f, 2);
      const double n = v - 1;
      // Written as a negated test so that a NaN in the first three corners fails it too. With 10
      // values, the numbers 1 to 10 pass, while 0 and 11 throw.
      if (!(n >= 0 && n < double(cdata.size())))
        throw rt::RuntimeError("cdataopengl: vertex number out of range.");
      C(k, f) = cdata[static_cast<std::size_t>(n)];
    }
  return C;
}

rt::Matrix cdatamodel(const rt::Matrix& faces, const std::vector<double>& cdata) {
  rt::Matrix C = cdataopengl(faces, cdata);
  // Exchanging the first and third rows reverses a triangle: values a, b, c become c, b, a. Tables
  // with fewer than three rows stay as they are.
  for (std::size_t f = 0; f < C.cols && C.rows >= 3; ++f) std::swap(C(0, f), C(2, f));
  return C;
}

rt::Value param_filtergraphicfiles() {
  const char* const t[4][2] = {
      {"*.png", "PNG  - Portable Network Graphics format (good quality, small size)"},
      {"*.jpg", "JPEG - Joint Photographic Expert Group format (medium quality, medium size)"},
      {"*.bmp", "BMP  - Bitmap format (excellent quality, large size)"},
      {"*.tif", "TIFF - Tagged Image File format (medium quality, medium size)"}};
  rt::Value c = rt::Value::cell(4, 2);
  // Cells are numbered column by column, so the description of row 1 (from 0) sits at 1 + 4 * 1 =
  // 5.
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t k = 0; k < 2; ++k) c.set_cell(r + 4 * k, rt::Value(t[r][k]));
  return c;
}

double param_maxfacenumberstl() {
  return 5000;
}

}  // namespace gn
