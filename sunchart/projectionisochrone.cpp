#include "sunchart/projectionisochrone.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "platform/runtime/errors.hpp"
#include "sunchart/isochroneclip.hpp"
#include "sunchart/isochronesubdivision.hpp"

namespace gn {

namespace {

constexpr double pi = std::numbers::pi;

void checkinputs(const std::vector<double>& X, const std::vector<double>& Y,
                 const std::vector<double>& Z, const rt::Matrix& Faces,
                 const rt::Matrix& FaceColors, int nr) {
  if (Y.size() != X.size() || Z.size() != X.size())
    throw rt::RuntimeError("projectionisochrone: X, Y and Z must have the same length.");
  if (X.size() > std::numeric_limits<std::uint32_t>::max())
    throw rt::RuntimeError("projectionisochrone: too many vertices.");
  if (Faces.rows > 0 && Faces.cols != 3)
    throw rt::RuntimeError("projectionisochrone: Faces must have three columns.");
  if (FaceColors.rows != Faces.rows)
    throw rt::RuntimeError("projectionisochrone: FaceColors must have one row per face.");
  const double nv = static_cast<double>(X.size());
  for (double v : Faces.data)
    if (!(v >= 1 && v <= nv && v == std::floor(v)))
      throw rt::RuntimeError("projectionisochrone: vertex number " + std::to_string(v) +
                             " out of range 1.." + std::to_string(X.size()) + ".");
  if (nr < 0) throw rt::RuntimeError("projectionisochrone: nr must be 0 or more.");
}

// Steps from the plan to the equatorial frame: view point at the origin, geographic north
// brought onto +y, then the turn about the east-west axis by the latitude.
EquatorialMesh equatorialmesh(const std::array<double, 3>& P0, double alpha, double alphaN,
                              const std::vector<double>& X, const std::vector<double>& Y,
                              const std::vector<double>& Z, const rt::Matrix& Faces) {
  EquatorialMesh mesh;
  mesh.vertices.resize(X.size());
  const double an = alphaN * pi / 180, can = std::cos(an), san = std::sin(an);
  const double a = alpha * pi / 180, c = std::cos(a), s = std::sin(a);
  for (std::size_t i = 0; i < X.size(); ++i) {
    double x = X[i] - P0[0], y = Y[i] - P0[1];
    const double z = Z[i] - P0[2];
    if (alphaN != 0) {
      const double xr = x * can - y * san;
      y = x * san + y * can;
      x = xr;
    }
    // The row (z, -x, y) times the rows (c, 0, s), (0, 1, 0), (-s, 0, c), term by term, so
    // that the signs of zeros (which decide hour 0 or 24) are those of the product.
    mesh.vertices[i] = {z * c + (-x) * 0.0 + y * (-s), z * 0.0 + (-x) * 1.0 + y * 0.0,
                        z * s + (-x) * 0.0 + y * c};
  }
  const std::size_t nf = Faces.rows;
  mesh.faces.resize(nf);
  mesh.origin.resize(nf);
  for (std::size_t f = 0; f < nf; ++f) {
    for (std::size_t k = 0; k < 3; ++k)
      mesh.faces[f][k] = static_cast<std::uint32_t>(Faces(f, k)) - 1;
    mesh.origin[f] = static_cast<std::uint32_t>(f);
  }
  return mesh;
}

bool anyinband(const EquatorialMesh& mesh, const std::vector<double>& beta) {
  return std::any_of(mesh.faces.begin(), mesh.faces.end(), [&](const auto& face) {
    const FaceExtremes e = faceextremes(face, beta);
    return !(e.bmin >= betamax || e.bmax <= betamin);
  });
}

rt::Matrix colourrows(const rt::Matrix& FaceColors, const std::vector<std::uint32_t>& origin) {
  rt::Matrix m(origin.size(), FaceColors.cols);
  for (std::size_t c = 0; c < FaceColors.cols; ++c)
    for (std::size_t i = 0; i < origin.size(); ++i) m(i, c) = FaceColors(origin[i], c);
  return m;
}

// The day of the rising half-year at which the sun has the declination beta (radians);
// beyond +-23.5 degrees the real part of asin holds it at the solstice.
double dayofdeclination(double beta) {
  const double q = beta * 180 / pi / 23.5;
  const double qc = q > 1 ? 1 : q < -1 ? -1 : q;  // NaN passes through
  return 273.75 + 365 / (2 * pi) * std::asin(qc);
}

}  // namespace

IsochroneMasks projectionisochrone(const std::array<double, 3>& P0, double alpha, double alphaN,
                                   const std::vector<double>& X, const std::vector<double>& Y,
                                   const std::vector<double>& Z, const rt::Matrix& Faces,
                                   const rt::Matrix& FaceColors, int nr) {
  checkinputs(X, Y, Z, Faces, FaceColors, nr);
  IsochroneMasks out;
  EquatorialMesh mesh = equatorialmesh(P0, alpha, alphaN, X, Y, Z, Faces);

  // Only what lies in the band of the sun's declinations can hide it.
  std::vector<double> beta = declinations(mesh.vertices);
  if (removeoutsideband(mesh, beta) == 0) return out;
  clipdeclinationband(mesh, std::move(beta), ClipMode::coarse);

  mesh = subdivideconstantangle(mesh, nr);

  beta = declinations(mesh.vertices);
  if (!anyinband(mesh, beta)) {
    out.fvcd = colourrows(FaceColors, mesh.origin);
    return out;
  }
  removeoutsideband(mesh, beta);
  clipdeclinationband(mesh, std::move(beta), ClipMode::fine);

  // Faces across the midnight seam come back twice, shifted to either side of it; the
  // hours are needed first to count them.
  const std::size_t np = mesh.vertices.size();
  std::vector<double> sigma(np);
  for (std::size_t i = 0; i < np; ++i) {
    const auto& v = mesh.vertices[i];
    const double N = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    sigma[i] = 12 + std::atan2(v[1] / N, v[0] / N) * 12 / pi;
  }
  std::vector<std::size_t> seam;
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const auto& face = mesh.faces[f];
    const double s0 = sigma[face[0]], s1 = sigma[face[1]], s2 = sigma[face[2]];
    if (std::fmax(std::fmax(s0, s1), s2) - std::fmin(std::fmin(s0, s1), s2) > 13) seam.push_back(f);
  }
  const std::size_t nnew = seam.size();
  const std::size_t nout = mesh.faces.size() + nnew;

