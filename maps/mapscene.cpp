/*
 * Gathers a window's triangles and the map points into a MapScene, turns them in place and writes
 * them as rows of three. mapscene fills the record; northturn and rotatecm then change its
 * coordinates directly. northturn turns norma but not M, so it has to come before rotatecm, which
 * builds M from norma. rotatecm also drops faces, so scenecounts must be taken after it to match
 * what writescene writes.
 */
#include "maps/mapscene.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "ui/appdata.hpp"

namespace gn {

namespace {

// Rows of the face table that indifa does not name, in their order.
rt::Matrix keptfaces(const rt::Matrix& faces, const rt::Value& indifa) {
  std::set<std::size_t> drop;
  // Repeats collapse in the set and fractions are ignored: [2 2 2.5] drops row 1, counted from 0,
  // alone.
  for (double f : indifa.to_doubles())
    if (f >= 1 && f <= double(faces.rows) && f == std::floor(f)) drop.insert(std::size_t(f) - 1);
  if (drop.empty()) return faces;
  std::vector<std::size_t> keep;
  for (std::size_t i = 0; i < faces.rows; ++i)
    if (!drop.count(i)) keep.push_back(i);
  return faces.rows_of(keep);
}

// [x y z] times the matrix whose columns are M (column-major 3 x 3).
void turn(const std::array<double, 9>& M, double& x, double& y, double& z) {
  const double a = x, b = y, c = z;
  x = a * M[0] + b * M[1] + c * M[2];
  y = a * M[3] + b * M[4] + c * M[5];
  z = a * M[6] + b * M[7] + c * M[8];
}

void turnall(const std::array<double, 9>& M, std::vector<double>& X, std::vector<double>& Y,
             std::vector<double>& Z) {
  for (std::size_t i = 0; i < X.size(); ++i) turn(M, X[i], Y[i], Z[i]);
}

}  // namespace

MapScene mapscene(hg::Handle hhel, const std::vector<double>& X, const std::vector<double>& Y,
                  const std::vector<double>& Z, const rt::Value& indifa,
                  const std::vector<double>& norma) {
  MapScene s;
  s.object = !indifa.isempty();
  s.faces = rt::Matrix::from_value(getappdata1(hhel, "Faces"));
  if (s.faces.empty()) s.faces = rt::Matrix(0, 3);
  s.X = getappdata1(hhel, "X").to_doubles();
  s.Y = getappdata1(hhel, "Y").to_doubles();
  s.Z = getappdata1(hhel, "Z").to_doubles();
  s.PX = X;
  s.PY = Y;
  s.PZ = Z;
  if (s.object) {
    s.faces = keptfaces(s.faces, indifa);
    if (norma.size() == 3) s.norma = {norma[0], norma[1], norma[2]};
  }
  return s;
}

void rotatecm(MapScene& s) {
  const auto [nx, ny, nz] = s.norma;
  std::array<double, 3> ax{-ny, nx, 0};
  double l = std::hypot(ax[0], ax[1]);
  // A nearly vertical normal gives no usable horizontal direction, and dividing by so small an l
  // would blow up rounding noise.
  if (l < 1e-6) ax = {1, 0, 0}, l = 1;
  for (double& c : ax) c /= l;
  // For a wall with normal (0, -1, 0), ax is (1, 0, 0) and ay comes out as (0, 0, 1), pointing up.
  std::array<double, 3> ay{ny * ax[2] - nz * ax[1], nz * ax[0] - nx * ax[2],
                           nx * ax[1] - ny * ax[0]};
  const double ly = std::sqrt(ay[0] * ay[0] + ay[1] * ay[1] + ay[2] * ay[2]);
  if (ly > 0)
    for (double& c : ay) c /= ly;
  s.M = {ax[0], ax[1], ax[2], ay[0], ay[1], ay[2], nx, ny, nz};
  turnall(s.M, s.X, s.Y, s.Z);
  turnall(s.M, s.PX, s.PY, s.PZ);
  // Without points there is no highest one: the scene is turned, but no height is shifted and no
  // face dropped.
  if (s.PZ.empty()) return;
  // Scene and points drop by the same amount: points at heights 2 and 5 go to -3 and 0, a vertex
  // at 6 to 1.
  const double z0 = *std::max_element(s.PZ.begin(), s.PZ.end());
  for (double& z : s.PZ) z -= z0;
  for (double& z : s.Z) z -= z0;
  std::vector<std::size_t> keep;
  for (std::size_t i = 0; i < s.faces.rows; ++i)
    for (std::size_t c = 0; c < 3; ++c) {
      const double v = s.faces(i, c);
      if (v >= 1 && v <= double(s.Z.size()) && s.Z[std::size_t(v) - 1] > 0) {
        // One vertex above is enough; without the break a face with two of them would be listed
        // twice.
        keep.push_back(i);
        break;
      }
    }
  s.faces = s.faces.rows_of(keep);
  if (s.faces.empty()) s.faces = rt::Matrix(0, 3);
}

void northturn(MapScene& s, double northangle) {
  if (northangle == 0) return;
  const double a = northangle / 180 * M_PI, c = std::cos(a), n = std::sin(a);
  const auto rotate = [&](double& x, double& y) {
    // The old x is still needed for y; at 90 degrees (1, 0) goes to (0, 1).
    const double x0 = x;
    x = x0 * c - y * n;
    y = x0 * n + y * c;
  };
  for (std::size_t i = 0; i < s.X.size(); ++i) rotate(s.X[i], s.Y[i]);
  for (std::size_t i = 0; i < s.PX.size(); ++i) rotate(s.PX[i], s.PY[i]);
  rotate(s.norma[0], s.norma[1]);
}

std::vector<std::int32_t> scenecounts(const MapScene& s) {
  return {std::int32_t(s.X.size()), std::int32_t(s.faces.rows), std::int32_t(s.PX.size())};
}

void writescene(tools::LeWriter& out, const MapScene& s) {
  std::vector<std::int32_t> f(3 * s.faces.rows);
  for (std::size_t i = 0; i < s.faces.rows; ++i)
    for (std::size_t c = 0; c < 3; ++c) f[3 * i + c] = std::int32_t(s.faces(i, c));
  out.write_int32s(f);
  const auto rows = [&](const std::vector<double>& a, const std::vector<double>& b,
                        const std::vector<double>& c) {
    // Sized by the first column, so b and c must be at least as long as a.
    std::vector<double> v(3 * a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      v[3 * i] = a[i], v[3 * i + 1] = b[i], v[3 * i + 2] = c[i];
    out.write_real8s(v);
  };
  rows(s.X, s.Y, s.Z);
  rows(s.PX, s.PY, s.PZ);
}

}  // namespace gn
