// Sky masks on the sun chart: depths, the north turn, the fast and the exact mask of a real
// scene, and what a failing mask tool leaves behind.
#include "maps/masks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

#include "maps/maps_testutil.hpp"
#include "maps/maskjob.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/scenetriangles.hpp"
#include "tools/common/le_file.hpp"
#include "tools/maskcalc/maskcalc.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/progresswindows.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::MapsWindowTest;

struct DepthCase {
  const char* what;
  std::vector<double> r;
  double zmin;
  bool exact;
  std::vector<double> depth;
};

TEST(MaskDepth, StaysWithinTheChartRange) {
  const DepthCase cases[] = {
      {"exact, all within reach: true distances", {5, 10}, -1000, true, {-6, -11}},
      {"exact, farthest at 1000 m would pass -1000: spread", {5, 1000}, -1000, true, {-1, -1000}},
      {"exact, beyond 1000 m: spread", {10, 20, 2010}, -1000, true, {-1, -1 - 999.0 / 200, -1000}},
      {"fast: always spread", {5, 10}, -1000, false, {-1, -1000}},
      {"one distance only: nearest depth", {7, 7}, -1000, false, {-1, -1}},
      {"selected object's mask stays at -1", {0.5, 3}, -1, true, {-1, -1}},
      {"no vertices", {}, -1000, true, {}},
  };
  for (const DepthCase& c : cases) {
    const std::vector<double> d = gn::maskdepth(c.r, c.zmin, c.exact);
    ASSERT_EQ(d.size(), c.depth.size()) << c.what;
    for (std::size_t i = 0; i < d.size(); ++i) {
      EXPECT_NEAR(d[i], c.depth[i], 1e-9) << c.what;
      EXPECT_GE(d[i], c.zmin) << c.what;
      EXPECT_LE(d[i], -1) << c.what;
    }
  }
}

TEST(MaskDraw, ColoursPerFaceWhenTheyNumberTheVertices) {
  hg::HeadlessApp app;
  const hg::Handle p = hg::patch(hg::axes(hg::figure()), {});
  gn::Mask m{rt::Matrix{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}},
             rt::Matrix{{1, 2, 3}, {1, 3, 2}, {2, 1, 3}},
             rt::Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  gn::drawmask(p, m);
  const rt::Value v = hg::get(p, "Vertices");
  ASSERT_EQ(v.rows(), 4u);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isnan(v.at(3, c)));
  EXPECT_EQ(hg::get_string(p, "FaceColor"), "flat");
}

// The chart's centre of what a mask shows: mean of its used vertices.
std::array<double, 2> centre(const rt::Matrix& vertices, const rt::Matrix& faces) {
  double x = 0, y = 0, n = 0;
  for (std::size_t i = 0; i < faces.numel(); ++i) {
    const std::size_t k = static_cast<std::size_t>(faces[i]) - 1;
    x += vertices(k, 0);
    y += vertices(k, 1);
    ++n;
  }
  return {x / n, y / n};
}

struct MaskWindowTest : MapsWindowTest {
  // A block standing 5 to 7 m north of the view point (+y of the plan).
  void SetUp() override {
    MapsWindowTest::SetUp();
    prism({{-1, 5}, {1, 5}, {1, 7}, {-1, 7}});
    hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
    gn::updatemesh0(hfig);
  }
  rt::Matrix masks(const char* p) const { return data("masks", p); }
  // A view the mask tool has not seen yet: the next exact mask needs it.
  void lookfromelsewhere() {
    hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0.5, 1}));
  }
  // What a mask patch shows.
  std::array<rt::Value, 3> shown(const char* field) const {
    return {hg::get(patch(field), "Vertices"), hg::get(patch(field), "Faces"),
            hg::get(patch(field), "FaceVertexCData")};
  }
  // The masks as a first exact run computes them, nothing kept from an earlier one.
  std::array<rt::Value, 3> computedanew(const char* field) {
    for (const char* f : {"masks", "Smasks"})
      if (hg::isappdata(patch(f), "ExactMaskPieces")) hg::rmappdata(patch(f), "ExactMaskPieces");
    gn::updatemasks(hfig, "exact");
    return shown(field);
  }
  // How many times the mask tool ran while `f` ran.
  static int toolruns(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    const std::string out = ::testing::internal::GetCapturedStdout();
    int n = 0;
    for (std::size_t at = out.find("Running maskcalc"); at != std::string::npos;
         at = out.find("Running maskcalc", at + 1))
      ++n;
    return n;
  }
};

