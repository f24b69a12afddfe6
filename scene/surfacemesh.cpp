/*
 * Lays a plane mesh over selected faces by turning their vertices into a frame aligned with the
 * selection normal, meshing the contour regions in that plane and turning the points back. For a
 * new mesh the face table is first cut down to the vertices it uses and the record filled, then
 * build meshes, draws the plan and 3D patches and stores the record. A stored record is completed
 * and checked instead, and build then leaves its mesh points alone. meshsurfacemesh runs the
 * meshing step by itself, on a record the caller holds, and draws nothing.
 */
#include "scene/surfacemesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh/contours.hpp"
#include "mesh/meshsize.hpp"
#include "mesh/planoutline.hpp"
#include "mesh/polygontriangulation.hpp"
#include "mesh/triangletables.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/objectkinds.hpp"

namespace gn {

namespace {

// Both checkmeshrecord and storerecord receive this list, so a key added here concerns records
// read back as well as new meshes.
const std::vector<std::string> kKeys{"type",
                                     "map",
                                     "nom",
                                     "polygone",
                                     "tri0",
                                     "vertices0",
                                     "norma",
                                     "size",
                                     "retrait",
                                     "alpha",
                                     "translation",
                                     "handle3D",
                                     "altitude",
                                     "modes",
                                     "mode",
                                     "centreRotation",
                                     "indiceCentreRotation",
                                     "active",
                                     "visible2D",
                                     "visible3D",
                                     "X",
                                     "Y",
                                     "Z",
                                     "tri",
                                     "tabc",
                                     "Xfr",
                                     "Yfr",
                                     "X2",
                                     "Y2",
                                     "group",
                                     "cdata",
                                     "cdata1",
                                     "cdata2",
                                     "ievol",
                                     "eevol",
                                     "hreal",
                                     "ireal"};

using Vec = std::array<double, 3>;

double dot(const Vec& a, const Vec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Divides without testing the length, so the caller must rule out a zero vector first.
// selectionframe does so for the normal by its throw and for axx by the 1e-6 case.
Vec unit(const Vec& v) {
  const double n = std::sqrt(dot(v, v));
  return {v[0] / n, v[1] / n, v[2] / n};
}

// The selection frame: axz along the normal, axx horizontal across it (x when the normal is
// vertical), axy completing a right-handed frame.
struct Frame {
  Vec axx, axy, axz;
};

// Example: the normal (0,-1,0) of a wall gives axx = (1,0,0) and axy = (0,0,1), so the local axes
// run along the wall and up. The normal (0,0,2) gives axx = (1,0,0) and axy = (0,1,0), the plan
// axes themselves.
Frame selectionframe(const Vec& norma) {
  // The negated comparison also catches NaN. The second test refuses infinite components, and
  // finite ones so large that their squares overflow.
  if (!(std::sqrt(dot(norma, norma)) > 0) || !std::isfinite(dot(norma, norma)))
    throw rt::RuntimeError("A surface measuring mesh needs a selection normal of nonzero length.");
  Frame f;
  f.axz = unit(norma);
  const Vec axx{-f.axz[1], f.axz[0], 0};
  // For a normal this close to vertical the horizontal part is mostly rounding noise, and scaling
  // it to length 1 would give an arbitrary direction.
  f.axx = std::sqrt(dot(axx, axx)) < 1e-6 ? Vec{1, 0, 0} : unit(axx);
  const Vec& a = f.axz;
  const Vec& b = f.axx;
  f.axy = unit({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
  return f;
}

// Coordinates of the vertices in the selection frame.
struct Local {
  std::vector<double> X2, Y2, Z2;
};

// Projects on the three axes without moving the origin. As the axes are orthonormal, summing
// coordinate times axis gives the scene point back, which is what mesh does.
Local localcoordinates(const rt::Matrix& vertices0, const Frame& f) {
  Local l;
  for (std::size_t i = 0; i < vertices0.rows; ++i) {
    const Vec v{vertices0(i, 0), vertices0(i, 1), vertices0(i, 2)};
    l.X2.push_back(dot(v, f.axx));
    l.Y2.push_back(dot(v, f.axy));
    l.Z2.push_back(dot(v, f.axz));
  }
  return l;
}

// Checks only the type and the count; whether the length is usable is decided in selectionframe.
Vec normalof(const rt::Value& v) {
  if (!v.is_numeric() || v.numel() != 3)
    throw rt::RuntimeError("A surface measuring mesh's normal must have 3 values.");
  return {v[0], v[1], v[2]};
}

// The faces renumbered over the vertices they use, taken in increasing order of number.
struct Selection {
  rt::Matrix tri0, vertices0;
};

// Example: the single face (5, 2, 9) uses rows 2, 5 and 9, which become rows 1, 2 and 3 of
// vertices0, and the face becomes (2, 1, 3). Corner order, and so the side the face turns to, is
// kept.
Selection usedvertices(const rt::Matrix& tri, const rt::Matrix& vertices) {
  if (tri.empty() || tri.cols != 3 || vertices.cols != 3)
    throw rt::RuntimeError("A surface measuring mesh needs faces of 3 vertices.");
  std::vector<std::size_t> used;
  for (double v : tri.data) {
    // Tested before the cast to an index, and written so that NaN fails as well as 0, fractions
    // and numbers past the last row.
    if (!(v >= 1 && v <= static_cast<double>(vertices.rows) && v == std::floor(v)))
      throw rt::RuntimeError("A selected face names a missing vertex.");
    used.push_back(static_cast<std::size_t>(v) - 1);
  }
  // The sort has to come first: unique only drops neighbouring duplicates, and lower_bound below
  // needs sorted numbers.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  Selection s{tri, vertices.rows_of(used)};
  for (double& v : s.tri0.data)
    v = static_cast<double>(
        std::lower_bound(used.begin(), used.end(), static_cast<std::size_t>(v) - 1) - used.begin() +
        1);
  return s;
}

// The plane mesh over the regions the contour edges bound, at the highest contour point along
// the normal, back in scene coordinates.
void mesh(rt::Value& rec, const Frame& f, const Local& l, const rt::Matrix& contour) {
  const ContourMesh m = mesh_meshgeneralcontours(contour, l.X2, l.Y2, rec.field("size").scalar(),
                                                 rec.field("retrait").scalar());
  double zmax = -std::numeric_limits<double>::infinity();
  // The contour holds vertex numbers counted from 1. Only contour vertices count here, so an inner
  // vertex that stands higher does not lift the mesh.
  for (double v : contour.data) zmax = std::max(zmax, l.Z2[static_cast<std::size_t>(v) - 1]);
  std::vector<double> X, Y, Z;
  for (std::size_t i = 0; i < m.Xs.size(); ++i) {
    const double a = m.Xs[i], b = m.Ys[i];
    // Undoes the projection of localcoordinates. For a wall of normal (0,-1,0), the local point
    // (a, b) becomes (a, -zmax, b).
    X.push_back(a * f.axx[0] + b * f.axy[0] + zmax * f.axz[0]);
    Y.push_back(a * f.axx[1] + b * f.axy[1] + zmax * f.axz[1]);
    Z.push_back(a * f.axx[2] + b * f.axy[2] + zmax * f.axz[2]);
  }
  setmeshpoints(rec, X, Y, Z, m.tris);
}

// made asks for a new mesh; otherwise X, Y, Z and tri stay as stored, while tabc, X2 and Y2 are
// computed again in both cases. Frame, edge table and mesh come before the first drawing call, so
// a throw from them leaves no patch behind.
hg::Handle build(const MeshDefaults& d, rt::Value rec, bool made) {
  const rt::Matrix tri0 = rt::Matrix::from_value(rec.field("tri0"));
  const rt::Matrix vertices0 = rt::Matrix::from_value(rec.field("vertices0"));
  const Frame f = selectionframe(normalof(rec.field("norma")));
  const rt::Matrix tabc = mesh_edgetabletri(tri0);
  const Local l = localcoordinates(vertices0, f);
  rec.set_field("tabc", tabc.to_value());
  rec.set_field("X2", columnvalue(l.X2));
  rec.set_field("Y2", columnvalue(l.Y2));
  if (made) mesh(rec, f, l, freeedges(tabc));

  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const hg::Handle h2 = planpatch(d.ax2, P, planlevel("Hmesh"), "Smesh", rec.field("nom").str(),
                                  {{"FaceColor", "none"}, {"EdgeColor", d.outline}});
  if (rec.field("visible2D").scalar() == 0) hg::set(h2, "Visible", "off");
  // Needs the plan patch h2, and must precede storerecord so that the stored record holds the 3D
  // handle.
  rec.set_field("handle3D", meshpatch3d(d.ax3, rec, "Smesh", h2, d.outline, false));
  storerecord(h2, rec, kKeys);
  return h2;
}

// usedvertices and selectionframe are called for their exceptions only; their results are dropped
// and computed again where needed.
void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Smesh");
  checkmeshrecord(c, kKeys);
  // The cast of -1 is the largest size_t, which leaves the number of outline points without an
  // upper limit.
  c.points("polygone", 1, static_cast<std::size_t>(-1));
  c.coordinates("vertices0");
  usedvertices(rt::Matrix::from_value(c.key("tri0")), rt::Matrix::from_value(c.key("vertices0")));
  selectionframe(normalof(c.key("norma")));
  c.number("ireal");
}

}  // namespace

// Takes the edge table from the caller and does not read the record's own. The record is written
// at the very end of mesh, so a throw before that leaves it as it was.
void meshsurfacemesh(rt::Value& rec, const rt::Matrix& tabc) {
  const Frame f = selectionframe(normalof(rec.field("norma")));
  const Local l = localcoordinates(rt::Matrix::from_value(rec.field("vertices0")), f);
  mesh(rec, f, l, freeedges(tabc));
}

hg::Handle createsurfacemesh(hg::Handle hfig, hg::Handle hreal, double ireal,
                             const rt::Matrix& tri0, const rt::Matrix& vertices,
                             const std::array<double, 3>& norma, const std::string& namep,
                             double al) {
  const MeshDefaults d = meshdefaults(hfig);
  // Called only to refuse a bad normal before any other work is done.
  selectionframe(norma);
  const Selection s = usedvertices(tri0, vertices);
  const PlanOutline o = frontieresxy(s.tri0, s.vertices0);
  rt::Matrix P(o.Xfr.size(), 2);
  for (std::size_t i = 0; i < P.rows; ++i) P(i, 0) = o.Xfr[i], P(i, 1) = o.Yfr[i];
  rt::Value rec = newmeshrecord("Smesh", namep, P, d.meshContraction, {"move", "rotate", "lift"});
  rec.set_field("tri0", s.tri0.to_value());
  rec.set_field("vertices0", s.vertices0.to_value());
  rec.set_field("Xfr", columnvalue(o.Xfr));
  rec.set_field("Yfr", columnvalue(o.Yfr));
  rec.set_field("norma", rt::Value::row({norma[0], norma[1], norma[2]}));
  rec.set_field("translation", rt::Value::row({0, 0}));
  rec.set_field("altitude", al);
  // computemeshsize receives the record itself, so the geometry fields are set before this call.
  rec.set_field("size", computemeshsize("Smesh", rec).smax);
  rec.set_field("hreal", rt::Value(hreal));
  rec.set_field("ireal", ireal);
  return build(d, rec, true);
}

hg::Handle createsurfacemesh(hg::Handle hfig, const rt::Value& record) {
  const MeshDefaults d = meshdefaults(hfig);
  rt::Value rec = record;
  // The two fields go in as a pair: without eevol, an ievol the record may hold is replaced by 0.
  if (!rec.has_field("eevol")) {
    rec.set_field("ievol", 0.0);
    rec.set_field("eevol", rt::Value());
  }
  rec.set_field("map", rt::Value());
  // Empty values are enough here, because build computes these three again from tri0 and
  // vertices0.
  for (const char* k : {"tabc", "X2", "Y2"}) fillin(rec, k, rt::Value());
  checkrecord(rec);
  return build(d, rec, false);
}

}  // namespace gn