  // Every vertex is projected, also those no face uses any more.
  out.vertices = rt::Matrix(np + 6 * nnew, 3);
  rt::Matrix& V = out.vertices;
  for (std::size_t i = 0; i < np; ++i) {
    const auto& v = mesh.vertices[i];
    const double N = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    V(i, 0) = sigma[i];
    V(i, 1) = dayofdeclination(std::asin(v[2] / N));
    V(i, 2) = 1 - N;
  }
  std::vector<double>().swap(sigma);
  std::vector<std::array<double, 3>>().swap(mesh.vertices);

  out.faces = rt::Matrix(nout, 3);
  out.fvcd = rt::Matrix(nout, FaceColors.cols);
  std::size_t row = 0;
  auto put = [&](std::uint32_t origin) {
    for (std::size_t c = 0; c < FaceColors.cols; ++c) out.fvcd(row, c) = FaceColors(origin, c);
    ++row;
  };
  for (std::size_t f = 0, next = 0; f < mesh.faces.size(); ++f) {
    if (next < nnew && seam[next] == f) {
      ++next;
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) out.faces(row, k) = mesh.faces[f][k] + 1.0;
    put(mesh.origin[f]);
  }
  for (std::size_t copy = 0; copy < 2; ++copy) {
    const std::size_t base = np + copy * 3 * nnew;
    for (std::size_t i = 0; i < nnew; ++i) {
      const auto& face = mesh.faces[seam[i]];
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t r = base + 3 * i + k;
        double s = V(face[k], 0);
        if (copy == 0 && s >= 12) s -= 24;
        if (copy == 1 && s < 12) s += 24;
        V(r, 0) = s;
        V(r, 1) = V(face[k], 1);
        V(r, 2) = V(face[k], 2);
        out.faces(row, k) = static_cast<double>(r + 1);
      }
      put(mesh.origin[seam[i]]);
    }
  }
  return out;
}

}  // namespace gn
