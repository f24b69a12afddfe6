// The perspective window: its job file, the checked reading of the tool's result, the picture
// extent, the observer's navigation, and the window opened by the key 8 of a real main window
// running the staged tool (a recording stand-in plays a failing or silent one).
#include "projections/perspectivewindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maps/tooljob_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using gn::getappdata1;
using gn::getfield1;
using gn::testing::Bytes;
using gn::testing::JobBytes;

// The observer's record handed to the tests that need no window. View is azimuth and elevation in
// degrees, with azimuth 90 looking along y, and Position is x, y and eye height. SensitivityD 1
// leaves a displacement step at its full size.
rt::Value defaults() {
  rt::Value p = rt::Value::structure();
  p.set_field("GroundColor", rt::Value::row({0.5, 0.5, 0.25}));
  p.set_field("SkyColor", rt::Value::row({0.4, 0.7, 1}));
  p.set_field("ViewAngle", 60);
  p.set_field("View", rt::Value::row({90, 0}));
  p.set_field("Position", rt::Value::row({0, 0, 1.65}));
  p.set_field("SensitivityD", 1);
  p.set_field("SensitivityA", 1);
  return p;
}

std::vector<double> numbers(const rt::Value& p, const char* f) {
  return getfield1(p, f).to_doubles();
}

// The sizes are asserted before the loop because it indexes both vectors by the length of the
// first. A failed ASSERT leaves only this helper, so the calling test goes on with its next check.
void expectnear(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << i;
}

