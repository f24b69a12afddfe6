// The STL window's tools, keys and dialogs driven as a user does: the lighting tool, the
// triangle creation, the plane cut, the keys and their exports, the group colouring, the
// automatic selection and the graphic settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/sys.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stltools_testutil.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using rt::Value;
using Facets = std::vector<gn::testing::StlFacet>;

// Each copy is shifted 100 along x, wider than the leg of at most 10 these tests give along x, so
// the copies never touch and each becomes a domain of its own with four faces. For instance
// tetrahedra(3) returns 12 facets, and the opened model is expected to report nbdom 3.
Facets tetrahedra(int n, double a = 10, double b = 20, double c = 30) {
  Facets all;
  for (int i = 0; i < n; ++i) {
    const Facets t = gn::testing::stltetrahedron(a, b, c, {100.0 * i, 0, 0});
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

// The base of the fixtures below. open() must run first, since every reader here works on `fig`.
// Steps for modal dialogs are queued through app.whenWaiting before the call that opens the
// dialog, because that call returns only once the dialog is closed.
struct StlTools : gn::testing::StlToolsTest {
  // NAN is no valid handle, so the ASSERT_TRUE on ishandle that begins the tests also catches a
  // window that never opened.
  hg::Handle fig = NAN;
  // The window opened on `name` (a file name with its extension) holding `facets`.
  hg::Handle open(const std::string& name, const Facets& facets) {
    // The file is written first, then opened by its full path with the same command a user's call
    // takes. The window is found afterwards by its tag, and when none exists the result is NAN
    // rather than a stale handle.
    gn::testing::write_ascii_stl(dir / name, facets);
    gn::stl({Value((dir / name).string())});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", Value("STL")}});
    fig = w.empty() ? NAN : w.front();
    return fig;
  }
  Value key(const char* k) const { return hg::getappdata(fig, k); }
  // Reads one stored number of the window's record. The record holds the settings and the model
  // tables together, so a test can change an entry with setappdata and then watch a key or menu
  // act on it.
  double num(const char* k) const { return hg::getappdata(fig, k).scalar(); }
  rt::Matrix mat(const char* k) const { return rt::Matrix::from_value(key(k)); }
  std::vector<double> vec(const char* k) const { return key(k).to_doubles(); }
  hg::Handle ax() const { return hg::getappdata(fig, "axes").scalar(); }
  // Counts within this window only, so a dialog's or another window's object of the same tag
  // doesn't count.
  std::size_t count(const char* tag) const {
    return hg::findall(fig, {{"Tag", Value(tag)}}).size();
  }
  std::string info() const { return StlToolsTest::info(fig); }
  // Sends a character code as if typed in the window. Beside the printable characters the tests
  // use 8 (backspace), 27 (Escape), 28 to 31 (the arrows) and 127 (delete). Names such as "f1"
  // have no code and go through gn::Keyboard instead.
  void typekey(int c) { app.key(fig, c); }
  // Only records the name of the running tool and starts nothing, so the tests pair it with the
  // matching Start function when they need the tool's drawings. An empty name stands for no tool.
  void tool(const char* name) { hg::setappdata(fig, "current_function", Value(name)); }
  // The answers of the next input dialog, one per edit box.
  void answer(const std::vector<std::string>& texts) {
    // Must be called before the code that opens the dialog. The texts are captured by copy because
    // the step runs after this method has returned. Text i goes into the box tagged "Edit" plus i
    // + 1, so the first one lands in "Edit1".
    app.whenWaiting([this, texts] {
      for (std::size_t i = 0; i < texts.size(); ++i)
        hg::set(app.byTag("Edit" + std::to_string(i + 1)), "String", texts[i]);
      app.click(app.byTag("OK"));
    });
  }
  void cancel() {
    app.whenWaiting([this] { app.click(app.byTag("Cancel")); });
  }
  // The button of the next question: 1 the first ("Yes"), 2 the second.
  void button(int i) {
    // As with answer(), queue the choice before the key that raises the question; a choice queued
    // later would find the program still waiting for an answer.
    app.whenWaiting([this, i] { app.click(app.byTag("Btn" + std::to_string(i))); });
  }
  // Opens a dialog of the window with `init`, runs `steps` in it, then closes it with Escape.
  void indialog(const char* tag, void (*init)(hg::Handle),
                const std::function<void(hg::Handle)>& steps) {
    // The steps are queued ahead of init, which returns only when the dialog has closed. Some
    // steps press a button that closes the dialog itself, so Escape is sent only while the handle
    // is still valid.
    app.whenWaiting([this, tag, steps] {
      const hg::Handle d = app.byTag(tag);
      steps(d);
      if (hg::ishandle(d)) app.key(d, 27);
    });
    init(fig);
  }
  // The text of the next message box, which is then closed.
  void message(std::string& text) {
    // The string is captured by reference and filled when the box appears, so the caller's
    // variable must live until the command under test has returned. It is cleared first, which
    // lets one variable serve several boxes in turn. The box's lines are joined with a newline,
    // without one at the start.
    app.whenWaiting([this, &text] {
      text.clear();
      for (const std::string& l : hg::get(app.byTag("MessageBox"), "String").cellstr_items())
        text += (text.empty() ? "" : "\n") + l;
      app.click(app.byTag("OKButton"));
    });
  }
};

// --- model lighting -----------------------------------------------------------------------

TEST(StlLighting, InformationTexts) {
  // Angles are rounded to whole degrees and the distance shown is counted from the centre, that is
  // the stored distance plus the radius Rs: 0 + 10.5 gives "10.50" and 5 + 10 gives "15.00". An
  // infinite distance reads as the sun style. An elevation of -0.2 must print as 0 without a minus
  // sign.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double theta, phi, distance, Rs, type;
    const char* text;
  } cases[] = {
      {45, 30, inf, 10, 1,
       "Azimutal angle: 45° - Elevation angle: 30° - Distance: infinity (sun style) - Triangle "
       "normals"},
      {44.6, -30.4, 0, 10.5, 2,
       "Azimutal angle: 45° - Elevation angle: -30° - Distance: 10.50 (light style) - Vertex "
       "normals"},
      {0, 90, 5, 10, 1,
       "Azimutal angle: 0° - Elevation angle: 90° - Distance: 15.00 (light style) - Triangle "
       "normals"},
      // Rounded to 360, the azimuth reads as North does.
      {359.7, -0.2, inf, 10, 1,
       "Azimutal angle: 0° - Elevation angle: 0° - Distance: infinity (sun style) - Triangle "
       "normals"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gn::lightinginfo(c.theta, c.phi, c.distance, c.Rs, c.type), c.text);
}

TEST(StlLighting, MarkerPositionGivesTheAngles) {
  // The marker lies on a sphere of radius 10 about P0. The last case is an oblique one: offsets 6,
  // -6 and sqrt(28) give 36 + 36 + 28 = 100, so the point is on the sphere, with azimuth 315 and
  // elevation asin(0.529), about 32 degrees. At the top the azimuth is undefined by geometry, and
  // 90 is the value expected.
  const std::vector<double> P0 = {1, 2, 3};
  const struct {
    std::vector<double> P;
    double theta, phi;  // degrees; theta < 0: above 180 expected
  } cases[] = {
      {{1, 2, 13}, 90, 90},  // the top: dx = dy = 0
      {{-9, 2, 3}, 180, 0},  // dy = 0, dx < 0
      {{11, 2, 3}, 0, 0},    // on +x
      {{1, -8, 3}, 270, 0},  // dy < 0
      {{1 + 6, 2 - 6, 3 + std::sqrt(28.0)},
       315,
       std::asin(std::sqrt(28.0) / 10) * 180 / std::numbers::pi},
  };
  for (const auto& c : cases) {
    const auto [t, p] = gn::lightangles(c.P, P0, 10);
    // lightangles returns radians, while the table and the stored PositionML are in degrees.
    EXPECT_NEAR(t * 180 / std::numbers::pi, c.theta, 1e-9);
    EXPECT_NEAR(p * 180 / std::numbers::pi, c.phi, 1e-9);
  }
}

TEST_F(StlTools, LightingToolShowsTheSphereAndColoursByTheCosine) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  // A mode other than 1 is set before the start, so the checks can tell that the tool saved the
  // old mode in old_face_type and then switched to 1 itself.
  hg::setappdata(fig, "face_type", Value(3.0));
  gn::StartModelLighting(fig);
  EXPECT_EQ(info(),
            "Azimutal angle: 45° - Elevation angle: 30° - Distance: infinity (sun style) - "
            "Triangle normals");
  for (const char* t : {"sphere1", "sphere2", "parallel", "meridian"}) EXPECT_EQ(count(t), 1u) << t;
  EXPECT_EQ(num("old_face_type"), 3);
  EXPECT_EQ(num("face_type"), 1);
  // The colour data are cosines, so the fixed limits -1 and 1 cover all values. Limits fitted to
  // the data would make the same colour mean different angles from one light position to the next.
  EXPECT_EQ(hg::get(ax(), "CLim"), Value::row({-1, 1}));
  const hg::Handle model = child(fig, "model");
  EXPECT_EQ(hg::get_string(model, "FaceLighting"), "none");
  EXPECT_EQ(hg::get_string(model, "FaceColor"), "flat");
  // Every face gets its normal's cosine with the light direction.
  const double t = 45 * std::numbers::pi / 180, p = 30 * std::numbers::pi / 180;
  // The unit vector towards the light from azimuth t and elevation p. With 45 and 30 degrees it is
  // about (0.612, 0.612, 0.5), so a face whose normal points straight down gets the value -0.5.
  const double d[3] = {std::cos(p) * std::cos(t), std::cos(p) * std::sin(t), std::sin(p)};
  const rt::Matrix N = mat("normals");
  const std::vector<double> A = hg::get(model, "FaceVertexCData").to_doubles();
  ASSERT_EQ(A.size(), N.rows);
  // Row f of the normals must match entry f of the colour data. The comparison is by position, so
  // a table in another order would fail here even with the right set of values.
  for (std::size_t f = 0; f < N.rows; ++f)
    EXPECT_NEAR(A[f], N(f, 0) * d[0] + N(f, 1) * d[1] + N(f, 2) * d[2], 1e-12);
  // The marker sits on the transparent sphere, which encloses every vertex.
  const hg::Handle s1 = child(fig, "sphere1"), s2 = child(fig, "sphere2");
  const std::vector<double> P0 = hg::getappdata(s2, "P0").to_doubles();
  const double Rs = hg::getappdata(s2, "Rs").scalar();
  // The tetrahedron fills a box of 10 by 20 by 30, whose half sides are 5, 10 and 15. Half the
  // diagonal is about 18.71, and the extra one percent gives a radius of about 18.90, which keeps
  // every vertex strictly inside the sphere.
  EXPECT_NEAR(Rs, 1.01 * std::hypot(5, 10, 15), 1e-9);
  EXPECT_NEAR(hg::getappdata(s1, "xs").scalar(), P0[0] + Rs * d[0], 1e-9);
  EXPECT_NEAR(hg::getappdata(s1, "zs").scalar(), P0[2] + Rs * d[2], 1e-9);
  EXPECT_EQ(hg::get_string(s1, "ButtonDownFcn"), "stl('prepare_moveML')");
  // The marker carries its own context menu, and its eight entries all go through the one "set"
  // handler, which therefore has to tell them apart by their tags.
  EXPECT_EQ(hg::findall(hg::get(s1, "UIContextMenu").scalar(), {{"Callback", Value("stl('set')")}})
                .size(),
            8u);
}

// The menu entries are applied to a running tool one after the other, and each check reads what
// the step just before it left. The order matters: the information line is built from the whole
// state, not from the last choice alone.
TEST_F(StlTools, LightingMenuSwitchesNormalsDistanceAndSphere) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  const hg::Handle model = child(fig, "model");
  gn::SetModelLightingMenu(fig, "vertexnormalsML");
  EXPECT_EQ(hg::get_string(model, "FaceColor"), "interp");
  // With vertex normals a face has one colour per corner, so the data become a matrix with a
  // column for each of the four faces, and the face colour has to be "interp" instead of "flat".
  EXPECT_EQ(rt::Matrix::from_value(hg::get(model, "CData")).cols, 4u) << "one column per face";
  EXPECT_NE(info().find("Vertex normals"), std::string::npos);
  // A distance of 0 puts the light on the sphere itself, since distances are stored from the
  // sphere's surface. Infinity, chosen next, stands for parallel rays.
  gn::SetModelLightingMenu(fig, "localML");
  EXPECT_EQ(num("DistanceML"), 0);
  EXPECT_NE(info().find("(light style)"), std::string::npos);
  gn::SetModelLightingMenu(fig, "infiniteML");
  EXPECT_TRUE(std::isinf(num("DistanceML")));
  gn::SetModelLightingMenu(fig, "updateML");
  EXPECT_EQ(num("UpdateML"), 0);
  // Hidden, and still hidden when the tool starts again.
  gn::SetModelLightingMenu(fig, "sphereML");
  EXPECT_EQ(hg::get_string(child(fig, "sphere2"), "Visible"), "off");
  // Starting the tool again must replace its drawings: the count of one shows that no second
  // sphere is laid over the first, and the visibility shows that the user's choice outlives the
  // old sphere.
  gn::StartModelLighting(fig);
  EXPECT_EQ(count("sphere2"), 1u);
  EXPECT_EQ(hg::get_string(child(fig, "sphere2"), "Visible"), "off");
}