TEST_F(MaskWindowTest, FastAndExactMasksFillTheChartNorthUp) {
  struct Case {
    const char* mode;
    double north;
    bool xside;  // the obstacle's side: +y (north) with 0, -x (west) with 90
  } cases[] = {{"exact", 0, false}, {"Fast", 0, false}, {"exact", 90, true}, {"fast", 90, true}};
  for (const Case& c : cases) {
    hg::setappdata(hfig, "NorthAngle", c.north);
    gn::updatemasks(hfig, c.mode);
    const rt::Matrix v = masks("Vertices"), f = masks("Faces");
    ASSERT_GT(f.rows, 0u) << c.mode;
    EXPECT_EQ(masks("FaceVertexCData").rows, f.rows) << c.mode;
    const std::array<double, 2> m = centre(v, f);
    if (c.xside) {
      EXPECT_LT(m[0], -0.1) << c.mode;
      EXPECT_LT(std::abs(m[1]), -m[0] / 4) << c.mode;
    } else {
      EXPECT_GT(m[1], 0.1) << c.mode;
      EXPECT_LT(std::abs(m[0]), m[1] / 4) << c.mode;
    }
    for (double k : f.data) {
      const std::size_t i = static_cast<std::size_t>(k) - 1;
      EXPECT_LE(std::hypot(v(i, 0), v(i, 1)), 1 + 1e-9) << c.mode;
      EXPECT_GE(v(i, 2), -1000) << c.mode;
      EXPECT_LE(v(i, 2), -1) << c.mode;
    }
  }
}

TEST_F(MaskWindowTest, ExactMaskFollowsTheCurvedEdges) {
  gn::updatemasks(hfig, "fast");
  const std::size_t fast = masks("Faces").rows;
  gn::updatemasks(hfig, "exact");
  EXPECT_GT(masks("Faces").rows, fast);
}

// A sun drag with fast masks asks for the same mask on every step: the patch keeps what it
// shows until the view point, the scene or the patch itself changes.
TEST_F(MaskWindowTest, FastMaskOfAnUnchangedViewIsLeftAsItIs) {
  const hg::Handle patch = hg::getappdata(hfig, "handles").field("masks").scalar();
  gn::updatemasks(hfig, "fast");
  const rt::Matrix shown = masks("Vertices");
  const rt::Value marked = rt::Value::zeros({masks("Faces").rows, 3});
  hg::set(patch, "FaceVertexCData", marked);
  gn::updatemasks(hfig, "fast");
  EXPECT_EQ(hg::get(patch, "FaceVertexCData"), marked) << "not drawn again";
  // Emptied as a model opening does: drawn again.
  hg::set(patch, {{"Faces", rt::Value()}, {"Vertices", rt::Value()}});
  gn::updatemasks(hfig, "fast");
  EXPECT_EQ(masks("Vertices"), shown);
  // Another view point: another mask.
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 1, 1}));
  gn::updatemasks(hfig, "fast");
  EXPECT_NE(masks("Vertices"), shown);
  // After an exact mask the fast one is computed anew.
  hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
  gn::updatemasks(hfig, "exact");
  gn::updatemasks(hfig, "fast");
  EXPECT_EQ(masks("Vertices"), shown);
}

