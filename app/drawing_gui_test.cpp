// A prism drawn with the pointer in the plan of the real main window appears in the 3D view
// and casts its shadow; a picture of it is kept in build/screenshots/prism-drawn.png.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/startup.hpp"
#include "objectedit/readimage.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

using DrawingGui = gn::testing::MainWindowQtTest;

// Little-endian bytes of a number.
std::string le(std::uint32_t v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}

// A BMP file of the 40-byte information header: its colour table, then its rows.
std::string bmp(std::int32_t width, std::int32_t height, int bits, const std::string& palette,
                const std::string& rows) {
  const std::uint32_t offset = 54 + std::uint32_t(palette.size());
  return "BM" + le(offset + std::uint32_t(rows.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
         le(std::uint32_t(width), 4) + le(std::uint32_t(height), 4) + le(1, 2) +
         le(std::uint32_t(bits), 2) + std::string(16, '\0') +
         le(std::uint32_t(palette.size() / 4), 4) + le(0, 4) + palette + rows;
}

TEST_F(DrawingGui, APrismDrawnByClicksStandsInThe3DViewWithItsShadow) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  const hg::Handle plan = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle prism = hg::findall(fig, {{"Tag", rt::Value("prism")}}).at(0);
  hg::choose(prism);
  settle();
  EXPECT_EQ(hg::getappdata(fig, "CurrentFunction").str(), "CreatePolygon");

  QWidget* area = widget(fig);
  const auto click = [&](double x, double y) {
    gn::testing::clickplan(area, plan, x, y);
    settle();
  };
  click(-2, -2);
  click(3, -2);
  click(3, 2);
  click(-2, 2);
  // The key goes where the user's keys go: the widget holding the focus.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : area, Qt::Key_C);
  settle();

  EXPECT_TRUE(hg::getappdata(fig, "CurrentFunction").isempty());
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  const std::vector<hg::Handle> prisms = hg::findall(plan, {{"Tag", rt::Value("Prism")}});
  ASSERT_EQ(prisms.size(), 1u);
  EXPECT_EQ(hg::getappdata(prisms[0], "polygone"),
            rt::Matrix({{-2, -2}, {3, -2}, {3, 2}, {-2, 2}}).to_value());
  // In the 3D view: its patch, and the sun's shadow of the scene.
  const hg::Handle h3 = hg::getappdata(prisms[0], "handle3D").scalar();
  ASSERT_TRUE(hg::ishandle(h3));
  EXPECT_EQ(hg::get_string(h3, "Visible"), "on");
  const rt::Value handles = hg::getappdata(fig, "handles");
  const hg::Handle shadow = handles.field("shadows3D").scalar();
  EXPECT_GT(hg::get(shadow, "Faces").rows(), 0u);

  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(w->grab().save(QString::fromStdString((dir / "prism-drawn.png").string())));
  hg::setappdata(fig, "SaveStatus", 1.0);
  hg::request_close(fig);
  settle();
}

// The real picture readers: a grey PNG of rows [10 20 30; 40 50 60] comes bottom row first.
TEST_F(DrawingGui, AGreyPngBecomesAPictureMatrixBottomRowFirst) {
  const std::string file = (home / "grey.png").string();
  ASSERT_TRUE(hgqt::testing::save_grey_picture(file, {{10, 20, 30}, {40, 50, 60}}));
  const rt::Value M = gn::picturematrix(file);
  ASSERT_EQ(M.dims(), (rt::Dims{2, 3, 3}));
  const std::vector<double> v = M.to_doubles();
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ((std::vector<double>{v[0 + k * 6], v[2 + k * 6], v[4 + k * 6]}),
              (std::vector<double>{40, 50, 60}));
    EXPECT_EQ((std::vector<double>{v[1 + k * 6], v[3 + k * 6], v[5 + k * 6]}),
              (std::vector<double>{10, 20, 30}));
  }
}

// A picture of 200 x 150 pixels whose coded data are as dense as a photograph's.
QImage photo() {
  QImage photo(200, 150, QImage::Format_RGB32);
  std::uint32_t x = 1;
  for (int r = 0; r < photo.height(); ++r)
    for (int c = 0; c < photo.width(); ++c)
      photo.setPixel(c, r, qRgb(c, r, int((x = x * 1664525u + 1013904223u) >> 24)));
  return photo;
}

// A photograph's JPEG file cut to 40 % of its bytes (as a copy or a download stopped early) is
// refused with the message of a picture that cannot be read, not shown grey from there down;
// whole, it reads.
TEST_F(DrawingGui, ACutJpegIsRefusedAsAPicture) {
  const std::string file = (home / "photo.jpg").string();
  ASSERT_TRUE(photo().save(QString::fromStdString(file), "jpeg", 90));
  EXPECT_EQ(gn::picturematrix(file).dims(), (rt::Dims{150, 200, 3}));
  std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 5);
  try {
    gn::picturematrix(file);
    ADD_FAILURE() << "the cut file was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read image file " + file + ".");
  }
}

