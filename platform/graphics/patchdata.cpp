// A patch's two views of its geometry and colours: faces, vertices and FaceVertexCData, or
// one column of XData, YData, ZData and CData per face. Setting either view updates the
// other, as the platform does, so that the program may edit whichever it likes and the
// renderer reads one.
#include <cmath>
#include <limits>

#include "platform/graphics/internal.hpp"

namespace hg::detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool same_shape(const rt::Value& a, const rt::Value& b) {
  return a.dims() == b.dims();
}

// XData/YData/ZData (m corners x n faces) -> Vertices (m*n x 2 or 3), Faces (n x m).
void from_columns(Object& o) {
  const rt::Value X = value_of(o, "XData"), Y = value_of(o, "YData"), Z = value_of(o, "ZData");
  if (X.isempty() || !same_shape(X, Y) || (!Z.isempty() && !same_shape(X, Z))) return;
  if (!X.is_numeric() || !Y.is_numeric()) return;
  const std::size_t m = X.rows(), n = X.cols(), count = m * n;
  const std::size_t dims = Z.isempty() ? 2 : 3;
  std::vector<double> v(count * dims);
  for (std::size_t k = 0; k < count; ++k) {
    v[k] = X[k];
    v[k + count] = Y[k];
    if (dims == 3) v[k + 2 * count] = Z[k];
  }
  std::vector<double> f(count);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) f[j + i * n] = static_cast<double>(j * m + i + 1);
  store(o, "Vertices", rt::Value::matrix(count, dims, v));
  store(o, "Faces", rt::Value::matrix(n, m, f));
}

// Faces (n x m) and Vertices -> XData/YData/ZData (m x n); NaN where a face has fewer corners.
void from_faces(Object& o) {
  const rt::Value F = value_of(o, "Faces"), V = value_of(o, "Vertices");
  if (F.isempty() || V.isempty() || V.cols() < 2 || !F.is_numeric() || !V.is_numeric()) return;
  const std::size_t n = F.rows(), m = F.cols(), nv = V.rows();
  const bool has_z = V.cols() >= 3;
  std::vector<double> x(m * n, kNaN), y(m * n, kNaN), z(has_z ? m * n : 0, kNaN);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      const double idx = F.at(j, i);
      if (!(idx >= 1 && idx <= static_cast<double>(nv))) continue;
      const auto r = static_cast<std::size_t>(idx) - 1;
      x[i + j * m] = V.at(r, 0);
      y[i + j * m] = V.at(r, 1);
      if (has_z) z[i + j * m] = V.at(r, 2);
    }
  store(o, "XData", rt::Value::matrix(m, n, x));
  store(o, "YData", rt::Value::matrix(m, n, y));
  store(o, "ZData", has_z ? rt::Value::matrix(m, n, z) : rt::Value());
}

// CData (per face: 1 x n; per corner: m x n; true colours with a third dimension of 3) ->
// FaceVertexCData (one row per face, or one per vertex through the faces).
void colors_from_cdata(Object& o) {
  const rt::Value C = value_of(o, "CData"), F = value_of(o, "Faces"), V = value_of(o, "Vertices");
  if (!C.is_numeric() || C.isempty()) {
    store(o, "FaceVertexCData", rt::Value());
    return;
  }
  const std::size_t channels = C.ndims() >= 3 ? C.dims()[2] : 1;
  const std::size_t rows = C.rows(), cols = C.dims()[1];
  if (C.numel() == channels) {  // one colour for the whole patch
    store(o, "FaceVertexCData", rt::Value::matrix(1, channels, C.to_doubles()));
    return;
  }
  if (F.isempty() || V.isempty()) return;
  const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows();
  if (rows == 1 && cols == nf) {  // one colour per face
    std::vector<double> out(nf * channels);
    for (std::size_t j = 0; j < nf; ++j)
      for (std::size_t c = 0; c < channels; ++c) out[j + c * nf] = C[j + c * cols];
    store(o, "FaceVertexCData", rt::Value::matrix(nf, channels, out));
    return;
  }
  if (rows != m || cols != nf) return;
  std::vector<double> out(nv * channels, kNaN);  // one colour per vertex
  for (std::size_t j = 0; j < nf; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      const double idx = F.at(j, i);
      if (!(idx >= 1 && idx <= static_cast<double>(nv))) continue;
      const auto r = static_cast<std::size_t>(idx) - 1;
      for (std::size_t c = 0; c < channels; ++c) out[r + c * nv] = C[i + j * m + c * m * nf];
    }
  store(o, "FaceVertexCData", rt::Value::matrix(nv, channels, out));
}

// FaceVertexCData -> CData, the inverse of the above.
void cdata_from_colors(Object& o) {
  const rt::Value D = value_of(o, "FaceVertexCData"), F = value_of(o, "Faces"),
                  V = value_of(o, "Vertices");
  if (!D.is_numeric() || D.isempty()) {
    store(o, "CData", rt::Value());
    return;
  }
  const std::size_t channels = D.cols(), rows = D.rows();
  auto shaped = [&](std::size_t r, std::size_t c, std::vector<double> v) {
    return channels == 1 ? rt::Value::matrix(r, c, v) : rt::Value::array({r, c, channels}, v);
  };
  if (rows == 1) {
    store(o, "CData", shaped(1, 1, D.to_doubles()));
    return;
  }
  if (F.isempty() || V.isempty()) return;
  const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows();
  if (rows == nv) {
    std::vector<double> out(m * nf * channels, kNaN);
    for (std::size_t j = 0; j < nf; ++j)
      for (std::size_t i = 0; i < m; ++i) {
        const double idx = F.at(j, i);
        if (!(idx >= 1 && idx <= static_cast<double>(nv))) continue;
        const auto r = static_cast<std::size_t>(idx) - 1;
        for (std::size_t c = 0; c < channels; ++c) out[i + j * m + c * m * nf] = D[r + c * nv];
      }
    store(o, "CData", shaped(m, nf, out));
  } else if (rows == nf) {
    store(o, "CData", shaped(1, nf, D.to_doubles()));
  }
}

}  // namespace

void sync_patch(Object& o, std::string_view changed) {
  if (changed == "XData" || changed == "YData" || changed == "ZData")
    from_columns(o);
  else if (changed == "Faces" || changed == "Vertices")
    from_faces(o);
  else if (changed == "CData")
    colors_from_cdata(o);
  else if (changed == "FaceVertexCData")
    cdata_from_colors(o);
}

}  // namespace hg::detail