// Google Test builds a new fixture for each test, so each one asks for a directory name of its
// own, and TearDown removes the directory with the files written in it.
struct TempDir : ::testing::Test {
  std::filesystem::path dir = rt::sys::temp_name("perspective-test");
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

using PerspectiveJob = TempDir;

// The size follows from the layout: two int32 counts (8 bytes), eye, view vector and angle as
// seven doubles (56), one face of three int32 (12) and three vertices of three doubles (72), 148
// in all.
TEST_F(PerspectiveJob, OneTriangleIs148BytesLookingAlongY) {
  const rt::Matrix V({{0, 5, 0}, {1, 5, 0}, {0, 5, 1}});
  const rt::Matrix F({{1, 2, 3}});
  ASSERT_TRUE(gn::writeperspectivejob(dir / "job", defaults(), V, F));
  EXPECT_EQ(std::filesystem::file_size(dir / "job"), 148u);
  JobBytes b(dir / "job");
  EXPECT_EQ(b.i32(), 3);
  EXPECT_EQ(b.i32(), 1);
  // The reads sit in a braced list, which C++ evaluates left to right, so they follow the order of
  // the file. As plain function arguments their order would be open.
  expectnear({b.r8(), b.r8(), b.r8()}, {0, 0, 1.65}, "eye");
  // Azimuth 90 and elevation 0 give (cos 90 cos 0, sin 90 cos 0, sin 0), which is (0, 1, 0).
  expectnear({b.r8(), b.r8(), b.r8()}, {0, 1, 0}, "view vector");
  // The record holds degrees and the job radians: 60 * pi / 180 is pi / 3.
  EXPECT_NEAR(b.r8(), M_PI / 3, 1e-12);
  // The vertex numbers of a face go into the job counted from 1, as they stand in F.
  EXPECT_EQ(b.i32(), 1);
  EXPECT_EQ(b.i32(), 2);
  EXPECT_EQ(b.i32(), 3);
  expectnear({b.r8(), b.r8(), b.r8(), b.r8(), b.r8(), b.r8(), b.r8(), b.r8(), b.r8()},
             {0, 5, 0, 1, 5, 0, 0, 5, 1}, "vertices");
}

using PerspectiveResultFile = TempDir;

TEST_F(PerspectiveResultFile, CountsAndNumbersAreChecked) {
  // Three vertices, one face, the horizon and the coordinates. The face itself is left off, so
  // each case appends its own three vertex numbers and source face.
  auto good = [] {
    return Bytes().i32(3).i32(1).r8(0.1).r8s({0, 0, -2, 1, 0, -5, 0, 1, -10});
  };
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  };
  // The reader is told that the job had 2 faces, so source face 2 is the last one accepted and 3
  // is refused. Vertex numbers run from 1 to the vertex count, here 3. The byte count must fit the
  // two counts exactly, neither short nor over.
  const std::vector<Case> cases = {
      {"a triangle from face 2", good().i32(1).i32(2).i32(3).i32(2), true},
      {"nothing in view", Bytes().i32(2).i32(0).r8(0.3), true},
      {"vertex number 0", good().i32(0).i32(2).i32(3).i32(2), false},
      {"vertex number past the vertices", good().i32(1).i32(2).i32(4).i32(2), false},
      {"source face past the job", good().i32(1).i32(2).i32(3).i32(3), false},
      {"more faces counted than held", Bytes().i32(3).i32(2).r8(0).r8s({0, 0, -2, 1, 0, -5, 0, 1, -10})
                                           .i32(1).i32(2).i32(3).i32(1), false},
      {"bytes left over", good().i32(1).i32(2).i32(3).i32(1).i32(7), false},
      {"negative count", Bytes().i32(-3).i32(1).r8(0), false},
      {"a vertex not a number", Bytes().i32(3).i32(1).r8(0).r8s({0, 0, NAN, 1, 0, -5, 0, 1, -10})
                                    .i32(1).i32(2).i32(3).i32(1), false},
      {"cut short", Bytes().i32(3), false},
  };
  for (const Case& c : cases) {
    c.bytes.save(dir / "r.pcent");
    const auto r = gn::readperspectiveresult(dir / "r.pcent", 2);
    // The reader returns either the result or a text, so a refused file shows as the other
    // alternative and not as an exception.
    EXPECT_EQ(std::holds_alternative<gn::PerspectiveResult>(r), c.ok) << c.what;
  }
  // A file that does not exist takes the same path as a damaged one and gives a text.
  EXPECT_TRUE(std::holds_alternative<std::string>(gn::readperspectiveresult(dir / "none", 2)));
  good().i32(1).i32(2).i32(3).i32(2).save(dir / "r.pcent");
  const auto r = std::get<gn::PerspectiveResult>(gn::readperspectiveresult(dir / "r.pcent", 2));
  // Compared exactly, since the eight bytes of the double are only written and read back, with no
  // arithmetic in between.
  EXPECT_EQ(r.horizon, 0.1);
  EXPECT_EQ(r.source, (std::vector<std::size_t>{2}));
  // A copy, because normalisedepths changes its argument in place and the result is const.
  rt::Matrix v = r.vertices;
  gn::normalisedepths(v);
  // The depths are divided by the largest distance: -2, -5 and -10 over 10 give -0.2, -0.5 and -1.
  expectnear(v.col(2), {-0.2, -0.5, -1}, "depths");
}

TEST(PerspectiveView, ExtentOfTheWindow) {
  // The view angle spans the width: dx is tan(60 / 2) = 0.57735, and dy is dx * 480 / 640 =
  // 0.43301. The tolerance fits the five decimals written here.
  const gn::ViewExtent e = gn::viewextent(60, 640, 480);
  EXPECT_NEAR(e.dx, 0.57735, 5e-6);
  EXPECT_NEAR(e.dy, 0.43301, 5e-6);
}

