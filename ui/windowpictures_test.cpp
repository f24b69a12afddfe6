/*
 * Checks how pictures of windows are named, reduced and saved, with no real toolkit, dialog or
 * disk involved. The plain tests call the naming and reduction functions directly on small literal
 * inputs. The fixture's tests build a headless main window and install scripted hooks that stand
 * in for capture, drawing, writing and the save dialog. Each hook notes what it was asked for, so
 * a test sets the window's data, runs a save and then reads those records. The hooks are global,
 * so they are installed before each fixture test and cleared after it.
 */
#include "ui/windowpictures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

// Only the last extension counts, and only a listed one: "shot.tiff" is not ".tif", so it becomes
// "shot.tiff.png". The dot in the folder of "/x.y/noext" must not be taken for an extension. The
// name keeps its own case, as "PIC.JPG" shows; just the comparison ignores it.
TEST(WindowPictures, FormatFollowsTheExtensionInLowerCase) {
  struct Case {
    const char* file;
    const char* written;
    const char* format;
    const char* compression;
    int quality;
  };
  for (const Case& c :
       {Case{"shot.tiff", "shot.tiff.png", "png", "", 0},
        Case{"PIC.JPG", "PIC.JPG", "jpeg", "", 100}, Case{"a.jpeg", "a.jpeg", "jpeg", "", 100},
        Case{"b.tif", "b.tif", "tif", "packbits", 0}, Case{"B.TIF", "B.TIF", "tif", "packbits", 0},
        Case{"c.bmp", "c.bmp", "bmp", "", 0}, Case{"d.Png", "d.Png", "png", "", 0},
        Case{"e.gif", "e.gif.png", "png", "", 0},
        Case{"/x.y/noext", "/x.y/noext.png", "png", "", 0}}) {
    const gn::PictureFile p = gn::picturefile(c.file);
    EXPECT_EQ(p.file, c.written) << c.file;
    EXPECT_EQ(p.format, c.format) << c.file;
    EXPECT_EQ(p.compression, c.compression) << c.file;
    EXPECT_EQ(p.quality, c.quality) << c.file;
  }
}

// Builds an m x n x 3 picture from one grey plane. Storage is column-major with colour as the last
// dimension, so the plane is simply appended three times; `grey` must hold m * n values, column by
// column.
rt::Value picture(std::size_t m, std::size_t n, const std::vector<std::uint8_t>& grey) {
  std::vector<std::uint8_t> v;
  for (int k = 0; k < 3; ++k) v.insert(v.end(), grey.begin(), grey.end());
  return rt::Value::typed(rt::ClassId::UInt8, {m, n, 3}, v);
}

TEST(WindowPictures, ReductionAveragesAtPixelCentres) {
  // 4x2 column-major: columns {0,100,200,40} and {20,120,220,60}.
  const rt::Value in = picture(4, 2, {0, 100, 200, 40, 20, 120, 220, 60});
  const rt::Value out = gn::reducepicture(in, 2);
  EXPECT_EQ(out.dims(), (rt::Dims{2, 1, 3}));
  EXPECT_EQ(out.class_id(), rt::ClassId::UInt8);
  // At factor 2 each output centre falls midway between four input pixels, so the result is their
  // mean: (0 + 100 + 20 + 120) / 4 = 60 and (200 + 40 + 220 + 60) / 4 = 130, repeated for each
  // colour plane.
  EXPECT_EQ(out.to_doubles(), (std::vector<double>{60, 130, 60, 130, 60, 130}));
  // Odd sizes round; a flat picture stays flat.
  const rt::Value flat = gn::reducepicture(picture(5, 3, std::vector<std::uint8_t>(15, 77)), 2);
  // 5 / 2 = 2.5 rounds up to 3 rows and 3 / 2 = 1.5 to 2 columns.
  EXPECT_EQ(flat.dims(), (rt::Dims{3, 2, 3}));
  for (double v : flat.to_doubles()) EXPECT_EQ(v, 77);
  // A matrix without the third, colour dimension is refused.
  EXPECT_THROW(gn::reducepicture(rt::Value::zeros({4, 4}), 2), rt::RuntimeError);
}

