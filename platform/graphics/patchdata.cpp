// A patch's two views of its geometry and colours: faces, vertices and FaceVertexCData, or
// one column of XData, YData, ZData and CData per face. Setting either view updates the
// other, as the platform does, so that the program may edit whichever it likes and the
// renderer reads one. The other view is derived when it is first read: a patch whose
// vertices change on every step of a drag does not rebuild its columns each time.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

#include "platform/graphics/internal.hpp"

namespace hg::detail {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool same_shape(const rt::Value& a, const rt::Value& b) {
  return a.dims() == b.dims();
}

// Stores a derived value: the change was announced when the value it comes from was set.
void put(Object& o, const char* name, rt::Value v) {
  o.store(o.info().index(name), std::move(v));
}

// Calls visit(j, i, r) for corner i of face j naming vertex r (0-based); corners that name
// no vertex are passed over.
template <typename Visit>
void for_each_corner(const rt::Value& F, std::size_t nv, Visit visit) {
  const std::size_t nf = F.rows(), m = F.cols();
  for (std::size_t j = 0; j < nf; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      const double idx = F.at(j, i);
      if (!(idx >= 1 && idx <= static_cast<double>(nv))) continue;
      visit(j, i, static_cast<std::size_t>(idx) - 1);
    }
}

// The inputs of a derivation as they were when a property was set.
struct Inputs {
  rt::Value a, b, c;
};

bool columns_usable(const Inputs& in) {
  const rt::Value &X = in.a, &Y = in.b, &Z = in.c;
  return !X.isempty() && same_shape(X, Y) && (Z.isempty() || same_shape(X, Z)) &&
         X.is_numeric() && Y.is_numeric();
}

// XData/YData/ZData (m corners x n faces) -> Vertices (m*n x 2 or 3), Faces (n x m).
void from_columns(Object& o, const Inputs& in) {
  const rt::Value &X = in.a, &Y = in.b, &Z = in.c;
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
  put(o, "Vertices", rt::Value::matrix(count, dims, v));
  put(o, "Faces", rt::Value::matrix(n, m, f));
}

// No corner at all: columns without x or y, or faces or vertices emptied. Such a patch has
// nothing to draw, in either view: the geometry it had before does not linger in the other.
bool columns_empty(const Inputs& in) { return in.a.isempty() && in.b.isempty(); }
bool faces_empty(const Inputs& in) { return in.a.isempty() || in.b.isempty(); }

void no_faces(Object& o, const Inputs&) {
  put(o, "Vertices", rt::Value());
  put(o, "Faces", rt::Value());
}

void no_columns(Object& o, const Inputs&) {
  for (const char* name : {"XData", "YData", "ZData"}) put(o, name, rt::Value());
}

bool faces_usable(const Inputs& in) {
  const rt::Value &F = in.a, &V = in.b;
  return !F.isempty() && !V.isempty() && V.cols() >= 2 && F.is_numeric() && V.is_numeric();
}

// Faces (n x m) and Vertices -> XData/YData/ZData (m x n); NaN where a face has fewer corners.
void from_faces(Object& o, const Inputs& in) {
  const rt::Value &F = in.a, &V = in.b;
  const std::size_t n = F.rows(), m = F.cols(), nv = V.rows();
  const bool has_z = V.cols() >= 3;
  std::vector<double> x(m * n, kNaN), y(m * n, kNaN), z(has_z ? m * n : 0, kNaN);
  for_each_corner(F, nv, [&](std::size_t j, std::size_t i, std::size_t r) {
    x[i + j * m] = V.at(r, 0);
    y[i + j * m] = V.at(r, 1);
    if (has_z) z[i + j * m] = V.at(r, 2);
  });
  put(o, "XData", rt::Value::matrix(m, n, x));
  put(o, "YData", rt::Value::matrix(m, n, y));
  put(o, "ZData", has_z ? rt::Value::matrix(m, n, z) : rt::Value());
}

// How colour data relates to the faces: nothing usable, empty, one colour for the whole
// patch, one per face, or one per corner of every face (CData) / per vertex (FaceVertexCData).
enum class ColorShape { Unusable, Empty, One, PerFace, PerPoint };

std::size_t channels_of_cdata(const rt::Value& C) {
  return C.ndims() >= 3 ? C.dims()[2] : 1;
}

// CData (per face: 1 x n; per corner: m x n; true colours with a third dimension of 3).
ColorShape cdata_shape(const Inputs& in) {
  const rt::Value &C = in.a, &F = in.b, &V = in.c;
  if (!C.is_numeric() || C.isempty()) return ColorShape::Empty;
  if (C.numel() == channels_of_cdata(C)) return ColorShape::One;
  if (F.isempty() || V.isempty()) return ColorShape::Unusable;
  const std::size_t rows = C.rows(), cols = C.dims()[1];
  if (rows == 1 && cols == F.rows()) return ColorShape::PerFace;
  if (rows == F.cols() && cols == F.rows()) return ColorShape::PerPoint;
  return ColorShape::Unusable;
}

// FaceVertexCData (one row for all, one per vertex or one per face).
ColorShape fvc_shape(const Inputs& in) {
  const rt::Value &D = in.a, &F = in.b, &V = in.c;
  if (!D.is_numeric() || D.isempty()) return ColorShape::Empty;
  if (D.rows() == 1) return ColorShape::One;
  if (F.isempty() || V.isempty()) return ColorShape::Unusable;
  if (D.rows() == V.rows()) return ColorShape::PerPoint;
  if (D.rows() == F.rows()) return ColorShape::PerFace;
  return ColorShape::Unusable;
}

// CData -> FaceVertexCData (one row per face, or one per vertex through the faces).
void colors_from_cdata(Object& o, const Inputs& in) {
  const rt::Value &C = in.a, &F = in.b, &V = in.c;
  const std::size_t channels = channels_of_cdata(C);
  switch (cdata_shape(in)) {
    case ColorShape::Unusable:
      return;
    case ColorShape::Empty:
      return put(o, "FaceVertexCData", rt::Value());
    case ColorShape::One:
      return put(o, "FaceVertexCData", rt::Value::matrix(1, channels, C.to_doubles()));
    case ColorShape::PerFace: {
      const std::size_t nf = F.rows(), cols = C.dims()[1];
      std::vector<double> out(nf * channels);
      for (std::size_t j = 0; j < nf; ++j)
        for (std::size_t c = 0; c < channels; ++c) out[j + c * nf] = C[j + c * cols];
      return put(o, "FaceVertexCData", rt::Value::matrix(nf, channels, out));
    }
    case ColorShape::PerPoint: {
      const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows();
      std::vector<double> out(nv * channels, kNaN);
      for_each_corner(F, nv, [&](std::size_t j, std::size_t i, std::size_t r) {
        for (std::size_t c = 0; c < channels; ++c) out[r + c * nv] = C[i + j * m + c * m * nf];
      });
      return put(o, "FaceVertexCData", rt::Value::matrix(nv, channels, out));
    }
  }
}

// FaceVertexCData -> CData, the inverse of the above.
void cdata_from_colors(Object& o, const Inputs& in) {
  const rt::Value &D = in.a, &F = in.b, &V = in.c;
  const std::size_t channels = D.cols();
  auto shaped = [&](std::size_t r, std::size_t c, std::vector<double> v) {
    return channels == 1 ? rt::Value::matrix(r, c, v) : rt::Value::array({r, c, channels}, v);
  };
  switch (fvc_shape(in)) {
    case ColorShape::Unusable:
      return;
    case ColorShape::Empty:
      return put(o, "CData", rt::Value());
    case ColorShape::One:
      return put(o, "CData", shaped(1, 1, D.to_doubles()));
    case ColorShape::PerFace:
      return put(o, "CData", shaped(1, F.rows(), D.to_doubles()));
    case ColorShape::PerPoint: {
      const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows();
      std::vector<double> out(m * nf * channels, kNaN);
      for_each_corner(F, nv, [&](std::size_t j, std::size_t i, std::size_t r) {
        for (std::size_t c = 0; c < channels; ++c) out[i + j * m + c * m * nf] = D[r + c * nv];
      });
      return put(o, "CData", shaped(m, nf, out));
    }
  }
}

// One view derived from the other, when first read.
class PatchDerivation : public Derivation {
 public:
  using Fill = void (*)(Object&, const Inputs&);
  PatchDerivation(Fill fill, Inputs in, std::vector<int> writes)
      : Derivation(std::move(writes)), fill_(fill), in_(std::move(in)) {}
  void apply(Object& o) const override { fill_(o, in_); }