// The cases build on each other: a refused row expects the values the row before it left. Angles
// out of range are clamped, so 400 and -100 become 360 and -90. One bad entry refuses both angles,
// and 1e999 overflows to infinity and counts as bad. For the distance, however, the typed word Inf
// is a valid answer.
TEST_F(StlTools, LightingDialogsClampAndRefuseWhatIsNoNumber) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  const double Rs = hg::getappdata(child(fig, "sphere2"), "Rs").scalar();
  const struct {
    const char* tag;
    std::vector<std::string> typed;
    const char* key;
    std::vector<double> expected;
  } cases[] = {
      {"setpositionML", {"400", "-100"}, "PositionML", {360, -90}},
      {"setpositionML", {"abc", "10"}, "PositionML", {360, -90}},
      {"setpositionML", {"20", "1e999"}, "PositionML", {360, -90}},
      {"setpositionML", {"20", "45"}, "PositionML", {20, 45}},
      {"setdistanceML", {std::to_string(Rs - 4)}, "DistanceML", {0}},
      {"setdistanceML", {std::to_string(Rs + 15)}, "DistanceML", {15}},
      {"setdistanceML", {"none"}, "DistanceML", {15}},
      {"setdistanceML", {"Inf"}, "DistanceML", {std::numeric_limits<double>::infinity()}},
  };
  for (const auto& c : cases) {
    answer(c.typed);
    gn::SetModelLightingMenu(fig, c.tag);
    const std::vector<double> v = vec(c.key);
    ASSERT_EQ(v.size(), c.expected.size()) << c.tag;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Infinity needs an exact comparison: the difference of two infinities is not a number, so
      // EXPECT_NEAR would fail on equal values.
      if (std::isinf(c.expected[i]))
        EXPECT_EQ(v[i], c.expected[i]) << c.typed[0];
      else
        EXPECT_NEAR(v[i], c.expected[i], 1e-6) << c.typed[0];
    }
  }
  // The marker followed the typed angles.
  const hg::Handle s1 = child(fig, "sphere1"), s2 = child(fig, "sphere2");
  const std::vector<double> P0 = hg::getappdata(s2, "P0").to_doubles();
  // The last angles accepted were 20 and 45, so the marker must stand Rs * sin(45°) above the
  // centre. The distance dialogs that followed must not have moved it.
  EXPECT_NEAR(hg::getappdata(s1, "zs").scalar(), P0[2] + Rs * std::sin(std::numbers::pi / 4), 1e-9);
}

// Calls the move and release steps directly, without the window's mouse handlers. UpdateML is 0 so
// that moving the marker and colouring the model can be observed apart.
TEST_F(StlTools, DraggingTheMarkerMovesTheLightOnlyOverTheSphere) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  hg::setappdata(fig, "UpdateML", Value(0.0));
  const hg::Handle model = child(fig, "model");
  const Value colours = hg::get(model, "FaceVertexCData");
  const hg::Handle s2 = child(fig, "sphere2");
  const std::vector<double> P0 = hg::getappdata(s2, "P0").to_doubles();
  const double Rs = hg::getappdata(s2, "Rs").scalar();
  // Seen from above, a pixel picks the sphere along a vertical line, and the point nearest the
  // viewer is the one on the upper half. That makes the expected angles easy to work out.
  hg::view(ax(), 0, 90);  // from above: the pick line is vertical
  // Outside the sphere's outline nothing moves.
  hg::motion(fig, 1, 1);
  gn::MoveML(fig);
  EXPECT_EQ(key("PositionML"), Value::row({45, 30}));
  // Over the sphere at (P0x - Rs/2, P0y): the front point is on the upper half.
  const std::array<double, 4> px = hg::data_to_pixels(ax(), P0[0] - Rs / 2, P0[1], P0[2]);
  hg::motion(fig, px[0], px[1]);
  gn::MoveML(fig);
  const std::vector<double> p = vec("PositionML");
  EXPECT_NEAR(p[0], 180, 2);
  EXPECT_NEAR(p[1], 60, 2);
  EXPECT_EQ(hg::get(model, "FaceVertexCData"), colours) << "no colouring during the drag";
  gn::UpdateML(fig);
  EXPECT_NE(hg::get(model, "FaceVertexCData"), colours) << "the release colours";
}

// The same movement as above, but through press, motion and release, so it also covers the
// callbacks being installed and removed. The target is half a radius towards -y, hence azimuth 270
// and elevation 60.
TEST_F(StlTools, TheMarkerIsDraggedThroughTheWindowsCallbacks) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  tool("model_lighting");
  hg::setappdata(fig, "UpdateML", Value(0.0));
  hg::view(ax(), 0, 90);
  const hg::Handle s1 = child(fig, "sphere1"), s2 = child(fig, "sphere2");
  const std::vector<double> P0 = hg::getappdata(s2, "P0").to_doubles();
  const double Rs = hg::getappdata(s2, "Rs").scalar();
  const Value colours = hg::get(child(fig, "model"), "FaceVertexCData");
  const double from[3] = {hg::getappdata(s1, "xs").scalar(), hg::getappdata(s1, "ys").scalar(),
                          hg::getappdata(s1, "zs").scalar()};
  app.drag(ax(), {{from[0], from[1], from[2]},
                  {P0[0], P0[1] - Rs / 2, P0[2]},
                  {P0[0], P0[1] - Rs / 2, P0[2]}});
  EXPECT_TRUE(app.takeErrors().empty());
  const std::vector<double> p = vec("PositionML");
  EXPECT_NEAR(p[0], 270, 2);
  EXPECT_NEAR(p[1], 60, 2);
  // After the release no motion handler may stay on the window; otherwise the light would keep
  // following the pointer with no button held.
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
  EXPECT_NE(hg::get(child(fig, "model"), "FaceVertexCData"), colours) << "coloured at the release";
}

