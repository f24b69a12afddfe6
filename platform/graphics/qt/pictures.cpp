// Colours, pictures and pointers: model values as Qt images and cursors.
#include <QtGui/QPixmap>

#include <cmath>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

// Anything but three numbers gives an invalid QColor, which callers can tell from black by
// isValid. Values outside 0 to 1 are clamped, so 1.2 counts as 1.
QColor qcolor(const rt::Value& v) {
  if (!v.is_numeric() || v.numel() != 3) return {};
  auto c = [&](std::size_t i) { return std::clamp(v[i], 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(c(0)), static_cast<float>(c(1)), static_cast<float>(c(2)));
}

// Takes only rows x columns x 3 numeric data with at least one pixel; other values give a null
// image.
QImage image_of(const rt::Value& cdata) {
  const rt::Dims d = cdata.dims();
  if (!cdata.is_numeric() || d.size() != 3 || d[2] != 3 || d[0] == 0 || d[1] == 0) return {};
  const std::size_t rows = d[0], cols = d[1], plane = rows * cols;
  const bool bytes = cdata.class_id() == rt::ClassId::UInt8;
  const std::vector<double> v = cdata.to_doubles();
  QImage img(static_cast<int>(cols), static_cast<int>(rows), QImage::Format_ARGB32);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      double rgb[3];
      bool clear = false;
      for (std::size_t k = 0; k < 3; ++k) {
        // Values lie column by column, one colour plane after the other: in a 4 x 6 picture, row
        // 1, column 2 has red at 9, green at 33 and blue at 57.
        const double x = v[r + c * rows + k * plane];
        // One NaN plane is enough to make the pixel transparent, which is why the image has an
        // alpha channel.
        clear = clear || std::isnan(x);
        // Bytes are scaled, 51 becoming 0.2; other classes are taken as fractions already.
        rgb[k] = bytes ? x / 255.0 : x;
      }
      const QColor col = clear ? QColor(0, 0, 0, 0)
                               : QColor::fromRgbF(static_cast<float>(std::clamp(rgb[0], 0.0, 1.0)),
                                                  static_cast<float>(std::clamp(rgb[1], 0.0, 1.0)),
                                                  static_cast<float>(std::clamp(rgb[2], 0.0, 1.0)));
      img.setPixelColor(static_cast<int>(c), static_cast<int>(r), col);
    }
  return img;
}

QCursor cursor_of(const std::string& pointer, const rt::Value& cdata, const rt::Value& hotspot) {
  if (pointer == "custom") {
    QImage img(16, 16, QImage::Format_ARGB32);
    // Elements other than 1 and 2, NaN among them, keep this transparent fill.
    img.fill(Qt::transparent);
    if (cdata.is_numeric() && cdata.rows() == 16 && cdata.cols() == 16) {
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
          const double x = cdata.at(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
          if (x == 1) img.setPixelColor(c, r, Qt::black);
          else if (x == 2) img.setPixelColor(c, r, Qt::white);
        }
    }
    int hx = 0, hy = 0;
    if (hotspot.is_numeric() && hotspot.numel() == 2) {
      // The hot spot is given as row then column, counted from 1, while QCursor wants x then y
      // from 0: {3, 8} becomes hy 2 and hx 7. Clamping keeps it inside the 16 x 16 picture.
      hy = std::clamp(static_cast<int>(std::lround(hotspot[0])) - 1, 0, 15);
      hx = std::clamp(static_cast<int>(std::lround(hotspot[1])) - 1, 0, 15);
    }
    return QCursor(QPixmap::fromImage(img), hx, hy);
  }
  struct Named {
    const char* name;
    Qt::CursorShape shape;
  };
  // Opposite corners and sides share a shape, because Qt's resize cursors show an axis and not a
  // direction: topl and botr both get SizeFDiagCursor.
  static const Named kShapes[] = {
      {"crosshair", Qt::CrossCursor},   {"fullcrosshair", Qt::CrossCursor},
      {"arrow", Qt::ArrowCursor},       {"ibeam", Qt::IBeamCursor},
      {"watch", Qt::WaitCursor},        {"topl", Qt::SizeFDiagCursor},
      {"topr", Qt::SizeBDiagCursor},    {"botl", Qt::SizeBDiagCursor},
      {"botr", Qt::SizeFDiagCursor},    {"left", Qt::SizeHorCursor},
      {"right", Qt::SizeHorCursor},     {"top", Qt::SizeVerCursor},
      {"bottom", Qt::SizeVerCursor},    {"circle", Qt::CrossCursor},
      {"cross", Qt::CrossCursor},       {"fleur", Qt::SizeAllCursor},
      {"hand", Qt::PointingHandCursor}};
  for (const Named& n : kShapes)
    if (pointer == n.name) return QCursor(n.shape);
  // A name not in the table, matched exactly and with case, falls back to the arrow.
  return QCursor(Qt::ArrowCursor);
}

}  // namespace hgqt
