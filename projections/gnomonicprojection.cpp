/*
 * Projects the part of the scene above the view point onto a horizontal plane and shows the result
 * in a window of its own. gnomonicview does the geometry on plain arrays and can run without a
 * window: it moves the scene to the view point, cuts it, projects what is left and collects the
 * sharp edges. InitGnomonic feeds it from the main window's application data and creates the
 * figure only once faces are known to remain. navigationrecord comes last, after the axes and the
 * model have been made.
 */
#include "projections/gnomonicprojection.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "mesh/triangletables.hpp"
#include "mesh/viewpointcut.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "projections/projectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "view3d/viewdragstart.hpp"

namespace gn {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double gnomonicrview() {
  // 0.5 / tan(12 degrees) = 2.352. A ray at elevation e lands 0.5 / tan(e) from the centre, so
  // lower rays land further out; the corners of the square reach down to about 8.5 degrees.
  return kGnomonicPlane / std::tan(kGnomonicElevation * std::numbers::pi / 180);
}

GnomonicView gnomonicview(const std::vector<double>& X, const std::vector<double>& Y,
                          const std::vector<double>& Z, const rt::Matrix& faces,
                          const rt::Matrix& normals, const rt::Matrix& indices,
                          const std::vector<double>& P0, double sharpangle) {
  GnomonicView g;
  if (faces.rows == 0) return g;
  // Works on copies, with the view point as the origin. Y and Z must be at least as long as X, and
  // P0 needs three values, or at() throws.
  std::vector<double> x(X), y(Y), z(Z);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] -= P0.at(0);
    y[i] -= P0.at(1);
    z[i] -= P0.at(2);
  }
  const CutMesh cut = cutmesh({0, 0, kEps}, x, y, z, faces, normals, indices);
  if (cut.Faces.rows == 0) return g;
  g.faces = cut.Faces;
  g.colours = cut.FaceColors;
  const std::size_t nv = cut.X.size();
  g.vertices = rt::Matrix(nv, 3);
  for (std::size_t i = 0; i < nv; ++i) {
    // Scales the vertex along its ray until it meets the plane: (1, 0, 2) gives t = 0.5 / 2 = 0.25
    // and lands at (0.25, 0). kEps keeps a height of exactly zero from dividing by zero.
    const double t = kGnomonicPlane / (cut.Z[i] + kEps);
    g.vertices(i, 0) = t * cut.X[i];
    g.vertices(i, 1) = t * cut.Y[i];
    // The height is free once the point is projected, so it carries the depth. Seen from above,
    // the nearer face has the greater value and hides the one behind it.
    g.vertices(i, 2) = -std::sqrt(cut.X[i] * cut.X[i] + cut.Y[i] * cut.Y[i] + cut.Z[i] * cut.Z[i]);
  }
  const rt::Matrix tabc = mesh_edgetabletri(cut.Faces);
  for (const double r : mesh_findsharpedges(tabc, cut.Fnormals, sharpangle, 1)) {
    // Edge rows and vertex numbers count from 1 and are held as doubles, hence the conversions.
    const auto row = static_cast<std::size_t>(r) - 1;
    for (const std::size_t node : {static_cast<std::size_t>(tabc(row, 0)) - 1,
                                   static_cast<std::size_t>(tabc(row, 1)) - 1}) {
      g.Xav.push_back(g.vertices(node, 0));
      g.Yav.push_back(g.vertices(node, 1));
      g.Zav.push_back(g.vertices(node, 2));
    }
    // The break keeps consecutive edges from being joined into one line.
    g.Xav.push_back(kNaN);
    g.Yav.push_back(kNaN);
    g.Zav.push_back(kNaN);
  }
  return g;
}

void InitGnomonic(hg::Handle hhel) {
  unselectobject(hhel);
  const rt::Matrix faces = rt::Matrix::from_value(getappdata1(hhel, "Faces"));
  if (faces.rows == 0) return;
  const GnomonicView g = gnomonicview(
      getappdata1(hhel, "X").to_doubles(), getappdata1(hhel, "Y").to_doubles(),
      getappdata1(hhel, "Z").to_doubles(), faces,
      rt::Matrix::from_value(getappdata1(hhel, "Fnormals")),
      rt::Matrix::from_value(getappdata1(hhel, "Indices")),
      getappdata1(hhel, "ViewPointPosition").to_doubles(), appnumber(hhel, "SharpEdgeAngle"));
  // Leaving here, before the figure is made, avoids an empty window when the whole scene lies
  // below the view point.
  if (g.faces.rows == 0) return;

  const hg::Handle fig = navigationfigure(hhel, "Gnomonic projection", "GnomonicProjection", 500,
                                          500, "gnomonicprojection('StartRZM')", true);
  const hg::Handle ax = projectionaxes(fig, "axes3D");
  const double rview = gnomonicrview();
  hg::set(ax, {{"CameraTarget", rt::Value::row({0, 0, -1})},
               {"CameraPosition", rt::Value::row({0, 0, 0})},
               {"XLim", rt::Value::row({-rview, rview})},
               {"YLim", rt::Value::row({-rview, rview})}});
  hg::view(ax, 2);

  const hg::Handle model = patchopengl(g.faces.to_value(), g.vertices.to_value(), ax);
  hg::set(model, {{"FaceColor", "flat"},
                  {"EdgeColor", "none"},
                  {"FaceVertexCData", g.colours.to_value()},
                  {"FaceLighting", "none"},
                  {"HitTest", "off"}});
  // Starts with a single NaN, which draws nothing, so the tagged object exists even for a scene
  // without sharp edges.
  const hg::Handle edges = hg::patch(ax, {{"XData", rt::Value(kNaN)},
                                          {"YData", rt::Value(kNaN)},
                                          {"ZData", rt::Value(kNaN)},
                                          {"FaceColor", "none"},
                                          {"EdgeColor", "k"},
                                          {"Tag", "sharp_edges"},
                                          {"HitTest", "off"}});
  if (!g.Xav.empty())
    hg::set(edges, {{"XData", rt::Value::column(g.Xav)},
                    {"YData", rt::Value::column(g.Yav)},
                    {"ZData", rt::Value::column(g.Zav)}});
  navigationrecord(fig, hhel, ax, "OpenGL", true);
}

void gnomonicprojection(hg::Handle hhel) {
  InitGnomonic(hhel);
}

// Receives the action named in the callback text that InitGnomonic gives to the figure.
void gnomonicprojection(const std::string& action) {
  if (action == "StartRZM") startrzm("3D");
}

void register_gnomonicprojection() {
  registerprojection("gnomonicprojection", InitGnomonic, gnomonicprojection);
}

}  // namespace gn