TEST_F(StlTools, LightingFollowsAModelEditedWhileItRuns) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(2))));
  gn::StartModelLighting(fig);
  gn::SetModelLightingMenu(fig, "localML");
  // An edit keeps the first tetrahedron only.
  rt::Matrix faces = mat("faces"), normals = mat("normals"), v = mat("vertices");
  // Rows are counted from 0 here, while the face table holds vertex numbers from 1. Keeping the
  // first four vertices together with the first four faces leaves those numbers valid without
  // renumbering. The three tables must be cut together, as each normal belongs to the face in the
  // same row.
  faces = faces.rows_of({0, 1, 2, 3});
  normals = normals.rows_of({0, 1, 2, 3});
  v = v.rows_of({0, 1, 2, 3});
  hg::setappdata(fig, "faces", faces.to_value());
  hg::setappdata(fig, "normals", normals.to_value());
  hg::setappdata(fig, "vertices", v.to_value());
  gn::UpdateML(fig);
  const hg::Handle s2 = child(fig, "sphere2");
  // The sphere has to be fitted again to the vertices that remain. Kept from the two tetrahedra,
  // whose box is 110 long, the radius would be about 58.5 instead of 18.9.
  EXPECT_EQ(hg::getappdata(s2, "Xm").numel(), 4u);
  EXPECT_NEAR(hg::getappdata(s2, "Rs").scalar(), 1.01 * std::hypot(5, 10, 15), 1e-9);
  EXPECT_EQ(hg::get(child(fig, "model"), "FaceVertexCData").numel(), 4u);
}

// --- triangle creation --------------------------------------------------------------------

// Four separate flat triangles in z = 0, seen from above.
Facets flat() {
  // Triangle i starts at x = 20i and is 10 wide, so a gap of 10 separates neighbours. They share
  // no vertex, which makes 12 vertices and four domains.
  Facets f;
  for (int i = 0; i < 4; ++i) {
    const double x = 20.0 * i;
    f.push_back({{{x, 0, 0}, {x + 10, 0, 0}, {x, 10.0 + i, 0}}});
  }
  return f;
}

// Adds real mouse events to the base fixture, since the creation tool is tested through the
// window's double click and not by calling its steps.
struct StlCreation : StlTools {
  // A double click on vertex v: just inside one of its triangles.
  void pick(double v) {
    // The table's vertex numbers are whole numbers stored as doubles, so they can be compared
    // exactly. The first face that uses v is clicked and the search ends there; a vertex used by
    // no face would produce no click at all.
    const rt::Matrix faces = mat("faces"), V = mat("vertices");
    for (std::size_t f = 0; f < faces.rows; ++f)
      for (std::size_t c = 0; c < 3; ++c) {
        if (faces(f, c) != v) continue;
        double P[3];
        for (std::size_t k = 0; k < 3; ++k) {
          double m = 0;
          for (std::size_t j = 0; j < 3; ++j)
            m += V(static_cast<std::size_t>(faces(f, j)) - 1, k) / 3;
          // The point is four fifths vertex and one fifth centroid. Exactly on the vertex the pick
          // could miss the surface, while here it falls inside the triangle and still nearest to
          // v. For a corner at (0, 0) and a centroid at (3.33, 3.33) the click is at about (0.67,
          // 0.67).
          P[k] = 0.8 * V(static_cast<std::size_t>(v) - 1, k) + 0.2 * m;
        }
        const std::array<double, 4> px = hg::data_to_pixels(ax(), P[0], P[1], P[2]);
        hg::press(fig, hg::PointerEvent(px[0], px[1]));
        hg::release(fig, hg::PointerEvent(px[0], px[1]));
        // A double click reaches the window as a plain click followed by a press with click count
        // 2, so both pairs are sent, as the platform would do it.
        hg::press(fig, hg::PointerEvent(px[0], px[1], hg::Button::Left, {}, 2));
        hg::release(fig, hg::PointerEvent(px[0], px[1]));
        return;
      }
  }
  // The view from above is set before any pick, so that the flat triangles in z = 0 face the
  // viewer and don't collapse to a line on the screen.
  void start() {
    ASSERT_TRUE(hg::ishandle(open("flat.stl", flat())));
    hg::view(ax(), 0, 90);
    tool("create_triangle");
    gn::StartCreateTriangles(fig);
  }
};

TEST_F(StlCreation, ThreePicksAddATriangleWithEveryTableAligned) {
  // The third pick turns the two node markers into one temporary face that carries its vertex
  // numbers in the order picked. The model tables stay as they were until AddNewTriangles, so
  // abandoning the tool costs nothing.
  start();
  const rt::Matrix faces0 = mat("faces"), V = mat("vertices");
  ASSERT_EQ(V.rows, 12u);
  const double nbdom0 = num("nbdom");
  pick(5);
  pick(9);
  EXPECT_EQ(count("temp_node"), 2u);
  pick(7);
  EXPECT_EQ(count("temp_node"), 0u);
  ASSERT_EQ(count("temp_face"), 1u);
  EXPECT_EQ(hg::get(child(fig, "temp_face"), "UserData"), Value::row({5, 9, 7}));
  EXPECT_EQ(mat("faces"), faces0) << "the model changes only when the tool stops";
  gn::AddNewTriangles(fig);
  const rt::Matrix faces = mat("faces"), N = mat("normals");
  const std::size_t nf = faces0.rows + 1;
  ASSERT_EQ(faces.rows, nf);
  EXPECT_EQ(faces.row_values(nf - 1), (std::vector<double>{5, 9, 7}));
  // Its normal: (P9 - P5) x (P7 - P5), normalised.
  const auto P = [&](int i, int k) {
    // Converts a vertex number counted from 1 into a row counted from 0.
    return V(static_cast<std::size_t>(i) - 1, static_cast<std::size_t>(k));
  };
  const double a[3] = {P(9, 0) - P(5, 0), P(9, 1) - P(5, 1), P(9, 2) - P(5, 2)};
  const double b[3] = {P(7, 0) - P(5, 0), P(7, 1) - P(5, 1), P(7, 2) - P(5, 2)};
  // The order of the picks decides which way the normal points: picking 5, 7, 9 instead of 5, 9, 7
  // would reverse it.
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double len = std::hypot(n[0], n[1], n[2]);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(N(nf - 1, k), n[k] / len, 1e-12);
  // Every per-face table has one row per face, every per-group table one per group.
  for (const char* k : {"normals", "tarea", "aratio", "lmin", "lmax", "adja", "Indice_dom",
                        "Color_dom", "Indice_cluster", "Color_cluster"})
    EXPECT_EQ(rt::Matrix::from_value(key(k)).rows, nf) << k;
  // Sharing one edge makes the new face part of that triangle's domain, so the number stays at
  // four. The tables per domain are then checked against this count.
  EXPECT_EQ(num("nbdom"), nbdom0) << "the new face shares an edge with one triangle only";
  for (const char* k : {"Area_dom", "Alpha_dom", "selected_domains"})
    EXPECT_EQ(key(k).numel(), static_cast<std::size_t>(num("nbdom"))) << k;
  for (const char* k : {"Area_cluster", "selected_clusters"})
    EXPECT_EQ(key(k).numel(), static_cast<std::size_t>(num("nbclu"))) << k;
  EXPECT_EQ(mat("Normal_cluster").rows, static_cast<std::size_t>(num("nbclu")));
  EXPECT_EQ(mat("vnormals").rows, V.rows);
  // The surface shows the new face; a redraw in each colouring mode indexes nothing past an end.
  EXPECT_EQ(rt::Matrix::from_value(hg::get(child(fig, "model"), "Faces")).rows, nf);
  // Goes through all nine colouring modes, because each reads other tables and a missing row fails
  // only in its own mode.
  for (double m = 1; m <= 9; ++m) {
    hg::setappdata(fig, "face_type", Value(m));
    EXPECT_NO_THROW(gn::UpdateModel(fig)) << m;
  }
}

// Triangles are made from complete groups of three picks. Picks 1, 4, 7, 2, 5, 8 must become the
// rows (1, 4, 7) and (2, 5, 8), appended after the existing faces in the order they were drawn.
TEST_F(StlCreation, TwoPicksOrNoneAddNothingAndSixPicksAddTwoInOrder) {
  start();
  const rt::Matrix faces0 = mat("faces");
  gn::AddNewTriangles(fig);
  EXPECT_EQ(mat("faces"), faces0);
  pick(1);
  pick(4);
  gn::AddNewTriangles(fig);
  EXPECT_EQ(mat("faces"), faces0) << "two markers make no triangle";
  // The two markers left over are removed first. Otherwise the next pick would complete a triangle
  // with them, and the six picks that follow would be grouped differently.
  hg::delete_objects(hg::findall(fig, {{"Tag", Value("temp_node")}}));
  for (double v : {1.0, 4.0, 7.0, 2.0, 5.0, 8.0}) pick(v);
  gn::AddNewTriangles(fig);
  const rt::Matrix faces = mat("faces");
  ASSERT_EQ(faces.rows, faces0.rows + 2);
  EXPECT_EQ(faces.row_values(faces0.rows), (std::vector<double>{1, 4, 7}));
  EXPECT_EQ(faces.row_values(faces0.rows + 1), (std::vector<double>{2, 5, 8}));
}

