// Window pictures: getframe, print at a resolution, picture files.
#include "platform/graphics/qt/windowpictures.hpp"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/qttoolkit.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace hgqt {
namespace {

constexpr int kW = 200, kH = 150;

rt::Value row(std::vector<double> v) { return rt::Value::row(v); }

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
