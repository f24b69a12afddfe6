// Window pictures: getframe, print at a resolution, picture files.
#include "platform/graphics/qt/windowpictures.hpp"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/picturecolours_testutil.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/qttoolkit.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace hgqt {
namespace {

using hgqt::testing::colour_at;

constexpr int kW = 200, kH = 150;

rt::Value row(std::vector<double> v) { return rt::Value::row(v); }

// The corpus of whole pictures of real writers, each beside the PNG file of its pixels.
const std::filesystem::path writers =
    std::filesystem::path(GN_FIXTURES_DIR) / "pictures" / "writers";

// The bytes of a file.
std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindowPicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { hgqt::testing::ensure_application(); }
  void SetUp() override {
    hg::reset();
    dir = rt::sys::temp_name("gn_pictures_");
    std::filesystem::create_directories(dir);
    fig = hg::figure({{"Position", row({0, 0, kW, kH})}, {"Color", row({1, 1, 1})}});
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", row({0, 0, kW, kH})},
                        {"Visible", "off"}, {"XLim", row({0, 1})}, {"YLim", row({0, 1})}});
    // Left half red, right half blue.
    hg::patch(ax, {{"XData", rt::Value::column({0, 0.5, 0.5, 0})}, {"YData", rt::Value::column({0, 0, 1, 1})},
                   {"FaceColor", "r"}, {"EdgeColor", "none"}});
    hg::patch(ax, {{"XData", rt::Value::column({0.5, 1, 1, 0.5})}, {"YData", rt::Value::column({0, 0, 1, 1})},
                   {"FaceColor", "b"}, {"EdgeColor", "none"}});
    area = std::make_unique<QWidget>();
    area->resize(kW, kH);
    create_axes_view(ax, area.get());
    area->show();
    hgqt::testing::settle();
  }
  void TearDown() override {
    area.reset();
    hg::reset();
    std::filesystem::remove_all(dir);
  }
  static std::array<int, 3> rgb_at(const rt::Value& m, std::size_t r, std::size_t c) {
    const std::size_t rows = m.dims()[0], plane = rows * m.dims()[1];
    return {static_cast<int>(m[r + c * rows]), static_cast<int>(m[r + c * rows + plane]),
            static_cast<int>(m[r + c * rows + 2 * plane])};
  }

  std::filesystem::path dir;
  hg::Handle fig = 0, ax = 0;
  std::unique_ptr<QWidget> area;
};

TEST_F(WindowPicturesTest, GetframeIsTheWindowsOwnPixels) {
  const rt::Value m = getframe(fig);
  EXPECT_EQ(m.class_id(), rt::ClassId::UInt8);
  EXPECT_EQ(m.dims(), (rt::Dims{kH, kW, 3}));
  EXPECT_EQ(rgb_at(m, 75, 50), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb_at(m, 75, 150), (std::array<int, 3>{0, 0, 255}));
  EXPECT_THROW(getframe(hg::figure()), rt::RuntimeError) << "a figure with no window";
}

TEST_F(WindowPicturesTest, RenderedAtAFactor) {
  const rt::Value m = render_figure(fig, 3);
  EXPECT_EQ(m.dims(), (rt::Dims{3 * kH, 3 * kW, 3}));
  EXPECT_EQ(rgb_at(m, 3 * 75, 3 * 50), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb_at(m, 3 * 75, 3 * 150), (std::array<int, 3>{0, 0, 255}));
  EXPECT_THROW(render_figure(fig, 0), rt::RuntimeError);
}