TEST_F(StlCreation, ADoubleClickBesideTheModelPicksNothing) {
  start();
  hg::press(fig, hg::PointerEvent(5, 470));
  hg::release(fig, hg::PointerEvent(5, 470));
  hg::press(fig, hg::PointerEvent(5, 470, hg::Button::Left, {}, 2));
  hg::release(fig, hg::PointerEvent(5, 470));
  EXPECT_EQ(count("temp_node"), 0u);
}

// --- plane cut ----------------------------------------------------------------------------

TEST_F(StlTools, PlaneCutShowsTheSectionAndItsSides) {
  // The height is 10 here, so the plane's starting parameter of 0.5 gives Z = 5.00. The slider and
  // the keys work on the parameter from 0 to 1, while the information line shows millimetres.
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1, 10, 20, 10))));
  tool("plane_cut");
  gn::StartPlaneCut(fig);
  EXPECT_EQ(info(), " Section obtained at Z=5.00 mm");
  EXPECT_EQ(hg::get_string(child(fig, "model"), "Visible"), "off");
  for (const char* t : {"model_copy", "sharp_edges_copy", "plane_cut_contour", "plane_cut_slider",
                        "plane_cut_menu"})
    EXPECT_EQ(count(t), 1u) << t;
  // Three segments round the section of the tetrahedron.
  const Value cut = key("CutCut");
  ASSERT_TRUE(cut.is_cell());
  EXPECT_EQ(rt::Matrix::from_value(cut.cell_at(0)).rows, 3u);
  const std::vector<double> z = hg::get(child(fig, "plane_cut_contour"), "ZData").to_doubles();
  // The contour is stored in groups of three entries: the two ends of a segment, then one that
  // separates it from the next. Only the ends carry a height to compare.
  for (std::size_t i = 0; i < z.size(); ++i)
    if (i % 3 != 2) {
      EXPECT_NEAR(z[i], 5, 2e-4);
    }
  const hg::Handle copy = child(fig, "model_copy");
  const auto shown = [&] { return rt::Matrix::from_value(hg::get(copy, "Faces")).rows; };
  // Both sides together must show as many faces as the two sides apart, so no piece of a cut
  // triangle may be lost or drawn twice.
  const std::size_t second = shown();  // side 2 by default
  gn::SetPlaneCutControl(fig, "plane_cut_side1", 0);
  const std::size_t first = shown();
  gn::SetPlaneCutControl(fig, "plane_cut_both", 0);
  EXPECT_EQ(shown(), first + second);
  EXPECT_EQ(hg::get_string(child(fig, "plane_cut_both"), "Checked"), "on");
  // Hiding keeps the section and the side.
  gn::SetPlaneCutControl(fig, "plane_cut_hide", 0);
  EXPECT_EQ(num("plane_cut_side"), -3);
  EXPECT_EQ(hg::get_string(copy, "Visible"), "off");
  EXPECT_EQ(hg::get_string(child(fig, "plane_cut_hide"), "Checked"), "on");
  gn::SetPlaneCutControl(fig, "plane_cut_view", 0);
  EXPECT_EQ(num("plane_cut_side"), 3);
  EXPECT_EQ(hg::get_string(copy, "Visible"), "on");
  EXPECT_EQ(shown(), first + second);
  // Thin lines, and the slider.
  gn::SetPlaneCutControl(fig, "plane_cut_width1", 0);
  EXPECT_EQ(hg::get_double(child(fig, "plane_cut_contour"), "LineWidth"), 0.5);
  EXPECT_EQ(hg::get_string(child(fig, "plane_cut_width1"), "Checked"), "on");
  // The parameter 0.2 of a height of 10 puts the plane at Z = 2.00.
  gn::SetPlaneCutControl(fig, "plane_cut_slider", 0.2);
  EXPECT_EQ(info(), " Section obtained at Z=2.00 mm");
  EXPECT_EQ(hg::get_double(child(fig, "plane_cut_slider"), "Value"), 0.2);
  // Edges and faces both off: the cut model still shows its faces.
  hg::setappdata(fig, "edge_show", Value(0.0));
  hg::setappdata(fig, "face_show", Value(0.0));
  gn::UpdatePlaneCut(fig);
  EXPECT_EQ(hg::get_string(copy, "Visible"), "on");
}

TEST_F(StlTools, PlaneCutMenuPlanesSideColourWidthAndExport) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1, 10, 20, 10))));
  tool("plane_cut");
  gn::StartPlaneCut(fig);
  const auto choose = [&](const char* tag) { gn::SetPlaneCutControl(fig, tag, 0); };
  choose("plane_cut_ycste");
  EXPECT_NE(info().find("Y="), std::string::npos) << info();
  choose("plane_cut_zcste");
  EXPECT_NE(info().find("Z="), std::string::npos) << info();
  choose("plane_cut_side2");
  EXPECT_EQ(num("plane_cut_side"), 2);
  EXPECT_EQ(hg::get_string(child(fig, "plane_cut_side2"), "Checked"), "on");
  // The colour is queued before the menu entry is chosen, because the chooser takes its answer
  // from this list while the call is running.
  app.services().colors.push_back(std::array<double, 3>{0, 0.5, 1});
  choose("plane_cut_color");
  EXPECT_EQ(hg::get(child(fig, "plane_cut_contour"), "EdgeColor"), Value::row({0, 0.5, 1}));
  choose("plane_cut_width2");
  EXPECT_EQ(hg::get_double(child(fig, "plane_cut_contour"), "LineWidth"), 2);
  // The section written to the file of the save window, its proposed name taken with Return.
  app.whenWaiting([&] { app.key(hg::gcf(), 13); });
  ::testing::internal::CaptureStdout();
  app.click(child(fig, "plane_cut_export"));
  const std::string said = ::testing::internal::GetCapturedStdout();
  const fs::path file = fs::path(key("reper").str()) / "New_Cut.mat";
  EXPECT_NE(said.find("Data saved in"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(file));
  // The overload with an error code is used so that a failed removal doesn't throw and hide the
  // result of the test.
  std::error_code ec;
  fs::remove(file, ec);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(StlTools, LightingMenuBackToTriangleNormals) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  gn::SetModelLightingMenu(fig, "vertexnormalsML");
  gn::SetModelLightingMenu(fig, "trianglenormalsML");
  EXPECT_NE(info().find("Triangle normals"), std::string::npos) << info();
  EXPECT_EQ(hg::get_string(child(fig, "model"), "FaceColor"), "flat");  // one colour per face
}

TEST_F(StlTools, PlaneCutPositionDialogAndKeys) {
  // The shift of -3 makes the x range -3 to 7, so a position and its parameter can't be mistaken
  // for one another. Typing 2 gives (2 + 3) / 10 = 0.5, and 20 and -20 are clamped to 1 and 0. The
  // texts that are no number keep the 0 left by the row before them.
  Facets t = gn::testing::stltetrahedron(10, 20, 30, {-3, 0, 0});
  ASSERT_TRUE(hg::ishandle(open("t.stl", t)));
  tool("plane_cut");
  gn::StartPlaneCut(fig);
  gn::SetPlaneCutControl(fig, "plane_cut_xcste", 0);
  EXPECT_EQ(num("plane_parameter"), 0.5);
  EXPECT_EQ(key("plane_normal"), Value::row({1, 0, 0}));
  std::string title;
  const struct {
    const char* typed;
    double expected;
  } cases[] = {{"2", 0.5}, {"20", 1}, {"-20", 0}, {"abc", 0}, {"nan", 0}};
  for (const auto& c : cases) {
    app.whenWaiting([&, c] {
      title = hg::get_string(hg::findall(hg::kRoot, {{"Type", Value("figure")}}).front(), "Name");
      hg::set(app.byTag("Edit1"), "String", c.typed);
      app.click(app.byTag("OK"));
    });
    gn::SetPlaneCutControl(fig, "plane_cut_position", 0);
    EXPECT_NEAR(num("plane_parameter"), c.expected, 1e-3) << c.typed;
  }
  EXPECT_EQ(title, "Plane position [-3.00 7.00]");
  // Space and backspace step the plane only at its bounds' inside.
  const struct {
    double t0;
    int key;
    double t1;
  } steps[] = {{1, ' ', 1}, {0.995, ' ', 1}, {0, 8, 0}, {0.5, 8, 0.49}};
  // A step never leaves the range: at 1 the space key and at 0 the backspace change nothing, and
  // from 0.995 the step stops at 1 instead of passing it.
  for (const auto& s : steps) {
    hg::setappdata(fig, "plane_parameter", Value(s.t0));
    typekey(s.key);
    EXPECT_NEAR(num("plane_parameter"), s.t1, 1e-12) << s.t0;
  }
  // With no tool named, the same key must leave the parameter alone, even though the cut's data
  // are still in the window.
  tool("");
  hg::setappdata(fig, "plane_parameter", Value(0.5));
  typekey(' ');
  EXPECT_EQ(num("plane_parameter"), 0.5) << "no tool: space does nothing";
}

