/*
 * Draws a figure's drawing area into a QImage and turns that into either a uint8 array or a
 * picture file. getframe, render_figure and print_figure share one path: figure_area finds the
 * widget and render_area paints it. The first two then unpack the pixels with picture_value, while
 * print_figure hands the image to write. imwrite skips the drawing, builds its image from an array
 * and joins at write, which picks the encoder and replaces the target file atomically.
 */
#include "platform/graphics/qt/windowpictures.hpp"

#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/properties.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/pixeltiles.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"

namespace hgqt {

QWidget* figure_area(hg::Handle fig) {
  if (Session* s = current_session())
    if (QWidget* w = s->widget(fig)) return w;
  // Without a session widget, the figure is found through its axes. ishandle comes first so that a
  // view whose axes are gone is passed over before its ancestor is asked for.
  for (AxesView* v : axes_views())
    if (hg::ishandle(v->axes()) && hg::ancestor_figure(v->axes()) == fig) return v->parentWidget();
  return nullptr;
}

QImage render_area(QWidget* area, double scale) {
  // Sizes round to the nearest pixel: a width of 201 at scale 0.5 is 100.5, hence 101. The floor
  // of 1 keeps an empty widget or a tiny scale from giving a null image, which could not be
  // painted on.
  const QSize size(std::max(1, static_cast<int>(std::lround(area->width() * scale))),
                   std::max(1, static_cast<int>(std::lround(area->height() * scale))));
  QImage out(size, QImage::Format_RGB32);
  // A new QImage holds uninitialised memory, so it is filled before anything is painted.
  out.fill(area->palette().color(area->backgroundRole()));
  QPainter p(&out);
  p.save();
  p.scale(scale, scale);
  // DrawChildren is left out, as the loop below draws the children itself. The save and restore
  // keep this scale out of that loop, whose positions are already multiplied.
  area->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  p.restore();
  // Children bottom to top; the axes views are drawn afresh at the scale.
  for (QObject* o : area->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Skips children that are not widgets, hidden ones, and those that are windows of their own.
    if (!w || !w->isVisible() || w->isWindow()) continue;
    const QPointF at(w->x() * scale, w->y() * scale);
    if (auto* view = dynamic_cast<AxesView*>(w)) {
      // The view's image is already at the scale, so it is drawn with the painter unscaled;
      // otherwise the scale would apply twice.
      p.drawImage(at, view->render_image(scale));
    } else {
      p.save();
      p.translate(at);
      p.scale(scale, scale);
      w->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
      p.restore();
    }
  }
  return out;
}

rt::Value picture_value(const QImage& image) {
  // RGB32 makes each pixel one QRgb, which the cast below relies on.
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const auto rows = static_cast<std::size_t>(img.height()), cols = static_cast<std::size_t>(img.width());
  // Written in place: a picture of the largest size read is 192 MB a copy.
  rt::Value out = rt::Value::zeros({rows, cols, 3}, rt::ClassId::UInt8);
  std::uint8_t* v = out.mutable_typed_data<std::uint8_t>();
  const auto* first = reinterpret_cast<const uchar*>(img.constBits());
  const auto line = static_cast<std::size_t>(img.bytesPerLine());
  each_pixel_in_tiles(rows, cols, [&](std::size_t r, std::size_t c) {
    const QRgb px = reinterpret_cast<const QRgb*>(first + r * line)[c];
    // The array runs down columns, one whole plane per colour. In a 2 x 3 picture, row 1, column 2
    // has red at 1 + 2 * 2 = 5, green at 11 and blue at 17.
    v[r + c * rows] = static_cast<std::uint8_t>(qRed(px));
    v[r + c * rows + rows * cols] = static_cast<std::uint8_t>(qGreen(px));
    v[r + c * rows + 2 * rows * cols] = static_cast<std::uint8_t>(qBlue(px));
  });
  return out;
}

bool write_tiff(const QImage& image, const std::string& file, bool packbits) {
  const QImage img = image.convertToFormat(QImage::Format_RGB888);
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (!tif) return false;
  const auto w = static_cast<std::uint32_t>(img.width()), h = static_cast<std::uint32_t>(img.height());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, packbits ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
  // The default strip size is worked out from the width and sample fields, so those must be set
  // first.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  bool ok = true;
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (std::uint32_t r = 0; r < h && ok; ++r) {
    // QImage pads its lines to 4 bytes, so only w * 3 are taken: 9 of 12 at width 3. The copy also
    // gives libtiff a writable buffer, leaving the image untouched.
    std::copy_n(img.constScanLine(static_cast<int>(r)), row.size(), row.begin());
    ok = TIFFWriteScanline(tif, row.data(), r, 0) >= 0;
  }
  TIFFClose(tif);
  return ok;
}

namespace {

QImage qimage_of(const rt::Value& picture) {
  const rt::Dims d = picture.dims();
  if (picture.is_numeric() && d.size() == 2 && d[0] > 0 && d[1] > 0) {  // grey levels
    const bool bytes = picture.class_id() == rt::ClassId::UInt8;
    QImage img(static_cast<int>(d[1]), static_cast<int>(d[0]), QImage::Format_RGB32);
    for (std::size_t r = 0; r < d[0]; ++r)
      for (std::size_t c = 0; c < d[1]; ++c) {
        // uint8 greys are divided by 255; every other numeric class is taken as 0..1 already.
        const double x = picture.at(r, c) / (bytes ? 255.0 : 1.0);
        // NaN becomes black before the clamp, which would let it through to lround. A level of 0.5
        // gives 127.5, hence 128.
        const int g = static_cast<int>(std::lround(std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 1.0) * 255));
        img.setPixel(static_cast<int>(c), static_cast<int>(r), qRgb(g, g, g));
      }
    return img;
  }
  return image_of(picture);
}

// Pictures are written as every file of the program is: whole, or the old file stays. A failure
// names the file and the system's reason (a read-only folder, a full disk, ...).
void write(const QImage& img, const std::string& file, std::string format, const ImageWriteOptions& o) {
  format = hg::lower(format);
  const bool tiff = format == "tif" || format == "tiff";
  const char* qt_format = format == "png" ? "png"
                          : format == "bmp" ? "bmp"
                          : (format == "jpg" || format == "jpeg") ? "jpeg"
                                                                  : nullptr;
  // Refused before write_atomically is called, so an unknown format touches no file.
  if (!tiff && !qt_format)
    throw rt::RuntimeError("Unable to determine the file format from \"" + format + "\".");
  const bool written = rt::sys::write_atomically(file, [&](const std::filesystem::path& temp) {
    if (tiff) return write_tiff(img, temp.string(), hg::lower(o.compression) == "packbits");
    QImageWriter writer(qstr(temp.string()), qt_format);
    if (std::string(qt_format) == "jpeg") writer.setQuality(std::clamp(o.quality, 0, 100));
    return writer.write(img.convertToFormat(QImage::Format_RGB32));
  });
  // errno is saved at once, before building the message can change it.
  const int reason = errno;
  if (!written) throw rt::RuntimeError(rt::sys::write_failure(file, reason));
}

// Pictures larger than the GL drawing buffers allow are refused rather than attempted.
double checked_scale(double factor) {
  // Written as a negation so that NaN is refused too.
  if (!(factor > 0) || factor > 16)
    throw rt::RuntimeError("The picture's scale must be above 0 and at most 16.");
  return factor;
}

}  // namespace