TEST_F(MaskWindowTest, NoneAndNoUpdatesChangeNothingForceDoes) {
  gn::updatemasks(hfig, "exact");
  const rt::Matrix before = masks("Vertices");
  hg::setappdata(hfig, "NorthAngle", 90.0);
  gn::updatemasks(hfig, "none");
  EXPECT_EQ(masks("Vertices"), before);
  hg::setappdata(hfig, "NoUpdates", 1.0);
  gn::updatemasks(hfig, "exact");
  gn::updatemasks(hfig, "fast");
  EXPECT_EQ(masks("Vertices"), before);
  gn::updatemasks(hfig, "force");
  EXPECT_NE(masks("Vertices"), before);
}

TEST_F(MaskWindowTest, SelectedObjectGetsItsOwnMaskOnTop) {
  const hg::Handle p = prism({{3, -1}, {4, -1}, {4, 1}, {3, 1}});
  hg::setappdata(hfig, "SelectedObject", rt::Value(p));
  const rt::Matrix scene = masks("Vertices");
  gn::updatemasks(hfig, "exact", p);
  EXPECT_EQ(masks("Vertices"), scene) << "with the object given only its own mask changes";
  const rt::Matrix s = data("Smasks", "Vertices");
  ASSERT_GT(s.rows, 0u);
  for (std::size_t i = 0; i < s.rows; ++i) {
    if (!std::isnan(s(i, 2))) {
      EXPECT_EQ(s(i, 2), -1);
    }
  }
  const std::vector<double> c = gn::getappdata1(p, "couleur").to_doubles();
  EXPECT_EQ(data("Smasks", "FaceVertexCData").row_values(0), c);

  const hg::Handle ax2 = gn::getappdata1(hfig, "axes2D").scalar();
  const hg::Handle image = hg::patch(ax2, {{"Tag", "Image"}});
  hg::setappdata(image, "type", rt::Value("Image"));
  hg::setappdata(hfig, "SelectedObject", rt::Value(image));
  gn::updatemasks(hfig, "fast");
  EXPECT_EQ(data("Smasks", "Vertices"), s) << "an image leaves the mask as it was";
  hg::setappdata(hfig, "SelectedObject", rt::Value());
  gn::updatemasks(hfig, "fast");
  EXPECT_TRUE(hg::get(patch("Smasks"), "Faces").isempty());
}

// The selection and the end of an object drag: the selection finds the object's pieces in the
// scene's mask, the release draws the moved object's exact mask, and the unselection puts the
// object back into the scene's mask. The tool turns each face alone, so it runs once, on the
// moved object's faces, and the masks are those of runs over all faces.
TEST_F(MaskWindowTest, DragReleaseAndUnselectRunTheMaskToolOnce) {
  const hg::Handle p = prism({{3, -1}, {4, -1}, {4, 1}, {3, 1}});
  gn::updatemesh0(hfig);
  gn::updatemasks(hfig, "exact");
  EXPECT_EQ(toolruns([&] { gn::setmodeobject(p); }), 0)
      << "the selected prism's pieces are those the scene's mask held";
  ASSERT_EQ(hg::getappdata(hfig, "SelectedObject"), rt::Value(p));
  const hg::Handle ax = gn::getappdata1(hfig, "axes2D").scalar();
  auto at = [&](double x, double y) { return hg::data_to_pixels(ax, x, y); };
  hg::setappdata(hg::kRoot, "Ptemp", rt::Value::row({3.5, 0, 3.5, 0}));
  hg::setappdata(hg::kRoot, "GnomaraSelectionType", rt::Value("normal_wait"));
  hg::set(hfig, {{"WindowButtonMotionFcn", "gnomara('moveOBJ')"},
                 {"WindowButtonUpFcn", "gnomara('endmoveOBJ')"}});
  hg::motion(hfig, at(4.5, 0)[0], at(4.5, 0)[1]);
  ASSERT_NE(gn::getappdata1(p, "polygone").at(0, 0), 3) << "the prism moved";
  const int runs = toolruns([&] {
    hg::release(hfig, {at(4.5, 0)[0], at(4.5, 0)[1], hg::Button::Left});
    ASSERT_FALSE(hg::get(patch("Smasks"), "Faces").isempty()) << "the moved prism's own mask";
    gn::unselectobject(hfig);
  });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(hg::get(patch("Smasks"), "Faces").isempty());
  const std::array<rt::Value, 3> scene = shown("masks");
  EXPECT_EQ(scene, computedanew("masks"));
  // Unchanged since: the unselection by the Escape key asks for the same mask again.
  EXPECT_EQ(toolruns([&] { gn::updatemasks(hfig, "exact"); }), 0);
  EXPECT_EQ(shown("masks"), scene);
}