// Space and backspace move the plane by hundredths of its range and land exactly on them,
// however many steps were taken; a place off that grid comes to it.
TEST_F(StlTools, PlaneCutStepsLandExactlyOnHundredths) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", gn::testing::stltetrahedron(10, 20, 30, {-3, 0, 0}))));
  tool("plane_cut");
  gn::StartPlaneCut(fig);
  gn::SetPlaneCutControl(fig, "plane_cut_xcste", 0);
  ASSERT_EQ(num("plane_parameter"), 0.5);
  // Each run starts where the one before it ended: 0.5 plus 20 steps is 0.7, 30 more reach 1, 70
  // back give 0.3, then 0.33 and finally 0. No run passes a bound, so clamping plays no part here.
  const struct {
    int key, times;
    double expected;
  } runs[] = {{' ', 20, 0.7}, {' ', 30, 1}, {8, 70, 0.3}, {' ', 3, 0.33}, {8, 33, 0}};
  for (const auto& r : runs) {
    for (int i = 1; i <= r.times; ++i) {
      const double before = num("plane_parameter");
      typekey(r.key);
      // The rule is to round to hundredths, add or take one, and divide by 100. Adding 0.01 again
      // and again would gather rounding errors, and the exact comparison below would fail after
      // some steps.
      const double hundredths = std::round(100 * before) + (r.key == ' ' ? 1 : -1);
      EXPECT_EQ(num("plane_parameter"), hundredths / 100) << r.key << " " << i;
    }
    EXPECT_EQ(num("plane_parameter"), r.expected);
  }
  // 0.3456 is rounded to 35 hundredths before the step, so space leads to 0.36 and not to 0.3556.
  // The backspace then returns to 0.35, the nearest grid place, not to the starting value.
  hg::setappdata(fig, "plane_parameter", Value(0.3456));
  typekey(' ');
  EXPECT_EQ(num("plane_parameter"), 0.36);
  typekey(8);
  EXPECT_EQ(num("plane_parameter"), 0.35);
}

// --- keys ---------------------------------------------------------------------------------

TEST_F(StlTools, DomainExportWritesOneFilePerDomainAndRemovesOnlyItsOwnOldFiles) {
  ASSERT_TRUE(hg::ishandle(open("box.stl", tetrahedra(3))));
  ASSERT_EQ(num("nbdom"), 3);
  // The export goes into a folder named after the model, beside its file. It is filled beforehand
  // with files that look like earlier exports and with others that only resemble them.
  const fs::path out = dir / "box";
  fs::create_directories(out);
  // A leftover is one with the model's name, "_domain", digits alone and the extension ".stl". The
  // five-digit number counts too, so the clean-up may not assume four digits. Notes, another
  // extension or another model's name must survive.
  for (const char* old : {"box_domain0004.stl", "box_domain12345.stl", "box_domain_notes.stl",
                          "box_domain0001.txt", "other_domain0001.stl"})
    std::ofstream(out / old) << "old";
  button(1);
  typekey('p');
  for (const char* f : {"box_domain0001.stl", "box_domain0002.stl", "box_domain0003.stl"})
    EXPECT_TRUE(fs::exists(out / f)) << f;
  EXPECT_FALSE(fs::exists(out / "box_domain0004.stl")) << "an earlier export's file goes";
  EXPECT_FALSE(fs::exists(out / "box_domain12345.stl"));
  for (const char* kept : {"box_domain_notes.stl", "box_domain0001.txt", "other_domain0001.stl"})
    EXPECT_TRUE(fs::exists(out / kept)) << kept;
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar")}}).empty());
  std::ifstream in(out / "box_domain0002.stl");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("solid", 0), 0u);
  // Answered "No": nothing happens.
  fs::remove(out / "box_domain0001.stl");
  button(2);
  typekey('p');
  EXPECT_FALSE(fs::exists(out / "box_domain0001.stl"));
}

// Two conditions stop the export, each with its own message. The second part sets the domain count
// to 2 by hand, so the first refusal no longer applies and the lack of a file is what stops it.
TEST_F(StlTools, DomainExportRefusals) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  std::string text;
  message(text);
  typekey('p');
  EXPECT_EQ(text, "Model is made of a unique domain.");
  hg::setappdata(fig, "nbdom", Value(2.0));
  hg::setappdata(fig, "file", Value::empty_string());
  message(text);
  typekey('p');
  EXPECT_EQ(text, "Save model before.");
}

// The degrees of freedom are three per node: 4 nodes give 12, and second-degree elements add a
// node in the middle of each of the 6 edges, so (4 + 6) * 3 = 30. A closed surface has no frontier
// edge.
TEST_F(StlTools, StatisticsOfTheTetrahedron) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  std::string text;
  message(text);
  typekey('i');
  std::replace(text.begin(), text.end(), '\n', ' ');  // the box wraps its lines
  EXPECT_EQ(text,
            "Model t  4 faces 4 nodes 6 edges (0 frontier edges)  12 surfacic dof (1st degree) 30 "
            "surfacic dof (2nd degree)  1 domains 4 clusters");
}

TEST_F(StlTools, SamcefBankAsksBeforeReplacingAFile) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  const fs::path bank = dir / "t.dat";
  typekey('@');
  ASSERT_TRUE(fs::exists(bank));
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next key is typed. The short content makes a replaced file easy to recognise by its size.
  std::ofstream(bank) << "mine";
  button(2);
  typekey('@');
  std::ifstream in(bank);
  std::string s;
  std::getline(in, s);
  EXPECT_EQ(s, "mine") << "No keeps the file";
  button(1);
  typekey('@');
  EXPECT_GT(fs::file_size(bank), 10u);
}

TEST_F(StlTools, KeysChangeTheRecord) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(2))));
  const struct {
    double before;
    int key;
    double after;
  } modes[] = {{9, 'a', 1}, {1, 'A', 9}, {4, 'a', 5}};
  for (const auto& m : modes) {
    hg::setappdata(fig, "face_type", Value(m.before));
    hg::setappdata(fig, "face_show", Value(0.0));
    typekey(m.key);
    EXPECT_EQ(num("face_type"), m.after);
    EXPECT_EQ(num("face_show"), 1);
  }
  const std::map<int, const char*> axes = {{'x', "x"}, {'y', "y"}, {'z', "z"}, {'0', "n"}};
  for (const auto& [k, a] : axes) {
    typekey(k);
    EXPECT_EQ(key("RotationAxis").str(), a);
  }
  hg::setappdata(fig, "Alpha_dom", Value::column({0.2, 1}));
  // "H" makes every domain opaque at once, whatever the selection, unlike "h", which works on the
  // selected ones.
  typekey('H');
  EXPECT_EQ(key("Alpha_dom"), Value::column({1, 1}));
  typekey('r');
  EXPECT_EQ(key("Renderer").str(), "zbuffer");
  typekey('r');
  EXPECT_EQ(key("Renderer").str(), "opengl");
  // Frontier edges: none on closed tetrahedra.
  typekey('f');
  EXPECT_EQ(count("FrontierEdges"), 0u);
  // Escape clears the tools' drawings and the drag handlers.
  hg::patch(ax(), {{"Tag", "temp"}});
  hg::set(fig, "WindowButtonMotionFcn", "stl('move')");
  typekey(27);
  EXPECT_EQ(count("temp"), 0u);
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
  EXPECT_EQ(info(), " ... ");
}

TEST_F(StlTools, DeleteKeyAsksBeforeDeletingTheSelectedDomain) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  tool("select_domain");
  hg::setappdata(fig, "selected_domains", Value::column({0, 1, 0}));
  const std::size_t nf = mat("faces").rows;
  button(2);  // "No"
  typekey(127);
  EXPECT_EQ(mat("faces").rows, nf);
  button(1);  // "Yes"
  typekey(127);
  EXPECT_EQ(mat("faces").rows, nf - 4);
  EXPECT_EQ(num("nbdom"), 2);
}

TEST_F(StlTools, FrontierEdgesShowAndHide) {
  // A lone triangle shares none of its three edges, so all of them are frontier edges. It is the
  // counterpart of the closed tetrahedra, where the same key draws nothing.
  ASSERT_TRUE(hg::ishandle(open("flat.stl", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}})));
  typekey('f');
  EXPECT_EQ(count("FrontierEdges"), 1u);
  EXPECT_EQ(info(), "3 frontier edges");
  typekey('f');
  EXPECT_EQ(count("FrontierEdges"), 0u);
}