TEST_F(WindowPicturesTest, ControlsAreInThePicture) {
  auto* button = new QPushButton("OK", area.get());
  button->setGeometry(10, 10, 60, 30);
  button->show();
  const rt::Value m = getframe(fig);
  EXPECT_NE(rgb_at(m, 25, 40), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(WindowPicturesTest, PrintedTiffIsPackBitsAtTheResolution) {
  const std::string file = (dir / "shot.tif").string();
  print_figure(fig, file, "-dtiff", 192);  // twice the screen's 96 pixels per inch
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::uint16_t compression = 0;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFClose(tif);
  EXPECT_EQ(compression, COMPRESSION_PACKBITS);
  EXPECT_EQ(w, 2u * kW);
  EXPECT_EQ(h, 2u * kH);
  const rt::Value back = hgqt::QtToolkit().read_picture(file).pixels;
  EXPECT_EQ(rgb_at(back, 150, 100), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb_at(back, 150, 300), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(WindowPicturesTest, PrintDevicesAndPictureFiles) {
  struct Case {
    const char* device;
    const char* name;
    double dpi;
  };
  const Case cases[] = {{"-dpng", "a.png", 96}, {"-dbmp", "a.bmp", 96}, {"-djpeg", "a.jpg", 96},
                        {"-dpng", "b.png", 288}};
  for (const Case& c : cases) {
    const std::string file = (dir / c.name).string();
    print_figure(fig, file, c.device, c.dpi);
    const rt::Value m = hgqt::QtToolkit().read_picture(file).pixels;
    const std::size_t k = static_cast<std::size_t>(c.dpi / 96);
    EXPECT_EQ(m.dims(), (rt::Dims{kH * k, kW * k, 3})) << c.name;
    const auto px = rgb_at(m, kH * k / 2, kW * k / 4);
    EXPECT_NEAR(px[0], 255, 3) << c.name;
    EXPECT_NEAR(px[2], 0, 3) << c.name;
  }
  EXPECT_THROW(print_figure(fig, (dir / "x.gif").string(), "-dgif", 96), rt::RuntimeError);
  EXPECT_THROW(print_figure(fig, (dir / "huge.png").string(), "-dpng", 96 * 100), rt::RuntimeError);
  EXPECT_THROW(print_figure(fig, (dir / "no" / "x.png").string(), "-dpng", 96), rt::RuntimeError);
}

TEST_F(WindowPicturesTest, ImwriteRoundTrips) {
  // 2 x 3 true colour, doubles in 0..1.
  const rt::Value pic = rt::Value::array({2, 3, 3}, {1, 0, 0, 1, 0, 0.5,  //
                                                     0, 1, 0, 0, 1, 0.5,  //
                                                     0, 0, 1, 0, 0, 0.5});
  for (const char* fmt : {"png", "bmp", "tif"}) {
    const std::string file = (dir / (std::string("p.") + fmt)).string();
    ImageWriteOptions o;
    if (std::string(fmt) == "tif") o.compression = "packbits";
    imwrite(pic, file, fmt, o);
    const rt::Value back = hgqt::QtToolkit().read_picture(file).pixels;
    EXPECT_EQ(back.dims(), (rt::Dims{2, 3, 3})) << fmt;
    EXPECT_EQ(rgb_at(back, 0, 0), (std::array<int, 3>{255, 0, 0})) << fmt;
    EXPECT_EQ(rgb_at(back, 1, 0), (std::array<int, 3>{0, 255, 0})) << fmt;
    EXPECT_EQ(rgb_at(back, 0, 1), (std::array<int, 3>{0, 0, 255})) << fmt;
    EXPECT_EQ(rgb_at(back, 1, 2), (std::array<int, 3>{128, 128, 128})) << fmt;
  }
  EXPECT_THROW(imwrite(rt::Value("text"), (dir / "t.png").string(), "png"), rt::RuntimeError);
  EXPECT_THROW(hgqt::QtToolkit().read_picture((dir / "missing.png").string()), rt::RuntimeError);
}

// Every pixel read lands in its row and column, in true colour, grey and indexed pictures, tall
// and wide, of more pixels a side than a pass over them takes at a time.
TEST_F(WindowPicturesTest, PicturesReadKeepEveryPixelInPlace) {
  auto level = [](int x, int y, int k) { return (x * 13 + y * 7 + k * 101) % 256; };
  struct Case {
    const char* what;
    QImage::Format format;
    std::size_t planes;
    bool indexed;
  };
  const Case cases[] = {{"true colour", QImage::Format_RGB32, 3, false},
                        {"grey", QImage::Format_Grayscale8, 1, false},
                        {"indexed", QImage::Format_Indexed8, 1, true}};
  const std::array<int, 2> sizes[] = {{130, 70}, {70, 130}};  // width, height
  for (const Case& c : cases)
    for (const auto& [w, h] : sizes) {
      QImage img(w, h, c.format);
      if (c.indexed) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, 255 - i, (3 * i) % 256));
        img.setColorTable(table);
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (c.format == QImage::Format_RGB32)
            img.setPixel(x, y, qRgb(level(x, y, 0), level(x, y, 1), level(x, y, 2)));
          else if (c.indexed)
            img.setPixel(x, y, static_cast<uint>(level(x, y, 0)));
          else
            img.scanLine(y)[x] = static_cast<uchar>(level(x, y, 0));
        }
      const std::string file = (dir / (std::string("p") + std::to_string(w) + ".png")).string();
      ASSERT_TRUE(img.save(QString::fromStdString(file))) << c.what;
      const hg::Picture p = hgqt::QtToolkit().read_picture(file);
      const std::string where =
          std::string(c.what) + ", " + std::to_string(w) + " x " + std::to_string(h);
      const rt::Dims dims = c.planes == 3 ? rt::Dims{std::size_t(h), std::size_t(w), 3}
                                          : rt::Dims{std::size_t(h), std::size_t(w)};
      ASSERT_EQ(p.pixels.dims(), dims) << where;
      ASSERT_EQ(p.colormap.isempty(), !c.indexed) << where;
      const std::uint8_t* v = p.pixels.typed_data<std::uint8_t>();
      std::size_t wrong = 0;
      for (std::size_t k = 0; k < c.planes; ++k)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::size_t i =
                std::size_t(y) + std::size_t(x) * std::size_t(h) + k * std::size_t(w * h);
            if (v[i] != level(x, y, static_cast<int>(k)) && wrong++ == 0)
              ADD_FAILURE() << where << ": row " << y << ", column " << x << ", plane " << k;
          }
      EXPECT_EQ(wrong, 0u) << where;
      if (c.indexed) {
        // Row i of the map is the colour of index i.
        const std::size_t n = p.colormap.rows();
        ASSERT_GE(n, 256u) << where;
        EXPECT_EQ(p.colormap.at(200, 0) * 255, 200) << where;
        EXPECT_EQ(p.colormap.at(200, 1) * 255, 55) << where;
        EXPECT_EQ(p.colormap.at(200, 2) * 255, 600 % 256) << where;
      }
    }
}

