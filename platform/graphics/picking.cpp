#include "platform/graphics/picking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/internal.hpp"
#include "platform/graphics/textposition.hpp"

namespace hg {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- the search -----------------------------------------------------------------------------

// A projected point: figure pixels, depth, and 1/w for perspective-correct interpolation.
struct Screen {
  double x, y, depth, inv_w;
  bool ok;
};

class Projector {
 public:
  Projector(const ViewState& s) : clip_(clip_matrix(s)), vp_(s.viewport) {}
  Screen operator()(const double* p) const {
    const auto& m = clip_;
    const double cx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    const double cy = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
    const double cz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    const double cw = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
    if (!(cw > 0)) return {0, 0, 0, 0, false};
    const double iw = 1 / cw;
    return {vp_.x + (cx * iw + 1) / 2 * vp_.w, vp_.y + (cy * iw + 1) / 2 * vp_.h, cz * iw, iw, true};
  }

 private:
  std::array<double, 16> clip_;
  Viewport vp_;
};

// The limits box a clipped object is drawn in, with room for rounding.
struct ClipBox {
  double lo[3], hi[3];
  explicit ClipBox(const ViewState& s) {
    const std::array<double, 2> l[3] = {s.xlim, s.ylim, s.zlim};
    for (int k = 0; k < 3; ++k) {
      const double e = 1e-9 * std::max(1.0, std::abs(l[k][1] - l[k][0]));
      lo[k] = l[k][0] - e, hi[k] = l[k][1] + e;
    }
  }
  bool contains(const double p[3]) const {
    for (int k = 0; k < 3; ++k)
      if (!(p[k] >= lo[k] && p[k] <= hi[k])) return false;
    return true;
  }
};

// The best hit so far: the smallest depth; a later object wins a tie.
struct Best {
  double depth = kInf;
  Handle handle = kNaN;
};

class ShapeSearch {
 public:
  ShapeSearch(const PickShape& s, const Projector& proj, const ClipBox& box, double px, double py)
      : s_(s), proj_(proj), box_(box), px_(px), py_(py) {}

  // The nearest depth at which the shape is hit, or infinity.
  double run(double not_beyond) {
    best_ = not_beyond;
    if (!near_bounds()) return kInf;
    const std::size_t n = s_.xyz.size() / 3;
    screen_ = scratch(n);
    for (std::size_t k = 0; k < n; ++k) screen_[k] = proj_(&s_.xyz[3 * k]);
    found_ = false;
    triangles();
    segments();
    markers();
    return found_ ? best_ : kInf;
  }

 private:
  // The press lies within the projected box of the shape (widened by the reach).
  bool near_bounds() const {
    if (s_.bounds.empty()) return false;
    const Bounds& b = s_.bounds;
    double lo_x = kInf, hi_x = -kInf, lo_y = kInf, hi_y = -kInf;
    for (int c = 0; c < 8; ++c) {
      const double p[3] = {c & 1 ? b.hi.x : b.lo.x, c & 2 ? b.hi.y : b.lo.y, c & 4 ? b.hi.z : b.lo.z};
      const Screen q = proj_(p);
      if (!q.ok) return true;  // behind the camera: no quick answer
      lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x);
      lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
    }
    const double r = std::max({s_.seg_reach, s_.mark_reach, 0.0});
    return px_ >= lo_x - r && px_ <= hi_x + r && py_ >= lo_y - r && py_ <= hi_y + r;
  }

  // Takes a hit at `depth` whose data point is the weighted mean of points ids (weights in
  // screen space, corrected for perspective) when the clipping lets it show.
  void offer(double depth, const std::uint32_t* ids, const double* weights, int count) {
    if (!(depth <= best_)) return;
    if (s_.clipping) {
      double p[3] = {0, 0, 0}, sum = 0;
      for (int k = 0; k < count; ++k) {
        const double w = weights[k] * screen_[ids[k]].inv_w;
        for (int c = 0; c < 3; ++c) p[c] += w * s_.xyz[3 * ids[k] + static_cast<std::size_t>(c)];
        sum += w;
      }
      if (sum == 0) return;
      for (double& c : p) c /= sum;
      if (!box_.contains(p)) return;
    }
    best_ = depth;
    found_ = true;
  }