TEST_F(StlTools, NormalsHiddenDomainsAndTriangleOrderKeys) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  // "n" draws the normals and takes them away again.
  typekey('n');
  EXPECT_GT(count("Normals"), 0u);  // the arrows and their feet
  typekey('n');
  EXPECT_EQ(count("Normals"), 0u);
  // "!" turns every triangle round when no tool runs, and does nothing during a tool.
  const rt::Matrix before = mat("faces");
  tool("select_domain");
  typekey('!');
  EXPECT_EQ(mat("faces").data, before.data);
  tool("");
  typekey('!');
  const rt::Matrix after = mat("faces");
  ASSERT_EQ(after.rows, before.rows);
  // Turning a triangle round swaps its first and third vertex and keeps the middle one, so (1, 2,
  // 3) becomes (3, 2, 1) and its winding is reversed.
  for (std::size_t f = 0; f < after.rows; ++f) {
    EXPECT_EQ(after(f, 0), before(f, 2)) << f;
    EXPECT_EQ(after(f, 1), before(f, 1)) << f;
    EXPECT_EQ(after(f, 2), before(f, 0)) << f;
  }
  // "h" makes the domain of the selection see-through, and a second "h" opaque again.
  tool("select_domain");
  // Only the second of three domains is selected, so the checks on its neighbours show that the
  // transparency stays with the selection.
  hg::setappdata(fig, "selected_domains", Value::column({0, 1, 0}));
  typekey('h');
  const std::vector<double> alpha = vec("Alpha_dom");
  ASSERT_EQ(alpha.size(), 3u);
  EXPECT_EQ(alpha[0], 1);
  EXPECT_LT(alpha[1], 1);
  EXPECT_EQ(alpha[2], 1);
  typekey('h');
  EXPECT_EQ(vec("Alpha_dom"), (std::vector<double>{1, 1, 1}));
}

TEST_F(StlTools, ViewKeysZoomTurnAndCentreTheModel) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(2))));
  const auto angle = [&] { return hg::get_double(ax(), "CameraViewAngle"); };
  const auto position = [&] { return hg::get(ax(), "CameraPosition"); };
  // "q" zooms in (a narrower lens), "s" back out.
  const double a0 = angle();
  typekey('q');
  EXPECT_LT(angle(), a0);
  typekey('s');
  // Zooming back needn't restore the lens exactly; the test allows five percent.
  EXPECT_NEAR(angle(), a0, a0 * 0.05);
  // Every arrow turns the camera about the main axis.
  for (const int arrow : {28, 29, 30, 31}) {
    const rt::Value before = position();
    typekey(arrow);
    EXPECT_NE(position(), before) << arrow;
  }
  // "5" frames the whole model again: the target back in the middle of the model.
  hg::set(ax(), {{"CameraTarget", Value::row({1000, 1000, 1000})}});
  typekey('5');
  const rt::Value target = hg::get(ax(), "CameraTarget");
  EXPECT_LT(std::fabs(target[2]), 100);
  EXPECT_LT(std::fabs(target[0]), 300);
  EXPECT_EQ(hg::get_string(ax(), "CameraPositionMode"), "manual");
  // F5: the colour-map chooser of the user's library, left with Escape.
  ASSERT_EQ(gn::createconfiggnomara(), 0);
  bool chooser = false;
  app.whenWaiting([&] {
    const hg::Handle d = app.byTag("SelectColorMap");
    chooser = hg::ishandle(d);
    app.key(d, 27);
  });
  gn::Keyboard(fig, "", "f5");
  EXPECT_TRUE(chooser);
}

TEST_F(StlTools, OpenAndPrintToolsAskForTheirFiles) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  const hg::Handle bar = key("handleToolBar").scalar();
  std::string asked;
  const auto cancel = [&](const Value&, const std::string& title, const std::string&) {
    asked = title;
    return gn::FileChoice{};
  };
  // All the file dialogs are replaced by one that notes its title and returns an empty choice,
  // which stands for a cancel. The hooks are global, so they are put back before the test ends.
  gn::set_file_dialog_hooks({cancel, cancel, cancel});
  for (const auto& [tag, title] :
       {std::pair{"open", "Open model"}, std::pair{"print", "Print graphic file"}}) {
    asked.clear();
    app.click(child(bar, tag));
    EXPECT_EQ(asked, title) << tag;
  }
  gn::set_file_dialog_hooks({});
  EXPECT_TRUE(app.errors().empty()) << (app.errors().empty() ? "" : app.errors().front());
}

TEST_F(StlTools, ArrowsStepTheLightWhileTheLightingToolRuns) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::StartModelLighting(fig);
  tool("model_lighting");
  const hg::Handle s1 = child(fig, "sphere1");
  // One press moves the light by 4 degrees. The azimuth wraps round, so 2 - 4 becomes 358 and 358
  // + 4 becomes 2, while the elevation stops at 90 and -90. From 89, one press up therefore gives
  // 90 and not 93.
  const struct {
    std::vector<double> before;
    int key;
    std::vector<double> after;
  } cases[] = {{{2, 0}, 28, {358, 0}},
               {{358, 0}, 29, {2, 0}},
               {{0, 89}, 30, {0, 90}},
               {{0, 90}, 30, {0, 90}},
               {{0, -89}, 31, {0, -90}}};
  for (const auto& c : cases) {
    hg::setappdata(fig, "PositionML", Value::row(c.before));
    const Value cam = hg::get(ax(), "CameraPosition");
    typekey(c.key);
    EXPECT_EQ(key("PositionML"), Value::row(c.after));
    EXPECT_EQ(hg::get(ax(), "CameraPosition"), cam) << "the camera stays";
  }
  const hg::Handle s2 = child(fig, "sphere2");
  // After the last case the elevation is -90, which puts the marker at the lowest point of the
  // sphere, one radius below the centre.
  EXPECT_NEAR(hg::getappdata(s1, "zs").scalar(),
              hg::getappdata(s2, "P0").to_doubles()[2] - hg::getappdata(s2, "Rs").scalar(), 1e-9);
}

TEST_F(StlTools, ClusterSearchWithTypedParameters) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  // The micro sign as its two UTF-8 bytes. It counts as one typed character although it is longer
  // than one byte, so it is handed to Keyboard as a string.
  const std::string mu = "\xC2\xB5";
  const struct {
    std::vector<std::string> typed;
    double angle, method;
  } cases[] = {
      {{"200", "1.6"}, 90, 2}, {{"abc", "1"}, 90, 1}, {{"90", "1"}, 90, 1}, {{"-5", "7"}, 1, 2}};
  for (const auto& c : cases) {
    answer(c.typed);
    gn::Keyboard(fig, mu, "");
    EXPECT_EQ(num("select_cluster_angle"), c.angle);
    EXPECT_EQ(num("select_cluster_method"), c.method);
  }
  EXPECT_EQ(num("nbclu"), 4);
  EXPECT_EQ(key("selected_clusters").numel(), 4u);
}

TEST_F(StlTools, FunctionKeysCycleTheSavedViews) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  gn::Keyboard(fig, "", "f1");
  EXPECT_EQ(num("IndiceView"), 0) << "no saved view";
  for (int i = 0; i < 3; ++i) gn::Keyboard(fig, "", "f2");
  ASSERT_EQ(key("SavedViews").rows(), 3u);
  // With three saved views the index counts from 1 and returns to 1 after 3. Index 0 means that no
  // view has been recalled yet, and with nothing saved F1 leaves it there.
  for (double expected : {1.0, 2.0, 3.0, 1.0}) {
    gn::Keyboard(fig, "", "f1");
    EXPECT_EQ(num("IndiceView"), expected);
  }
  gn::Keyboard(fig, "", "f3");
  gn::Keyboard(fig, "", "");
  EXPECT_EQ(num("IndiceView"), 1);
}

TEST_F(StlTools, HelpListsTheKeys) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  typekey('?');
  const std::vector<hg::Handle> help = hg::findall(hg::kRoot, {{"Tag", Value("HelpDialog")}});
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help.front(), "Name"), "Available keys");
}

// --- group colouring ------------------------------------------------------------------------

TEST_F(StlTools, ThirteenDomainsShareTwelveColoursAtMostTwice) {
  // Thirteen domains and twelve colours force at least one colour to be shared. If no colour
  // serves more than two domains, at least 7 different ones are in use, since six would cover only
  // twelve domains. Both limits are checked below.
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(13, 10, 10, 10))));
  ASSERT_EQ(num("nbdom"), 13);
  hg::setappdata(fig, "face_type", Value(2.0));
  // The dealing is repeated because an uneven one could pass a single round by luck.
  for (int round = 0; round < 20; ++round) {
    typekey(round % 2 ? 'R' : 'C');
    const rt::Matrix cmap = mat("Colormap_dom"), colours = mat("Color_dom");
    const std::vector<double> dom = vec("Indice_dom");
    std::map<std::vector<double>, std::set<double>> groups;  // colour -> its domains
    // Groups the domains by the colour of their faces. As a set holds each domain once, a domain
    // with faces of two colours would appear in two groups and push the total above 13.
    for (std::size_t f = 0; f < dom.size(); ++f) groups[colours.row_values(f)].insert(dom[f]);
    std::size_t used = 0;
    for (const auto& [c, g] : groups) {
      EXPECT_LE(g.size(), 2u);
      used += g.size();
      bool inmap = false;
      for (std::size_t r = 0; r < cmap.rows; ++r) inmap |= cmap.row_values(r) == c;
      EXPECT_TRUE(inmap);
    }
    EXPECT_EQ(used, 13u);
    EXPECT_GE(groups.size(), 7u);
  }
  EXPECT_EQ(mat("Colormap_dom").rows, 12u);
}

