// Fonts and text measurement through Qt font metrics.
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/properties.hpp"
#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

QString qstr(std::string_view utf8) {
  // The length is passed because a string_view need not end in a zero byte.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString& s) { return s.toStdString(); }

QString font_family(const std::string& name) {
  // Known names are compared in lower case, and an empty name counts as the sans font; a name not
  // listed goes to Qt as it was given.
  const std::string n = hg::lower(name);
  if (n == "arial" || n == "helvetica" || n == "ms sans serif" || n.empty()) return "Liberation Sans";
  if (n == "courier" || n == "courier new" || n == "fixedsys" || n == "fixedwidth")
    return "Liberation Mono";
  if (n == "times" || n == "times new roman") return "Liberation Serif";
  return qstr(name);
}

QFont qfont_of(const hg::Font& font) {
  QFont f(font_family(font.name));
  // Sizes are points of the model's screen resolution (ScreenPixelsPerInch): a 10 point
  // font is 10 * ppi / 72 pixels high whatever resolution Qt assumes for the screen.
  double scale = 1.0;
  // Without a screen the scale stays 1. With 96 pixels per inch in the model and 192 in Qt it is
  // 0.5: 10 points are set as 5, and both come to 13.3 pixels.
  if (const QScreen* s = QGuiApplication::primaryScreen(); s && s->logicalDotsPerInchY() > 0)
    scale = hg::get_double(hg::kRoot, "ScreenPixelsPerInch") / s->logicalDotsPerInchY();
  // Qt takes only sizes above zero, so a zero or negative size becomes 0.1 point before scaling.
  f.setPointSizeF(std::max(font.points, 0.1) * scale);
  if (font.weight == "bold") f.setWeight(QFont::Bold);
  else if (font.weight == "demi") f.setWeight(QFont::DemiBold);
  else if (font.weight == "light") f.setWeight(QFont::Light);
  else f.setWeight(QFont::Normal);
  f.setItalic(font.angle == "italic" || font.angle == "oblique");
  f.setStyleStrategy(QFont::PreferAntialias);
  // Unhinted advances: text is as wide as the font's design says at every size, so that
  // layouts computed from measured text come out as the font's metrics promise.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

hg::Font font_of(hg::Handle h) {
  hg::Font f;
  f.name = hg::get_string(h, "FontName");
  f.weight = hg::get_string(h, "FontWeight");
  f.angle = hg::get_string(h, "FontAngle");
  const double size = hg::get_double(h, "FontSize");
  const std::string units = hg::get_string(h, "FontUnits");
  const double ppi = hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
  // Sizes are brought to points, 72 to the inch: 16 pixels at 96 per inch are 12 points. A
  // normalized size is a share of the object's pixel height, so 0.5 of 32 pixels gives the same
  // 12.
  if (units == "pixels") f.points = size * 72.0 / ppi;
  else if (units == "inches") f.points = size * 72.0;
  else if (units == "centimeters") f.points = size * 72.0 / 2.54;
  else if (units == "normalized") f.points = size * hg::pixel_position(h)[3] * 72.0 / ppi;
  else f.points = size;
  return f;
}

hg::TextSize QtTextMeasure::measure(std::string_view line, const hg::Font& font) {
  const QFontMetricsF fm(qfont_of(font));
  // The width is the advance of the text, in fractions of a pixel; the height is that of the font,
  // the same for every text in it.
  return {fm.horizontalAdvance(qstr(line)), fm.height()};
}

// Cells give their items and a char matrix its rows, in both cases with bars left in; only a
// single row is split at '|', and only when asked. A value that is neither cell nor char, or an
// empty char, gives no lines.
std::vector<std::string> lines_of(const rt::Value& s, bool split_bars) {
  std::vector<std::string> out;
  if (s.is_cell()) return s.cellstr_items();
  if (!s.is_char() || s.isempty()) return out;
  if (s.rows() > 1) {
    // Rows of a char matrix are padded with blanks to one width, so trailing blanks are dropped;
    // blanks typed at the end of a row go with them.
    for (std::string r : rt::to_strings(s)) {
      while (!r.empty() && r.back() == ' ') r.pop_back();
      out.push_back(std::move(r));
    }
    return out;
  }
  const std::string t = s.str();
  if (!split_bars) return {t};
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = t.find('|', start);
    // Empty parts are kept: "a||b" gives "a", "" and "b".
    out.push_back(t.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace hgqt