// The PNG signature, a header chunk claiming width x height grey pixels and the start of a
// data chunk: what a reader sees of a picture before its pixels, and nothing more.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  const auto be = [](std::string& s, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
  };
  const auto chunk = [&](std::string& png, const std::string& body) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : body) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    be(png, static_cast<std::uint32_t>(body.size() - 4));
    png += body;
    be(png, crc ^ 0xffffffffu);
  };
  std::string ihdr = "IHDR";
  be(ihdr, width);
  be(ihdr, height);
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, ihdr);
  chunk(png, std::string("IDAT\x78\x9c", 6));
  return png;
}

TEST_F(WindowPicturesTest, PicturesAreMeasuredBeforeTheirPixelsAreRead) {
  const std::string good = (dir / "grey.png").string();
  ASSERT_TRUE(hgqt::testing::save_grey_picture(good, {{10, 20, 30}, {40, 50, 60}}));
  const hg::Picture p = hgqt::QtToolkit().read_picture(good);
  EXPECT_EQ(p.pixels, rt::Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 3},
                                                     {10, 40, 20, 50, 30, 60}));

  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string huge = write("huge.png", png_header(20000, 20000));
  const rt::Value info = hgqt::QtToolkit().picture_info(huge);
  EXPECT_EQ(info.field("Width").scalar(), 20000);
  EXPECT_EQ(info.field("Format").str(), "png");
  try {
    hgqt::QtToolkit().read_picture(huge);
    ADD_FAILURE() << "a picture of 20000 x 20000 pixels was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("20000 x 20000 pixels is too large"), std::string::npos);
  }
  const std::string truncated = write("truncated.png", png_header(3, 2));
  EXPECT_THROW(hgqt::QtToolkit().read_picture(truncated), rt::RuntimeError);
  const std::string text = write("text.png", "not a picture at all");
  EXPECT_THROW(hgqt::QtToolkit().picture_info(text), rt::RuntimeError);
  EXPECT_THROW(hgqt::QtToolkit().read_picture(text), rt::RuntimeError);
}

// --- picture files of every format offered, whole and cut -----------------------------------

// 64 x 48 pixels: a smooth gradient (what JPEG keeps closely), and tiles of a few colours.
constexpr int kPw = 64, kPh = 48;

QImage gradient() {
  QImage img(kPw, kPh, QImage::Format_RGB32);
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, 255 - x * 2));
  return img;
}

int tile(int x, int y, int colours) {
  return (x / 8 + y / 8) % colours;
}

QImage tiles(QImage::Format format, const QList<QRgb>& table) {
  QImage img(kPw, kPh, format);
  img.setColorTable(table);
  for (int y = 0; y < kPh; ++y)
    for (int x = 0; x < kPw; ++x)
      img.setPixel(x, y, uint(tile(x, y, int(std::min<qsizetype>(table.size(), 4)))));
  return img;
}

const QList<QRgb> kFour = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(40, 80, 255)};

QByteArray written(const QImage& img, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(100);  // a JPEG file mostly of data, not of its header
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(img)) << format;
  return bytes;
}

QByteArray bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int c : v) b.append(char(c));
  return b;
}

QByteArray le(std::uint32_t v, int n) {
  QByteArray b;
  for (int k = 0; k < n; ++k) b.append(char((v >> (8 * k)) & 0xFF));
  return b;
}

