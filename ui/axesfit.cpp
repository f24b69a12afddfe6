#include "ui/axesfit.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

namespace {

// Image pixels are centred on their coordinates: the picture reaches half a pixel beyond.
hg::Bounds imagebounds(hg::Handle h) {
  hg::Bounds b = hg::data_bounds(h);
  if (b.empty()) return b;
  const rt::Value c = hg::get(h, "CData");
  const double nx = static_cast<double>(c.cols()), ny = static_cast<double>(c.rows());
  const double hx = nx > 1 ? (b.hi.x - b.lo.x) / (nx - 1) / 2 : 0.5;
  const double hy = ny > 1 ? (b.hi.y - b.lo.y) / (ny - 1) / 2 : 0.5;
  b.lo.x -= hx, b.hi.x += hx, b.lo.y -= hy, b.hi.y += hy;
  return b;
}

bool hasdepth(hg::Handle h, const std::string& type) {
  if (type == "patch") return hg::get(h, "Vertices").cols() > 2;
  if (type == "surface" || type == "line") return !hg::get(h, "ZData").isempty();
  return type == "text";
}

void setlimits(hg::Handle ax, const char* prop, double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  if (lo == hi) lo -= 1, hi += 1;
  const double c = (lo + hi) / 2, half = (hi - lo) / 2 * 1.01;
  hg::set(ax, prop, rt::Value::row({c - half, c + half}));
}

struct Strengths {
  double ambient, diffuse, specular, exponent, reflectance;
};

std::optional<Strengths> model(const std::string& name) {
  if (name == "standard") return Strengths{0.3, 0.6, 0.9, 10, 1.0};
  if (name == "dull") return Strengths{0.3, 0.8, 0, 10, 1.0};
  if (name == "shiny") return Strengths{0.3, 0.6, 0.9, 20, 1.0};
  if (name == "metal") return Strengths{0.3, 0.3, 1.0, 25, 0.5};
  return std::nullopt;
}

void apply(hg::Handle h, const Strengths& s) {
  hg::set(h, {{"AmbientStrength", s.ambient},
              {"DiffuseStrength", s.diffuse},
              {"SpecularStrength", s.specular},
              {"SpecularExponent", s.exponent},
              {"SpecularColorReflectance", s.reflectance}});
}

}  // namespace

void axistight(hg::Handle ax) {
  if (!hg::ishandle(ax)) return;
  hg::Bounds b;
  bool depth = false;
  for (hg::Handle h : hg::children(ax)) {  // not the labels, which have no data
    const std::string type = hg::type_of(h);
    b.add(type == "image" ? imagebounds(h) : hg::kept_data_bounds(h));
    depth = depth || hasdepth(h, type);
  }
  if (b.empty()) return;
  setlimits(ax, "XLim", b.lo.x, b.hi.x);
  setlimits(ax, "YLim", b.lo.y, b.hi.y);
  if (depth) setlimits(ax, "ZLim", b.lo.z, b.hi.z);
}

void illuminationmodele3d(hg::Handle hfig, hg::Handle h) {
  const rt::Value name = hg::getappdata(hfig, "IlluminationModele3D");
  if (!name.is_char()) return;
  if (const std::optional<Strengths> s = model(name.str())) apply(h, *s);
}

void illuminationmodele3d(hg::Handle hfig, const std::string& material) {
  hg::setappdata(hfig, "IlluminationModele3D", rt::Value(material));
  const std::optional<Strengths> s = model(material);
  const rt::Value ax = hg::getappdata(hfig, "axes3D");
  if (!s || ax.numel() != 1 || !hg::ishandle(ax.scalar())) return;
  for (const char* kind : {"Hpanel", "Vpanel", "Prism", "Spanel", "STL"})
    for (hg::Handle h : hg::findobj(ax.scalar(), {{"Tag", rt::Value(kind)}})) apply(h, *s);
  // The solid shadows are lit like the objects that cast them.
  const rt::Value handles = hg::getappdata(hfig, "handles");
  if (!handles.is_struct() || handles.numel() != 1) return;
  for (const char* field : {"Solidshadows3D", "SSolidshadows3D"})
    if (handles.has_field(field) && hg::ishandle(handles.field(field)))
      apply(handles.field(field).scalar(), *s);
}

void illuminationmodele3d(hg::Handle hfig) {
  static const char* const order[] = {"standard", "dull", "shiny", "metal"};
  const rt::Value now = hg::getappdata(hfig, "IlluminationModele3D");
  const std::string name = now.is_char() ? now.str() : std::string();
  std::size_t next = 4;
  for (std::size_t i = 0; i < 4; ++i)
    if (name == order[i]) next = (i + 1) % 4;
  if (next == 4) return;  // a name it does not know: nothing changes, nothing is said
  std::printf(" 3D model illumination: %s\n", order[next]);
  std::fflush(stdout);
  illuminationmodele3d(hfig, order[next]);
}

}  // namespace gn