// What the tool has not turned for the view asked for goes to it (a new wall's faces only,
// though its creation asks for the masks too); the mask is the one a run over all faces gives,
// also where it is written over a larger one.
TEST_F(MaskWindowTest, AChangedViewOrSceneSendsTheToolWhatIsNew) {
  gn::updatemasks(hfig, "exact");
  hg::Handle w = 0;
  struct Case {
    const char* what;
    std::function<void()> change;
    int runs;
  } cases[] = {
      {"a wall added", [&] { w = wall(-3, 2, -3, 4), gn::updatemesh0(hfig); }, 1},
      {"the wall taken out", [&] { gn::updatetriangles(hfig, w), gn::updatemesh0(hfig); }, 0},
      {"the view point moved", [&] { lookfromelsewhere(), gn::updatemesh0(hfig); }, 1},
      {"another precision", [&] { hg::setappdata(hfig, "MaskPrecision", 4.0); }, 1},
      {"another projection",
       [&] { hg::setappdata(hfig, "ProjectionType", rt::Value("orthographic")); }, 1},
      {"the north turned only", [&] { hg::setappdata(hfig, "NorthAngle", 30.0); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolruns([&] {
                c.change();
                gn::updatemasks(hfig, "exact");
              }),
              c.runs)
        << c.what;
    const std::array<rt::Value, 3> pieced = shown("masks");
    EXPECT_EQ(pieced, computedanew("masks")) << c.what;
  }
}

TEST_F(MapsWindowTest, EmptyCutEmptiesTheMaskWithoutTheTool) {
  hg::set(patch("masks"), {{"Faces", rt::Value::row({1, 2, 3})},
                           {"Vertices", rt::Matrix{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}.to_value()}});
  env.set("GNOMARA", (app.home() / "nowhere").string());  // a tool run would fail loudly
  gn::updatemasks(hfig, "exact");
  EXPECT_TRUE(hg::get(patch("masks"), "Faces").isempty());
  EXPECT_TRUE(hg::get(patch("masks"), "Vertices").isempty());
  EXPECT_TRUE(hg::get(patch("masks"), "FaceVertexCData").isempty());
}

// A fresh install folder whose mask tool fails the way `how` says (none: no tool at all).
fs::path faketool(const fs::path& home, const std::string& how) {
  const fs::path dir = home / ("install-" + how);
  fs::create_directories(dir / "exec");
  if (how != "none") rt::sys::copy_file(GN_FAKE_MASKCALC, dir / "exec" / "maskcalc");
  return dir;
}

std::size_t temporaryfiles() {
  const fs::directory_iterator it(rt::sys::temp_dir());
  return static_cast<std::size_t>(std::distance(fs::begin(it), fs::end(it)));
}

// The error box ends with what the chart shows: the mask computed before, or none.
TEST_F(MaskWindowTest, FailingToolKeepsTheMaskLeavesNoFilesAndTellsTheUser) {
  gn::updatemasks(hfig, "exact");
  const rt::Matrix before = masks("Vertices");
  ASSERT_GT(before.rows, 0u);
  lookfromelsewhere();
  const std::size_t files = temporaryfiles();
  const auto fails = [&](const char* how) {
    env.set("GNOMARA", faketool(app.home(), how).string());
    env.set("GN_FAKE_MASKCALC", how);
    std::vector<gn::testing::SeenBox> seen;
    gn::testing::readnextbox(app, seen);
    gn::updatemasks(hfig, "exact");
    EXPECT_EQ(seen.size(), 1u) << how;
    EXPECT_EQ(temporaryfiles(), files) << how;
    return seen.empty() ? gn::testing::SeenBox{} : seen.front();
  };
  for (const char* how : {"exit2", "none", "noresult", "short", "badvertex", "signal"}) {
    const gn::testing::SeenBox box = fails(how);
    EXPECT_EQ(box.title, "Error") << how;
    EXPECT_TRUE(box.error) << how;
    EXPECT_TRUE(box.text.starts_with("The sky mask was not computed: ")) << box.text;
    // The scene did not change since that mask: no word says it is out of date.
    EXPECT_TRUE(box.text.ends_with(" The sun chart still shows the mask computed before."))
        << box.text;
    EXPECT_EQ(masks("Vertices"), before) << how;
  }
  hg::set(patch("masks"), {{"Faces", rt::Value()}, {"Vertices", rt::Value()}});
  const gn::testing::SeenBox box = fails("exit2");
  EXPECT_TRUE(box.text.ends_with(" The sun chart shows no mask.")) << box.text;
  EXPECT_EQ(box.text.find("kept"), std::string::npos) << box.text;
}

// The mask's own wait window offers to stop: a click in it and its close request (Alt+F4)
// both kill the tool. The patch keeps what it showed, the chart says that its mask was not
// computed until a mask is drawn again, and a box says what the chart shows.
TEST_F(MaskWindowTest, AStoppedToolKeepsTheMaskMarksTheChartAndSaysSo) {
  const auto waitwindows = [] { return hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}); };
  const auto marks = [this] {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("masksNotComputed")}}).size();
  };
  struct Case {
    const char* name;
    bool before;  // a mask computed before
    bool close;   // the close request instead of a click
  };
  for (const Case& c : {Case{"click, mask before", true, false},
                        {"close, mask before", true, true},
                        {"click, no mask before", false, false}}) {
    SCOPED_TRACE(c.name);
    env.unset("GN_FAKE_MASKCALC");
    env.set("GNOMARA", GN_STAGE_DIR);
    hg::setappdata(hfig, "ViewPointPosition", rt::Value::row({0, 0, 1}));
    gn::updatemasks(hfig, "exact");
    ASSERT_EQ(marks(), 0u);
    if (!c.before) hg::set(patch("masks"), {{"Faces", rt::Value()}, {"Vertices", rt::Value()}});
    const rt::Value before = hg::get(patch("masks"), "Vertices");
    lookfromelsewhere();
    const std::size_t files = temporaryfiles();
    env.set("GNOMARA", faketool(app.home(), "sleep").string());
    env.set("GN_FAKE_MASKCALC", "sleep");
    int asked = 0;
    app.post([&] {
      ASSERT_EQ(waitwindows().size(), 1u) << "the run shows its wait window";
      const hg::Handle w = waitwindows().at(0);
      const std::string text =
          hg::get_string(hg::findall(w, {{"Tag", rt::Value("texte")}}).at(0), "String");
      EXPECT_TRUE(text.ends_with(gn::kStopHint)) << text;
      ++asked;
      if (c.close)
        app.close(w);
      else
        app.click(w);
    });
    std::string said;
    app.whenWaiting([&] {
      const hg::Handle box = app.byTag("MessageBox");
      for (const std::string& line : hg::get(box, "String").cellstr_items()) said += line + " ";
      EXPECT_EQ(hg::get_string(hg::ancestor_figure(box), "Name"), "Sky mask stopped");
      EXPECT_FALSE(gn::testing::seenbox(box).error);
      app.click(app.byTag("OKButton"));
    });
    gn::updatemasks(hfig, "exact");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hg::get(patch("masks"), "Vertices"), before);
    EXPECT_EQ(temporaryfiles(), files);
    EXPECT_TRUE(waitwindows().empty());
    EXPECT_NE(said.find("The sky mask was stopped"), std::string::npos) << said;
    EXPECT_NE(said.find(c.before ? "still shows the mask computed before" : "shows no mask"),
              std::string::npos)
        << said;
    EXPECT_EQ(marks(), 1u);
    // A mask drawn takes the mark away.
    gn::updatemasks(hfig, "fast");
    EXPECT_EQ(marks(), 0u);
  }
}

