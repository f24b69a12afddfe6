// The sun of a 3D window: its hour, and the dawn-to-dusk animation with its frames kept in a
// folder of their own.
#include "view3d/animation3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/runtime/errors.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/messageboxes.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::View3DTest;

// A 3D window of a prism; pictures are small grey squares written as they are asked for.
struct Animation3D : View3DTest {
  hg::Handle fig = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    fig = gn::testing::prismwindow3d();
    gn::set_picture_hooks(
        {[](hg::Handle) { return rt::Value::zeros({4, 4, 3}); },
         [](hg::Handle, double) { return rt::Value::zeros({4, 4, 3}); },
         [this](const rt::Value&, const gn::PictureFile& t) {
           if (fs::path(t.file).filename() == refused)
             throw rt::RuntimeError("cannot write " + t.file + ": No space left on device");
           std::ofstream(t.file) << "bmp";
         }});
  }
  std::string refused;  // the frame the disk has no room for
  void TearDown() override {
    for (const fs::path& f : frames()) fs::remove_all(f.parent_path());
    gn::set_picture_hooks({});
    View3DTest::TearDown();
  }
  std::vector<fs::path> frames() const {
    std::vector<fs::path> out;
    const rt::Value v = hg::getappdata(fig, "AnimationFrames");
    for (std::size_t i = 0; v.is_cell() && i < v.numel(); ++i) out.push_back(v.cell_at(i).str());
    return out;
  }
  std::string animate(const std::string& mode) const {
    ::testing::internal::CaptureStdout();
    try {
      gn::animaubecrepuscule3d(fig, mode);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
  void set(const char* k, const rt::Value& v) const { hg::setappdata(fig, k, v); }
  // A click in the progress window, through the window's own input as the user's arrives:
  // at the animation's first drawnow, the window up.
  void clickprogresssoon() {
    app.post([this] {
      const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}});
      ASSERT_EQ(w.size(), 1u);
      app.click(w.front());
    });
  }
};

TEST_F(Animation3D, HourSetsTheSunBetweenDawnAndDusk) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  set("NorthAngle", rt::Value(0.0));
  gn::updatetime3d(fig, 12, 0);  // solar noon at the equinox: due south, 45 degrees up
  EXPECT_NEAR(hg::getappdata(fig, "sigmaS").scalar(), 0, 1e-9);
  EXPECT_NEAR(hg::getappdata(fig, "phiS").scalar(), 45, 0.05);
  const std::vector<double> d = hg::getappdata(fig, "directionS").to_doubles();
  EXPECT_NEAR(d[0], 0, 1e-3);
  EXPECT_LT(d[1], 0);  // towards the south
  // Past dusk: held at dusk (6 pm at the equinox), the sun at its lowest direction.
  gn::updatetime3d(fig, 150);
  EXPECT_NEAR(hg::getappdata(fig, "sigmaS").scalar(), 90, 0.01);
  EXPECT_NEAR(hg::getappdata(fig, "phiS").scalar(), 0.1, 1e-9);
  // The shadows follow the window's sun.
  EXPECT_FALSE(hg::get(gn::handleof(fig, "shadows3D"), "Faces").isempty());
}

// Past dusk the window's sun is held where the main window's hour commands hold it: at Nairobi
// on 24 March the chart reads the dusk with the sun a little below the horizon, the time
// slider's end has it up, and so does the 3D window, at that end.
TEST_F(Animation3D, PastDuskTheSunIsHeldWhereTheHourCommandsHoldIt) {
  const double nairobi = -1.2833, march24 = gn::jourtau(83);
  set("Latitude", rt::Value(nairobi));
  set("tauS", rt::Value(march24));
  set("NorthAngle", rt::Value(0.0));
  for (const double sigma : {150.0, -150.0}) {
    gn::updatetime3d(fig, sigma);
    const gn::HourAngleRange day = gn::dayhourangles(nairobi, march24);
    const double held = hg::getappdata(fig, "sigmaS").scalar();
    EXPECT_EQ(held, sigma > 0 ? day.sigma2 : day.sigma1) << sigma;
    EXPECT_TRUE(gn::sunup(nairobi, march24, held)) << sigma;
  }
}