TEST(PerspectiveScene, ColoursStepAndShading) {
  // Two objects of 3 and 2 faces.
  rt::Matrix ind(2, 9);
  // Columns 2 and 3 hold an object's first and last face, counted from 1, and columns 6 to 8 its
  // red, green and blue. The first object thus covers faces 1 to 3 in red and the second faces 4
  // and 5 in blue.
  ind(0, 2) = 1, ind(0, 3) = 3, ind(0, 6) = 1;
  ind(1, 2) = 4, ind(1, 3) = 5, ind(1, 8) = 1;
  const rt::Matrix c = gn::facecolours(ind);
  ASSERT_EQ(c.rows, 5u);
  // Rows 2 and 3, counted from 0, are the last face of the first object and the first face of the
  // second, where a range wrong by one would show.
  EXPECT_EQ(c.row_values(2), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(c.row_values(3), (std::vector<double>{0, 0, 1}));
  // A scene of 60 by 80 has a diagonal of 100, and the step is a fiftieth of it.
  EXPECT_NEAR(gn::displacementstep(rt::Matrix({{0, 0, 0}, {60, 80, 0}})), 2, 1e-12);
  // The numbers fit a shade of 0.3 + 0.7 * (normal . light). The first face has the product 0.8,
  // so 1 becomes 0.86. The second stands square to the light, so its green 0.5 keeps only 0.3 of
  // itself, 0.15.
  const rt::Matrix s = gn::shadedcolours(rt::Matrix({{1, 1, 1}, {1, 0.5, 0}}),
                                         rt::Matrix({{0, 0, 1}, {1, 0, 0}}), {0, 0.6, 0.8});
  EXPECT_NEAR(s(0, 0), 0.86, 1e-12);
  EXPECT_NEAR(s(1, 1), 0.15, 1e-12);
}

// Each step starts from the record the previous one left.
TEST(PerspectiveNavigation, KeysMoveTheObserver) {
  // One key press: before edits the running record, then either the character or, when that is 0,
  // the key name is sent. Only the one named field is compared afterwards, together with the
  // recompute flag and the console text.
  struct Step {
    const char* what;
    int character;        // 0: the key name below
    const char* keyname;  //
    std::function<void(rt::Value&)> before;
    const char* field;
    std::vector<double> expected;
    bool recompute;
    std::string console;
  };
  // The returned function holds its own copy of v, since it runs long after this call has ended.
  // One number is stored as a scalar and several as a row, the shapes the record uses.
  auto set = [](const char* f, std::vector<double> v) {
    return [f, v](rt::Value& p) { p.set_field(f, v.size() == 1 ? rt::Value(v[0]) : rt::Value::row(v)); };
  };
  auto none = [](rt::Value&) {};
  // The order matters, as a step with none relies on what earlier ones left. Worked cases: r on
  // azimuth -229 gives -49, wrapped to 311; home on elevation 88 would reach 91 and stops at 90;
  // page down from height 1 by a step of 2 stops at 0. Walking uses the azimuth alone, so looking
  // straight down still moves a whole step.
  const std::vector<Step> steps = {
      {"up arrow walks forward", 30, "", none, "Position", {0, 2, 1.65}, true, ""},
      {"a steps left", 'a', "", none, "Position", {-2, 2, 1.65}, true, ""},
      {"z steps right", 'z', "", none, "Position", {0, 2, 1.65}, true, ""},
      {"w narrows to 20", 'w', "", set("ViewAngle", {22}), "ViewAngle", {20}, true,
       "View angle: 20° \n"},
      {"x widens to 120", 'x', "", set("ViewAngle", {119}), "ViewAngle", {120}, true,
       "View angle: 120° \n"},
      {"r turns round", 'r', "", set("View", {270, 0}), "View", {90, 0}, true, ""},
      {"r wraps a negative azimuth into 0..360", 'r', "", set("View", {-229, 0}), "View",
       {311, 0}, true, ""},
      {"home stops at 90", 0, "home", set("View", {90, 88}), "View", {90, 90}, true, ""},
      {"end stops at -90", 0, "end", set("View", {90, -88}), "View", {90, -90}, true, ""},
      {"looking down, up walks along x", 30, "", set("View", {0, -90}), "Position",
       {2, 2, 1.65}, true, ""},
      {"page down stops at the ground", 0, "pagedown", set("Position", {0, 0, 1}), "Position",
       {0, 0, 0}, true, ""},
      {"page up", 0, "pageup", none, "Position", {0, 0, 2}, true, ""},
      {"- from 1", '-', "", none, "SensitivityD", {0.9}, false,
       "Displacement sensitivity: 0.9\nDisplacement step: 1.80 [m] \n"},
      {"- from 0.1", '-', "", set("SensitivityD", {0.1}), "SensitivityD", {0.1}, false,
       "Displacement sensitivity: 0.1\nDisplacement step: 0.20 [m] \n"},
      {"+ from 9", '+', "", set("SensitivityD", {9}), "SensitivityD", {10}, false,
       "Displacement sensitivity: 10.0\nDisplacement step: 20.00 [m] \n"},
      {"+ from 10", '+', "", none, "SensitivityD", {10}, false,
       "Displacement sensitivity: 10.0\nDisplacement step: 20.00 [m] \n"},
      {"n looks north", 'n', "", set("View", {12, 30}), "View", {90, 0}, true, ""},
      {"a function key does nothing", 0, "f3", none, "View", {90, 0}, false, ""},
      {"left arrow turns left", 28, "", set("View", {90, 10}), "View", {93, 10}, true, ""},
      {"right arrow turns right", 29, "", none, "View", {90, 10}, true, ""},
      {"h looks level", 'h', "", none, "View", {90, 0}, true, ""},
      {"d looks down", 'd', "", none, "View", {90, -90}, true, ""},
      {"u looks up", 'u', "", none, "View", {90, 90}, true, ""},
      {"down arrow walks back", 31, "", [](rt::Value& p) {
         // Earlier steps have left the view at the zenith and the sensitivity at 10. Without this
         // reset the walk back would be 20 long and not 2.
         p.set_field("View", rt::Value::row({90, 0}));
         p.set_field("SensitivityD", 1);
         p.set_field("Position", rt::Value::row({0, 0, 1.65}));
       },
       "Position", {0, -2, 1.65}, true, ""},
      {"another character does nothing", 'Q', "", none, "Position", {0, -2, 1.65}, false, ""},
  };
  rt::Value p = defaults();
  for (const Step& s : steps) {
    s.before(p);
    // The 2 is the displacement step before the sensitivity is applied, and the 3 is the turn in
    // degrees: the left arrow takes azimuth 90 to 93.
    const gn::Navigation n = s.character ? gn::navigatecharacter(p, s.character, 2, 3)
                                         : gn::navigatekeyname(p, s.keyname, 2, 3);
    expectnear(numbers(n.prop, s.field), s.expected, s.what);
    // The flag tells whether the picture must be computed again. A sensitivity key changes the
    // record but not what is seen, so it leaves the flag false.
    EXPECT_EQ(n.recompute, s.recompute) << s.what;
    EXPECT_EQ(n.console, s.console) << s.what;
    // The whole record is passed on, including fields this step did not compare.
    p = n.prop;
  }
}

TEST(PerspectiveNavigation, DragSteps) {
  rt::Value p = defaults();
  // Left button: one third of the step per upward motion, however far.
  for (const double dy : {1.0, 50.0}) {
    // The height drag looks at the direction only: a third of the step 3 is added for 1 pixel as
    // for 50, so 1.65 becomes 2.65. Both passes start from p, which dragstep leaves as it was.
    const rt::Value q = gn::dragstep(p, "mouseheight", {10, 10}, {10, 10 + dy}, {640, 480}, 3);
    expectnear(numbers(q, "Position"), {0, 0, 2.65}, "height");
  }
  // A third of 30 would take the eye from 1.65 to -8.35, so the height is held at 0.
  expectnear(numbers(gn::dragstep(p, "mouseheight", {0, 10}, {0, 0}, {640, 480}, 30), "Position"),
             {0, 0, 0}, "never below the ground");
  // Here the length of the drag counts: 48 of 480 pixels, a tenth of the height, walks two steps
  // of 2 along the view, so y becomes 4.
  expectnear(numbers(gn::dragstep(p, "mousemove", {0, 0}, {0, 48}, {640, 480}, 2), "Position"),
             {0, 4, 1.65}, "walk");
  // A tenth of the width turns by 10 degrees, and a drag to the right lowers the azimuth from 90
  // to 80.
  expectnear(numbers(gn::dragstep(p, "mouseturn", {0, 0}, {64, 0}, {640, 480}, 2), "View"),
             {80, 0}, "turn right");
  // A long upward drag: the elevation stops at the zenith.
  p.set_field("View", rt::Value::row({90, 88}));
  expectnear(numbers(gn::dragstep(p, "mouseturn", {0, 0}, {0, 480}, {640, 480}, 2), "View"),
             {90, 90}, "look up");
  // A drag over the full height tilts by 100 degrees: 88 - 100 is -12. The same length upwards
  // would pass 90 and is stopped there.
  expectnear(numbers(gn::dragstep(p, "mouseturn", {0, 480}, {0, 0}, {640, 480}, 2), "View"),
             {90, -12}, "look down");
}

TEST(PerspectiveHelp, FortyLines) {
  const std::vector<std::string> h = gn::perspectivehelp();
  // Asserted first, because the lines below index up to 38.
  ASSERT_EQ(h.size(), 40u);
  EXPECT_EQ(h[1], "<space> - Update perspective");
  EXPECT_EQ(h[38], "<p> - Print");
}

// A main window with a prism in front of the observer's default place.
struct PerspectiveWindow : gn::testing::MapToolWindowTest {
  // The base fixture comes first, since hfig and the install directory used here are its own. The
  // tool is copied to where the window will start it. The prism lies 20 to 30 along y, the way the
  // default observer faces, so the picture is not empty.
  void SetUp() override {
    MapToolWindowTest::SetUp();
    rt::sys::copy_file(std::filesystem::path(GN_STAGE_DIR) / "exec" / "perspectivecalc",
                       install / "exec" / "perspectivecalc");
    hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    gn::createprism(hfig, rt::Matrix({{-5, 20}, {5, 20}, {5, 30}, {-5, 30}}).to_value());
    hg::set(hfig, "Name", "town.gnomara  -  GNOMARA 4.2");
  }
  // Searched from the root by tag, so a second perspective window would be found even if the main
  // window knew nothing of it.
  static std::vector<hg::Handle> windows() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("Perspective")}});
  }
  // Presses the key as a user would. NaN stands for no window, and hg::ishandle refuses it, so a
  // test can assert on the returned value directly.
  hg::Handle open() {
    app.key(hfig, '8');
    const std::vector<hg::Handle> w = windows();
    return w.empty() ? NAN : w.front();
  }
  static hg::Handle model(hg::Handle w) {
    return getfield1(getappdata1(w, "handles"), "model").scalar();
  }
  // The tool played by the recording stand-in.
  void standin(int status, bool result) {
    rt::sys::copy_file(GN_FAKE_MAPTOOL, install / "exec" / "perspectivecalc");
    env.set("GN_FAKE_MAPTOOL_EXT", ".pcent");
    if (!result) noanswer();
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before a tool can be started.
    std::ofstream(record() / "status") << status;
  }
};