// A wait window open around the mask (a model's opening) that offers no stop: neither a click
// in it nor its close request stops the tool, and the mask is drawn.
TEST_F(MaskWindowTest, ACallersWaitWindowWithoutStopCannotStopTheTool) {
  gn::updatemasks(hfig, "exact");
  const rt::Matrix before = masks("Vertices");
  lookfromelsewhere();
  env.set("GNOMARA", faketool(app.home(), "pause").string());
  env.set("GN_FAKE_MASKCALC", "pause");
  const hg::Handle opening = gn::waitbar2("Loading model A. Please wait ...");
  int asked = 0;
  app.post([&] {
    ++asked;
    app.click(opening);
    app.close(opening);
  });
  app.whenWaiting([&] {
    const hg::Handle box = app.byTag("MessageBox");
    ADD_FAILURE() << "the mask was computed: nothing to tell, yet "
                  << hg::get(box, "String").display("");
    app.click(app.byTag("OKButton"));
  });
  gn::updatemasks(hfig, "exact");
  EXPECT_EQ(asked, 1);
  EXPECT_NE(masks("Vertices"), before) << "the tool's mask is drawn";
  EXPECT_TRUE(hg::ishandle(opening));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("masksNotComputed")}}).empty());
  hg::delete_object(opening);
}

