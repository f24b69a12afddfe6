#include "platform/graphics/qt/qttoolkit.hpp"

#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/graphics/picturedamage.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/pixeltiles.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/readfile.hpp"

namespace hgqt {

namespace {

// The platform's format names: "jpg" and "tif" rather than Qt's "jpeg" and "tiff".
std::string format_name(const QByteArray& qt_format) {
  const std::string f = qt_format.toLower().toStdString();
  if (f == "jpeg") return "jpg";
  if (f == "tiff") return "tif";
  return f;
}

struct Kind {
  const char* color_type;
  int bit_depth;
};

Kind kind_of(QImage::Format f) {
  switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return {"indexed", 1};
    case QImage::Format_Indexed8:
      return {"indexed", 8};
    case QImage::Format_Grayscale8:
      return {"grayscale", 8};
    case QImage::Format_Grayscale16:
      return {"grayscale", 16};
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return {"truecolor", 32};
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
      return {"truecolor", 48};
    default:
      return {"truecolor", 24};
  }
}

[[noreturn]] void refused(const std::string& file, const std::string& why) {
  throw rt::RuntimeError("Unable to read file \"" + file + "\": " + why + ".");
}

// Only a regular file of a picture's size reaches the picture reader, which would wait in the
// open of a named pipe until some program writes into it, and read a device or a file of any
// size to its end.
void refuse_before_opening(const std::string& file) {
  if (const rt::sys::RegularFile f(file, hg::kMaxPictureFileBytes); !f.is_open())
    refused(file, f.why());
}

// A file opened as a stream, read by Qt's picture reader from its start: the reader reads the
// very file that was checked, through the stream's buffer, and knows its format from its
// content (as it does a file whose name names no format it reads).
class StreamDevice : public QIODevice {
 public:
  StreamDevice(std::istream& in, std::uint64_t size) : in_(in), size_(static_cast<qint64>(size)) {
    in_.clear();
    in_.seekg(0);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }
  bool seek(qint64 pos) override {
    if (!QIODevice::seek(pos)) return false;
    in_.clear();
    return static_cast<bool>(in_.seekg(pos));
  }

 protected:
  qint64 readData(char* data, qint64 most) override {
    in_.clear();
    in_.read(data, most);
    return in_.gcount();
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::istream& in_;
  qint64 size_;
};

// Qt's readers refuse to allocate a picture beyond a limit of their own (128 MB: a 7000 x 5000
// picture of 4 bytes a pixel is over it); the program's bound is in pixels, so the limit is set
// to that bound at the most bytes a pixel of Qt's takes (16: four channels of 32-bit floats).
// The limit is the readers' alone, so it is set before each one is made.
void allow_pictures_of_the_bound() {
  constexpr double mebibyte = 1 << 20;
  QImageReader::setAllocationLimit(
      static_cast<int>(std::ceil(hg::kMaxPicturePixels * 16 / mebibyte)));
}

// The picture's size from the file's header, its height made positive: a BMP file of its top
// row first declares a negative height, which Qt's reader reports as it stands.
QSize picture_size(const QImageReader& reader) {
  QSize size = reader.size();
  if (size.width() > 0 && size.height() < 0 && size.height() > INT_MIN)
    size.setHeight(-size.height());
  return size;
}

// Where the reader is to put the pixels. Qt's BMP reader leaves the pixels that RLE codes
// skip (a move, an end of line before a row's last pixel, the end of the bitmap inside the last
// row) as the memory it was given held, garbage that changes from one read to the next; given
// an image of the picture's size and format, it codes into that one. So it is given one of
// index 0, what ImageMagick, PIL and ffmpeg leave there.
QImage picture_to_read(QImageReader& reader, const QSize& size) {
  QImage img;
  if (reader.format() == "bmp" && reader.imageFormat() == QImage::Format_Indexed8 &&
      size.isValid()) {
    img = QImage(size, QImage::Format_Indexed8);
    img.fill(0);
  }
  return img;
}

[[noreturn]] void unreadable(const std::string& file, const QImageReader& reader) {
  refused(file, utf8(reader.errorString()));
}

rt::Value plane_of(const QImage& img, int bytes_per_pixel) {
  const auto rows = static_cast<std::size_t>(img.height()),
             cols = static_cast<std::size_t>(img.width());
  rt::Value out = rt::Value::zeros({rows, cols}, rt::ClassId::UInt8);
  std::uint8_t* v = out.mutable_typed_data<std::uint8_t>();
  const uchar* first = img.constBits();
  const auto line = static_cast<std::size_t>(img.bytesPerLine());
  const auto step = static_cast<std::size_t>(bytes_per_pixel);
  each_pixel_in_tiles(rows, cols, [&](std::size_t r, std::size_t c) {
    v[r + c * rows] = first[r * line + c * step];
  });
  return out;
}

}  // namespace

hg::Picture QtToolkit::read_picture(const std::string& file) {
  // A pipe, a device or too large a file is refused before it is opened.
  rt::sys::FileInput in(file, hg::kMaxPictureFileBytes);
  if (!in.is_open()) refused(file, in.why());
  // Some readers fill in what a cut file lacks (a JPEG's rows in grey, a BMP's in black) and
  // call the picture read. The check reads what it must (a JPEG file whole, a BMP file's header)
  // through the stream's buffer; the reader then reads the same open file again from its start,
  // from the system's cache, so memory stays that of a picture, not of its file.
  const std::string damage = hg::picture_damage(in);
  StreamDevice device(in, in.size());
  allow_pictures_of_the_bound();
  QImageReader reader(&device);
  // The header's size first: the pixels are read only for a picture of bounded size.
  const QSize size = picture_size(reader);
  if (size.isValid() && static_cast<double>(size.width()) * static_cast<double>(size.height()) >
                            hg::kMaxPicturePixels)
    throw rt::RuntimeError("Unable to read file \"" + file + "\": the picture of " +
                           std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                           " pixels is too large.");
  if (!damage.empty()) refused(file, damage);
  QImage img = picture_to_read(reader, size);
  if (!reader.read(&img) || img.isNull()) unreadable(file, reader);
  hg::Picture p;
  const std::string type = kind_of(img.format()).color_type;
  if (type == "indexed") {
    img = img.convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = img.colorTable();
    const auto n = static_cast<std::size_t>(table.size());
    std::vector<double> map(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
      const QRgb c = table[static_cast<qsizetype>(i)];
      map[i] = qRed(c) / 255.0;
      map[i + n] = qGreen(c) / 255.0;
      map[i + 2 * n] = qBlue(c) / 255.0;
    }
    p.pixels = plane_of(img, 1);
    p.colormap = rt::Value::array({n, 3}, map);
  } else if (type == "grayscale") {
    p.pixels = plane_of(img.convertToFormat(QImage::Format_Grayscale8), 1);
  } else {
    p.pixels = picture_value(img);
  }
  return p;
}

rt::Value QtToolkit::picture_info(const std::string& file) {
  refuse_before_opening(file);
  allow_pictures_of_the_bound();
  QImageReader reader(qstr(file));
  if (!reader.canRead()) unreadable(file, reader);
  const std::size_t n = static_cast<std::size_t>(std::max(1, reader.imageCount()));
  const QFileInfo fi(qstr(file));
  rt::Value info = rt::Value::struct_array(
      {1, n}, {"Filename", "FileSize", "Format", "Width", "Height", "BitDepth", "ColorType"});
  const std::string format = format_name(reader.format());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && !reader.jumpToImage(static_cast<int>(i))) break;
    const QSize size = picture_size(reader);
    const Kind k = kind_of(reader.imageFormat());
    info.set_field("Filename", rt::Value(utf8(fi.absoluteFilePath())), i);
    info.set_field("FileSize", rt::Value(static_cast<double>(fi.size())), i);
    info.set_field("Format", rt::Value(format), i);
    info.set_field("Width", rt::Value(static_cast<double>(size.width())), i);
    info.set_field("Height", rt::Value(static_cast<double>(size.height())), i);
    info.set_field("BitDepth", rt::Value(static_cast<double>(k.bit_depth)), i);
    info.set_field("ColorType", rt::Value(k.color_type), i);
  }
  return info;
}