TEST_F(Animation3D, NoonAtTheEquinoxWithNorthTurned) {
  struct Case {
    double north;
    std::vector<double> direction;
  };
  const double c = std::sqrt(0.5);
  for (const Case& k : {Case{0, {0, -c, c}}, {90, {-c, 0, c}}}) {
    SCOPED_TRACE(k.north);
    set("Latitude", rt::Value(45.0));
    set("tauS", rt::Value(0.0));
    set("NorthAngle", rt::Value(k.north));
    gn::updatetime3d(fig, 12, 0);
    EXPECT_NEAR(hg::getappdata(fig, "sigmaS").scalar(), 0, 1e-9);
    EXPECT_NEAR(hg::getappdata(fig, "thetaS").scalar(), 360, 1e-6);
    EXPECT_NEAR(hg::getappdata(fig, "phiS").scalar(), 45, 1e-6);
    const std::vector<double> d = hg::getappdata(fig, "directionS").to_doubles();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(d[i], k.direction[i], 1e-5) << i;
  }
}

// Without a time the window's stored hour angle is taken again: a new north angle or
// declination moves the sun and its shadows without the hour changing.
TEST_F(Animation3D, WithoutATimeTheStoredHourIsRecomputed) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  set("NorthAngle", rt::Value(0.0));
  gn::updatetime3d(fig, 12, 0);
  const hg::Handle shadow = gn::handleof(fig, "shadows3D");
  const rt::Value before = hg::get(shadow, "Vertices");
  set("NorthAngle", rt::Value(90.0));
  gn::updatetime3d(fig);
  EXPECT_NEAR(hg::getappdata(fig, "sigmaS").scalar(), 0, 1e-9);
  const double c = std::sqrt(0.5);
  const std::vector<double> d = hg::getappdata(fig, "directionS").to_doubles();
  const std::vector<double> want = {-c, 0, c};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(d[i], want[i], 1e-5) << i;
  EXPECT_NE(hg::get(shadow, "Vertices"), before);  // the shadow turned with the sun
}

TEST_F(Animation3D, StepsEveryFiveMinutesFromDawnToDusk) {
  const std::vector<double> s = gn::animationsteps(-90, 90, 6, 18);
  ASSERT_EQ(s.size(), 145u);
  EXPECT_DOUBLE_EQ(s[1] - s[0], 1.25);
  EXPECT_DOUBLE_EQ(s.back(), 90);
  // A day of 7 h 12 min: 87 steps begun, 88 pictures, dusk included.
  const std::vector<double> t = gn::animationsteps(-54, 54, 8.4, 15.6);
  EXPECT_EQ(t.size(), 88u);
  EXPECT_DOUBLE_EQ(t.back(), 54);
  EXPECT_TRUE(gn::animationsteps(-INFINITY, INFINITY, 0, 24).empty());
}

// A stop keeps the frames written; the console and an information box say how many and where.
TEST_F(Animation3D, StopKeepsTheFramesWrittenAndSaysWhere) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  clickprogresssoon();
  std::vector<gn::testing::SeenBox> seen;
  gn::testing::readnextbox(app, seen);
  const std::string said = animate("sun");
  const std::vector<fs::path> kept = frames();
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 145u);
  for (const fs::path& f : kept) EXPECT_TRUE(fs::exists(f));
  const fs::path folder = kept.front().parent_path();
  EXPECT_EQ(folder.parent_path(), fs::path(gn::animationfolder()));
  EXPECT_EQ(said, "Animation stopped: " + std::to_string(kept.size()) + " frames saved in " +
                      folder.string() + "\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Animation stopped");
  EXPECT_EQ(seen[0].text, gn::testing::asboxed("The animation was stopped before its last frame. " +
                                               std::to_string(kept.size()) + " frames saved in " +
                                               folder.string() + "."));
  EXPECT_FALSE(seen[0].error);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}}).empty());
  EXPECT_EQ(hg::getappdata(fig, "Shadow3D"), rt::Value(0.0));  // "sun" turns the ground shadow off
}