TEST_F(StlTools, ColourOperationsTargetTheShownGroups) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  const Value dom = key("Color_dom"), clu = key("Color_cluster"), cmap = key("Colormap_dom");
  // Single colour, no tool: nothing (and no chooser opens).
  for (int k : {'C', 'R', 'L'}) typekey(k);
  EXPECT_EQ(key("Color_dom"), dom);
  EXPECT_EQ(key("Color_cluster"), clu);
  // The cluster selection tool targets the clusters whatever the mode.
  hg::setappdata(fig, "face_type", Value(2.0));
  tool("select_cluster");
  typekey('R');
  EXPECT_EQ(key("Color_dom"), dom);
  EXPECT_EQ(mat("Colormap_cluster").rows, 12u);
  // A chosen map: 12 colours between its first and last.
  tool("");
  rt::Matrix map(256, 3);
  // A grey ramp from 0 to 1, handed over through the root object's "temp" entry, where the command
  // picks up the chosen map. Its ends are easy to recognise among the twelve colours taken from
  // it.
  for (std::size_t r = 0; r < 256; ++r) map(r, 0) = map(r, 1) = map(r, 2) = r / 255.0;
  hg::setappdata(hg::kRoot, "temp", map.to_value());
  gn::stl({Value("load_colormap"), Value(fig)});
  const rt::Matrix c12 = mat("Colormap_dom");
  ASSERT_EQ(c12.rows, 12u);
  EXPECT_EQ(c12.row_values(0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(c12.row_values(11), (std::vector<double>{1, 1, 1}));
  // Scrambling deals the same colours again.
  typekey('C');
  EXPECT_EQ(mat("Colormap_dom"), c12);
}

TEST_F(StlTools, DistanceColouringOfReferencePoints) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  hg::setappdata(fig, "PointsDC", Value());
  gn::UpdateDistanceColoring(fig);
  EXPECT_EQ(vec("DistanceDC"), std::vector<double>(4, 0.0));
  hg::setappdata(fig, "PointsDC", Value::row({0, 0, 0}));
  gn::UpdateDistanceColoring(fig);
  const std::vector<double> D = vec("DistanceDC");
  const rt::Matrix V = mat("vertices");
  // With a single reference point the value is 1e-6 divided by the distance, so a vertex 10 away
  // gets 1e-7. A vertex on the point itself would divide by zero and is given 1 instead. Without
  // reference points every value is 0, as checked above.
  for (std::size_t i = 0; i < 4; ++i) {
    const double d = std::hypot(V(i, 0), V(i, 1), V(i, 2));
    if (d == 0)
      EXPECT_EQ(D[i], 1);
    else
      EXPECT_DOUBLE_EQ(D[i], 1e-6 / d);
  }
}

// --- automatic selection ----------------------------------------------------------------------

struct StlAuto : StlTools {
  void withdialog(const std::function<void(hg::Handle)>& steps) {
    indialog("STL_Select_Auto", gn::InitSA, steps);
  }
  void type(hg::Handle d, const char* tag, const std::string& text) {
    app.typeInto(child(d, tag), text);
  }
};

TEST_F(StlAuto, CriteriaAreClampedAsTyped) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  tool("select_cluster");
  // The four elevation entries are the switch and value of the minimum, then the switch and value
  // of the maximum.
  hg::setappdata(fig, "selection_elevation", Value::row({1, -90, 1, 60}));
  hg::setappdata(fig, "selection_min_area", Value(10.0));
  hg::setappdata(fig, "selection_max_area", Value(400.0));
  const std::vector<double> areas = vec("Area_cluster");
  const double vmin = *std::min_element(areas.begin(), areas.end());
  // The rows run in order on the same record. A minimum elevation of 120 stops one below the
  // maximum of 60, at 59, and a maximum area of 5 stops one above the minimum of 10, at 11. Text
  // that is no finite number keeps the old value. An area of -3 is raised to the smallest cluster
  // area, which also keeps it from reading as switched off.
  const struct {
    const char* tag;
    std::string typed;
    const char* key;
    std::size_t element;
    double expected;
  } cases[] = {
      {"emin_edit", "120", "selection_elevation", 1, 59},
      {"emin_edit", "-120", "selection_elevation", 1, -90},
      {"emin_edit", "abc", "selection_elevation", 1, -90},
      {"emax_edit", "200", "selection_elevation", 3, 90},
      {"amax_edit", "5", "selection_max_area", 0, 11},
      {"amin_edit", "1e999", "selection_min_area", 0, 10},
      {"amin_edit", "-3", "selection_min_area", 0, vmin},
  };
  withdialog([&](hg::Handle d) {
    for (const auto& c : cases) {
      type(d, c.tag, c.typed);
      EXPECT_NEAR(vec(c.key).at(c.element), c.expected, 1e-9) << c.tag << " " << c.typed;
    }
    // The edit shows the stored value again.
    EXPECT_EQ(hg::get_string(child(d, "amin_edit"), "String"), rt::sprintf("%.2f", {Value(vmin)}));
  });
}

TEST_F(StlAuto, ZeroThresholdStaysOnAndTogglesKeepTheValue) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  tool("select_domain");
  // The sign of an area criterion is its switch: a negative value is off and keeps its size for
  // the next time, so -50 turns into 50 and back. Zero has no negative in this sense, since -0 is
  // not below 0, so clicking it leaves the criterion on.
  hg::setappdata(fig, "selection_min_area", Value(0.0));
  hg::setappdata(fig, "selection_max_area", Value(-50.0));
  withdialog([&](hg::Handle d) {
    app.click(child(d, "amin"));
    EXPECT_FALSE(num("selection_min_area") < 0) << "minus zero is no negative";
    EXPECT_EQ(hg::get_double(child(d, "amin"), "Value"), 1);
    app.click(child(d, "amax"));
    EXPECT_EQ(num("selection_max_area"), 50);
    app.click(child(d, "amax"));
    EXPECT_EQ(num("selection_max_area"), -50);
    // Domain mode: the elevation controls are off.
    EXPECT_EQ(hg::get_string(child(d, "emin_edit"), "Enable"), "off");
    EXPECT_EQ(hg::get_string(child(d, "emax"), "Enable"), "off");
  });
}

TEST_F(StlAuto, SearchesMarkUnselectedGroupsAndEscapeClearsTheMarks) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3, 10, 20, 30))));
  tool("select_domain");
  hg::setappdata(fig, "selected_domains", Value::column({1, 0, 0}));
  withdialog([&](hg::Handle d) {
    // The flags are 0 for unselected, 1 for selected and 2 for marked by a search. The first
    // domain is already selected, so the search passes over it and reports two found.
    app.click(child(d, "search"));
    EXPECT_EQ(key("selected_domains"), Value::column({1, 2, 2}));
    EXPECT_EQ(info(), " Found 2 domain(s) meeting selected criteria");
    // The minimum bound is inclusive.
    const double area = vec("Area_dom")[1];
    // A minimum just above the area finds nothing and also clears the marks of the search before
    // it. With the minimum equal to the area the domains are found again.
    hg::setappdata(fig, "selection_min_area", Value(area + 1e-9));
    app.click(child(d, "search"));
    EXPECT_EQ(key("selected_domains"), Value::column({1, 0, 0}));
    hg::setappdata(fig, "selection_min_area", Value(area));
    app.click(child(d, "search"));
    EXPECT_EQ(key("selected_domains"), Value::column({1, 2, 2}));
  });
  EXPECT_EQ(key("selected_domains"), Value::column({1, 0, 0})) << "Escape drops the marks";
}

TEST_F(StlAuto, ExportWritesTheMarkedDomainsAndKeepWithoutMarksIsRefused) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(3))));
  tool("select_domain");
  std::string start;
  // The third hook stands for the save dialog. It notes the folder the dialog would start in and
  // answers with a name without extension.
  gn::set_file_dialog_hooks(
      {{}, {}, [&](const Value& filter, const std::string& title, const std::string& from) {
         start = from;
         EXPECT_EQ(title, "Select STL output");
         return gn::testing::savedas(filter, dir.string(), "marked");
       }});
  withdialog([&](hg::Handle d) {
    app.click(child(d, "export"));
    EXPECT_FALSE(fs::exists(dir / "marked.stl")) << "no search yet";
    app.click(child(d, "search"));
    app.click(child(d, "export"));
  });
  gn::set_file_dialog_hooks({});
  EXPECT_EQ(start, dir.string());
  std::ifstream in(dir / "marked.stl");
  std::string line;
  int facets = 0;
  while (std::getline(in, line)) facets += line.find("facet normal") != std::string::npos;
  // Three marked domains of four faces each make twelve facets, which shows that the marks are
  // exported and not just a single domain.
  EXPECT_EQ(facets, 12);
  // "keep" with no mark asks to delete every triangle, which is refused; the dialog closes.
  const std::size_t nf = mat("faces").rows;
  std::string text;
  // Two waits follow each other: the dialog, where "keep" is pressed, then the message box raised
  // by it. The steps are queued in that order before the dialog opens.
  app.whenWaiting([&] { app.click(child(app.byTag("STL_Select_Auto"), "keep")); });
  message(text);
  gn::InitSA(fig);
  EXPECT_EQ(text, "Delete all triangles is not allowed.");
  EXPECT_EQ(mat("faces").rows, nf);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("STL_Select_Auto")}}).empty());
}