// A BMP file of the 40-byte information header, bottom row first unless `height` < 0.
QByteArray bmp(int bits, int compression, const QList<QRgb>& table, const QByteArray& data,
               std::int32_t width = kPw, std::int32_t height = kPh) {
  QByteArray palette;
  for (QRgb c : table) palette += bytes({qBlue(c), qGreen(c), qRed(c), 0});
  const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
  return "BM" + le(offset + std::uint32_t(data.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
         le(std::uint32_t(width), 4) + le(std::uint32_t(height), 4) + le(1, 2) +
         le(std::uint32_t(bits), 2) + le(std::uint32_t(compression), 4) +
         le(std::uint32_t(data.size()), 4) + le(2835, 4) + le(2835, 4) +
         le(std::uint32_t(table.size()), 4) + le(0, 4) + palette + data;
}

// 32 bits a pixel: blue, green, red and an opaque fourth byte.
QByteArray bmp32(const QImage& img) {
  QByteArray data;
  for (int y = kPh - 1; y >= 0; --y)
    for (int x = 0; x < kPw; ++x) {
      const QRgb c = img.pixel(x, y);
      data += bytes({qBlue(c), qGreen(c), qRed(c), 255});
    }
  return bmp(32, 0, {}, data);
}

// RLE8 or RLE4: each row's runs of 8 pixels of a tile, an end of line, and the end of the bitmap.
QByteArray bmp_rle(bool four_bits) {
  QByteArray data;
  for (int y = kPh - 1; y >= 0; --y) {
    for (int x = 0; x < kPw; x += 8) {
      const int i = tile(x, y, 4);
      data += bytes({8, four_bits ? i * 17 : i});
    }
    data += QByteArray(2, '\0');
  }
  data += bytes({0, 1});
  return bmp(four_bits ? 4 : 8, four_bits ? 2 : 1, kFour, data);
}

// A GIF file of `frames` pictures of tiles of four colours (the second one shifted), coded in
// codes of 3 bits with a clear code before every second pixel, so that the codes never widen.
QByteArray gif(int frames) {
  QByteArray b = "GIF89a" + le(kPw, 2) + le(kPh, 2) + bytes({0x81, 0, 0});
  for (QRgb c : kFour) b += bytes({qRed(c), qGreen(c), qBlue(c)});
  for (int f = 0; f < frames; ++f) {
    b += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // a tenth of a second each
    b += "\x2C" + le(0, 2) + le(0, 2) + le(kPw, 2) + le(kPh, 2) + bytes({0, 2});
    QByteArray coded;
    std::uint32_t bits = 0;
    int held = 0;
    const auto code = [&](int c) {
      bits |= std::uint32_t(c) << held;
      for (held += 3; held >= 8; held -= 8, bits >>= 8) coded.append(char(bits & 0xFF));
    };
    for (int i = 0; i < kPw * kPh; ++i) {
      if (i % 2 == 0) code(4);
      code(tile(i % kPw + 8 * f, i / kPw, 4));
    }
    code(5);
    if (held > 0) coded.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < coded.size(); at += 255) {
      const QByteArray block = coded.mid(at, 255);
      b += char(block.size()) + block;
    }
    b += '\0';
  }
  return b + ';';
}

// Plain PBM, PGM or PPM: the numbers in text, lines of one row.
QByteArray plain_pnm(char type, const QImage& img) {
  QByteArray b = QByteArray("P") + type + "\n# plain\n" + QByteArray::number(kPw) + " " +
                 QByteArray::number(kPh) + "\n" + (type == '1' ? "" : "255\n");
  for (int y = 0; y < kPh; ++y) {
    for (int x = 0; x < kPw; ++x) {
      const QRgb c = img.pixel(x, y);
      if (type == '1') b += qGray(c) < 128 ? "1 " : "0 ";
      if (type == '2') b += QByteArray::number(qGray(c)) + " ";
      if (type == '3')
        b += QByteArray::number(qRed(c)) + " " + QByteArray::number(qGreen(c)) + " " +
             QByteArray::number(qBlue(c)) + " ";
    }
    b += "\n";
  }
  return b;
}

// Every format the picture windows offer, written by Qt's writers or by hand: the whole file
// reads with the pixels written, bytes after its end or not; cut inside its header, in the
// middle of its data or one byte short of its end, it is refused, not filled in. (Qt's readers
// took every such cut of a JPEG, BMP or GIF file, and a PNG file without the end of its last
// chunk.) A plain PBM, PGM or PPM file ends in text: it is cut before its last number, as one
// cut inside that number, or in the blanks after it, holds a whole picture of a shorter number.
TEST_F(WindowPicturesTest, EveryPictureFormatCutShortIsRefusedAndWholeReadsItsPixels) {
  const QImage colours = gradient(), grey = colours.convertToFormat(QImage::Format_Grayscale8);
  const QImage mono = tiles(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
  QList<QRgb> many = kFour;
  for (int i = 4; i < 256; ++i) many.append(qRgb(i, i, i));  // more than 16: 8 bits a pixel
  struct Case {
    const char* name;
    QByteArray file;
    QImage pixels;  // what the whole file holds
    int tolerance;  // of a colour value (JPEG loses a little)
    int header;     // a cut inside the header
  };
  const Case cases[] = {
      {"jpeg", written(colours, "jpeg"), colours, 8, 100},
      {"progressive jpeg", written(colours, "jpeg", true), colours, 8, 100},
      {"grey jpeg", written(grey, "jpeg"), grey, 8, 100},
      {"bmp 1 bit", written(mono, "bmp"), mono, 0, 30},
      {"bmp 4 bits", written(tiles(QImage::Format_Indexed8, kFour), "bmp"),
       tiles(QImage::Format_Indexed8, kFour), 0, 30},
      {"bmp 8 bits", written(tiles(QImage::Format_Indexed8, many), "bmp"),
       tiles(QImage::Format_Indexed8, kFour), 0, 30},
      {"bmp 24 bits", written(colours, "bmp"), colours, 0, 30},
      {"bmp 32 bits", bmp32(colours), colours, 0, 30},
      {"bmp rle8", bmp_rle(false), tiles(QImage::Format_Indexed8, kFour), 0, 30},
      {"bmp rle4", bmp_rle(true), tiles(QImage::Format_Indexed8, kFour), 0, 30},
      {"gif", gif(1), tiles(QImage::Format_Indexed8, kFour), 0, 20},
      {"gif of two pictures", gif(2), tiles(QImage::Format_Indexed8, kFour), 0, 20},
      {"png", written(colours, "png"), colours, 0, 20},
      {"tiff", written(colours, "tiff"), colours, 0, 4},
      {"pbm", written(mono, "pbm"), mono, 0, 5},
      {"pgm", written(grey, "pgm"), grey, 0, 5},
      {"ppm", written(colours, "ppm"), colours, 0, 5},
      {"plain pbm", plain_pnm('1', mono), mono, 0, 5},
      {"plain pgm", plain_pnm('2', grey), grey, 0, 5},
      {"plain ppm", plain_pnm('3', colours), colours, 0, 5},
  };
  const QByteArray after(1000, '\0');  // what a disk or a program may leave after a picture
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir / c.name).string();
    const bool plain = std::string(c.name).rfind("plain", 0) == 0;
    const qsizetype last = plain ? c.file.trimmed().lastIndexOf(' ') + 1 : c.file.size() - 1;
    for (const QByteArray& rest : {QByteArray(), after, QByteArray("more data")}) {
      std::ofstream(file, std::ios::binary).write(c.file.constData(), c.file.size())
          << rest.toStdString();
      const hg::Picture p = hgqt::QtToolkit().read_picture(file);
      ASSERT_EQ(p.pixels.dims()[0], std::size_t(kPh));
      ASSERT_EQ(p.pixels.dims()[1], std::size_t(kPw));
      int wrong = 0;
      for (int y = 0; y < kPh; ++y)
        for (int x = 0; x < kPw; ++x) {
          const QRgb want = c.pixels.pixel(x, y);
          const std::array<int, 3> got = colour_at(p, std::size_t(y), std::size_t(x));
          if (std::abs(got[0] - qRed(want)) > c.tolerance ||
              std::abs(got[1] - qGreen(want)) > c.tolerance ||
              std::abs(got[2] - qBlue(want)) > c.tolerance)
            ++wrong;
        }
      EXPECT_EQ(wrong, 0) << rest.size() << " bytes after the picture";
    }
    for (const qsizetype size : {qsizetype(c.header), c.file.size() / 2, last}) {
      std::ofstream(file, std::ios::binary).write(c.file.constData(), size);
      try {
        hgqt::QtToolkit().read_picture(file);
        ADD_FAILURE() << "cut to " << size << " of " << c.file.size() << " bytes, it was read";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to read file \"" + file + "\": ", 0), 0u)
            << e.what();
      }
    }
  }
}