TEST(WindowPictures, AntiAliasingIsAlwaysAvailable) {
  EXPECT_EQ(gn::param_checkantialiasing(), 1);
}

// A main window and pictures scripted: the frame is the window's size, the drawing at a
// factor that many times larger; what is written is recorded.
class PrintWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    env.unset("GNOMARA");
    main = hg::figure(
        {{"Tag", "Gnomara"}, {"Units", "pixels"}, {"Position", rt::Value::row({1, 1, 120, 80})}});
    hg::setappdata(main, "Directory", rt::Value("/models"));
    gn::set_picture_hooks({[this](hg::Handle fig) {
                             ++frames;
                             return size_of(fig, 1);
                           },
                           [this](hg::Handle fig, double factor) {
                             factors.push_back(factor);
                             return size_of(fig, factor);
                           },
                           [this](const rt::Value& p, const gn::PictureFile& target) {
                             // Throws before anything is recorded, so a refused picture leaves
                             // `written` and `sizes` untouched.
                             if (!refusal.empty()) throw rt::RuntimeError(refusal);
                             written.push_back(target);
                             sizes.push_back(p.dims());
                           }});
    gn::set_file_dialog_hooks(
        {nullptr, nullptr,
         [this](const rt::Value& filter, const std::string& title, const std::string& start) {
           EXPECT_EQ(filter, rt::Value("*.png;*.jpg;*.jpeg;*.bmp;*.tif"));
           EXPECT_EQ(title, "Print window");
           starts.push_back(start);
           return answer;
         }});
  }
  // The installed hooks capture this fixture, so they must be dropped before it is destroyed.
  void TearDown() override {
    gn::set_picture_hooks({});
    gn::set_file_dialog_hooks({});
  }
  // A position is left, bottom, width, height, while a picture is rows x columns, hence r[3]
  // before r[2]. The 120 x 80 window gives 80 x 120 x 3 at factor 1 and 160 x 240 x 3 at factor 2.
  static rt::Value size_of(hg::Handle fig, double factor) {
    const hg::Rect r = hg::pixel_position(fig);
    return rt::Value::zeros(
        {static_cast<std::size_t>(r[3] * factor), static_cast<std::size_t>(r[2] * factor), 3},
        rt::ClassId::UInt8);
  }

  gn::testing::EnvGuard env;
  hg::HeadlessApp app;
  hg::Handle main = 0;
  int frames = 0;
  std::vector<double> factors;
  std::vector<gn::PictureFile> written;
  std::vector<rt::Dims> sizes;
  std::vector<std::string> starts;
  gn::FileChoice answer{rt::Value("shot.tiff"), rt::Value("/pictures/")};
  std::string refusal;  // the toolkit's error for every picture written, when set
  // Closes the next error box, keeping its lines joined by blanks.
  void closeErrorBox(std::string& text) {
    // Has to be arranged before the call that opens the box, since that call waits until the box
    // is closed. The text is read before the key is sent, while the line still exists; `text` must
    // outlive the wait.
    app.whenWaiting([this, &text] {
      const hg::Handle line = app.byTag("MessageBox");
      text = gn::testing::joinedlines(rt::Value(hg::get(line, "String")).cellstr_items());
      app.key(hg::ancestor_figure(line), 13);
    });
  }
};

TEST_F(PrintWindow, AntiAliasingTwoGivesAPictureOfTheWindowsSize) {
  hg::setappdata(main, "AntiAliasing", rt::Value(2.0));
  gn::gnomaraprint(main);
  EXPECT_EQ(factors, std::vector<double>{2});
  EXPECT_EQ(frames, 0);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].file, "/pictures/shot.tiff.png");
  EXPECT_EQ(written[0].format, "png");
  // The drawing hook returned 160 x 240, so this size shows that the reduction took place before
  // writing.
  EXPECT_EQ(sizes[0], (rt::Dims{80, 120, 3}));
  EXPECT_EQ(starts, std::vector<std::string>{"/models"});
  EXPECT_EQ(hg::getappdata(main, "Directory"), rt::Value("/pictures/"));
}