 private:
  Fill fill_;
  Inputs in_;
};

// Defers `fill` of the properties `names`, telling the observers of their change now.
void derive_later(Object& o, PatchDerivation::Fill fill, Inputs in,
                  std::initializer_list<const char*> names) {
  std::vector<int> writes;
  for (const char* n : names) writes.push_back(o.info().index(n));
  o.defer(std::make_shared<PatchDerivation>(fill, std::move(in), writes), writes.front());
  for (const char* n : names) notify_changed(o, n);
}

}  // namespace

void sync_patch(Object& o, std::string_view changed) {
  if (changed == "XData" || changed == "YData" || changed == "ZData") {
    Inputs in{value_of(o, "XData"), value_of(o, "YData"), value_of(o, "ZData")};
    if (columns_usable(in)) derive_later(o, from_columns, std::move(in), {"Vertices", "Faces"});
    else if (columns_empty(in)) derive_later(o, no_faces, std::move(in), {"Vertices", "Faces"});
  } else if (changed == "Faces" || changed == "Vertices") {
    Inputs in{value_of(o, "Faces"), value_of(o, "Vertices"), rt::Value()};
    if (faces_usable(in)) derive_later(o, from_faces, std::move(in), {"XData", "YData", "ZData"});
    else if (faces_empty(in)) derive_later(o, no_columns, std::move(in), {"XData", "YData", "ZData"});
  } else if (changed == "CData") {
    Inputs in{value_of(o, "CData"), value_of(o, "Faces"), value_of(o, "Vertices")};
    if (cdata_shape(in) != ColorShape::Unusable)
      derive_later(o, colors_from_cdata, std::move(in), {"FaceVertexCData"});
  } else if (changed == "FaceVertexCData") {
    Inputs in{value_of(o, "FaceVertexCData"), value_of(o, "Faces"), value_of(o, "Vertices")};
    if (fvc_shape(in) != ColorShape::Unusable)
      derive_later(o, cdata_from_colors, std::move(in), {"CData"});
  }
}

}  // namespace hg::detail
