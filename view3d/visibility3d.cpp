/*
 * Clips the scene triangles to the slab between the map plane and just below the view point,
 * projects what is left from the view point onto the plane, and draws the result with its side
 * walls and a ball on the view point. Both clips go through one cut routine, which appends
 * vertices and never renumbers them. The map is drawn into the same two patches as the sun
 * shadows, and the ComputeVisibility flag tells which of the two they hold. Leaving the mode
 * therefore clears that flag before the shadows are updated.
 */
#include "view3d/visibility3d.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh/triangletables.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/title3d.hpp"

namespace gn {

namespace {

using Tri = std::array<double, 3>;

std::vector<Tri> rowsof(const rt::Matrix& f) {
  std::vector<Tri> t(f.rows);
  for (std::size_t r = 0; r < f.rows; ++r) t[r] = {f(r, 0), f(r, 1), f(r, 2)};
  return t;
}

rt::Matrix matrixof(const std::vector<Tri>& t) {
  rt::Matrix f(t.size(), 3);
  for (std::size_t r = 0; r < t.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c) f(r, c) = t[r][c];
  return f;
}

// One cut: `side` +1 keeps what is at or below zc, -1 what is at or above it. A vertex is
// beyond the plane when side * (z - zc) > 0.
VisibilityMesh cut(double zc, VisibilityMesh m, double side) {
  const auto beyond = [&](double z) { return side * (z - zc) > 0; };
  // Vertex numbers are 1-based doubles, hence the - 1. The lookup goes through m, so it stays
  // valid when vertices are appended.
  const auto z = [&](double n) { return m.Z[static_cast<std::size_t>(n) - 1]; };
  std::vector<Tri> faces;
  // Only a triangle with three corners strictly beyond the plane goes; one that touches the plane
  // with a corner stays.
  for (const Tri& t : rowsof(m.Faces))
    if (!(beyond(z(t[0])) && beyond(z(t[1])) && beyond(z(t[2])))) faces.push_back(t);
  if (faces.empty()) {
    m.Faces = rt::Matrix(0, 3);
    return m;
  }
  // Taken before vertices are appended: the point of crossing k then gets the number np + k + 1.
  const double np = static_cast<double>(m.Z.size());
  // Columns 0 and 1 hold the end vertices of an edge, columns 2 and 3 its faces as 1-based rows of
  // `faces`, with 0 for no face.
  const rt::Matrix tabc = mesh_edgetabletri(matrixof(faces));
  std::vector<std::size_t> crossing;  // rows of tabc
  for (std::size_t e = 0; e < tabc.rows; ++e) {
    const double n1 = tabc(e, 0), n2 = tabc(e, 1);
    // Only a strict change of side counts. An end on the plane adds no point, and the heights of
    // the two ends differ, so the division below has no zero denominator.
    if ((z(n1) - zc) * (z(n2) - zc) >= 0) continue;
    const std::size_t i1 = static_cast<std::size_t>(n1) - 1, i2 = static_cast<std::size_t>(n2) - 1;
    const double t = (zc - m.Z[i1]) / (m.Z[i2] - m.Z[i1]);
    m.X.push_back(m.X[i1] + t * (m.X[i2] - m.X[i1]));
    m.Y.push_back(m.Y[i1] + t * (m.Y[i2] - m.Y[i1]));
    m.Z.push_back(m.Z[i1] + t * (m.Z[i2] - m.Z[i1]));
    crossing.push_back(e);
  }
  // Per face, its crossing edges: first those where it is face1, then face2, each distinct
  // edge once (an edge that several faces share is listed in several rows of the table).
  std::vector<std::vector<std::size_t>> at(faces.size());
  for (std::size_t c : {2u, 3u})
    for (std::size_t k = 0; k < crossing.size(); ++k) {
      const double f = tabc(crossing[k], c);
      if (f == 0) continue;
      std::vector<std::size_t>& ii = at[static_cast<std::size_t>(f) - 1];
      bool seen = false;
      for (std::size_t j : ii)
        seen = seen || (tabc(crossing[j], 0) == tabc(crossing[k], 0) &&
                        tabc(crossing[j], 1) == tabc(crossing[k], 1));
      if (!seen) ii.push_back(k);
    }
  // Fixed before the loop, because the triangles appended below are already cut and have no entry
  // in `at`.
  const std::size_t nkept = faces.size();
  for (std::size_t fi = 0; fi < nkept; ++fi) {
    const std::vector<std::size_t>& ii = at[fi];
    if (ii.size() < 2) continue;  // a vertex on the plane: the triangle stays whole
    Tri& fac = faces[fi];
    std::vector<double> dropped, kept;
    // Two crossed edges mean that one corner stands alone on its side, so either one or two
    // corners are dropped.
    for (double n : fac) (beyond(z(n)) ? dropped : kept).push_back(n);
    const double a = np + static_cast<double>(ii[0]) + 1, b = np + static_cast<double>(ii[1]) + 1;
    if (dropped.size() == 2) {
      // With Z = {0, 2, 2} cut at 1, face {1, 2, 3} becomes {1, 4, 5}.
      fac = {kept.at(0), a, b};
    } else {
      const double d = dropped.at(0);
      const auto other = [&](std::size_t k) {
        const std::size_t e = crossing[ii[k]];
        return tabc(e, 0) == d ? tabc(e, 1) : tabc(e, 0);
      };
      // p is the kept end of the edge cut at a, and q that of the edge cut at b. The four-sided
      // rest is split along a-q: Z = {0, 0, 2} cut at 1 gives {1, 4, 2} and {2, 4, 5}.
      const double p = other(0), q = other(1);
      // Written before the push_back, which may move the vector and leave `fac` dangling.
      fac = {p, a, q};
      faces.push_back({q, a, b});
    }
  }
  m.Faces = matrixof(faces);
  return m;
}

void deletetarget(hg::Handle ax) {
  // The parent check spares a tagged object that is not a direct child of these axes.
  for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("VisibilityTarget")}}))
    if (hg::get(h, "Parent").scalar() == ax) hg::delete_object(h);
}