// Pictures another program wrote (ImageMagick: a GIF image with a comment and an application
// extension, an interlaced one, one of two frames whose second has a colour table of its own,
// and an RLE8 BMP file) read with the pixels of their PNG twin. Zeros written over their last
// quarter (a write that never ended, a download cut short into a file made at its full size),
// or over a few bytes of their coded data, are refused as damage, not read with the rows their
// codes no longer give filled in black, as Qt's readers did.
TEST_F(WindowPicturesTest, PicturesOfAnotherWriterReadAndZerosOverTheirDataAreRefused) {
  const std::filesystem::path fixtures = std::filesystem::path(GN_FIXTURES_DIR) / "pictures";
  struct Case {
    const char* file;
    const char* pixels;  // a PNG file of the same pixels
    qsizetype data;      // where the coded data starts (after the colour tables)
  };
  const Case cases[] = {{"magick.gif", "magick-gif-pixels.png", 800},
                        {"magick-interlaced.gif", "magick-gif-pixels.png", 800},
                        {"magick-animated.gif", "magick-gif-pixels.png", 800},
                        {"magick-rle8.bmp", "magick-rle8-pixels.png", 1078}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string whole = bytes_of(fixtures / c.file);
    ASSERT_GT(whole.size(), std::size_t(c.data));
    const hg::Picture want = hgqt::QtToolkit().read_picture((fixtures / c.pixels).string());
    const hg::Picture got = hgqt::QtToolkit().read_picture((fixtures / c.file).string());
    ASSERT_EQ(got.pixels.dims()[0], want.pixels.dims()[0]);
    ASSERT_EQ(got.pixels.dims()[1], want.pixels.dims()[1]);
    int wrong = 0;
    for (std::size_t r = 0; r < want.pixels.dims()[0]; ++r)
      for (std::size_t k = 0; k < want.pixels.dims()[1]; ++k)
        if (colour_at(got, r, k) != colour_at(want, r, k)) ++wrong;
    EXPECT_EQ(wrong, 0);

    const std::size_t n = whole.size(), data = std::size_t(c.data), part = (n - data) / 4;
    const std::string file = (dir / c.file).string();
    struct Range {
      std::size_t from, size;
    };
    for (const Range& zeros : {Range{n - n / 4, n / 4},
                               {data + part, 16},
                               {data + 2 * part, 16},
                               {data + 3 * part, 16}}) {
      const std::size_t from = zeros.from;
      std::string damaged = whole;
      damaged.replace(from, zeros.size, zeros.size, '\0');
      std::ofstream(file, std::ios::binary) << damaged;
      try {
        hgqt::QtToolkit().read_picture(file);
        ADD_FAILURE() << "zeroed from byte " << from << " of " << n << ", it was read";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("Unable to read file \"" + file + "\": it is damaged: ", 0),
            0u)
            << e.what();
      }
    }
  }
}