TEST_F(PerspectiveWindow, OpeningTwiceGivesOneWindowWithThePicture) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // The second press must hand back the existing window, found through the handle kept in the main
  // window.
  EXPECT_EQ(open(), w);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(getappdata1(hfig, "handleFigurePerspective").scalar(), w);
  EXPECT_EQ(hg::get_string(w, "Name"), "town.gnomara (Perspective view)  -  GNOMARA 4.2");
  const rt::Matrix v = rt::Matrix::from_value(hg::get(model(w), "Vertices"));
  ASSERT_GT(v.rows, 0u);
  // Scaled depths lie between -1 and 0, as in the result reader's test. An unscaled vertex of this
  // prism, tens of units away, would fall outside.
  for (const double z : v.col(2)) EXPECT_TRUE(z >= -1 && z <= 0) << z;
  const hg::Handle ax = getappdata1(w, "axes").scalar();
  EXPECT_NEAR(hg::get(ax, "XLim")[1], 0.57735, 5e-6);
  EXPECT_NEAR(hg::get(ax, "YLim")[1], 0.43301, 5e-6);
  // The up arrow walks and writes the observer back to the main window.
  const double dref = gn::appnumber(w, "Dref");
  app.key(w, 30);
  expectnear(numbers(getappdata1(hfig, "PerspectiveProperties"), "Position"), {0, dref, 1.65},
             "walked");
  // Closes by way of the window's close request, as a user does, and that path must also clear the
  // handle in the main window. A stale handle there would stand in the way of opening again.
  hg::request_close(w);
  EXPECT_TRUE(getappdata1(hfig, "handleFigurePerspective").isempty());
  // Opened again, it starts where the observer was left.
  const hg::Handle w2 = open();
  ASSERT_TRUE(hg::ishandle(w2));
  expectnear(numbers(getappdata1(hfig, "PerspectiveProperties"), "Position"), {0, dref, 1.65},
             "kept");
}