rt::Value vertices(const std::vector<double>& X, const std::vector<double>& Y,
                   const std::vector<double>& Z) {
  rt::Matrix v(X.size(), 3);
  for (std::size_t i = 0; i < X.size(); ++i) v(i, 0) = X[i], v(i, 1) = Y[i], v(i, 2) = Z[i];
  return v.to_value();
}

// The ball of radius 0.5 m on the view point.
void drawtarget(hg::Handle ax, const std::vector<double>& p0) {
  hg::Grid g = hg::sphere(40);
  for (std::size_t i = 0; i < g.x.data.size(); ++i) {
    g.x.data[i] = 0.5 * g.x.data[i] + p0[0];
    g.y.data[i] = 0.5 * g.y.data[i] + p0[1];
    g.z.data[i] = 0.5 * g.z.data[i] + p0[2];
  }
  hg::surface(ax, {{"XData", g.x.to_value()},
                   {"YData", g.y.to_value()},
                   {"ZData", g.z.to_value()},
                   {"FaceColor", "y"},
                   {"EdgeColor", "none"},
                   {"HitTest", "off"},
                   {"Tag", "VisibilityTarget"}});
}

}  // namespace

VisibilityMesh CutMeshUpVIS(double z0, VisibilityMesh m) {
  return cut(z0, std::move(m), +1);
}

VisibilityMesh CutMeshDownVIS(double zvis, VisibilityMesh m) {
  return cut(zvis, std::move(m), -1);
}