// What the wait windows were when a patch was given new faces.
struct WaitSeen : hg::Observer {
  hg::Handle patch;
  // Wait windows up at each mask drawn on the patch (a mask is written over the tables the
  // patch let go of just before).
  std::vector<std::size_t> open;
  explicit WaitSeen(hg::Handle p) : patch(p) { hg::add_observer(this); }
  ~WaitSeen() override { hg::remove_observer(this); }
  void changed(hg::Handle h, std::string_view property) override {
    if (h == patch && property == "Faces" && !hg::get(h, "Faces").isempty())
      open.push_back(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).size());
  }
};

// A tool run's wait window stays up until its mask is drawn (reading a large result and
// putting the mask together take as long as the run); a mask of kept pieces shows none.
TEST_F(MaskWindowTest, TheWaitWindowStaysUpUntilTheMaskIsDrawn) {
  gn::updatemasks(hfig, "exact");
  lookfromelsewhere();
  gn::updatemesh0(hfig);
  {
    WaitSeen seen(patch("masks"));
    gn::updatemasks(hfig, "exact");
    EXPECT_EQ(seen.open, std::vector<std::size_t>{1}) << "a run: drawn under its wait window";
  }
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
  WaitSeen seen(patch("masks"));
  gn::updatemasks(hfig, "exact");
  EXPECT_EQ(seen.open, std::vector<std::size_t>{0}) << "no run: no wait window";
}

TEST(MaskResult, AToolResultIsReadOnlyWhenItHoldsAMask) {
  hg::HeadlessApp app;
  const fs::path file = rt::sys::temp_name("result", ".masks");
  const auto write = [&](const std::vector<std::int32_t>& ints, const std::vector<double>& xyr,
                         const std::vector<std::int32_t>& tri) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ints.data()), std::streamsize(4 * ints.size()));
    out.write(reinterpret_cast<const char*>(xyr.data()), std::streamsize(8 * xyr.size()));
    out.write(reinterpret_cast<const char*>(tri.data()), std::streamsize(4 * tri.size()));
  };
  const std::vector<double> three = {0, 0, 1, 0.5, 0, 2, 0, 0.5, 3};
  write({3, 1}, three, {1, 2, 3, 1});
  EXPECT_TRUE(std::holds_alternative<gn::ToolMask>(gn::readmaskresult(file.string(), 1)));
  const struct {
    const char* what;
    std::vector<std::int32_t> counts;
    std::vector<double> xyr;
    std::vector<std::int32_t> tri;
  } bad[] = {
      {"source face beyond the job's faces", {3, 1}, three, {1, 2, 3, 2}},
      {"vertex 0", {3, 1}, three, {0, 2, 3, 1}},
      {"negative count", {-3, 1}, three, {1, 2, 3, 1}},
      {"more bytes than counted", {2, 1}, three, {1, 2, 2, 1}},
      {"count larger than the file", {3, 100000000}, three, {1, 2, 3, 1}},
      {"not finite", {3, 1}, {0, 0, 1, NAN, 0, 2, 0, 0.5, 3}, {1, 2, 3, 1}},
  };
  for (const auto& b : bad) {
    write(b.counts, b.xyr, b.tri);
    EXPECT_TRUE(std::holds_alternative<std::string>(gn::readmaskresult(file.string(), 1)))
        << b.what;
  }
  rt::sys::delete_file(file);
}

