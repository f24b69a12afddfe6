/*
 * Turns stored window records into outlines and decides which lists a panel may keep.
 * windowposition completes the four edge distances from the size of a face and lays out the points
 * in that face's frame. windowspolygon gets the face from hpanelface, places each record on it and
 * carries the points back into the plan. checkwindows goes through a whole panel record and throws
 * at the first window that breaks a rule; the limits on size and point count are applied there,
 * not while placing.
 */
#include "scene/openings.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectrecord.hpp"

namespace gn {

namespace {

// Logical values count as numbers, complex ones do not; NaN passes, which position needs for its
// free sides.
bool realnumber(const rt::Value& v) {
  return (v.is_numeric() || v.is_logical()) && !v.is_complex();
}

// Anything but a single structure with a text type gives an empty name, which matches neither
// kind, so callers refuse it without testing the record first.
std::string kindname(const rt::Value& w) {
  if (!w.is_struct() || w.numel() != 1 || !w.has_field("type") || !w.field("type").is_char())
    return {};
  return rt::lower(w.field("type").str());
}

// The number in field f of a window record; a missing or non-numeric field has no outline.
double field(const rt::Value& w, const char* f) {
  if (!w.has_field(f) || !realnumber(w.field(f)) || w.field(f).numel() != 1)
    throw rt::RuntimeError(std::string("A window record lacks its ") + f + ".");
  return w.field(f).scalar();
}

std::array<double, 4> position(const rt::Value& w) {
  if (!w.has_field("position") || !realnumber(w.field("position")) ||
      w.field("position").numel() != 4)
    throw rt::RuntimeError("A window record lacks its position.");
  const std::vector<double> p = w.field("position").to_doubles();
  return {p[0], p[1], p[2], p[3]};
}

// Both turns of a horizontal panel's face about the plan origin: by -alpha into the face, by
// +alpha back into the plan.
struct Turn {
  double c = 1, s = 0;
  explicit Turn(double alpha) {
    // std::cos and std::sin take radians. With the members' starting values c = 1 and s = 0 the
    // turn would be the identity.
    const double a = alpha * std::numbers::pi / 180;
    c = std::cos(a), s = std::sin(a);
  }
  void intoface(double& x, double& y) const {
    // Both results are computed before x and y are overwritten, since each needs the two old
    // values. At alpha = 90 the point (2, 0) goes to (0, -2), and intoplan takes it back.
    const double u = x * c + y * s, v = -x * s + y * c;
    x = u, y = v;
  }
  void intoplan(double& x, double& y) const {
    const double u = x * c - y * s, v = x * s + y * c;
    x = u, y = v;
  }
};

}  // namespace

std::vector<double> WindowPlace::faces() const {
  std::vector<double> f(outline.size());
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<double>(i + 1);
  return f;
}

bool iscirclewindow(const rt::Value& w) {
  return kindname(w) == "circle";
}

std::array<double, 2> windowsize(const rt::Value& w) {
  const std::string k = kindname(w);
  if (k == "rectangle") return {field(w, "L"), field(w, "H")};
  if (k == "circle") return {2 * field(w, "radius"), 2 * field(w, "radius")};
  throw rt::RuntimeError("A window must be a rectangle or a circle.");
}

// In each pair the first distance rules unless it is NaN, and the other is what the face has left
// over. A window 1 wide on a face 4 long with position [NaN 2.5 ..] gets xg = 4 - 2.5 - 1 = 0.5. A
// window larger than the face is not refused: the distance left over turns negative.
WindowPlace windowposition(const rt::Value& w, double Lp, double Hp) {
  const std::array<double, 2> size = windowsize(w);
  const std::array<double, 4> pos = position(w);
  const double W = size[0], V = size[1];
  WindowPlace out;
  double xg = pos[0], xd, yb = pos[2], yh;
  if (std::isnan(xg)) {
    xd = pos[1];
    xg = Lp - xd - W;
  } else {
    xd = Lp - xg - W;
  }
  if (std::isnan(yb)) {
    yh = pos[3];
    yb = Hp - yh - V;
  } else {
    yh = Hp - yb - V;
  }
  out.posi = {xg, xd, yb, yh};
  PlanPolygon& o = out.outline;
  if (iscirclewindow(w)) {
    // W is the diameter here, so half of it is the radius and the centre lies one radius in from
    // the left and bottom edges.
    const double R = W / 2, xc = xg + R, yc = yb + R, start = field(w, "start");
    const double n = field(w, "npoint");
    // The comparison is false for NaN and for counts below 1, so neither reaches the cast; a
    // fraction is cut off. Such a count gives an empty outline.
    const std::size_t count = n >= 1 ? static_cast<std::size_t>(n) : 0;
    for (std::size_t k = 0; k < count; ++k) {
      // Dividing by count while k stops at count - 1 keeps the first point from being repeated at
      // the end. With 4 points and start 0 the angles are 0, 90, 180 and 270 degrees.
      const double t = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(count) +
                       start * std::numbers::pi / 180;
      o.x.push_back(xc + R * std::cos(t));
      o.y.push_back(yc + R * std::sin(t));
    }
  } else {
    const double x1 = xg, x2 = xg + W, y1 = yb, y2 = yb + V;
    o.x = {x1, x2, x2, x1};
    o.y = {y1, y1, y2, y2};
  }
  return out;
}

// The panel 2 by 1 with a corner at the origin, turned by alpha = 90, spans x from 0 to 1 and y
// from -2 to 0, so xmin = 0, ymin = -2, Lp = 1 and Hp = 2. A NaN angle counts as no turn.
PanelFace hpanelface(const rt::Matrix& P, double alpha) {
  PanelFace f;
  f.turned = P;
  if (alpha != 0 && !std::isnan(alpha)) {
    const Turn t(alpha);
    for (std::size_t i = 0; i < P.rows; ++i) t.intoface(f.turned(i, 0), f.turned(i, 1));
  }
  // Without points there is no first row to start the extremes from, so the corner and extent stay
  // zero.
  if (P.rows == 0) return f;
  double xmax = f.turned(0, 0), ymax = f.turned(0, 1);
  f.xmin = xmax, f.ymin = ymax;
  for (std::size_t i = 1; i < P.rows; ++i) {
    f.xmin = std::min(f.xmin, f.turned(i, 0)), xmax = std::max(xmax, f.turned(i, 0));
    f.ymin = std::min(f.ymin, f.turned(i, 1)), ymax = std::max(ymax, f.turned(i, 1));
  }
  f.Lp = xmax - f.xmin, f.Hp = ymax - f.ymin;
  return f;
}

std::vector<PlanPolygon> windowspolygon(const rt::Matrix& P, double alpha,
                                        const rt::Value& windows) {
  std::vector<PlanPolygon> out;
  const std::size_t n = windowcount(windows);
  if (n == 0) return out;
  const PanelFace f = hpanelface(P, alpha);
  // This must be the same test as in hpanelface. If the two differed, the points would be placed
  // in a turned face and left there, or turned back without having been turned.
  const bool turned = alpha != 0 && !std::isnan(alpha);
  const Turn t(turned ? alpha : 0);
  for (std::size_t i = 0; i < n; ++i) {
    PlanPolygon o = windowposition(windowrecord(windows, i), f.Lp, f.Hp).outline;
    for (std::size_t k = 0; k < o.size(); ++k) {
      // The shift to the least corner comes before the turn because xmin and ymin are measured in
      // the turned frame. On the 2 by 1 panel at 90 degrees, face point (0.5, 0) becomes (0.5, -2)
      // and then plan point (2, 0.5).
      o.x[k] += f.xmin, o.y[k] += f.ymin;
      if (turned) t.intoplan(o.x[k], o.y[k]);
    }
    out.push_back(std::move(o));
  }
  return out;
}

std::size_t windowcount(const rt::Value& windows) {
  // A value that is neither a cell nor a structure, such as the empty value windowlist gives for
  // no records, counts as no windows.
  return windows.is_cell() || windows.is_struct() ? windows.numel() : 0;
}

rt::Value windowrecord(const rt::Value& windows, std::size_t i) {
  // The index is zero-based and must be below windowcount.
  return windows.is_cell() ? windows.cell_at(i) : windows.struct_element(i);
}

rt::Value windowlist(const std::vector<rt::Value>& records) {
  return records.empty() ? rt::Value() : rt::Value::cell_row(records);
}

rt::Value rectanglewindow(double L, double H, const std::array<double, 4>& position) {
  rt::Value w = rt::Value::structure();
  w.set_field("type", rt::Value("rectangle"));
  w.set_field("L", rt::Value(L));
  w.set_field("H", rt::Value(H));
  w.set_field("position", rt::Value::row({position.begin(), position.end()}));
  return w;
}

rt::Value circlewindow(double radius, double npoint, double start,
                       const std::array<double, 4>& position) {
  rt::Value w = rt::Value::structure();
  w.set_field("type", rt::Value("circle"));
  w.set_field("radius", rt::Value(radius));
  w.set_field("npoint", rt::Value(npoint));
  w.set_field("start", rt::Value(start));
  w.set_field("position", rt::Value::row({position.begin(), position.end()}));
  return w;
}

void checkwindows(const rt::Value& rec, std::string_view kind) {
  // The record must have a "windows" field: it is read without the has_field test that nom and
  // gsize get.
  const rt::Value& windows = rec.field("windows");
  std::string who(kind);
  if (rec.has_field("nom") && rec.field("nom").is_char()) who += " " + rec.field("nom").str();
  // The editor's grid spacing, its sign the grid's visibility: none yet, or a number.
  if (rec.has_field("gsize")) {
    const rt::Value& g = rec.field("gsize");
    // The count is tested before scalar() is called, so text and rows such as [0.1 0.2] are
    // refused without being read as one number.
    if (!g.isempty() && (!realnumber(g) || g.numel() != 1 || !std::isfinite(g.scalar()) ||
                         g.scalar() == 0 || !withinlimit(g.scalar())))
      throw rt::RuntimeError("Object " + who + ": gsize must be empty or a non-zero number.");
  }
  const std::size_t n = windowcount(windows);
  for (std::size_t i = 0; i < n; ++i) {
    // Throws, so the code after a call to it runs only when the rule held. Windows are numbered
    // from 1 in the message.
    auto fail = [&](const std::string& what) {
      throw rt::RuntimeError("Object " + who + ": window " + std::to_string(i + 1) + " " + what +
                             ".");
    };
    const rt::Value w = windowrecord(windows, i);
    const std::string k = kindname(w);
    if (k != "rectangle" && k != "circle") fail("is neither a rectangle nor a circle");
    auto number = [&](const char* f) {
      if (!w.has_field(f)) fail(std::string("lacks its ") + f);
      const rt::Value& v = w.field(f);
      if (!realnumber(v) || v.numel() != 1 || !std::isfinite(v.scalar()) ||
          !withinlimit(v.scalar()))
        fail(std::string("has a ") + f + " that is not a finite number");
      return v.scalar();
    };
    auto size = [&](const char* f, double scale) {
      // The radius is doubled because the limit is on the diameter: 0.004 gives 0.008 and is
      // refused, 0.006 gives 0.012 and passes.
      if (!(number(f) * scale >= kLeastWindowSize))
        fail(std::string("has a ") + f + " too small for an opening");
    };
    if (k == "rectangle") {
      size("L", 1), size("H", 1);
    } else {
      size("radius", 2);
      const double np = number("npoint");
      if (np != std::floor(np) || np < 3 || np > kMostWindowPoints)
        fail("must have a whole number of 3 to " +
             std::to_string(static_cast<int>(kMostWindowPoints)) + " points");
      // Called for its checks alone; any finite angle within the limit will do.
      number("start");
    }
    if (!w.has_field("position")) fail("lacks its position");
    const rt::Value& p = w.field("position");
    if (!realnumber(p) || p.numel() != 4) fail("must have a position of 4 distances");
    const std::vector<double> d = p.to_doubles();
    // NaN passes here because it marks a free side; the two tests below then require a number in
    // each pair.
    for (double v : d)
      if (!std::isnan(v) && !(std::isfinite(v) && withinlimit(v)))
        fail("has a position that is not a finite distance");
    if (std::isnan(d[0]) && std::isnan(d[1])) fail("is anchored to neither side");
    if (std::isnan(d[2]) && std::isnan(d[3])) fail("is anchored to neither the bottom nor the top");
  }
}

}  // namespace gn