void visibility3d(hg::Handle hfig) {
  if (!hg::ishandle(hfig) || hg::get_string(hfig, "Tag") != "Gnomara3D") return;
  if (appnumber(hfig, "ismesh") != 0) return;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  const hg::Handle hs3 = handleof(hfig, "shadows3D"), hs33 = handleof(hfig, "Solidshadows3D");
  // Removed ahead of the refusals below, so that a refused call leaves no old ball and a repeated
  // one does not add a second.
  deletetarget(ax);
  const rt::Matrix faces = rt::Matrix::from_value(getappdata1(hfig, "Faces"));
  const std::vector<double> p0 = getappdata1(hfig, "ViewPointPosition").to_doubles();
  const double zvis = appnumber(hfig, "VisibilityPlanHeight");
  if (faces.rows == 0 || faces.cols != 3 || p0.size() != 3) return;
  const double x0 = p0[0], y0 = p0[1], z0 = p0[2];
  // Also keeps the upper cut, 0.1 m below the view point, at least 0.4 m above the plane.
  if (z0 < zvis + 0.5) return;
  VisibilityMesh m{getappdata1(hfig, "X").to_doubles(), getappdata1(hfig, "Y").to_doubles(),
            getappdata1(hfig, "Z").to_doubles(), faces};
  // The projection divides by the height below the view point, so it grows without bound near that
  // height: with the view point 5 m above the plane, a vertex 0.1 m below it lands 50 times as far
  // out.
  m = CutMeshUpVIS(z0 - 0.1, std::move(m));
  if (m.Faces.rows == 0) return;
  m = CutMeshDownVIS(zvis, std::move(m));
  if (m.Faces.rows == 0) return;

  const std::size_t nbp = m.Z.size();
  std::vector<double> xp(nbp), yp(nbp), zp(nbp, zvis);
  for (std::size_t i = 0; i < nbp; ++i) {
    // Vertices that no face uses any more are projected too and may lie at the height of the view
    // point; the floor avoids a division by zero.
    const double dX = m.X[i] - x0, dY = m.Y[i] - y0, dZ = std::max(std::abs(m.Z[i] - z0), 1e-6);
    // For a vertex straight below the view point dX and dY are 0, so with this floor it lands
    // exactly on (x0, y0) instead of giving 0 / 0.
    const double Rxy = std::max(std::hypot(dX, dY), 1e-6);
    // Similar triangles: with z0 = 10 and zvis = 0, a vertex at height 4 and 3 m away lands at 10
    // * 3 / 6 = 5 m.
    const double Rp = (z0 - zvis) * Rxy / dZ;
    xp[i] = x0 + Rp * dX / Rxy;
    yp[i] = y0 + Rp * dY / Rxy;
  }
  patchopengl(m.Faces.to_value(), vertices(xp, yp, zp), hs3);
  hg::set(hs3, {{"Visible", "on"},
                {"FaceColor", getappdata1(hfig, "Shadow3DColor")},
                {"FaceAlpha", getappdata1(hfig, "Shadow3DAlpha")}});

  // Walls: vertex k + nbp is the projection of vertex k; two triangles per triangle edge.
  std::vector<double> X = m.X, Y = m.Y, Z = m.Z;
  X.insert(X.end(), xp.begin(), xp.end());
  Y.insert(Y.end(), yp.begin(), yp.end());
  Z.insert(Z.end(), zp.begin(), zp.end());
  const std::size_t nf = m.Faces.rows;
  const double off = static_cast<double>(nbp);
  rt::Matrix walls(6 * nf, 3);
  for (std::size_t f = 0; f < nf; ++f) {
    const double N[3] = {m.Faces(f, 0), m.Faces(f, 1), m.Faces(f, 2)};
    for (std::size_t e = 0; e < 3; ++e) {
      // The third edge wraps round to the first corner. An edge shared by two triangles gets its
      // wall from both.
      const double a = N[e], b = N[(e + 1) % 3];
      const std::array<Tri, 2> pair = {Tri{a, a + off, b}, Tri{a + off, b + off, b}};
      // Rows come in six blocks of nf, one per edge and half: with nf = 10, edge 1, half 0 and
      // face 3 fill row 23.
      for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 3; ++c) walls((2 * e + k) * nf + f, c) = pair[k][c];
    }
  }
  patchopengl(walls.to_value(), vertices(X, Y, Z), hs33);
  // The walls are filled even while SolidShadows is 0; the flag only decides whether they show.
  hg::set(hs33, {{"FaceAlpha", getappdata1(hfig, "SolidShadowsAlpha")},
                 {"FaceColor", getappdata1(hfig, "SolidShadowsColor")},
                 {"Visible", appnumber(hfig, "SolidShadows") != 0 ? "on" : "off"}});

  drawtarget(ax, p0);
  axistight(ax);
  // Reached only once the map is drawn, so a refused call leaves the flag as it was.
  hg::setappdata(hfig, "ComputeVisibility", rt::Value(1.0));
  updatetitle3d(hfig);
}

void leavevisibility3d(hg::Handle hfig) {
  if (!hg::ishandle(hfig) || appnumber(hfig, "ComputeVisibility") == 0) return;
  deletetarget(appnumber(hfig, "axes3D"));
  // Must come before updateshadows3d, which in visibility mode would redraw the map instead of the
  // sun shadows.
  hg::setappdata(hfig, "ComputeVisibility", rt::Value(0.0));
  // The map may have hidden the walls. Sun shadows are never hidden, only emptied: both
  // patches are shown again, and the window's own Shadow3D and SolidShadows decide, now and
  // at every later "s", "w" or animation step, what they hold.
  hg::set(handleof(hfig, "shadows3D"), "Visible", "on");
  hg::set(handleof(hfig, "Solidshadows3D"), "Visible", "on");
  updateshadows3d(hfig);
  updatetitle3d(hfig);
}

}  // namespace gn