// Two triangles subdivided with three points a side (six vertices, four pieces each): the
// first lies flat on the chart and is read as one triangle, the second's base bends and is
// read piece by piece; both carry their source faces, numbered anew.
TEST(MaskResult, SubdividedTrianglesThatShowStraightAreReadAsOne) {
  const fs::path file = rt::sys::temp_name("result", ".masks");
  const std::vector<double> flat = {0, 0, 1, 0.5, 0, 2, 1, 0, 3, 0, 0.5, 4, 0.5, 0.5, 5, 0, 1, 6};
  std::vector<double> bent = flat;
  bent[4] = 0.1;  // the base's middle point off its line
  const std::vector<std::int32_t> pieces = {1, 2, 4, 1, 2, 5, 4, 1, 2, 3, 5, 1, 4, 5, 6, 1,
                                            7, 8, 10, 2, 8, 11, 10, 2, 8, 9, 11, 2, 10, 11, 12, 2};
  {
    std::ofstream out(file, std::ios::binary);
    const std::int32_t counts[2] = {12, 8};
    out.write(reinterpret_cast<const char*>(counts), 8);
    out.write(reinterpret_cast<const char*>(flat.data()), std::streamsize(8 * flat.size()));
    out.write(reinterpret_cast<const char*>(bent.data()), std::streamsize(8 * bent.size()));
    out.write(reinterpret_cast<const char*>(pieces.data()), std::streamsize(4 * pieces.size()));
  }
  const auto read = gn::readmaskresult(file.string(), 2, 3, 1e-4);
  ASSERT_TRUE(std::holds_alternative<gn::ToolMask>(read));
  const gn::ToolMask& m = std::get<gn::ToolMask>(read);
  std::vector<double> xyr = {0, 0, 1, 1, 0, 3, 0, 1, 6};
  xyr.insert(xyr.end(), bent.begin(), bent.end());
  EXPECT_EQ(m.xyr, xyr);
  EXPECT_EQ(m.triangles, (std::vector<std::int32_t>{1, 2, 3, 1, 4, 5, 7, 2, 5, 8, 7, 2, 5, 6, 8, 2,
                                                    7, 8, 9, 2}));
  // Read without the blocks it is the tool's result as written; a bad value is refused.
  EXPECT_EQ(std::get<gn::ToolMask>(gn::readmaskresult(file.string(), 2)).triangles.size(), 32u);
  EXPECT_TRUE(std::holds_alternative<std::string>(gn::readmaskresult(file.string(), 1, 3, 1e-4)));
  rt::sys::delete_file(file);
}

// The whole subdivision of the faces written to a file, as the tool writes it by default.
struct WholeResult final : gn::maskcalc::MaskSink {
  gn::tools::LeWriter out;
  explicit WholeResult(const fs::path& file) : out(*gn::tools::LeWriter::create(file)) {}
  void counts(std::int32_t nvo, std::int32_t nfo) override {
    out.write_int32s(std::vector<std::int32_t>{nvo, nfo});
  }
  void vertices(std::span<const double> xyr) override { out.write_real8s(xyr); }
  void triangles(std::span<const std::int32_t> t) override { out.write_int32s(t); }
};

