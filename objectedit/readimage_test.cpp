/*
 * Tests the picture import against a headless application: the tests register a file's header data
 * and pixels, queue file dialog answers, and drive the scaling window with simulated clicks and
 * keys. The import reports through a callback, which the fixture stores in an optional, so an
 * empty result means that the window is still open or nothing was reported yet. A dialog that
 * waits for input must have its answer arranged before the step that opens it.
 */
#include "objectedit/readimage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

rt::Value bytes(const rt::Dims& dims, const std::vector<std::uint8_t>& v) {
  return rt::Value::typed<std::uint8_t>(rt::ClassId::UInt8, dims, v);
}

// Kept apart from the pixels, so that a test can declare a size the stored picture does not have.
rt::Value info(const std::string& format, double width, double height) {
  rt::Value i = rt::Value::struct_array({1, 1}, {"Format", "Width", "Height"});
  i.set_field("Format", rt::Value(format));
  i.set_field("Width", rt::Value(width));
  i.set_field("Height", rt::Value(height));
  return i;
}

// The grey picture of 2 rows and 3 columns [10 20 30; 40 50 60] (column-major storage).
hg::Picture grey23() {
  return {bytes({2, 3}, {10, 40, 20, 50, 30, 60}), rt::Value()};
}

struct ReadImage : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle main = 0;
  // Stays empty until the import reports, which tells "no answer yet" from an answer without a
  // picture.
  std::optional<gn::ImageChoice> result;

  void SetUp() override { main = hg::figure({{"Tag", "Gnomara"}}); }
  // Registers header and pixels under one name, since picturematrix asks for the header first and
  // then reads the pixels.
  void picture(const std::string& file, const std::string& format, const hg::Picture& p) {
    app.services().infos[file] =
        info(format, static_cast<double>(p.pixels.dims()[1]), static_cast<double>(p.pixels.rows()));
    app.services().pictures[file] = p;
  }
  gn::ImageDone keep() {
    return [this](const gn::ImageChoice& c) { result = c; };
  }
  // The scaling window and its axes.
  hg::Handle window() const { return app.byTag("GnomaraS"); }
  // Valid only while the scaling window is open: front() needs at least one axes found.
  hg::Handle axes() const { return hg::findall(window(), {{"Type", rt::Value("axes")}}).front(); }
  void clickAt(double x, double y, hg::Button b = hg::Button::Left) {
    app.clickAt(axes(), x, y, 0, b);
  }
  void typed(int c) { app.key(window(), c); }
  // Answers the length dialog with `text` (nullopt: Cancel) when it is shown.
  void answer(std::optional<std::string> text) {
    // Called before the 's' key, because set_scale does not return until its dialog is answered.
    // The text is captured by value, as the action runs after this function has returned.
    app.whenWaiting([this, text] {
      if (!text) {
        app.click(app.byTag("Cancel"));
        return;
      }
      hg::set(app.byTag("Edit1"), "String", *text);
      app.click(app.byTag("OK"));
    });
  }
  std::size_t tagged(const char* tag) const {
    return hg::findall(axes(), {{"Tag", rt::Value(tag)}}).size();
  }
  std::string error_shown() {
    std::string text;
    app.whenWaiting([&] {
      // The box wraps a long message into lines: they are read as one text.
      const rt::Value lines = hg::get(app.byTag("MessageBox"), "String");
      for (std::size_t i = 0; i < lines.numel(); ++i)
        text += (i > 0 ? " " : "") + lines.cell_at(i).str();
      app.click(app.byTag("OKButton"));
    });
    return text;
  }
};