rt::Value QtToolkit::renderer_info() {
  QOpenGLContext context;
  QOffscreenSurface surface;
  if (!context.create()) throw rt::RuntimeError("No OpenGL context can be made.");
  surface.setFormat(context.format());
  surface.create();
  if (!make_current_on_gui(context, &surface)) throw rt::RuntimeError("No OpenGL context can be made.");
  QOpenGLFunctions* gl = context.functions();
  auto text = [gl](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(gl->glGetString(name));
    return std::string(s ? s : "");
  };
  GLint max_texture = 0;
  gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  const QSurfaceFormat f = context.format();
  const std::string visual =
      "RGBA " + std::to_string(f.redBufferSize()) + "-" + std::to_string(f.greenBufferSize()) +
      "-" + std::to_string(f.blueBufferSize()) + "-" +
      std::to_string(std::max(0, f.alphaBufferSize())) + ", depth " +
      std::to_string(std::max(0, f.depthBufferSize())) + ", stencil " +
      std::to_string(std::max(0, f.stencilBufferSize())) +
      (f.swapBehavior() == QSurfaceFormat::SingleBuffer ? ", single buffer" : ", double buffer");
  std::vector<std::string> extensions;
  for (const QByteArray& e : context.extensions()) extensions.push_back(e.toStdString());
  std::sort(extensions.begin(), extensions.end());
  rt::Value data = rt::Value::structure();
  data.set_field("Version", rt::Value(text(GL_VERSION)));
  data.set_field("Vendor", rt::Value(text(GL_VENDOR)));
  data.set_field("Renderer", rt::Value(text(GL_RENDERER)));
  data.set_field("Visual", rt::Value(visual));
  data.set_field("MaxTextureSize", rt::Value(static_cast<double>(max_texture)));
  // Software rasterizers name themselves in the renderer text.
  const std::string renderer = QByteArray::fromStdString(text(GL_RENDERER)).toLower().toStdString();
  const bool software = renderer.find("llvmpipe") != std::string::npos ||
                        renderer.find("softpipe") != std::string::npos ||
                        renderer.find("software") != std::string::npos;
  data.set_field("Software", rt::Value::logical(software));
  data.set_field("Extensions", rt::Value::cellstr(extensions));
  context.doneCurrent();
  return data;
}

}  // namespace hgqt

namespace hgqt {

std::optional<std::array<double, 2>> QtToolkit::pointer_location() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return std::nullopt;
  const QPoint p = QCursor::pos(s) - s->geometry().topLeft();
  return std::array<double, 2>{p.x() + 1.0, double(s->geometry().height() - p.y())};
}

// The primary screen's available geometry (what the window manager leaves beside its panels,
// from _NET_WORKAREA under X11), turned to the platform's bottom-left, 1-based pixels.
std::optional<std::array<double, 4>> QtToolkit::work_area() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return std::nullopt;
  const QRect g = s->geometry(), a = s->availableGeometry();
  return std::array<double, 4>{double(a.left() - g.left() + 1), double(g.bottom() - a.bottom() + 1),
                               double(a.width()), double(a.height())};
}

}  // namespace hgqt
