// Position units, text extents and window placement.
#include <algorithm>
#include <cmath>

#include "platform/graphics/internal.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

// --- text measure ----------------------------------------------------------------------------
TextSize FakeTextMeasure::measure(std::string_view line, const Font& font) {
  std::size_t n = 0;
  for (unsigned char c : line)
    if ((c & 0xC0) != 0x80) ++n;  // count code points, not UTF-8 bytes
  const double em = font.points * ppi_ / 72.0;
  const double bold = (font.weight == "bold" || font.weight == "demi") ? 1.1 : 1.0;
  return {static_cast<double>(n) * 0.6 * em * bold, 1.25 * em};
}

namespace {
TextMeasure*& current_measure() {
  static TextMeasure* m = nullptr;
  return m;
}
}  // namespace

TextMeasure& text_measure() {
  static FakeTextMeasure fake;
  TextMeasure* m = current_measure();
  return m ? *m : fake;
}

void set_text_measure(TextMeasure* m) {
  current_measure() = m;
}

TextSize measure_text(std::string_view text, const Font& font) {
  TextSize total;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const TextSize s = text_measure().measure(
        text.substr(start, nl == std::string_view::npos ? nl : nl - start), font);
    total.width = std::max(total.width, s.width);
    total.height += s.height;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return total;
}

namespace detail {
namespace {

double screen_ppi() {
  return value_of(world().root(), "ScreenPixelsPerInch").scalar();
}

// The size of one "character" unit: the width of 'x' and the line height of the default
// control font.
TextSize char_unit() {
  Font f;
  f.name = get(kRoot, "FactoryUIControlFontName").str();
  f.points = get(kRoot, "FactoryUIControlFontSize").scalar();
  return text_measure().measure("x", f);
}

// Pixels per unit, horizontally and vertically; `area` is the pixel size of the parent.
void factors(std::string_view units, double area_w, double area_h, double& fx, double& fy) {
  const double ppi = screen_ppi();
  if (units == "pixels")
    fx = fy = 1.0;
  else if (units == "points")
    fx = fy = ppi / 72.0;
  else if (units == "inches")
    fx = fy = ppi;
  else if (units == "centimeters")
    fx = fy = ppi / 2.54;
  else if (units == "characters") {
    const TextSize c = char_unit();
    fx = c.width;
    fy = c.height;
  } else if (units == "normalized") {
    fx = area_w;
    fy = area_h;
  } else {
    fx = fy = 1.0;
  }
}

// Pixel size of the area an object's Position is measured in.
void area_of(const Object& o, double& w, double& h) {
  if (o.type() == Type::Figure || !o.parent()) {
    const rt::Value s = value_of(world().root(), "ScreenSize");
    w = s[2];
    h = s[3];
    return;
  }
  const Object* fig = figure_of(const_cast<Object*>(&o));
  if (!fig) {
    w = h = 0;
    return;
  }
  const Rect r = pixel_rect(*fig);
  w = r[2];
  h = r[3];
}

}  // namespace

// Pixel positions count from 1 at the bottom-left; every other unit from 0.
Rect to_pixels(const Rect& r, std::string_view units, double area_w, double area_h) {
  if (units == "pixels") return r;
  double fx = 1, fy = 1;
  factors(units, area_w, area_h, fx, fy);
  return {1.0 + r[0] * fx, 1.0 + r[1] * fy, r[2] * fx, r[3] * fy};
}

Rect to_units(const Rect& px, std::string_view units, double area_w, double area_h) {
  if (units == "pixels") return px;
  double fx = 1, fy = 1;
  factors(units, area_w, area_h, fx, fy);
  if (fx == 0 || fy == 0) return px;
  return {(px[0] - 1.0) / fx, (px[1] - 1.0) / fy, px[2] / fx, px[3] / fy};
}

Rect rect_to_pixels(const Object& o, const Rect& r, std::string_view units) {
  double w = 0, h = 0;
  area_of(o, w, h);
  return to_pixels(r, units, w, h);
}

Rect rect_from_pixels(const Object& o, const Rect& px, std::string_view units) {
  double w = 0, h = 0;
  area_of(o, w, h);
  return to_units(px, units, w, h);
}

Rect pixel_rect(const Object& o) {
  const int pos = prop_index(o, "Position");
  if (pos < 0) return {0, 0, 0, 0};
  const rt::Value p = o.value(pos);
  if (p.numel() < 4) return {0, 0, 0, 0};
  const int units = prop_index(o, "Units");
  return rect_to_pixels(o, {p[0], p[1], p[2], p[3]}, units < 0 ? "pixels" : o.value(units).str());
}

Font font_of(const Object& o) {
  Font f;
  f.name = string_of(o, "FontName");
  f.weight = string_of(o, "FontWeight");
  f.angle = string_of(o, "FontAngle");
  const double size = value_of(o, "FontSize").scalar();
  const std::string font_units = string_of(o, "FontUnits");
  if (font_units == "pixels")
    f.points = size * 72.0 / screen_ppi();
  else if (font_units == "inches")
    f.points = size * 72.0;
  else if (font_units == "centimeters")
    f.points = size * 72.0 / 2.54;
  else
    f.points = size;
  return f;
}

TextSize text_size_pixels(const Object& o) {
  const rt::Value s = value_of(o, "String");
  std::string txt;
  if (s.is_cell() || (s.is_char() && s.rows() > 1)) {
    const std::vector<std::string> lines = rt::to_strings(s);
    for (std::size_t i = 0; i < lines.size(); ++i) txt += (i ? "\n" : "") + lines[i];
  } else {
    txt = s.str();
  }
  return measure_text(txt, font_of(o));
}

rt::Value extent(const Object& o) {
  const TextSize ts = text_size_pixels(o);
  const std::string units = string_of(o, "Units");
  if (o.type() == Type::Text) {
    // Data units: through the axes' 2-D scale.
    const rt::Value pos = value_of(o, "Position");
    double x = pos.numel() > 0 ? pos[0] : 0, y = pos.numel() > 1 ? pos[1] : 0;
    double w = ts.width, h = ts.height;
    if (units == "data" && o.parent() && o.parent()->type() == Type::Axes) {
      const Object& ax = *o.parent();
      const Rect ar = pixel_rect(ax);
      const rt::Value xl = value_of(ax, "XLim"), yl = value_of(ax, "YLim");
      if (ar[2] > 0 && ar[3] > 0) {
        w *= (xl[1] - xl[0]) / ar[2];
        h *= (yl[1] - yl[0]) / ar[3];
      }
    } else if (units != "data") {
      const Rect r = rect_from_pixels(o, {1, 1, w, h}, units);
      w = r[2];
      h = r[3];
    }
    const std::string ha = string_of(o, "HorizontalAlignment");
    const std::string va = string_of(o, "VerticalAlignment");
    if (ha == "center")
      x -= w / 2;
    else if (ha == "right")
      x -= w;
    if (va == "middle" || va == "cap")
      y -= h / 2;
    else if (va == "top")
      y -= h;
    return rt::Value::row({x, y, w, h});
  }
  const Rect r = rect_from_pixels(o, {1, 1, ts.width, ts.height}, units);
  return rt::Value::row({0, 0, r[2], r[3]});
}

}  // namespace detail