// A BMP file of its top row first (a negative height, as several programs write it), of 24 and
// of 8 bits a pixel, reads the right way up: the matrix's last row is the file's first. Its
// negative height used to make the picture unreadable.
TEST_F(DrawingGui, ABmpOfItsTopRowFirstReadsTheRightWayUp) {
  // 4 x 2 pixels, the top row red, the bottom row blue, in rows of 4-byte multiples.
  const std::string red = std::string("\0\0\xFF", 3), blue = std::string("\xFF\0\0", 3);
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"24 bits", bmp(4, -2, 24, "", red + red + red + red + blue + blue + blue + blue)},
      {"8 bits",
       bmp(4, -2, 8, blue + '\0' + red + '\0', std::string(4, '\1') + std::string(4, '\0'))},
  };
  for (const Case& c : cases) {
    const std::string file = (home / (std::string(c.name) + ".bmp")).string();
    std::ofstream(file, std::ios::binary) << c.file;
    rt::Value m;
    ASSERT_NO_THROW(m = gn::picturematrix(file)) << c.name;
    ASSERT_EQ(m.dims(), (rt::Dims{2, 4, 3})) << c.name;
    for (std::size_t k = 0; k < 4; ++k) {
      // Row 1 of the matrix is the bottom row.
      EXPECT_EQ((std::array<double, 3>{m[2 * k], m[2 * k + 8], m[2 * k + 16]}),
                (std::array<double, 3>{0, 0, 255}))
          << c.name << ", column " << k;
      EXPECT_EQ((std::array<double, 3>{m[2 * k + 1], m[2 * k + 9], m[2 * k + 17]}),
                (std::array<double, 3>{255, 0, 0}))
          << c.name << ", column " << k;
    }
  }
}

// A picture up to the program's bound of pixels reads: a 7000 x 5000 plan (35 million pixels)
// was refused by the reader's own limit of memory, far below the bound. One just over the
// bound is refused saying its size and the bound.
TEST_F(DrawingGui, APictureUpToTheBoundReadsAndOneOverItIsRefusedSayingWhy) {
  QImage plan(7000, 5000, QImage::Format_RGB888);
  plan.fill(Qt::white);
  plan.setPixelColor(0, 0, Qt::red);  // the top left corner
  const std::string file = (home / "plan.png").string();
  ASSERT_TRUE(plan.save(QString::fromStdString(file), "png"));
  plan = QImage();
  rt::Value m;
  ASSERT_NO_THROW(m = gn::picturematrix(file));
  ASSERT_EQ(m.dims(), (rt::Dims{5000, 7000, 3}));
  const std::size_t plane = 5000 * 7000;
  EXPECT_EQ((std::array<double, 3>{m[4999], m[4999 + plane], m[4999 + 2 * plane]}),
            (std::array<double, 3>{255, 0, 0}));
  EXPECT_EQ((std::array<double, 3>{m[0], m[plane], m[2 * plane]}),
            (std::array<double, 3>{255, 255, 255}));

  // A header of 8001 x 8000 pixels: the size alone decides.
  const std::string over = (home / "over.bmp").string();
  std::ofstream(over, std::ios::binary) << bmp(8001, 8000, 24, "", "");
  try {
    gn::picturematrix(over);
    ADD_FAILURE() << "a picture of 8001 x 8000 pixels was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read image file " + over +
                                         ": the picture of 8001 x 8000 pixels is too large (at "
                                         "most 64000000 pixels are read).");
  }
}

// A photograph's JPEG file with a tenth of its bytes zeroed from its middle (as an interrupted
// download leaves it) is refused with the message of a picture that cannot be read, not shown
// with a grey band.
TEST_F(DrawingGui, AJpegDamagedInsideIsRefusedAsAPicture) {
  const std::string file = (home / "photo.jpg").string();
  ASSERT_TRUE(photo().save(QString::fromStdString(file), "jpeg", 90));
  const auto size = std::filesystem::file_size(file);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(size / 2));
    f << std::string(size / 10, '\0');
  }
  try {
    gn::picturematrix(file);
    ADD_FAILURE() << "the damaged file was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read image file " + file + ".");
  }
}

// A named pipe or a device chosen as a picture is refused at once with the message of a picture
// that cannot be read; nothing waits on the pipe.
TEST_F(DrawingGui, APipeOrADeviceIsRefusedAtOnceAsAPicture) {
  const rt::testing::UnwrittenFifo fifo(home / "pipe.png");
  std::filesystem::create_symlink("/dev/null", home / "null.png");
  for (const std::filesystem::path& p : {fifo.path(), home / "null.png"}) {
    try {
      gn::picturematrix(p.string());
      ADD_FAILURE() << p << " was read";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to read image file " + p.string() + ".");
    }
  }
  EXPECT_FALSE(fifo.waited_on());
}

// A picture file larger than a file of the largest picture read is refused before it is
// opened, with the message of a picture that cannot be read.
TEST_F(DrawingGui, AFileLargerThanAnyPictureIsRefusedBeforeItIsOpenedAsAPicture) {
  const rt::testing::HugeFile huge(home / "huge.jpg", std::uint64_t(64) << 30, "\xFF\xD8\xFF");
  try {
    gn::picturematrix(huge.str());
    ADD_FAILURE() << huge.path() << " was read";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read image file " + huge.str() + ".");
  }
  EXPECT_FALSE(huge.opened());
}

}  // namespace