rt::Value getframe(hg::Handle fig) {
  QWidget* area = figure_area(fig);
  if (!area) throw rt::RuntimeError("The figure has no window to take a picture of.");
  return picture_value(render_area(area, 1.0));
}

rt::Value render_figure(hg::Handle fig, double factor) {
  QWidget* area = figure_area(fig);
  if (!area) throw rt::RuntimeError("The figure has no window to take a picture of.");
  return picture_value(render_area(area, checked_scale(factor)));
}

void print_figure(hg::Handle fig, const std::string& file, std::string_view device, double dpi) {
  QWidget* area = figure_area(fig);
  if (!area) throw rt::RuntimeError("The figure has no window to print.");
  const double ppi = hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
  // 192 dpi on a 96 pixel screen gives scale 2. An unusable screen resolution falls back to the
  // window's own size.
  const double scale = checked_scale(ppi > 0 ? dpi / ppi : 1.0);
  const std::string dev = hg::lower(device);
  ImageWriteOptions o;
  std::string format;
  if (dev == "-dpng") format = "png";
  else if (dev == "-dbmp") format = "bmp";
  else if (dev == "-dtiff") format = "tif", o.compression = "packbits";
  else if (dev.rfind("-djpeg", 0) == 0) {
    format = "jpeg";
    o.quality = 100;
    // "-djpeg" is 6 characters, so anything longer carries a quality: "-djpeg80" gives 80.
    if (dev.size() > 6) {
      const std::string q = dev.substr(6);
      // Digits only, and at most three, so stoi can neither fail nor overflow. A value such as 999
      // passes here and is clamped to 100 in write.
      if (q.find_first_not_of("0123456789") != std::string::npos || q.size() > 3)
        throw rt::RuntimeError("Invalid device option \"" + std::string(device) + "\".");
      o.quality = std::stoi(q);
    }
  } else {
    throw rt::RuntimeError("Invalid device option \"" + std::string(device) + "\".");
  }
  write(render_area(area, scale), file, format, o);
}

void imwrite(const rt::Value& picture, const std::string& file, std::string_view format,
             const ImageWriteOptions& options) {
  const QImage img = qimage_of(picture);
  // Anything but a non-empty numeric matrix goes through image_of, whose null image is turned into
  // an error here, before any file is written.
  if (img.isNull()) throw rt::RuntimeError("The picture to write is not an image.");
  write(img, file, std::string(format), options);
}

}  // namespace hgqt