// The disk full at the ninth frame: the animation stops there, keeps the eight frames written
// and says so in its error box, beside the frame and the reason, and on the console.
TEST_F(Animation3D, AFrameThatCannotBeWrittenStopsTheAnimationAndSaysWhatWasKept) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  refused = "frame0009.bmp";
  closeBoxes();
  ::testing::internal::CaptureStderr();
  const std::string said = animate("normal");
  const std::string console = ::testing::internal::GetCapturedStderr();

  const std::vector<fs::path> kept = frames();
  ASSERT_EQ(kept.size(), 8u);
  for (const fs::path& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  const fs::path folder = kept.front().parent_path();
  EXPECT_EQ(kept.back().filename(), "frame0008.bmp");
  const std::string frame = (folder / refused).string();
  const std::vector<std::string> lines = {
      "Unable to save picture file " + frame + ".",
      "cannot write " + frame + ": No space left on device",
      "Animation stopped: 8 frames saved in " + folder.string()};
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], gn::testing::joinedlines(gn::messageboxlines(rt::Value::cellstr(lines))));
  EXPECT_EQ(console, gn::testing::joinedlines(lines) + "\n");
  EXPECT_EQ(said, "Animation stopped: 8 frames saved in " + folder.string() + "\n");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}}).empty());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Animation3D, TheKeysAAndUpperAAnimateOnlyWithTheExpertKeys) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  // The key typed in the window: the animation runs in the window's key callback, which
  // nothing interrupts but the progress window's click.
  const auto press = [this](const char* cc) {
    ::testing::internal::CaptureStdout();
    app.key(fig, cc[0]);
    return ::testing::internal::GetCapturedStdout();
  };
  env.unset("GNOMARA_SPECIAL_KEYS");
  EXPECT_EQ(press("a"), "");
  EXPECT_TRUE(frames().empty());
  env.set("GNOMARA_SPECIAL_KEYS", "1");
  for (const char* cc : {"a", "A"}) {
    SCOPED_TRACE(cc);
    clickprogresssoon();
    std::vector<gn::testing::SeenBox> seen;
    gn::testing::readnextbox(app, seen);
    EXPECT_EQ(press(cc).rfind("Animation stopped: ", 0), 0u);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(frames().empty());
  }
  EXPECT_EQ(hg::getappdata(fig, "Shadow3D"), rt::Value(0.0));  // "A" is seen from the sun
}

TEST_F(Animation3D, FramesGoToAFolderOfTheirOwnAndOnlyThoseAreDeleted) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  set("Shadow3D", rt::Value(0.0));
  // Somebody else's frame beside the animations' folders (not in the shared temporary folder,
  // where tests of other builds run at the same time).
  const fs::path other = fs::path(gn::animationfolder()) / "frame0001.bmp";
  fs::create_directories(other.parent_path());
  std::ofstream(other) << "theirs";

  const std::string said = animate("normal");
  const std::vector<fs::path> first = frames();
  // From dawn (-90 degrees) to dusk (+90) every 5 minutes (1.25 degrees).
  ASSERT_EQ(first.size(), 145u);
  const fs::path folder = first.front().parent_path();
  EXPECT_NE(folder, fs::temp_directory_path());
  EXPECT_EQ(first.front().filename(), "frame0001.bmp");
  EXPECT_EQ(first.back().filename(), "frame0145.bmp");
  for (const fs::path& f : first) EXPECT_EQ(f.parent_path(), folder);
  EXPECT_TRUE(fs::exists(first.back()));
  EXPECT_EQ(said, "145 frames saved in " + folder.string() + "\n");
  EXPECT_EQ(hg::getappdata(fig, "Shadow3D"), rt::Value(1.0));
  EXPECT_NEAR(hg::getappdata(fig, "sigmaS").scalar(), 90, 0.01);

  // The next animation deletes the first one's frames and folder, nobody else's.
  animate("normal");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(frames().size(), 145u);
}

TEST_F(Animation3D, SunModePutsTheCameraOnTheSunSide) {
  set("Latitude", rt::Value(45.0));
  set("tauS", rt::Value(0.0));
  animate("sun");
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  const std::vector<double> p = hg::get(ax, "CameraPosition").to_doubles(),
                            t = hg::get(ax, "CameraTarget").to_doubles(),
                            d = hg::getappdata(fig, "directionS").to_doubles();
  const double r = std::hypot(p[0] - t[0], p[1] - t[1], p[2] - t[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((p[i] - t[i]) / r, d[i], 1e-9);
  EXPECT_EQ(hg::get(ax, "CameraUpVector"), rt::Value::row({0, 0, 1}));
}

TEST_F(Animation3D, NothingIsAnimatedWithoutADawnOrOutsideSunMaps) {
  struct Case {
    const char* name;
    double latitude, tau, ismesh;
    const char* projection;
  };
  for (const Case& c : {Case{"polar day", 80, 23, 0, "stereography"},
                        {"polar night", 80, -23, 0, "stereography"},
                        {"maps shown", 45, 0, 1, "stereography"},
                        {"factor maps", 45, 0, 0, "orthographic"}}) {
    SCOPED_TRACE(c.name);
    set("Latitude", rt::Value(c.latitude));
    set("tauS", rt::Value(c.tau));
    set("ismesh", rt::Value(c.ismesh));
    set("ProjectionType", rt::Value(c.projection));
    const rt::Value sun = hg::getappdata(fig, "directionS");
    EXPECT_EQ(animate("normal"), "");
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(hg::getappdata(fig, "directionS"), sun);
  }
}

}  // namespace
