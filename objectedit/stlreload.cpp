/*
 * Reads a placed STL model again from its file and rebuilds its plan patch, outline, 3D patch and
 * record. The placement is kept: the vertices are scaled by the stored unit, turned by alpha, then
 * moved by the translation and altitude, and the outline follows the same path in plan. A missing
 * file sends the user to a file dialog first. When no file is found or the model has no faces, the
 * function returns before the object is touched.
 */
#include "objectedit/stlreload.hpp"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/planoutline.hpp"
#include "mesh/polygontriangulation.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/stlobject.hpp"
#include "stlimport/stlconvert.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"
#include "ui/axesfit.hpp"

namespace gn {

namespace {

bool is_file(const std::string& f) {
  // With an error code the check does not throw on a path that cannot be read; it just yields
  // false.
  std::error_code ec;
  return !f.empty() && std::filesystem::is_regular_file(f, ec);
}

// The stored file, or the one the user picks instead when it is gone; empty when none.
std::string model_file(const std::string& stored) {
  if (is_file(stored)) return stored;
  const std::string question = rt::sprintf(
      "Unable to find STL file %s. Select the file at its new place?", {rt::Value(stored)});
  if (questiondialog(rt::Value(question), "STL update", {"Select", "Cancel"}, "Select") != "Select")
    return {};
  const std::filesystem::path old(stored);
  std::error_code ec;
  // The dialog opens in the file's old folder if that still exists, otherwise with no starting
  // folder.
  const std::string start =
      std::filesystem::is_directory(old.parent_path(), ec) ? old.parent_path().string() : "";
  const hg::FileAnswer a = hg::uigetfile(rt::Value("*.stl;*.STL"), "Select STL file", start);
  // An answer whose name or folder is not text means that nothing was chosen, so the update stops
  // without a message.
  if (!a.name.is_char() || !a.folder.is_char()) return {};
  const std::string chosen = rt::fullfile({a.folder.str(), a.name.str()});
  if (is_file(chosen)) return chosen;
  errordialog(
      rt::Value(rt::sprintf("Unable to find STL file %s. Aborting update.", {rt::Value(chosen)})));
  return {};
}

// Factor from the file's unit to metres: 2500 in "mm" becomes 2.5. A name not listed here, "m"
// included, leaves the coordinates as they are.
double unit_factor(const std::string& unit) {
  if (unit == "km") return 1000;
  if (unit == "cm") return 0.01;
  if (unit == "mm") return 0.001;
  return 1;
}

// Turns (x, y) counter-clockwise by a radians about the plan origin.
void turn(double a, double& x, double& y) {
  const double c = std::cos(a), s = std::sin(a);
  // Held in xn because the next line still needs the old x. A quarter turn takes (1,0) to (0,1).
  const double xn = x * c - y * s;
  y = x * s + y * c;
  x = xn;
}

rt::Value column(const std::vector<double>& v) {
  return rt::Value::column(v);
}

// Vertices (x, y, z) for every point, at one level z.
rt::Value plane(const std::vector<double>& x, const std::vector<double>& y, double z) {
  // Matrix values are laid out column after column: two points give x1 x2 y1 y2 z z.
  std::vector<double> v(x);
  v.insert(v.end(), y.begin(), y.end());
  v.insert(v.end(), x.size(), z);
  return rt::Value::matrix(x.size(), 3, v);
}

// New faces and vertices, the old faces dropped first so that no state names missing vertices.
void setpatch(hg::Handle h, const rt::Value& vertices, const rt::Value& faces) {
  hg::set(h, "Faces", rt::Value());
  hg::set(h, "Vertices", vertices);
  hg::set(h, "Faces", faces);
}

}  // namespace

void updateobjectstlfromfile(hg::Handle hfig, hg::Handle hs) {
  const rt::Value stored = getappdata1(hs, "file");
  const std::string file = model_file(stored.is_char() ? stored.str() : std::string());
  if (file.empty()) return;
  const StlModel m = stlconvert(file);
  // An empty model is caught here, while the object still has its old geometry and record.
  if (m.faces.empty()) {
    errordialog(
        rt::Value(rt::sprintf("Unable to read STL file %s. Aborting update.", {rt::Value(file)})));
    return;
  }
  const rt::Value unit = getappdata1(hs, "file_unit");
  const double k = unit_factor(unit.is_char() ? unit.str() : "m");
  rt::Matrix V = m.vertices;
  for (double& c : V.data) c *= k;
  // The outline is taken from the scaled but unturned vertices, so it needs the same turn and
  // translation below. The edge table depends on the faces alone and stays valid through both.
  PlanOutline outline = frontieresxy(m.faces, V);
  const rt::Matrix tabc = freeedges(mesh_edgetabletri(m.faces));

  const double alpha = getappdata1(hs, "alpha").scalar();
  const rt::Value tr = getappdata1(hs, "translation");
  // A missing or too short translation counts as none.
  const double tx = tr.numel() >= 2 ? tr[0] : 0, ty = tr.numel() >= 2 ? tr[1] : 0;
  const double altitude = getappdata1(hs, "altitude").scalar();
  rt::Matrix normals = m.normals;
  std::vector<double> X = V.col(0), Y = V.col(1), Z = V.col(2);
  // The turn has to come before the translation because it is about the plan origin. For alpha 90
  // and translation (10,0), the point (1,0) goes to (0,1) and then (10,1); in the other order it
  // would end at (0,11).
  if (alpha != 0) {
    const double a = alpha * std::numbers::pi / 180;
    for (std::size_t i = 0; i < X.size(); ++i) turn(a, X[i], Y[i]);
    for (std::size_t i = 0; i < outline.Xfr.size(); ++i) turn(a, outline.Xfr[i], outline.Yfr[i]);
    // Normals are directions, so they are turned but neither scaled nor moved; their z part does
    // not change in a turn about the vertical.
    for (std::size_t f = 0; f < normals.rows; ++f) turn(a, normals(f, 0), normals(f, 1));
  }
  for (std::size_t i = 0; i < X.size(); ++i) X[i] += tx, Y[i] += ty, Z[i] += altitude;
  for (std::size_t i = 0; i < outline.Xfr.size(); ++i) outline.Xfr[i] += tx, outline.Yfr[i] += ty;

  const double zp = planlevel("Hobjects");
  const std::size_t nf = outline.Xfr.size();
  if (allvertical(normals)) {
    // Seen from above the model has no area: the plan shows its outline as one face.
    std::vector<double> face(nf);
    // Faces number their vertices from 1, hence i + 1: an outline of 4 points gives the face 1 2 3
    // 4.
    for (std::size_t i = 0; i < nf; ++i) face[i] = static_cast<double>(i + 1);
    setpatch(hs, plane(outline.Xfr, outline.Yfr, zp), rt::Value::row(face));
  } else {
    setpatch(hs, plane(X, Y, zp), m.faces.to_value());
  }
  const hg::Handle fr = getappdata1(hs, "handleFR").scalar();
  // The outline is drawn 5 above the level of the plan patch. It is skipped if its line no longer
  // exists, as is the 3D patch further down.
  if (hg::ishandle(fr))
    hg::set(fr, {{"XData", rt::Value::row(outline.Xfr)},
                 {"YData", rt::Value::row(outline.Yfr)},
                 {"ZData", rt::Value::row(std::vector<double>(nf, zp + 5))}});
  const hg::Handle h3 = getappdata1(hs, "handle3D").scalar();
  std::vector<double> v3(X);
  v3.insert(v3.end(), Y.begin(), Y.end());
  v3.insert(v3.end(), Z.begin(), Z.end());
  if (hg::ishandle(h3)) patchopengl(m.faces.to_value(), rt::Value::matrix(X.size(), 3, v3), h3);
  axistight(getappdata1(hfig, "axes3D").scalar());

  rt::Matrix P(nf, 2);
  for (std::size_t i = 0; i < nf; ++i) P(i, 0) = outline.Xfr[i], P(i, 1) = outline.Yfr[i];
  // From here the record takes the placed coordinates, so X, Y, Z and the outline match what has
  // just been drawn.
  hg::setappdata(hs, "polygone", P.to_value());
  hg::setappdata(hs, "X", column(X));
  hg::setappdata(hs, "Y", column(Y));
  hg::setappdata(hs, "Z", column(Z));
  hg::setappdata(hs, "tri", m.faces.to_value());
  hg::setappdata(hs, "tabc", tablevalue(tabc));
  hg::setappdata(hs, "vnor", normals.to_value());
  hg::setappdata(hs, "Xfr", column(outline.Xfr));
  hg::setappdata(hs, "Yfr", column(outline.Yfr));
  // The path is written only when it differs from the stored one, that is after the user picked
  // another file.
  if (!stored.is_char() || file != stored.str()) hg::setappdata(hs, "file", rt::Value(file));
}

}  // namespace gn