TEST_F(ReadImage, PicturesComeBottomRowFirstInThreePlanes) {
  picture("grey.png", "png", grey23());
  const rt::Value M = gn::picturematrix("grey.png");
  ASSERT_EQ(M.dims(), (rt::Dims{2, 3, 3}));
  EXPECT_EQ(M.class_id(), rt::ClassId::UInt8);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t c = 0; c < 3; ++c) {
      // A plane holds 2 x 3 = 6 values, hence the offset 6 k. Row 0 of the result is the file's
      // lower row 40 50 60, row 1 the upper row 10 20 30.
      EXPECT_EQ(M.to_doubles()[0 + c * 2 + k * 6], 40.0 + 10.0 * static_cast<double>(c));
      EXPECT_EQ(M.to_doubles()[1 + c * 2 + k * 6], 10.0 + 10.0 * static_cast<double>(c));
    }

  // Colour: each plane turned upside down.
  picture("rgb.bmp", "bmp", {bytes({2, 1, 3}, {1, 2, 3, 4, 5, 6}), rt::Value()});
  // The planes are (1, 2), (3, 4) and (5, 6); each swaps its two rows and none changes places with
  // another.
  EXPECT_EQ(gn::picturematrix("rgb.bmp").to_doubles(), (std::vector<double>{2, 1, 4, 3, 6, 5}));

  // Indexed: the map's colours times 255; an index past the map stays black.
  const rt::Value map = rt::Value::matrix(2, 3, {1, 0, 0.5, 0, 0, 1});
  picture("indexed.gif", "gif", {bytes({1, 3}, {0, 1, 2}), map});
  // The map's rows are (1, 0.5, 0) and (0, 0, 1), so index 0 gives 255, 128, 0, with 127.5 rounded
  // up, and index 1 gives 0, 0, 255. Index 2 has no row. The list runs plane by plane.
  EXPECT_EQ(gn::picturematrix("indexed.gif").to_doubles(),
            (std::vector<double>{255, 0, 0, 128, 0, 0, 0, 255, 0}));
}

// A true-colour picture is turned where it was read: every column of every plane, and the
// picture the reader holds stays as it was read (it is read again the same).
TEST_F(ReadImage, ATrueColourPictureIsTurnedColumnByColumnAndTheReadOneKept) {
  // 3 rows x 2 columns x 3 planes: value 100 k + 10 c + r (0-based row r from the top).
  std::vector<std::uint8_t> v;
  for (std::uint8_t k = 0; k < 3; ++k)
    for (std::uint8_t c = 0; c < 2; ++c)
      for (std::uint8_t r = 0; r < 3; ++r)
        v.push_back(static_cast<std::uint8_t>(100 * k + 10 * c + r));
  const rt::Value read = bytes({3, 2, 3}, v);
  picture("plan.png", "png", {read, rt::Value()});
  // A reversal made in the reader's own storage would pass the first time and come out upright the
  // second.
  for (int pass = 0; pass < 2; ++pass) {
    const rt::Value M = gn::picturematrix("plan.png");
    ASSERT_EQ(M.dims(), (rt::Dims{3, 2, 3})) << pass;
    for (std::size_t k = 0; k < 3; ++k)
      for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t r = 0; r < 3; ++r)
          EXPECT_EQ(M.to_doubles()[r + 3 * c + 6 * k],
                    100.0 * double(k) + 10.0 * double(c) + double(2 - r))
              << "pass " << pass << ", row " << r << ", column " << c << ", plane " << k;
  }
  EXPECT_EQ(read.to_doubles(), std::vector<double>(v.begin(), v.end()));
}

TEST_F(ReadImage, FilesThatCannotBeTakenGiveTheirMessage) {
  picture("photo.xyz", "xyz", grey23());
  picture("huge.png", "png", grey23());
  app.services().infos["huge.png"] = info("png", 20000, 20000);  // the pixels are never read
  app.services().infos["truncated.png"] = info("png", 3, 2);     // no pixels to be had
  struct Case {
    const char* file;
    const char* message;
  };
  // The cases fail at different steps: the format test, the pixel limit, reading the pixels, and
  // reading the header data.
  for (const Case& c : {Case{"photo.xyz", "Unsupported image type ..."},
                        Case{"huge.png",
                             "Unable to read image file huge.png: the picture of 20000 x 20000 "
                             "pixels is too large (at most 64000000 pixels are read)."},
                        Case{"truncated.png", "Unable to read image file truncated.png."},
                        Case{"notapicture.txt", "Unable to read image file notapicture.txt."}}) {
    // Cleared so that the assertion below proves a report for this case and not for the one
    // before.
    result.reset();
    const std::string shown = error_shown();
    gn::readimage(main, c.file, keep());
    ASSERT_TRUE(result) << c.file;
    EXPECT_EQ(shown, c.message);
    EXPECT_TRUE(result->picture.isempty()) << c.file;
    EXPECT_TRUE(result->file.empty()) << c.file;
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraS")}}).empty());
  }
}