// A small street seen from between its houses: near walls that bend on the chart, far roofs
// that do not, faces behind others, a face cut by the view point's plane and one below it.
// The mask the window gets from the tool's joined result is, bit for bit, the one it read
// from the tool's whole subdivision, in every projection.
TEST_F(MapsWindowTest, TheToolsJoinedMaskIsTheOneItsWholeSubdivisionShows) {
  const std::vector<double> P0 = {0, 0, 1.5};
  const std::vector<std::array<double, 9>> corners = {
      {2, -3, 0, 2, 3, 0, 2, 3, 6},               // near wall, across the view point's plane
      {2, -3, 0, 2, 3, 6, 2, -3, 6},              // the same wall's upper half
      {6, -1, 2, 6, 1, 2, 6, 0, 4},               // behind the wall
      {-40, 30, 5, -38, 30, 5, -39, 32, 8},       // a roof across the street
      {-300, -10, 2, -299, -10, 2, -299, -9, 3},  // far roofs
      {-300, -9, 2, -299, -9, 2, -299, -8, 3},
      {200, 150, 1, 201, 150, 1, 200, 151, 4},
      {-3, -3, 0, 3, -3, 0, 0, -3, -1},  // below the view point: dropped
      {-1, 2, 3, 1, 2, 3, 0, 2.5, 9}};   // overhead, in front of the roof
  std::vector<double> X, Y, Z, relative;
  rt::Matrix faces(corners.size(), 3);
  for (std::size_t f = 0; f < corners.size(); ++f)
    for (std::size_t c = 0; c < 3; ++c) {
      X.push_back(corners[f][3 * c]);
      Y.push_back(corners[f][3 * c + 1]);
      Z.push_back(corners[f][3 * c + 2]);
      for (std::size_t k = 0; k < 3; ++k) relative.push_back(corners[f][3 * c + k] - P0[k]);
      faces(f, c) = double(3 * f + c + 1);
    }
  std::vector<std::int32_t> numbers(3 * corners.size());
  std::iota(numbers.begin(), numbers.end(), 1);
  const gn::maskcalc::Cut cut = gn::maskcalc::cut_at_view_point(numbers, relative, false);
  const struct {
    const char* option;
    gn::maskcalc::Projection projection;
  } charts[] = {{"-ste", gn::maskcalc::Projection::stereographic},
                {"-equ", gn::maskcalc::Projection::equivalent},
                {"-ortho", gn::maskcalc::Projection::orthographic}};
  const int p = 10, m = p + 2;
  for (const auto& chart : charts) {
    const fs::path file = rt::sys::temp_name("whole", ".masks");
    {
      WholeResult whole(file);
      ASSERT_TRUE(gn::maskcalc::write_mask(cut.kept, p, chart.projection, whole));
      ASSERT_TRUE(whole.out.close());
    }
    const auto before =
        gn::readmaskresult(file.string(), corners.size(), m, gn::maskcalc::kShowsStraight);
    rt::sys::delete_file(file);
    const auto now = gn::runmasktool(P0, p, chart.option, X, Y, Z, faces);
    ASSERT_TRUE(std::holds_alternative<gn::ToolMask>(before)) << chart.option;
    ASSERT_TRUE(std::holds_alternative<gn::ToolMask>(now)) << chart.option;
    const gn::ToolMask& a = std::get<gn::ToolMask>(before);
    const gn::ToolMask& b = std::get<gn::ToolMask>(now);
    EXPECT_EQ(a.xyr, b.xyr) << chart.option;
    EXPECT_EQ(a.triangles, b.triangles) << chart.option;
    // Both kinds are there: triangles joined and triangles drawn piece by piece.
    const std::size_t pieces = b.triangles.size() / 4, kept = cut.kept.size();
    EXPECT_GT(pieces, kept) << chart.option;
    EXPECT_LT(pieces, kept * (m - 1) * (m - 1)) << chart.option;
  }
}

}  // namespace