  void triangles() {
    for (std::size_t t = 0; t + 2 < s_.tris.size(); t += 3) {
      const Screen &a = screen_[s_.tris[t]], &b = screen_[s_.tris[t + 1]], &c = screen_[s_.tris[t + 2]];
      if (!(a.ok && b.ok && c.ok)) continue;
      if ((px_ < a.x && px_ < b.x && px_ < c.x) || (px_ > a.x && px_ > b.x && px_ > c.x) ||
          (py_ < a.y && py_ < b.y && py_ < c.y) || (py_ > a.y && py_ > b.y && py_ > c.y))
        continue;
      const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
      if (d == 0) continue;
      double l[3];
      l[0] = ((b.y - c.y) * (px_ - c.x) + (c.x - b.x) * (py_ - c.y)) / d;
      l[1] = ((c.y - a.y) * (px_ - c.x) + (a.x - c.x) * (py_ - c.y)) / d;
      l[2] = 1 - l[0] - l[1];
      constexpr double e = -1e-9;
      if (l[0] < e || l[1] < e || l[2] < e) continue;
      offer(l[0] * a.depth + l[1] * b.depth + l[2] * c.depth, &s_.tris[t], l, 3);
    }
  }

  void segments() {
    const double reach2 = s_.seg_reach * s_.seg_reach;
    for (std::size_t k = 0; k + 1 < s_.segs.size(); k += 2) {
      const Screen &a = screen_[s_.segs[k]], &b = screen_[s_.segs[k + 1]];
      if (!(a.ok && b.ok)) continue;
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((px_ - a.x) * dx + (py_ - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double qx = a.x + t * dx - px_, qy = a.y + t * dy - py_;
      if (qx * qx + qy * qy > reach2) continue;
      const double w[2] = {1 - t, t};
      offer(a.depth + t * (b.depth - a.depth), &s_.segs[k], w, 2);
    }
  }

  void markers() {
    const double reach2 = s_.mark_reach * s_.mark_reach;
    for (std::size_t k = 0; k < s_.marks.size(); ++k) {
      const Screen& a = screen_[s_.marks[k]];
      const double dx = a.x - px_, dy = a.y - py_;
      if (!a.ok || dx * dx + dy * dy > reach2) continue;
      const double w = 1;
      offer(a.depth, &s_.marks[k], &w, 1);
    }
  }

  const PickShape& s_;
  const Projector& proj_;
  const ClipBox& box_;
  double px_, py_;
  double best_ = kInf;
  bool found_ = false;
  Screen* screen_ = nullptr;

  // Room for n projected points, kept between picks (a large patch would otherwise cost a
  // fresh, zeroed table on every press).
  static Screen* scratch(std::size_t n) {
    static std::unique_ptr<Screen[]> buffer;
    static std::size_t size = 0;
    if (n > size) buffer.reset(new Screen[n]), size = n;
    return buffer.get();
  }
};

// --- texts ----------------------------------------------------------------------------------

bool on(Handle h, const char* prop) {
  return get_string(h, prop) == "on";
}

// Whether figure pixel (px, py) lies in the box of a text of size (w, h) drawn at `anchor`
// with the given alignment, turned by `rotation` degrees about the anchor.
bool in_text_box(double px, double py, double ax, double ay, double w, double h,
                 const std::string& halign, const std::string& valign, double rotation) {
  // Into the text's own frame: x along the text, y up.
  const double a = -rotation * std::acos(-1.0) / 180;
  const double dx = px - ax, dy = py - ay;
  const double x = dx * std::cos(a) - dy * std::sin(a), y = dx * std::sin(a) + dy * std::cos(a);
  double x0 = 0;
  if (halign == "center") x0 = -w / 2;
  else if (halign == "right") x0 = -w;
  double y0 = -h / 2;  // middle
  if (valign == "top" || valign == "cap") y0 = -h;
  else if (valign == "bottom") y0 = 0;
  else if (valign == "baseline") y0 = -0.2 * h;
  return x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h;
}

// The axes' title, x, y and z label, in that order.
std::array<Handle, 4> label_texts(Handle ax) {
  std::array<Handle, 4> out{kNaN, kNaN, kNaN, kNaN};
  const char* names[4] = {"Title", "XLabel", "YLabel", "ZLabel"};
  for (int k = 0; k < 4; ++k) {
    const rt::Value v = get(ax, names[k]);
    if (v.is_numeric() && v.numel() == 1) out[static_cast<std::size_t>(k)] = v.scalar();
  }
  return out;
}

bool has_ticks(Handle ax, char axis) {
  const std::string a(1, axis);
  return get_string(ax, a + "TickMode") == "auto" || !get(ax, a + "Tick").isempty();
}

// Whether a press at (px, py) falls on text t as the renderer draws it.
bool text_hit(Handle ax, Handle t, const ViewState& s, double px, double py) {
  const rt::Value str = get(t, "String");
  if (str.isempty()) return false;
  const Object& o = world().at(t);
  const TextSize size = detail::text_size_pixels(o);
  if (size.width <= 0 || size.height <= 0) return false;
  const std::array<Handle, 4> labels = label_texts(ax);
  const auto label = static_cast<int>(std::find(labels.begin(), labels.end(), t) - labels.begin());
  if (label == 4) {
    const Vec3 at = text_anchor_pixels(t);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
    return in_text_box(px, py, at.x, at.y, size.width, size.height,
                       get_string(t, "HorizontalAlignment"), get_string(t, "VerticalAlignment"),
                       get_double(t, "Rotation"));
  }
  // Title and labels: around the plot box, beside the tick labels, when the axes is shown.
  if (!on(ax, "Visible")) return false;
  const Viewport& vp = s.viewport;
  const bool flat = s.view[1] == 90 || s.view[1] == -90;
  const TextSize tick = measure_text("-0.0000", detail::font_of(world().at(ax)));
  const double cx = vp.x + vp.w / 2, cy = vp.y + vp.h / 2;
  switch (label) {
    case 0:
      return in_text_box(px, py, cx, vp.y + vp.h + 4, size.width, size.height, "center", "bottom", 0);
    case 1: {
      const double room = has_ticks(ax, 'x') ? tick.height + 3 : 0;
      return in_text_box(px, py, cx, vp.y - room - 2, size.width, size.height, "center", "top", 0);
    }
    case 2:
    case 3: {
      if (label == 3 && flat) return false;
      const double room = has_ticks(ax, label == 2 ? 'y' : 'z') ? tick.width + 4 : 0;
      return in_text_box(px, py, vp.x - room - 4, cy, size.width, size.height, "center", "bottom", 90);
    }
    default:
      return false;
  }
}

}  // namespace

bool project(const std::array<double, 16>& m, const Viewport& vp, const double p[3], double& px,
             double& py, double& depth) {
  const double cx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
  const double cy = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
  const double cz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
  const double cw = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
  if (!(cw > 0)) return false;
  px = vp.x + (cx / cw + 1) / 2 * vp.w;
  py = vp.y + (cy / cw + 1) / 2 * vp.h;
  depth = cz / cw;
  return true;
}

Handle pick(Handle ax, double px, double py) {
  const ViewState s = view_state(ax);
  if (!(s.viewport.w > 0 && s.viewport.h > 0) || s.xlim[1] == s.xlim[0] || s.ylim[1] == s.ylim[0])
    return kNaN;
  std::vector<Handle> kids = allchild(ax);  // newest first
  // Texts are painted over the picture, the newest last: the newest under the press wins.
  for (Handle t : kids)
    if (type_of(t) == "text" && on(t, "Visible") && on(t, "HitTest") && text_hit(ax, t, s, px, py))
      return t;
  const Projector proj(s);
  const ClipBox box(s);
  Best best;
  // Oldest first, so that a later object wins a tie of depth, as it is drawn over.
  for (auto k = kids.rbegin(); k != kids.rend(); ++k) {
    const std::string type = type_of(*k);
    if (type != "patch" && type != "surface" && type != "line" && type != "image") continue;
    if (!on(*k, "Visible") || !on(*k, "HitTest")) continue;
    const std::shared_ptr<const PickShape> shape = pick_shape(*k);
    const double d = ShapeSearch(*shape, proj, box, px, py).run(best.depth);
    if (d < kInf) best = {d, *k};
  }
  return best.handle;
}

}  // namespace hg