Rect pixel_position(Handle h) {
  return detail::pixel_rect(world().at(h));
}

void set_pixel_position(Handle h, const Rect& r) {
  Object& o = world().at(h);
  const Rect u = detail::rect_from_pixels(o, r, detail::string_of(o, "Units"));
  set(h, "Position", rt::Value::row({u[0], u[1], u[2], u[3]}));
}

void movegui(Handle fig, std::string_view where) {
  Object& f = world().at(fig);
  if (f.type() != Type::Figure) throw rt::RuntimeError("movegui: a figure is expected.");
  // The window frame around the client area: borders, the title bar, menu bar and tool bars.
  const WindowFrame fr = toolkit().window_frame(fig);
  // The places are taken within the screen's work area: a window put at the bottom of the
  // screen would go under a task bar there.
  const rt::Value s = detail::value_of(world().root(), "ScreenSize");
  const std::array<double, 4> a =
      toolkit().work_area().value_or(std::array<double, 4>{1, 1, s[2], s[3]});
  const double ax = a[0], ay = a[1], aw = a[2], ah = a[3];
  Rect r = pixel_position(fig);
  const double ow = r[2] + fr.left + fr.right, oh = r[3] + fr.bottom + fr.top;
  double left = r[0] - fr.left, bottom = r[1] - fr.bottom;  // outer corner, 1-based
  const std::string w = lower(where);
  const double cx = ax + (aw - ow) / 2, cy = ay + (ah - oh) / 2;
  const double east = ax + aw - ow, north = ay + ah - oh;
  if (w == "center")
    left = cx, bottom = cy;
  else if (w == "north")
    left = cx, bottom = north;
  else if (w == "south")
    left = cx, bottom = ay;
  else if (w == "east")
    left = east, bottom = cy;
  else if (w == "west")
    left = ax, bottom = cy;
  else if (w == "northwest")
    left = ax, bottom = north;
  else if (w == "northeast")
    left = east, bottom = north;
  else if (w == "southeast")
    left = east, bottom = ay;
  else if (w == "southwest")
    left = ax, bottom = ay;
  else if (w == "onscreen") {
    // Wholly within the area; a window larger than it shows its top left corner (its title).
    left = std::max(ax, std::min(left, east));
    bottom = std::min(north, std::max(bottom, ay));
  } else {
    throw rt::RuntimeError("movegui: unknown position '" + std::string(where) + "'.");
  }
  r[0] = left + fr.left;
  r[1] = bottom + fr.bottom;
  // A window already where it belongs is left alone (moving it would undo what the window
  // manager did, a maximised state for one).
  const Rect now = pixel_position(fig);
  if (std::abs(now[0] - r[0]) < 0.5 && std::abs(now[1] - r[1]) < 0.5) return;
  set_pixel_position(fig, r);
}

}  // namespace hg