// The sensitivity keys in the window: tenths below 1, whole units from 1, every value exactly
// on its step as the model stores it, however many steps were taken down and up.
TEST_F(PerspectiveWindow, SensitivityKeysLandExactlyOnTheirSteps) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const auto sensitivity = [&] {
    return getfield1(getappdata1(hfig, "PerspectiveProperties"), "SensitivityD").scalar();
  };
  // The expected list below starts from 1, so another starting value would make it meaningless.
  ASSERT_EQ(sensitivity(), 1);
  std::vector<double> seen;
  // Ten steps down end with 0.1 twice, as it is the lowest value. Eleven up pass 0.9 to 1 and go
  // on by whole units to 3, and three down return through 2 and 1 to 0.9.
  for (const auto& [key, times] : {std::pair{'-', 10}, {'+', 11}, {'-', 3}})
    for (int i = 0; i < times; ++i) {
      app.key(w, key);
      seen.push_back(sensitivity());
    }
  const std::vector<double> steps = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.1, 0.2, 0.3,
                                     0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1,   2,   3,   2,   1,   0.9};
  // Exact equality is intended. Adding 0.1 over and over drifts in binary (0.1 + 0.1 + 0.1 is not
  // 0.3), so each value must be put back on its step.
  EXPECT_EQ(seen, steps);
  // A value saved off the grid comes back to it.
  rt::Value p = getappdata1(hfig, "PerspectiveProperties");
  // The double just below 1. Treated as less than 1 it would be raised by a tenth only; put back
  // on the grid first it counts as 1 and goes to 2.
  p.set_field("SensitivityD", 0.9999999999999999);
  hg::setappdata(hfig, "PerspectiveProperties", p);
  app.key(w, '+');
  EXPECT_EQ(sensitivity(), 2);
}

