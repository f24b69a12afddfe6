// The gnomonic projection window: the scene above the view point projected centrally from it
// onto a horizontal plane half a metre above, faces in their objects' colours with the nearest
// in front, sharp edges in black, from the zenith down to 12 degrees of elevation. A snapshot
// turned and zoomed like the 3D windows, in the figure shell of the sphere projection window.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Builds the window of main window hhel (nothing for a scene without faces above the view
// point).
void gnomonicprojection(hg::Handle hhel);
// "StartRZM" starts the 3D navigation; every other action does nothing.
void gnomonicprojection(const std::string& action);
void register_gnomonicprojection();
void InitGnomonic(hg::Handle hhel);

// Height of the projection plane above the view point (m), lowest elevation shown (degrees),
// and the half-width of the square shown: h00 / tan(emin).
inline constexpr double kGnomonicPlane = 0.5;
inline constexpr double kGnomonicElevation = 12;
double gnomonicrview();

// The cut scene projected: vertices [Xp Yp Zp] (Zp minus the distance from the view point),
// faces, face colours, and one black segment per sharp edge (three values each: its nodes and
// a NaN break).
struct GnomonicView {
  rt::Matrix vertices, faces, colours;
  std::vector<double> Xav, Yav, Zav;
};
// From the scene triangle set (X, Y, Z, Faces, Fnormals, Indices), the view point and the
// sharp-edge limit angle (degrees). No faces when nothing lies above the view point.
GnomonicView gnomonicview(const std::vector<double>& X, const std::vector<double>& Y,
                          const std::vector<double>& Z, const rt::Matrix& faces,
                          const rt::Matrix& normals, const rt::Matrix& indices,
                          const std::vector<double>& P0, double sharpangle);

}  // namespace gn