// Whole pictures as real writers make them (tests/fixtures/pictures/writers: ImageMagick,
// libjpeg's tools, PIL, ffmpeg, gifsicle, libtiff's tools, files made by hand, at odd widths,
// flat and noisy, of each coding), each beside a PNG file of the pixels its writer's own decoder
// gives. Every one reads with those pixels: no check refuses a whole file of a writer users
// have, and no reader fills one in.
TEST_F(WindowPicturesTest, WholePicturesOfEveryWriterReadWithTheirWritersPixels) {
  const std::string twin = ".pixels.png";
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(writers)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= twin.size() || name.compare(name.size() - twin.size(), twin.size(), twin))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::set<std::string> formats;
  for (const std::filesystem::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::string format = f.extension().string();
    std::transform(format.begin(), format.end(), format.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    formats.insert(format == ".jpeg" ? ".jpg" : format == ".tiff" ? ".tif" : format);
    ASSERT_TRUE(std::filesystem::exists(f.string() + twin));
    const hg::Picture want = hgqt::QtToolkit().read_picture(f.string() + twin);
    // Qt's TIFF reader gives a pixel of unassociated alpha its colour times its alpha (as
    // libtiff's RGBA interface does): only opaque pixels are the file's own colour there.
    const QImage alpha = QImage(QString::fromStdString(f.string() + twin));
    try {
      const hg::Picture got = hgqt::QtToolkit().read_picture(f.string());
      ASSERT_EQ(got.pixels.dims()[0], want.pixels.dims()[0]);
      ASSERT_EQ(got.pixels.dims()[1], want.pixels.dims()[1]);
      std::size_t unlike = 0;
      for (int r = 0; r < alpha.height(); ++r)
        for (int c = 0; c < alpha.width(); ++c)
          if (qAlpha(alpha.pixel(c, r)) == 255 &&
              colour_at(got, std::size_t(r), std::size_t(c)) !=
                  colour_at(want, std::size_t(r), std::size_t(c)))
            ++unlike;
      EXPECT_EQ(unlike, 0u);
    } catch (const rt::RuntimeError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(formats, (std::set<std::string>{".bmp", ".gif", ".jpg", ".png", ".tif"}));
}

// Whole RLE files read with their writer's pixels: ImageMagick's, whose rows are coded to their
// uncompressed padding (a width not a multiple of 4 was refused as damage), and ones made by
// hand, whose moves skip pixels. A skipped pixel is index 0, as ImageMagick, PIL and ffmpeg
// leave it: Qt's reader left what its memory held, another picture's pixels here. With a block
// of bytes removed at any of several places of their codes (a transfer that lost it), or a
// height byte changed, they are refused, not read with rows missing or shifted.
TEST_F(WindowPicturesTest, RleBmpFilesReadTheirWritersPixelsAndOnesThatLostBytesAreRefused) {
  for (const char* name :
       {"magick-rle8-w1-plan.bmp", "magick-rle8-w7-plan.bmp", "magick-rle8-w97-noise.bmp",
        "magick-rle8-w96-plan.bmp", "hand-rle8-moves.bmp", "hand-rle4-moves-no-eol.bmp"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = writers / name;
    const hg::Picture want = hgqt::QtToolkit().read_picture(path.string() + ".pixels.png");
    const std::size_t rows = want.pixels.dims()[0], cols = want.pixels.dims()[1];
    for (int read = 0; read < 3; ++read) {
      QImage other(int(cols), int(rows), QImage::Format_Indexed8);
      other.fill(0xEE);
      other = QImage();
      const hg::Picture got = hgqt::QtToolkit().read_picture(path.string());
      ASSERT_EQ(got.pixels.dims()[0], rows);
      ASSERT_EQ(got.pixels.dims()[1], cols);
      // An index with no colour is wrong too (garbage memory gives such indices).
      const auto colourless = [&got, rows](std::size_t r, std::size_t k) {
        return !got.colormap.isempty() && got.pixels[r + k * rows] >= double(got.colormap.rows());
      };
      int wrong = 0;
      for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t k = 0; k < cols; ++k)
          if (colourless(r, k) || colour_at(got, r, k) != colour_at(want, r, k)) ++wrong;
      EXPECT_EQ(wrong, 0) << "read " << read;
    }

    const std::string whole = bytes_of(path);
    const std::size_t codes = std::uint8_t(whole[10]) | std::size_t(std::uint8_t(whole[11])) << 8;
    std::vector<std::string> damaged;
    for (int k = 0; k < 8; ++k) {
      std::string file = whole;
      damaged.push_back(file.erase(codes + (whole.size() - codes - 16) * k / 7, 16));
    }
    damaged.push_back(whole);
    damaged.back()[23] = char(damaged.back()[23] ^ 1);  // 256 rows more
    const std::string file = (dir / name).string();
    for (const std::string& d : damaged) {
      std::ofstream(file, std::ios::binary) << d;
      try {
        hgqt::QtToolkit().read_picture(file);
        ADD_FAILURE() << d.size() << " of " << whole.size() << " bytes, it was read";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to read file \"" + file + "\": it is ", 0),
                  0u)
            << e.what();
      }
    }
  }
}