TEST_F(PerspectiveWindow, FailingOrSilentToolIsToldAndThePictureKept) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // Taken from the picture of the staged tool. Each failing run below must leave these vertices in
  // place.
  const rt::Value before = hg::get(model(w), "Vertices");
  const std::size_t files = temporaryfiles();
  struct Case {
    int status;
    bool result;
    const char* said;
  };
  for (const Case& c : {Case{1, false, "ended with status 1"}, Case{0, false, "wrote no result"},
                        Case{0, true, "cannot be read"}}) {
    standin(c.status, c.result);
    // The header promises three vertices and one face but nothing follows, so the tool ends well
    // and the reader refuses its file.
    if (c.result) Bytes().i32(3).i32(1).r8(0).save(record() / "result");
    std::string said;
    // Set up before the key is pressed, because the error box appears while app.key is still
    // running. The text is in said once the key returns.
    readerror(said);
    app.key(w, 30);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(hg::get(model(w), "Vertices"), before);
    // The count was taken before the loop, so a file left behind by one case would also fail the
    // cases after it.
    EXPECT_EQ(temporaryfiles(), files) << "job and result deleted";
  }
}

TEST_F(PerspectiveWindow, StepsAskedDuringARunFoldIntoOneMoreRun) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  rt::Value p = getappdata1(hfig, "PerspectiveProperties");
  int asked = 0;
  // While the tool works, three more steps are asked; the last settings win.
  app.post([&] {
    // Posted before the run starts and carried out while UpdatePER waits for the tool. Each inner
    // call finds a run under way, so it only leaves a request and returns.
    for (const double a : {100.0, 110.0, 120.0}) {
      p.set_field("View", rt::Value::row({a, 0}));
      hg::setappdata(hfig, "PerspectiveProperties", p);
      gn::UpdatePER(w);
      ++asked;
    }
  });
  ::testing::internal::CaptureStdout();
  gn::UpdatePER(w);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Shows that the posted function really ran. Without this check the count of runs would prove
  // nothing about folding.
  EXPECT_EQ(asked, 3);
  std::size_t runs = 0;
  // Each run prints this text once. The step ++at moves past the start of the last match, or find
  // would return the same place for ever.
  for (std::size_t at = 0; (at = out.find("Fortran perspective", at)) != std::string::npos; ++at)
    ++runs;
  // Four calls give two runs: the first one, and one more for the three requests made meanwhile.
  EXPECT_EQ(runs, 2u) << out;
}

