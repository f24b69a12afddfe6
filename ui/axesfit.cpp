#include "ui/axesfit.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/childwatch.hpp"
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

// What the fit takes from one child (or from a whole axes): its bounds, and whether it has
// depth.
struct ChildFit {
  hg::Bounds b;
  bool depth = false;
  void add(const ChildFit& f) {
    b.add(f.b);
    depth = depth || f.depth;
  }
};

ChildFit childfit(hg::Handle h) {
  const std::string type = hg::type_of(h);
  return {type == "image" ? imagebounds(h) : hg::kept_data_bounds(h), hasdepth(h, type)};
}

// The fit over the children the axes list (not the labels, which have no data).
ChildFit fullfit(hg::Handle ax) {
  ChildFit f;
  for (hg::Handle h : hg::children(ax)) f.add(childfit(h));
  return f;
}

// The fit of each axes fitted, kept with what each child adds, so that a fit after a child
// was added (a new object) measures that child only, and one after a child changed or went
// takes its measure back: each side of the box is the least (or greatest) of the children's
// sides, kept in order, so that no fit reads every child again.
class FitWatch : public hg::ChildWatch {
 public:
  ChildFit fit(hg::Handle ax) {
    Kept& k = keptfor(kept_, ax);
    measure(k);
    // Hidden children are listed then too, and those shown to callbacks only while one
    // runs: the list is read as it stands.
    if (k.callbacks > 0 || hg::get_string(hg::kRoot, "ShowHiddenHandles") == "on")
      return fullfit(ax);
    ChildFit f;
    f.depth = k.deep > 0;
    if (!k.sides[0].empty()) {
      const auto least = [&](std::size_t i) { return *k.sides[i].begin(); };
      const auto greatest = [&](std::size_t i) { return *k.sides[i].rbegin(); };
      f.b.lo = {least(0), least(1), least(2)};
      f.b.hi = {greatest(3), greatest(4), greatest(5)};
    }
    return f;
  }

 private:
  struct Child {
    ChildFit fit;
    bool measured = false, stale = true;
    bool listed = false, callback = false;  // HandleVisibility on / callback
  };
  struct Kept {
    std::unordered_map<hg::Handle, Child> kids;
    std::vector<hg::Handle> stale;
    // The sides of the listed children's boxes: low x, y, z, high x, y, z.
    std::array<std::multiset<double>, 6> sides;
    int deep = 0;  // listed children with depth
    int callbacks = 0;
  };
  // The measure of a listed child added to the kept ones (+1) or taken back (-1).
  static void count(Kept& k, const ChildFit& f, int sign) {
    k.deep += f.depth ? sign : 0;
    if (f.b.empty()) return;
    const std::array<double, 6> v{f.b.lo.x, f.b.lo.y, f.b.lo.z, f.b.hi.x, f.b.hi.y, f.b.hi.z};
    for (std::size_t i = 0; i < 6; ++i)
      if (sign > 0)
        k.sides[i].insert(v[i]);
      else
        k.sides[i].erase(k.sides[i].find(v[i]));
  }

  void measure(Kept& k) {
    for (hg::Handle h : k.stale) {
      const auto it = k.kids.find(h);
      if (it == k.kids.end() || !it->second.stale) continue;
      Child& c = it->second;
      forget(k, c);
      const std::string visibility = hg::get_string(h, "HandleVisibility");
      c.fit = childfit(h);
      c.listed = visibility == "on";
      c.callback = visibility == "callback";
      c.measured = true;
      c.stale = false;
      k.callbacks += c.callback ? 1 : 0;
      if (c.listed) count(k, c.fit, +1);
    }
    k.stale.clear();
  }
  // What a child added is taken back.
  static void forget(Kept& k, const Child& c) {
    if (!c.measured) return;
    k.callbacks -= c.callback ? 1 : 0;
    if (c.listed) count(k, c.fit, -1);
  }
  static bool bounding(std::string_view property) {
    for (std::string_view p : {"Vertices", "XData", "YData", "ZData", "CData", "Position",
                               "HandleVisibility"})
      if (property == p) return true;
    return false;
  }

  void joined(hg::Handle ax, hg::Handle h) override {
    Kept& k = kept_.at(ax);
    k.kids[h] = Child{};
    k.stale.push_back(h);
  }
  void left(hg::Handle ax, hg::Handle h) override {
    Kept& k = kept_.at(ax);
    const auto it = k.kids.find(h);
    if (it == k.kids.end()) return;
    forget(k, it->second);
    k.kids.erase(it);
  }
  void childchanged(hg::Handle ax, hg::Handle h, std::string_view property) override {
    if (!bounding(property)) return;
    Kept& k = kept_.at(ax);
    Child& c = k.kids.at(h);
    if (c.stale) return;
    c.stale = true;
    k.stale.push_back(h);
  }
  void gone(hg::Handle ax) override { kept_.erase(ax); }

  std::map<hg::Handle, Kept> kept_;
};

FitWatch& fitwatch() {
  static FitWatch w;
  return w;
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
  const ChildFit f = fitwatch().fit(ax);
  if (f.b.empty()) return;
  setlimits(ax, "XLim", f.b.lo.x, f.b.hi.x);
  setlimits(ax, "YLim", f.b.lo.y, f.b.hi.y);
  if (f.depth) setlimits(ax, "ZLim", f.b.lo.z, f.b.hi.z);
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
