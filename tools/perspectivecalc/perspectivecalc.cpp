#include "tools/perspectivecalc/perspectivecalc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gn::perspectivecalc {

using tools::Vec3;

namespace {

constexpr double kOutside = 1e-6;

double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 scaled(const Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}

// A face row: three 1-based vertex numbers and the source face; removed faces have 0 first.
using Face = std::array<std::int32_t, 4>;

class Clipper {
 public:
  Clipper(std::vector<Vec3>& v, std::vector<Face>& f) : v_(v), f_(f) {}

  // One pass over the faces present at its start (faces it creates wait for the next pass).
  void pass(const Vec3& n, bool drop_behind) {
    const std::size_t count = f_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (f_[i][0] == 0) continue;
      const std::int32_t k[3] = {f_[i][0], f_[i][1], f_[i][2]};
      if (drop_behind && at(k[0]).y < 0 && at(k[1]).y < 0 && at(k[2]).y < 0) {
        f_[i][0] = 0;
        continue;
      }
      const bool out[3] = {dot(n, at(k[0])) > kOutside, dot(n, at(k[1])) > kOutside,
                           dot(n, at(k[2])) > kOutside};
      const int nout = out[0] + out[1] + out[2];
      if (nout == 0) continue;
      if (nout == 3) {
        f_[i][0] = 0;
        continue;
      }
      split(i, k, out, n);
    }
  }

 private:
  const Vec3& at(std::int32_t k) const { return v_[static_cast<std::size_t>(k - 1)]; }

  // Appends the crossing of edge a-b with the plane n . p = 0; returns its number.
  std::int32_t crossing(std::int32_t a, std::int32_t b, const Vec3& n) {
    const Vec3 pa = at(a), pb = at(b);
    const Vec3 d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
    const double t = -dot(n, pa) / dot(n, d);
    v_.push_back({pa.x + t * d.x, pa.y + t * d.y, pa.z + t * d.z});
    return static_cast<std::int32_t>(v_.size());
  }

  void split(std::size_t i, const std::int32_t k[3], const bool out[3], const Vec3& n) {
    const std::int32_t src = f_[i][3];
    const auto [k1, k2, k3] = std::array{k[0], k[1], k[2]};
    if (out[0] && !out[1] && !out[2]) {
      const std::int32_t p12 = crossing(k1, k2, n), p31 = crossing(k3, k1, n);
      f_[i] = {p12, k2, k3, src};
      f_.push_back({p12, k3, p31, src});
    } else if (out[1] && !out[0] && !out[2]) {
      const std::int32_t p12 = crossing(k1, k2, n), p23 = crossing(k2, k3, n);
      f_[i] = {k1, p12, k3, src};
      f_.push_back({p12, p23, k3, src});
    } else if (out[2] && !out[0] && !out[1]) {
      const std::int32_t p23 = crossing(k2, k3, n), p31 = crossing(k3, k1, n);
      f_[i] = {k1, k2, p23, src};
      f_.push_back({p23, p31, k1, src});
    } else if (!out[2]) {  // k1 and k2 outside
      const std::int32_t p31 = crossing(k3, k1, n), p23 = crossing(k2, k3, n);
      f_[i] = {p31, p23, k3, src};
    } else if (!out[0]) {  // k2 and k3 outside
      const std::int32_t p12 = crossing(k1, k2, n), p31 = crossing(k3, k1, n);
      f_[i] = {k1, p12, p31, src};
    } else {  // k1 and k3 outside
      const std::int32_t p12 = crossing(k1, k2, n), p23 = crossing(k2, k3, n);
      f_[i] = {p12, k2, p23, src};
    }
  }

  std::vector<Vec3>& v_;
  std::vector<Face>& f_;
};

}  // namespace

Frame camera_frame(const Vec3& d) {
  Frame f;
  f.forward = d;
  const double len = std::hypot(d.y, d.x);
  f.right = len < 1e-10 ? Vec3{1, 0, 0} : Vec3{d.y / len, -d.x / len, 0};
  const Vec3 u = cross(f.right, d);
  f.up = scaled(u, 1 / std::sqrt(dot(u, u)));
  return f;
}

bool has_camera_frame(const Vec3& direction) {
  const Frame f = camera_frame(direction);
  return std::isfinite(dot(f.right, f.right) + dot(f.up, f.up));
}

double horizon_ordinate(const Frame& frame) {
  constexpr double kLimit = std::numbers::pi / 2 - 1e-10;
  const double e = std::clamp(std::acos(std::clamp(frame.up.z, -1.0, 1.0)), -kLimit, kLimit);
  const double h = std::tan(e);
  return frame.forward.z > 0 ? -h : h;
}

Perspective compute(std::span<const std::int32_t> faces, std::span<const double> vertices,
                    const View& view, bool camera3d) {
  const Frame fr = camera_frame(view.direction);
  std::vector<Vec3> v;
  v.reserve(vertices.size() / 3);
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    const Vec3 w{vertices[i] - view.point.x, vertices[i + 1] - view.point.y,
                 vertices[i + 2] - view.point.z};
    v.push_back({dot(fr.right, w), dot(fr.forward, w), dot(fr.up, w)});
  }
  std::vector<Face> f;
  f.reserve(faces.size() / 3);
  for (std::size_t i = 0; i + 2 < faces.size(); i += 3)
    f.push_back({faces[i], faces[i + 1], faces[i + 2], static_cast<std::int32_t>(i / 3 + 1)});

  // Side planes of the pyramid in camera coordinates (right, forward, up).
  const double s = std::sin(view.angle / 2), c = std::cos(view.angle / 2);
  Clipper clip(v, f);
  clip.pass({c, -s, 0}, true);
  clip.pass({-c, -s, 0}, false);
  clip.pass({0, -s, c}, false);
  clip.pass({0, -s, -c}, false);

  Perspective out;
  out.horizon = horizon_ordinate(fr);
  out.vertices.reserve(3 * v.size());
  for (const Vec3& w : v) {
    if (camera3d) {
      out.vertices.insert(out.vertices.end(), {w.x, w.y, w.z});
      continue;
    }
    const double r = std::sqrt(dot(w, w));
    // At or behind the view point there is no picture position; such vertices belong to
    // no face (or lie at the apex), so they are written at the picture centre. So are those
    // so close to the view point's plane that the division overflows.
    const double a = w.x / w.y, b = w.z / w.y;
    if (w.y > 0 && std::isfinite(a) && std::isfinite(b))
      out.vertices.insert(out.vertices.end(), {a, b, -r});
    else
      out.vertices.insert(out.vertices.end(), {0.0, 0.0, -r});
  }
  for (const Face& face : f)
    if (face[0] != 0) out.faces.insert(out.faces.end(), face.begin(), face.end());
  return out;
}

}  // namespace gn::perspectivecalc