TEST_F(PerspectiveWindow, KeysKAndKShowTheRawResultInAPlainFigure) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  auto figures = [] { return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).size(); };
  // Counted after the perspective window is open, so the difference below is the new plain figure
  // alone.
  std::size_t before = figures();
  ::testing::internal::CaptureStdout();
  app.key(w, 'k');
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("perspective: "), std::string::npos) << out;
  EXPECT_EQ(figures(), before + 1);
  // The 3D variant: the option reaches the tool, the vertices come back unscaled.
  standin(0, true);
  // A complete result, written by hand so that the depths are known. In the perspective window -2,
  // -5 and -10 would be scaled to -0.2, -0.5 and -1.
  Bytes().i32(3).i32(1).r8(0).r8s({0, 4, -2, 1, 4, -5, 0, 5, -10}).i32(1).i32(2).i32(3).i32(1)
      .save(record() / "result");
  before = figures();
  app.key(w, 'K');
  ASSERT_EQ(figures(), before + 1);
  EXPECT_EQ(args().back(), "-3d");
  // The front of the list is taken as the figure just opened, and its patch carries the raw
  // vertices.
  const hg::Handle f = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).front();
  const hg::Handle patch = hg::findall(f, {{"Type", rt::Value("patch")}}).at(0);
  const rt::Matrix v = rt::Matrix::from_value(hg::get(patch, "Vertices"));
  EXPECT_EQ(v.col(2), (std::vector<double>{-2, -5, -10}));
}

// The raw result's run offers to stop in its wait window: a click there opens no figure, and an
// information box says what was stopped and that the window shows what it showed.
TEST_F(PerspectiveWindow, AStoppedRawRunOpensNoFigureAndSaysSo) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const rt::Value before = hg::get(model(w), "Vertices");
  const auto figures = [] {
    return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).size();
  };
  const std::size_t count = figures();
  standin(0, false);
  std::ofstream(record() / "sleep") << 1;
  // Both the click and the reader of the box are arranged before the key, since app.key comes back
  // only when the run has been stopped and the box closed.
  app.post([this] { app.click(app.byTag("WaitBar2")); });
  std::vector<gn::testing::SeenBox> seen;
  gn::testing::readnextbox(app, seen);
  ::testing::internal::CaptureStdout();
  app.key(w, 'k');
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(figures(), count);
  EXPECT_EQ(hg::get(model(w), "Vertices"), before);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Perspective stopped");
  // Stopping is the user's own choice, so it is told as information and not as an error.
  EXPECT_FALSE(seen[0].error);
  EXPECT_EQ(seen[0].text, gn::testing::asboxed("The perspective was stopped before it was "
                                               "computed. The perspective window shows what it "
                                               "showed before."));
}

TEST_F(PerspectiveWindow, KeysOfTheObserverTheSkyTheGroundAndTheKeyList) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const auto position = [&] {
    return numbers(getappdata1(hfig, "PerspectiveProperties"), "Position");
  };
  // The observer's height before the keys. Both v and t may change x and y only, so the 1e4 of the
  // main window's view point must not turn up here.
  const double z = position()[2];
  // "v": to the view point of the main window, at the observer's own height.
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({7, 8, 1e4}));
  app.key(w, 'v');
  expectnear(position(), {7, 8, z}, "v");
  // "t": to the middle of the scene (the prism spans -5..5 by 20..30).
  app.key(w, 't');
  expectnear(position(), {0, 25, z}, "t");
  // "S" and "G": the sky and the ground hidden, then shown again.
  const rt::Value handles = getappdata1(w, "handles");
  // Each key is pressed twice and compared with the state found at the start, so the test does not
  // depend on which state that is.
  for (const auto& [key, part] : {std::pair{'S', "sky"}, std::pair{'G', "ground"}}) {
    const hg::Handle h = getfield1(handles, part).scalar();
    const std::string before = hg::get_string(h, "Visible");
    app.key(w, key);
    EXPECT_NE(hg::get_string(h, "Visible"), before) << part;
    app.key(w, key);
    EXPECT_EQ(hg::get_string(h, "Visible"), before) << part;
  }
  // Escape ends a drag.
  hg::set(w, {{"WindowButtonMotionFcn", "perspective('mousemove')"},
              {"WindowButtonUpFcn", "perspective('endmouse')"}});
  // 27 is the Escape character. The two callbacks set above stand for a drag in progress, and both
  // must be emptied, or the window would go on following the mouse.
  app.key(w, 27);
  EXPECT_EQ(hg::get_callback(w, "WindowButtonMotionFcn").text(), "");
  EXPECT_EQ(hg::get_callback(w, "WindowButtonUpFcn").text(), "");
  // "?": the list of keys.
  app.key(w, '?');
  const std::vector<hg::Handle> help = hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}});
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help[0], "Name"), "Available keys for perspective view");
}