TEST_F(StlAuto, VerticalPresetFindsTheVerticalClusters) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  tool("select_cluster");
  // The four faces of the tetrahedron: the bottom (e = -90), two vertical sides, the slope.
  withdialog([&](hg::Handle d) {
    hg::Handle vertical = NAN;
    // Several preset entries share the tag "preE", so the wanted one is told apart by its label.
    for (hg::Handle m : hg::findall(d, {{"Tag", Value("preE")}}))
      if (hg::get_string(m, "Label") == "Only vertical triangles (|e|<1°)") vertical = m;
    ASSERT_TRUE(hg::ishandle(vertical));
    app.click(vertical);
    EXPECT_EQ(key("selection_elevation"), Value::row({1, -1, 1, 1}));
    app.click(child(d, "search"));
    const std::vector<double> list = vec("selected_clusters");
    const rt::Matrix n = mat("Normal_cluster");
    // A vertical face has a normal with no z part, so the marked clusters must be exactly those,
    // two of the four.
    for (std::size_t g = 0; g < list.size(); ++g)
      EXPECT_EQ(list[g] == 2, std::abs(n(g, 2)) < 1e-9) << g;
    app.click(child(d, "select"));
  });
  const std::vector<double> list = vec("selected_clusters");
  EXPECT_EQ(std::count(list.begin(), list.end(), 1.0), 2) << "select keeps the marks as selected";
}

// Every control of the dialog pressed as a user does: the buttons and check boxes act without a
// word, and only the four edit boxes read a number; one that holds none is refused once and
// leaves its criterion as it was.
TEST_F(StlAuto, ButtonsAndCheckBoxesActWithoutAWordAndOnlyEditBoxesReadNumbers) {
  ASSERT_TRUE(hg::ishandle(open("m.stl", tetrahedra(2))));
  tool("select_cluster");
  std::vector<std::string> boxes;
  // The error boxes are collected by a hook instead of being shown, so that a click that should
  // stay silent can be told from a refused number.
  gn::set_errordialog_hook([&](const std::string& m) { boxes.push_back(m); });
  int chooser = 0;
  gn::set_file_dialog_hooks({{}, {}, [&](const Value&, const std::string&, const std::string&) {
                               ++chooser;
                               return gn::FileChoice{};
                             }});
  // Switches every criterion off but keeps its value: the elevations through their flags, the
  // areas through the negative sign. A click on each check box then has to give 1, 1, 1 and 400.
  const auto criteria = [&] {
    hg::setappdata(fig, "selection_elevation", Value::row({0, -30, 0, 60}));
    hg::setappdata(fig, "selection_min_area", Value(-1.0));
    hg::setappdata(fig, "selection_max_area", Value(-400.0));
  };
  criteria();
  const struct {
    const char *box, *edit, *key;
    std::size_t element;
    double on;
  } checks[] = {{"emin", "emin_edit", "selection_elevation", 0, 1},
                {"emax", "emax_edit", "selection_elevation", 2, 1},
                {"amin", "amin_edit", "selection_min_area", 0, 1},
                {"amax", "amax_edit", "selection_max_area", 0, 400}};
  withdialog([&](hg::Handle d) {
    for (const auto& c : checks) {
      EXPECT_EQ(hg::get_string(child(d, c.edit), "Enable"), "off") << c.edit;
      app.click(child(d, c.box));
      EXPECT_EQ(vec(c.key).at(c.element), c.on) << c.box;
      EXPECT_EQ(hg::get_string(child(d, c.edit), "Enable"), "on") << c.edit;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    for (const auto& c : checks) {
      const Value before = key(c.key);
      type(d, c.edit, "abc");
      EXPECT_EQ(key(c.key), before) << c.edit;
    }
    EXPECT_EQ(boxes, std::vector<std::string>(4, "'abc' is not a number."));
    boxes.clear();
    app.click(child(d, "search"));
    EXPECT_NE(info().find("cluster(s) meeting selected criteria"), std::string::npos) << info();
    EXPECT_GT(hg::getappdata(d, "is_selection").scalar(), 0);
    // The chooser opens once and is cancelled, which must leave the dialog open.
    app.click(child(d, "export"));
    EXPECT_EQ(chooser, 1);
    EXPECT_TRUE(hg::ishandle(d));
  });
  // "select" makes the marks the selection; "keep" and "delete" remove triangles. Each closes
  // the dialog.
  const auto finish = [&](const char* last, double emax) {
    // The number of clusters changes when faces are removed, so the zero selection is sized from
    // the current table on each call.
    hg::setappdata(fig, "selected_clusters",
                   Value::column(std::vector<double>(vec("Area_cluster").size(), 0.0)));
    criteria();
    hg::setappdata(fig, "selection_elevation", Value::row({0, -30, 0, emax}));
    withdialog([&](hg::Handle d) {
      for (const char* tag : {"emin", "emax", "amin", "amax", "search", last})
        app.click(child(d, tag));
      EXPECT_FALSE(hg::ishandle(d)) << last;
    });
  };
  finish("select", 60);
  const std::vector<double> selected = vec("selected_clusters");
  EXPECT_GT(std::count(selected.begin(), selected.end(), 1.0), 0);
  // With elevations from -30 to 60 the upright sides (0) and the slopes are marked, and the two
  // bottoms at -90 fall outside, so the test expects 8 - 2 = 6 faces. With an upper limit of 10
  // the next call marks the four upright sides alone, which leaves 2.
  finish("keep", 60);  // the two bottoms go
  EXPECT_EQ(mat("faces").rows, 6u);
  finish("delete", 10);  // the four upright sides go, the two slopes stay
  EXPECT_EQ(mat("faces").rows, 2u);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  gn::set_file_dialog_hooks({});
  gn::set_errordialog_hook({});
}

// --- graphic settings ---------------------------------------------------------------------------

struct StlSettings : StlTools {
  void withdialog(const std::function<void(hg::Handle)>& steps) {
    indialog("STL_Graphic_Settings", gn::InitSGS, steps);
  }
};

TEST_F(StlSettings, ControlsShowAndWriteTheRecord) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  // Both settings are ones the dialog can't show as they are: domain colouring in a model of one
  // domain, and a unit it has no button for. It is expected to fall back to the single colour and
  // to meters.
  hg::setappdata(fig, "face_type", Value(2.0));
  hg::setappdata(fig, "unit", Value("furlong"));
  withdialog([&](hg::Handle d) {
    EXPECT_EQ(hg::get_string(d, "Name"), "Graphic Settings");
    EXPECT_EQ(hg::get_string(child(d, "face_domain"), "Enable"), "off") << "one domain";
    EXPECT_EQ(num("face_type"), 1);
    EXPECT_EQ(hg::get_double(child(d, "face_single"), "Value"), 1);
    EXPECT_EQ(hg::get_double(child(d, "meters"), "Value"), 1);
    // Edges off greys their controls and labels.
    app.click(child(d, "edge_show"));
    EXPECT_EQ(num("edge_show"), 0);
    for (hg::Handle h : hg::findall(d, {{"Tag", Value("edge_buttons")}}))
      EXPECT_EQ(hg::get_string(h, "Enable"), "off");
    for (const char* t : {"edge_color", "edge_all", "edge_alpha", "edge_alpha_sharp"})
      EXPECT_EQ(hg::get_string(child(d, t), "Enable"), "off") << t;
    app.click(child(d, "edge_show"));
    EXPECT_EQ(hg::get_string(child(d, "edge_alpha"), "Enable"), "on");
    // The sharp angle, rounded, with the sharp edges found again.
    const hg::Handle slider = child(d, "edge_alpha_sharp");
    // Setting the value by program doesn't run the callback, so it is called explicitly, as moving
    // the slider would. 37.4 has to be stored and shown as 37.
    hg::set(slider, "Value", 37.4);
    hg::run_callback(slider, "Callback");
    EXPECT_EQ(num("alphav"), 37);
    EXPECT_EQ(hg::get_string(slider, "TooltipString"),
              "Minimum angle for sharp edge detection (37°)");
    app.click(child(d, "millimeters"));
    EXPECT_EQ(key("unit").str(), "mm");
    app.click(child(d, "face_aratio"));
    EXPECT_EQ(num("face_type"), 7);
    // Bounding box corners: eight points and the distance colouring.
    hg::Handle corners = child(d, "bounding_boxDC");
    app.click(corners);
    EXPECT_EQ(mat("PointsDC").rows, 8u);
    EXPECT_EQ(num("face_type"), 9);
    // The entries for random points share one tag and are told apart by their label. Choosing one
    // replaces the eight corners instead of adding to them.
    for (hg::Handle m : hg::findall(d, {{"Tag", Value("random_pointsDC")}}))
      if (hg::get_string(m, "Label") == "5 points") app.click(m);
    EXPECT_EQ(mat("PointsDC").rows, 5u);
  });
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("STL_Graphic_Settings")}}).empty());
}

TEST_F(StlSettings, KeysReachTheStlWindowOnlyForTheView) {
  ASSERT_TRUE(hg::ishandle(open("t.stl", tetrahedra(1))));
  // A running tool fixes how the model is drawn, so the dialog greys the controls that would
  // interfere with it.
  tool("plane_cut");
  withdialog([&](hg::Handle d) {
    EXPECT_EQ(hg::get_string(child(d, "edge_alpha_sharp"), "Enable"), "off");
    EXPECT_EQ(hg::get_string(child(d, "face_single"), "Enable"), "off");
    const Value cam = hg::get(ax(), "CameraPosition");
    // Keys typed in the dialog reach the STL window only when they change the view. "x" would
    // alter the rotation axis, so the axis must still be "z", while the arrow that follows has to
    // move the camera.
    app.key(d, 'x');
    EXPECT_EQ(key("RotationAxis").str(), "z") << "x is not passed on";
    app.key(d, 28);
    EXPECT_NE(hg::get(ax(), "CameraPosition"), cam);
  });
}

}  // namespace
