#include "scene/shadowpatches.hpp"

#include <algorithm>
#include <string>

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

rt::Value asdouble(const rt::Value& v) {
  return v.is_double() ? v : rt::Value::array(v.dims(), v.to_doubles());
}

// A table of r x c doubles for patch p's property `key`: the one p showed before its last
// refresh, when nothing else holds it any more, so that each step of a sun drag writes the
// shadows in place instead of in fresh memory that the system must clear; else a new one.
rt::Value spare(hg::Handle p, const char* key, std::size_t r, std::size_t c) {
  const std::string k = std::string("Spare") + key;
  rt::Value v;
  if (hg::isappdata(p, k)) {
    v = hg::getappdata(p, k);
    hg::rmappdata(p, k);
  }
  if (!v.is_double() || v.rows() != r || v.cols() != c) v = rt::Value::zeros({r, c});
  return v;
}

// Shows the faces and vertices on p; what it showed becomes its spare for the next refresh.
void show(hg::Handle p, const ShadowStyle& s, const rt::Value& faces, const rt::Value& vertices) {
  for (const char* key : {"Faces", "Vertices"})
    hg::setappdata(p, std::string("Spare") + key, hg::get(p, key));
  fillorempty(p, s, faces, vertices);
}

}  // namespace

void fillpatch(hg::Handle p, const rt::Value& faces, const rt::Value& vertices,
               const rt::Value& colour, const rt::Value& alpha) {
  hg::set(p, {{"Faces", faces}, {"Vertices", vertices}, {"FaceColor", colour}, {"FaceAlpha", alpha}});
}

void emptypatch(hg::Handle p) {
  const rt::Value none = rt::Value::empty();
  hg::set(p, {{"Faces", none},
              {"Vertices", none},
              {"XData", none},
              {"YData", none},
              {"ZData", none}});
}

void fillorempty(hg::Handle p, const ShadowStyle& s, const rt::Value& faces,
                 const rt::Value& vertices) {
  hg::set(p, {{"FaceColor", s.colour}, {"FaceAlpha", s.alpha}});
  if (faces.isempty())
    emptypatch(p);
  else
    fillpatch(p, faces, vertices, s.colour, s.alpha);
}

void showcast(hg::Handle p, const ShadowStyle& s, const rt::Value& faces, const Points& m,
              const std::array<double, 3>& d, double h, double level) {
  rt::Value v = spare(p, "Vertices", m.n, 3);
  castinto(m, d, h, level, v.mutable_data());
  show(p, s, faces, v);
}

Stored stored(hg::Handle h, const char* x, const char* y, const char* z) {
  Stored s{asdouble(getappdata1(h, x)), asdouble(getappdata1(h, y)), asdouble(getappdata1(h, z)),
           {}};
  const std::size_t n = std::min({s.X.numel(), s.Y.numel(), s.Z.numel()});
  if (n > 0) s.p = {s.X.data(), s.Y.data(), s.Z.data(), n};
  return s;
}

void castground(const Caster& m, const std::array<double, 3>& d, double zground,
                const ShadowStyle& ground, const ShadowStyle& solid, hg::Handle pg,
                hg::Handle ps) {
  if (ground.on)
    showcast(pg, ground, m.faces, m.p, d, 0, zground);
  else
    fillorempty(pg, ground, {}, {});
  if (solid.on) {
    const std::size_t ne = edgecount(m.edges);
    rt::Value v = spare(ps, "Vertices", 2 * m.p.n, 3), f;
    solidvertices(m.p, d, v.mutable_data());
    if (ne > 0) {
      f = spare(ps, "Faces", 2 * ne, 3);
      solidfaces(m.p.n, asdouble(m.edges), f.mutable_data());
    }
    show(ps, solid, f, v);
  } else {
    fillorempty(ps, solid, {}, {});
  }
}

}  // namespace gn