TEST_F(PerspectiveWindow, ColourPrintAndSceneKeys) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  const auto colour = [&](const char* f) {
    return getfield1(getappdata1(hfig, "PerspectiveProperties"), f);
  };
  // "s" and "g": the sky and ground colours from the chooser; a cancelled chooser keeps them.
  app.services().colors.push_back(std::array<double, 3>{0.1, 0.2, 0.9});
  app.key(w, 's');
  EXPECT_EQ(colour("SkyColor"), rt::Value::row({0.1, 0.2, 0.9}));
  EXPECT_EQ(app.services().titles.back(), "Sky color");
  app.services().colors.push_back(std::array<double, 3>{0.4, 0.3, 0.1});
  app.key(w, 'g');
  EXPECT_EQ(colour("GroundColor"), rt::Value::row({0.4, 0.3, 0.1}));
  EXPECT_EQ(app.services().titles.back(), "Ground color");
  // An empty optional plays the cancelled chooser, so the colour set just before must survive.
  app.services().colors.push_back(std::nullopt);
  app.key(w, 'g');
  EXPECT_EQ(colour("GroundColor"), rt::Value::row({0.4, 0.3, 0.1}));
  // SPACE: the scene of the main window copied again, a second prism with it.
  const std::size_t before = rt::Matrix::from_value(getappdata1(w, "Vertices")).rows;
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  gn::createprism(hfig, rt::Matrix({{-5, 40}, {5, 40}, {5, 50}, {-5, 50}}).to_value());
  app.key(w, ' ');
  EXPECT_GT(rt::Matrix::from_value(getappdata1(w, "Vertices")).rows, before);
  // "p": the picture of the window, to a file asked for.
  gn::testing::ScriptedDialogs dialogs;  // answers with a cancel
  app.key(w, 'p');
  // A title shows that the file dialog was reached. Its cancel then has to end the print quietly,
  // with no error recorded.
  EXPECT_FALSE(dialogs.title.empty());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(PerspectiveWindow, ResizingRecomputesTheExtent) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  hg::resize(w, 800, 400);
  const hg::Handle ax = getappdata1(w, "axes").scalar();
  // The width still spans the view angle, so XLim stays at tan 30 = 0.57735 while YLim becomes
  // 0.57735 * 400 / 800 = 0.28868.
  EXPECT_NEAR(hg::get(ax, "XLim")[1], 0.57735, 5e-6);
  EXPECT_NEAR(hg::get(ax, "YLim")[1], 0.28868, 5e-6);
}

TEST_F(PerspectiveWindow, UnknownActionIsReported) {
  const hg::Handle w = open();
  ASSERT_TRUE(hg::ishandle(w));
  // perspective is given only the action and no window, so the perspective window is made the
  // current figure first.
  hg::figure(w);
  ::testing::internal::CaptureStdout();
  gn::perspective(std::string("refresh"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Unknow argument refresh for perspective function ...\n");
}

TEST_F(PerspectiveWindow, NoWindowWithoutFaces) {
  // With the faces emptied in the main window the key must open nothing, and open() then returns
  // NaN.
  hg::setappdata(hfig, "Faces", rt::Value());
  EXPECT_FALSE(hg::ishandle(open()));
}

}  // namespace