// Scanned plans in Group 4 and Zip TIFF files of several writers, damaged inside their first
// strip (64 bytes zeroed, as a disk recovery leaves them), are refused, and not a word of the
// decoder's reaches the console: Qt's reader showed them garbled or with a black band while it
// printed a warning for each row.
TEST_F(WindowPicturesTest, TiffScansDamagedInsideAreRefusedWithoutAWordOnTheConsole) {
  for (const char* name :
       {"libtiff-g4-plan.tif", "magick-g4-plan.tif", "pil-group4-plan.tif",
        "libtiff-zip-predictor-grey.tif", "magick-zip-rgba.tif", "pil-deflate-grey.tif"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = writers / name;
    TIFF* tif = TIFFOpen(path.string().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const std::uint64_t offset = TIFFGetStrileOffset(tif, 0),
                        count = TIFFGetStrileByteCount(tif, 0);
    TIFFClose(tif);
    ASSERT_GT(count, 200u);
    std::string bytes = bytes_of(path);
    bytes.replace(offset + count / 3, 64, 64, '\0');
    const std::string file = (dir / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    ::testing::internal::CaptureStderr();
    try {
      hgqt::QtToolkit().read_picture(file);
      ADD_FAILURE() << "it was read";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind("Unable to read file \"" + file + "\": it is damaged: ", 0),
          0u)
          << e.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// A BMP file that stores its top row first declares a negative height. Its information gives
// the picture's real height, and the bound of pixels holds for it: Qt's reader reports the
// height as it stands, so the information said -9000 and the bound let the header pass.
TEST_F(WindowPicturesTest, ABmpFileOfItsTopRowFirstIsMeasuredByItsRealHeight) {
  const std::string file = (dir / "top-first.bmp").string();
  std::ofstream(file, std::ios::binary) << bmp(24, 0, {}, {}, 9000, -9000).toStdString();
  const rt::Value info = hgqt::QtToolkit().picture_info(file);
  EXPECT_EQ(info.field("Width").scalar(), 9000);
  EXPECT_EQ(info.field("Height").scalar(), 9000);
  try {
    hgqt::QtToolkit().read_picture(file);
    ADD_FAILURE() << "a picture of 9000 x 9000 pixels was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("9000 x 9000 pixels is too large"), std::string::npos)
        << e.what();
  }
}

// A picture of noise, whose coded data are as dense as a photograph's.
QImage noise() {
  QImage img(kPw, kPh, QImage::Format_RGB32);
  std::uint32_t x = 1;
  for (int y = 0; y < kPh; ++y)
    for (int c = 0; c < kPw; ++c) {
      x = x * 1664525u + 1013904223u;
      img.setPixel(c, y, qRgb(int(x >> 24), c * 4, int((x >> 16) & 0xFF)));
    }
  return img;
}

// `inserted` after the JPEG segment that starts at byte `at`.
QByteArray after_segment(const QByteArray& file, qsizetype at, const QByteArray& inserted) {
  const qsizetype end =
      at + 2 + (qsizetype(std::uint8_t(file[at + 2])) << 8 | std::uint8_t(file[at + 3]));
  return file.left(end) + inserted + file.mid(end);
}

// A JPEG file damaged inside, a range of its coded data zeroed or taken out (as an interrupted
// download or a recovered disk leaves it), is refused, not filled in grey; whole JPEG files
// with what cameras and writers leave in them read with their pixels. (Qt's reader took every
// damaged one, warning only on the console.)
TEST_F(WindowPicturesTest, AJpegDamagedInsideIsRefusedAndWholeOnesReadTheirPixels) {
  const QImage colours = gradient();
  const QByteArray base = written(colours, "jpeg");
  const QByteArray thumbnail = written(colours.scaled(16, 12), "jpeg");
  const QByteArray exif = QByteArray("Exif\0\0II*\0", 10) + thumbnail;
  const QByteArray exif_segment =
      bytes({0xFF, 0xE1, int((exif.size() + 2) >> 8), int((exif.size() + 2) & 0xFF)}) + exif;
  struct Whole {
    const char* name;
    QByteArray file;
  };
  const Whole wholes[] = {
      {"exif thumbnail", base.left(2) + exif_segment + base.mid(2)},
      {"stray bytes between segments", after_segment(base, 2, bytes({0, 0, 0x12}))},
      {"stray bytes before the end", base.left(base.size() - 2) + bytes({0x00, 0x12, 0xFF, 0xD9})},
      {"progressive", written(colours, "jpeg", true)},
  };
  const std::string file = (dir / "picture.jpg").string();
  for (const Whole& w : wholes) {
    SCOPED_TRACE(w.name);
    std::ofstream(file, std::ios::binary).write(w.file.constData(), w.file.size());
    const hg::Picture p = hgqt::QtToolkit().read_picture(file);
    ASSERT_EQ(p.pixels.dims()[0], std::size_t(kPh));
    int wrong = 0;
    for (int y = 0; y < kPh; ++y)
      for (int x = 0; x < kPw; ++x) {
        const QRgb want = colours.pixel(x, y);
        const std::array<int, 3> got = colour_at(p, std::size_t(y), std::size_t(x));
        if (std::abs(got[0] - qRed(want)) > 8 || std::abs(got[1] - qGreen(want)) > 8 ||
            std::abs(got[2] - qBlue(want)) > 8)
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  for (const bool progressive : {false, true}) {
    const QByteArray whole = written(noise(), "jpeg", progressive);
    const qsizetype coded = whole.indexOf("\xFF\xDA") + 20, rest = whole.size() - coded;
    for (const qsizetype at : {coded, coded + rest / 3, coded + rest * 2 / 3})
      for (const bool zeroed : {true, false}) {
        QByteArray damaged = whole;
        const qsizetype length = whole.size() / 8;
        if (zeroed)
          damaged.replace(at, length, QByteArray(length, '\0'));
        else
          damaged.remove(at, length);
        std::ofstream(file, std::ios::binary).write(damaged.constData(), damaged.size());
        try {
          hgqt::QtToolkit().read_picture(file);
          ADD_FAILURE() << (progressive ? "progressive: " : "baseline: ") << length << " bytes "
                        << (zeroed ? "zeroed" : "taken out") << " at " << at << ", it was read";
        } catch (const rt::RuntimeError& e) {
          EXPECT_EQ(std::string(e.what()).rfind(
                        "Unable to read file \"" + file + "\": it is damaged: ", 0),
                    0u)
              << e.what();
        }
      }
  }
}

// Only a regular file reaches Qt's picture reader: a named pipe (and a link to one), a device
// and a folder are refused at once, saying so, and nothing waits on the pipe.
TEST_F(WindowPicturesTest, APictureThatIsNotARegularFileIsRefusedAtOnce) {
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.png");
  std::filesystem::create_symlink(fifo.path(), dir / "pipelink.png");
  std::filesystem::create_directory(dir / "folder.png");
  for (const std::filesystem::path& p :
       {fifo.path(), dir / "pipelink.png", std::filesystem::path("/dev/null"), dir / "folder.png"})
    for (const bool info : {true, false}) {
      try {
        if (info)
          hgqt::QtToolkit().picture_info(p.string());
        else
          hgqt::QtToolkit().read_picture(p.string());
        ADD_FAILURE() << p << " was read";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to read file \"" + p.string() + "\": it is not a regular file.")
            << info;
      }
    }
  EXPECT_FALSE(fifo.waited_on());
}

// A picture file larger than a file of the largest picture read is refused from its size,
// saying so, before it is opened (a JPEG decoder would read it to its end looking for where
// its picture ends); one of that size is read.
TEST_F(WindowPicturesTest, APictureFileLargerThanAnyPictureReadIsRefusedBeforeItIsOpened) {
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  const std::string largest = (dir / "largest.png").string();
  ASSERT_TRUE(small.save(QString::fromStdString(largest)));
  std::filesystem::resize_file(largest, hg::kMaxPictureFileBytes);  // zeros, on no disk
  EXPECT_EQ(hgqt::QtToolkit().read_picture(largest).pixels.dims(), (rt::Dims{2, 3, 3}));
  const std::string jpeg = (dir / "small.jpg").string();
  ASSERT_TRUE(small.save(QString::fromStdString(jpeg)));
  std::string head(std::filesystem::file_size(jpeg) / 2, '\0');
  std::ifstream(jpeg, std::ios::binary).read(head.data(), std::streamsize(head.size()));
  // The start of a JPEG picture, its data cut short: then zeros.
  const rt::testing::HugeFile huge(dir / "huge.jpg", std::uint64_t(64) << 30, head);
  for (const bool info : {true, false}) {
    try {
      if (info)
        hgqt::QtToolkit().picture_info(huge.str());
      else
        hgqt::QtToolkit().read_picture(huge.str());
      ADD_FAILURE() << huge.path() << " was read";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to read file \"" + huge.str() +
                                           "\": it is too large (68719476736 bytes; at most " +
                                           std::to_string(hg::kMaxPictureFileBytes) + " are read).")
          << info;
    }
  }
  EXPECT_FALSE(huge.opened());
}

// A picture the disk cannot take whole leaves the picture that was there.
TEST_F(WindowPicturesTest, APictureTheDiskRefusesKeepsTheOldFile) {
  const rt::Value small = rt::Value::zeros({2, 2});
  std::vector<double> noise(300 * 300);
  std::uint32_t x = 1;
  for (double& v : noise) v = double((x = x * 1664525u + 1013904223u) >> 24) / 255;
  const rt::Value large = rt::Value::matrix(300, 300, noise);  // some 90 kB in every format
  for (const char* fmt : {"png", "bmp", "tif"}) {
    const std::string file = (dir / (std::string("keep.") + fmt)).string();
    imwrite(small, file, fmt);
    const std::string before = rt::testing::read_all(file);
    {
      const rt::testing::FileSizeLimit full(4096);
      EXPECT_THROW(imwrite(large, file, fmt), rt::RuntimeError) << fmt;
    }
    EXPECT_EQ(rt::testing::read_all(file), before) << fmt;
  }
}

// A picture that cannot be written, printed or written as a file, says which file and why as
// the system gives it, keeps the picture that was there and leaves no temporary beside it.
TEST_F(WindowPicturesTest, APictureThatCannotBeWrittenSaysWhyAndKeepsTheOldOne) {
  namespace fs = std::filesystem;
  std::ofstream(dir / "plain.txt") << "a file, not a folder";
  const rt::Value old = rt::Value::zeros({2, 2});
  const rt::testing::ReadOnlyFolder locked;
  imwrite(old, (locked.dir() / "shot.png").string(), "png");
  locked.lock();
  const rt::testing::SmallDisk disk;
  if (disk.mounted()) {
    imwrite(old, (disk.dir() / "shot.png").string(), "png");
    disk.fill();
  }
  struct Case {
    const char* cause;
    fs::path folder;
    const char* reason;
    bool as_user = false;
  };
  std::vector<Case> cases = {{"a missing folder", dir / "missing", "No such file or directory"},
                             {"a file for a folder", dir / "plain.txt", "Not a directory"},
                             {"a read-only folder", locked.dir(), "Permission denied", true}};
  if (disk.mounted())  // the super-user only
    cases.push_back({"a full disk", disk.dir(), "No space left on device"});
  for (const Case& c : cases) {
    const std::string file = (c.folder / "shot.png").string();
    const std::string before = rt::testing::read_all(file);
    const auto entries = [&] {
      std::error_code ec;
      return std::distance(fs::directory_iterator(c.folder, ec), fs::directory_iterator());
    };
    const auto count = entries();
    for (const bool print : {false, true}) {
      SCOPED_TRACE(std::string(c.cause) + (print ? ", printed" : ", written"));
      std::optional<rt::testing::OrdinaryUser> user;
      if (c.as_user) user.emplace();
      try {
        if (print)
          print_figure(fig, file, "-dpng", 96);
        else
          imwrite(getframe(fig), file, "png");
        ADD_FAILURE() << "written";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + file + ": " + c.reason);
      }
      user.reset();
      EXPECT_EQ(rt::testing::read_all(file), before);
      EXPECT_EQ(entries(), count);
    }
  }
}

}  // namespace
}  // namespace hgqt