TEST_F(PrintWindow, WithoutAntiAliasingTheWindowIsTakenAsShown) {
  // 0, 1 and a window that has no such key (it counts as 0).
  for (const rt::Value& aa : {rt::Value(0.0), rt::Value(1.0), rt::Value()}) {
    // The empty value stands for the missing key, which must be removed because the earlier rounds
    // stored one.
    if (aa.isempty())
      hg::rmappdata(main, "AntiAliasing");
    else
      hg::setappdata(main, "AntiAliasing", aa);
    gn::gnomaraprint(main, "/out/PIC.JPG");
  }
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(factors.empty());
  EXPECT_TRUE(starts.empty());  // a file was given: nothing asked
  for (const gn::PictureFile& p : written) {
    EXPECT_EQ(p.file, "/out/PIC.JPG");
    EXPECT_EQ(p.format, "jpeg");
    EXPECT_EQ(p.quality, 100);
  }
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(PrintWindow, OtherWindowsKeepTheFolderInTheirMainWindow) {
  const hg::Handle view3d = hg::figure({{"Tag", "Gnomara3D"}});
  hg::setappdata(view3d, "handleGnomara", rt::Value(main));
  // A decoy: this folder must be neither offered to the dialog nor overwritten by the choice.
  hg::setappdata(view3d, "Directory", rt::Value("/own"));
  answer = {rt::Value("b.tif"), rt::Value("/tiffs/")};
  gn::gnomaraprint(view3d);
  EXPECT_EQ(starts.back(), "/models");
  EXPECT_EQ(hg::getappdata(main, "Directory"), rt::Value("/tiffs/"));
  EXPECT_EQ(hg::getappdata(view3d, "Directory"), rt::Value("/own"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].compression, "packbits");

  // Its main window closed since: the folder is stored nowhere.
  hg::delete_object(main);
  // The window still holds the handle of the deleted figure. The dialog still answers "b.tif", so
  // this makes the second picture written, and the cancelled save below must leave the count at 2.
  gn::gnomaraprint(view3d);
  EXPECT_EQ(starts.back(), "");  // the configuration's folder: none without an installation
  EXPECT_EQ(hg::getappdata(view3d, "Directory"), rt::Value("/own"));

  answer = {};  // cancelled: nothing written
  gn::gnomaraprint(view3d);
  EXPECT_EQ(written.size(), 2u);
}

// A picture that cannot be written is said once, by the writer every window goes through:
// an error box with the file and the toolkit's reason, what the caller kept, and the same text
// on the console; nothing reaches the callback's error report.
TEST_F(PrintWindow, APictureThatCannotBeWrittenIsSaidInABoxAndOnTheConsole) {
  refusal = "cannot write /full/shot.png: No space left on device";
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* box;
  };
  for (const Case& c :
       {Case{"print", [this] { gn::gnomaraprint(main, "/full/shot"); },
             "Unable to save picture file /full/shot.png. "
             "cannot write /full/shot.png: No space left on device"},
        Case{"with what was kept",
             [] {
               EXPECT_FALSE(gn::writepicture(rt::Value::zeros({2, 2, 3}), "/full/shot.png",
                                             {"3 frames saved in /full"}));
             },
             "Unable to save picture file /full/shot.png. "
             "cannot write /full/shot.png: No space left on device 3 frames saved in /full"}}) {
    SCOPED_TRACE(c.name);
    std::string box;
    closeErrorBox(box);
    ::testing::internal::CaptureStderr();
    c.write();
    const std::string console = ::testing::internal::GetCapturedStderr();  // its last line
    // Starting the search at size - 2 skips the final newline and finds the one before the last
    // line: in "a\nb\n" it finds index 1, so "b\n" remains. With a single line nothing is found,
    // and npos + 1 wraps to 0, which takes the whole text.
    EXPECT_EQ(console.substr(console.rfind('\n', console.size() - 2) + 1),
              c.box + std::string("\n"));
    EXPECT_EQ(box, c.box);
  }
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(app.errors().empty());
  // Written, the file is given back.
  refusal.clear();
  // value_or turns a missing result into a failed comparison instead of an exception.
  EXPECT_EQ(gn::writepicture(rt::Value::zeros({2, 2, 3}), "/out/a").value_or(""), "/out/a.png");
}

}  // namespace