TEST_F(ReadImage, TwoReferencePointsAndALengthGiveTheScale) {
  picture("site.ppm", "ppm", grey23());  // a format the dialog's filter does not list
  gn::readimage(main, "site.ppm", keep());
  // readimage has already returned here; the report waits for the window to close.
  EXPECT_FALSE(result);
  EXPECT_EQ(hg::get_string(window(), "Name"), "Background image scaling");
  EXPECT_EQ(hg::get_string(window(), "WindowStyle"), "modal");
  clickAt(0, 0);
  clickAt(3, 4);
  answer("10");
  typed('s');
  ASSERT_TRUE(result) << ::testing::PrintToString(app.errors());
  // The points lie hypot(3, 4) = 5 pixels apart, so 10 m give 2 m per pixel.
  EXPECT_DOUBLE_EQ(result->scale.scalar(), 2.0);
  EXPECT_EQ(result->file, "site.ppm");
  EXPECT_EQ(result->picture.dims(), (rt::Dims{2, 3, 3}));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraS")}}).empty());
}

TEST_F(ReadImage, TheScaleWaitsForTwoDistinctPointsAndANumber) {
  picture("site.png", "png", grey23());
  gn::readimage(main, "site.png", keep());
  clickAt(1, 1);
  typed('s');  // one point: nothing
  clickAt(1, 1);
  typed('s');  // a line of no length: nothing
  clickAt(5, 1);
  clickAt(1, 4);  // a third click replaces the second point
  // One of each: the former second dot and line are deleted, not drawn over.
  EXPECT_EQ(tagged("temp1") + tagged("temp2") + tagged("tempL"), 3u);
  const hg::Handle line = hg::findall(axes(), {{"Tag", rt::Value("tempL")}}).front();
  EXPECT_NEAR(hg::get(line, "YData")[0], 1, 1e-9);
  EXPECT_NEAR(hg::get(line, "YData")[1], 4, 1e-9);
  // Cancel, a text that is no number, and zero, which would give a scale of nothing.
  for (const std::optional<std::string>& a :
       {std::optional<std::string>(), std::optional<std::string>("ten"),
        std::optional<std::string>("0")}) {
    answer(a);
    typed('s');
    EXPECT_FALSE(result) << a.value_or("cancel");  // the window stays, points kept
    EXPECT_EQ(tagged("tempL"), 1u);
  }
  answer("-6");
  typed('s');
  ASSERT_TRUE(result);
  EXPECT_DOUBLE_EQ(result->scale.scalar(), 2.0);  // |-6| / 3 pixels
}

TEST_F(ReadImage, ClearZoomAndEscape) {
  picture("site.png", "png", grey23());
  gn::readimage(main, "site.png", keep());
  const rt::Value xlim = hg::get(axes(), "XLim");
  // A square 1.1 times the larger side, centred on the picture.
  EXPECT_NEAR(xlim[0], 1.5 - 1.65, 1e-12);
  EXPECT_NEAR(xlim[1], 1.5 + 1.65, 1e-12);
  clickAt(1, 1);
  clickAt(2, 2);
  typed('c');
  EXPECT_EQ(tagged("temp1") + tagged("temp2") + tagged("tempL"), 0u);
  clickAt(2, 1);  // the first point again
  EXPECT_EQ(tagged("temp1"), 1u);
  EXPECT_EQ(tagged("temp2"), 0u);
  // The view is 3.3 wide before this, so it becomes 2.475 wide.
  clickAt(1.5, 1, hg::Button::Middle);  // zoom in about the pointer
  const rt::Value zoomed = hg::get(axes(), "XLim");
  EXPECT_NEAR(zoomed[1] - zoomed[0], 0.75 * 3.3, 1e-9);
  typed('r');
  // Exact equality holds because the reset sets the stored limits again and does not zoom back.
  EXPECT_EQ(hg::get(axes(), "XLim"), xlim);
  typed(27);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->picture.isempty());
  // Escape empties the picture but leaves the name, unlike a cancelled file dialog.
  EXPECT_EQ(result->file, "site.png");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraS")}}).empty());
}

TEST_F(ReadImage, TheDialogStartsInTheLastImageFolder) {
  hg::setappdata(main, "ImageDirectory", rt::Value("/pictures/"));
  app.services().files.push_back({});  // cancelled
  gn::readimage(main, keep());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->file.empty());
  EXPECT_EQ(app.services().titles.back(), "Select image (<esc> to skip)");
  EXPECT_EQ(app.services().starts.back(), "/pictures/");

  picture("/plans/site.png", "png", grey23());
  app.services().files.push_back({"/plans/site.png"});
  // The chosen folder is stored on the current figure, so main must be current for the lookup
  // below.
  hg::figure(main);
  gn::readimage(main, keep());
  EXPECT_EQ(hg::getappdata(main, "ImageDirectory").str(), "/plans/");
  // Closes the scaling window, which makes the second import report; the folder was stored before
  // it opened.
  typed(27);
  EXPECT_EQ(result->file, "/plans/site.png");
}

}  // namespace
