// The STL window opened on files: its title, toolbar, inset, record and face colourings; the
// dispatcher's forms; the bottom frame and the view helpers.
#include "stlimport/stlwindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/sys.hpp"
#include "stlimport/bottomframe.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "stlimport/stltools_testutil.hpp"
#include "stlimport/stlviewhelpers.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/windowpictures.hpp"

namespace {

namespace fs = std::filesystem;
using rt::Value;

// Shorter local name for the ASCII writer, so the tests below go through the same text format.
constexpr auto write_stl = gn::testing::write_ascii_stl;

// Tetrahedra far apart, one per file, so that the merged model has two domains.
std::vector<gn::testing::StlFacet> tetrahedron(double x) {
  // Legs of 10, 20 and 30 meet at a right angle, which fixes the figures expected later. The faces
  // have areas 100, 150, 300 and sqrt(100² + 150² + 300²) = 350, and the slanted edges measure
  // 22.36, 31.62 and 36.06.
  return gn::testing::stltetrahedron(10, 20, 30, {x, 0, 0});
}

struct StlWindow : gn::testing::StlToolsTest {
  // Writes both files into the fixture's folder and opens them in one call, which merges them into
  // a single model. The result is not a valid handle if no window opened, so callers assert on it
  // first.
  hg::Handle open_two() {
    write_stl(dir / "a.stl", tetrahedron(0));
    write_stl(dir / "b.stl", tetrahedron(100));
    gn::stl({Value::cellstr({(dir / "a.stl").string(), (dir / "b.stl").string()})});
    return window();
  }
  // Looks the window up by its tag, because stl() is called here without using a result. NAN
  // stands for "no window" and fails hg::ishandle, which the tests for refused files rely on.
  static hg::Handle window() {
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", Value("STL")}});
    return w.empty() ? NAN : w.front();
  }
};

TEST_F(StlWindow, MergedFilesOpenAnUntitledWindowWithToolbarAndInset) {
  const hg::Handle fig = open_two();
  // Everything after this reads properties through the handle, so a missing window has to stop the
  // test here.
  ASSERT_TRUE(hg::ishandle(fig));
  EXPECT_EQ(hg::get_string(fig, "Name"), "untitled.stl - Triangle Mesh");
  EXPECT_EQ(hg::getappdata(fig, "name").str(), "untitled") << "a merged model has a name";
  // Two sources give no single file to name, so "file" stays empty and "files" lists both.
  EXPECT_TRUE(hg::getappdata(fig, "file").isempty());
  EXPECT_EQ(hg::getappdata(fig, "files").cellstr_items().size(), 2u);
  EXPECT_EQ(hg::getappdata(fig, "unit").str(), "mm");
  // The tetrahedra span x from 0 to 10 and from 100 to 110, so they share no vertex and count as
  // two domains.
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 2);

  // The toolbar of a window opened on its own: open and save, no return button.
  const hg::Handle bar = child(fig, "ToolBar");
  ASSERT_TRUE(hg::ishandle(bar));
  std::vector<std::string> tags;
  // The empty filter matches everything under the bar. The bar itself is left out so that only its
  // tools are counted.
  for (hg::Handle b : hg::findall(bar, {}))
    if (b != bar) tags.push_back(hg::get_string(b, "Tag"));
  EXPECT_EQ(tags.size(), 20u);
  for (const char* t : {"open", "save", "print", "select_domain", "help"})
    EXPECT_TRUE(hg::ishandle(child(bar, t))) << t;
  EXPECT_FALSE(hg::ishandle(child(fig, "gnomara")));
  EXPECT_EQ(hg::get_string(child(bar, "select_domain"), "Type"), "uitoggletool");

  // The inset: three arrows, the cube with its twenty views, turned with the main camera.
  const hg::Handle inset = child(fig, "axsys");
  ASSERT_TRUE(hg::ishandle(inset));
  for (const char* t : {"xaxis", "yaxis", "zaxis", "axsys_patch"})
    EXPECT_TRUE(hg::ishandle(child(inset, t))) << t;
  EXPECT_EQ(hg::findall(fig, {{"Tag", Value("axsys_predefined")}}).size(), 20u);
  // The inset's camera sits at distance 1 from the origin however far away the main camera is.
  // Only the direction is carried over, and the drag test checks that direction.
  const std::vector<double> P = hg::get(inset, "CameraPosition").to_doubles();
  EXPECT_NEAR(std::hypot(P[0], P[1], P[2]), 1, 1e-9);

  // The model surface: faces reversed; sharp edges shown, all twelve edges of two tetrahedra.
  const hg::Handle model = child(fig, "model");
  EXPECT_EQ(hg::get_string(model, "EdgeColor"), "none");
  EXPECT_EQ(hg::get_string(child(fig, "sharp_edges"), "Visible"), "on");
  // Each tetrahedron has 6 edges, and all of them are sharp, hence 2 x 6 = 12 entries.
  EXPECT_EQ(hg::getappdata(fig, "indav").numel(), 12u);
  // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
  // the line is free to vary. The length 110 is the second tetrahedron's offset of 100 plus its
  // leg of 10.
  EXPECT_EQ(info(fig).rfind(" Model made of 8 triangles, dimensions: 110x20x30 [mm]", 0), 0u)
      << info(fig);
  EXPECT_EQ(hg::get_string(fig, "Resize"), "on");
  EXPECT_EQ(hg::get_string(fig, "ResizeFcn"), "stl('resize')");
}

TEST_F(StlWindow, FaceColouringModesSetTheirProperties) {
  const hg::Handle fig = open_two();
  ASSERT_TRUE(hg::ishandle(fig));
  const hg::Handle model = child(fig, "model");
  // Each row gives a mode and what it must leave on the surface. The ranges follow from the
  // tetrahedron's edges: the face with sides 10, 20 and 22.36 has the smallest greatest edge, the
  // face with sides 10, 30 and 31.62 has the top ratio 3.16, and the slanted face has the lowest,
  // 36.06 / 22.36 = 1.61.
  const struct {
    double mode;
    // Empty for mode 1, whose colour is compared with the window's own "face_color" instead of a
    // keyword.
    const char* facecolor;
    // Only the beginning of the information line is compared.
    const char* info;
    std::size_t cdata_rows;  // per-face colour rows (0: none); modes 8 and 9 colour corners
  } cases[] = {
      {1, "", " Model made of 8 triangles, dimensions: 110x20x30 [mm]", 0},
      {2, "flat", " Model is made of 2 unconnected domains.", 8},
      {3, "flat", " Model is made of 8 clusters.", 8},
      {4, "flat", " Smallest triangle edge between 10.00 and 22.36.", 8},
      {5, "flat", " Greatest triangle edge between 22.36 and 36.06.", 8},
      {6, "flat", " Triangle area between 100.00 and 350.00.", 8},
      {7, "flat", " Triangle aspect ratio between 1.61 and 3.16.", 8},
      {8, "interp", " Altitude between 0.00 and 30.00.", 0},
      // One reference point, the centre of the box: 1 at the nearest vertex.
      {9, "interp", " Nodal values between 0.", 0},
  };
  // All modes run on the same window, so each one must also undo what the mode before it left on
  // the surface.
  for (const auto& c : cases) {
    hg::setappdata(fig, "face_type", Value(c.mode));
    // Changing "face_type" alone redraws nothing; UpdateModel reads it and applies it to the
    // surface.
    gn::UpdateModel(fig);
    const Value fc = hg::get(model, "FaceColor");
    if (c.mode == 1)
      EXPECT_EQ(fc, hg::getappdata(fig, "face_color"));
    else
      EXPECT_EQ(fc.str(), c.facecolor) << c.mode;
    EXPECT_EQ(info(fig).rfind(c.info, 0), 0u) << c.mode << ": " << info(fig);
    // Mode 1 must drop the per-face colours to 0 rows, while modes 2 to 7 give one row for each of
    // the 8 triangles.
    if (c.mode < 8) {
      EXPECT_EQ(hg::get(model, "FaceVertexCData").rows(), c.cdata_rows) << c.mode;
    }
    // Corner colours are a 3 x 8 matrix, with one row per corner and one column per triangle.
    if (c.mode >= 8) {
      const Value C = hg::get(model, "CData");
      EXPECT_EQ(C.rows(), 3u);
      EXPECT_EQ(C.cols(), 8u);
    }
    // Two domains: each face's opacity is its domain's, used as it is.
    EXPECT_EQ(hg::get_string(model, "FaceAlpha"), "flat");
    EXPECT_EQ(hg::get_string(model, "AlphaDataMapping"), "none");
  }
  // One value per vertex, 2 x 4 = 8. The box centre is (55, 10, 15), so the nearest vertices are
  // (10, 0, 0) and (100, 0, 0), both 45 away in x, and they carry the maximum of 1.
  const std::vector<double> D = hg::getappdata(fig, "DistanceDC").to_doubles();
  ASSERT_EQ(D.size(), 8u);
  EXPECT_DOUBLE_EQ(*std::max_element(D.begin(), D.end()), 1);
  EXPECT_GT(*std::min_element(D.begin(), D.end()), 0);
  // The information line still belongs to mode 9 because that was the last case of the loop;
  // adding a case after it would break this check.
  EXPECT_NE(info(fig).find("and 1.00."), std::string::npos) << info(fig);

  // Mode 8 reverses the corner rows as the surface reverses its faces.
  const rt::Matrix faces = rt::Matrix::from_value(hg::getappdata(fig, "faces"));
  const rt::Matrix V = rt::Matrix::from_value(hg::getappdata(fig, "vertices"));
  hg::setappdata(fig, "face_type", Value(8.0));
  gn::UpdateModel(fig);
  const rt::Matrix C = rt::Matrix::from_value(hg::get(model, "CData"));
  // Row 0 of the colours must hold the altitude of each face's third vertex. Vertex numbers in
  // "faces" count from 1 and matrix rows from 0, hence the subtraction; column 2 of V is z.
  for (std::size_t f = 0; f < faces.rows; ++f)
    EXPECT_EQ(C(0, f), V(static_cast<std::size_t>(faces(f, 2)) - 1, 2));

  // Edges: all triangle edges, then none; faces hidden.
  hg::setappdata(fig, "edge_type", Value(1.0));
  gn::UpdateModel(fig);
  // The triangle edges are now drawn by the surface itself, so the separate line object for the
  // sharp edges is hidden.
  EXPECT_EQ(hg::get_string(child(fig, "sharp_edges"), "Visible"), "off");
  EXPECT_EQ(hg::get(model, "EdgeColor"), hg::getappdata(fig, "edge_color"));
  // "face_type" is still 8 here, so this also shows that hiding the faces overrides the colouring
  // mode.
  hg::setappdata(fig, "face_show", Value(0.0));
  gn::UpdateModel(fig);
  EXPECT_EQ(hg::get_string(model, "FaceColor"), "none");
}

TEST_F(StlWindow, OneDomainInModeTwoIsDrawnAsModeOne) {
  write_stl(dir / "tetra.stl", tetrahedron(0));
  gn::stl({Value((dir / "tetra.stl").string())});
  const hg::Handle fig = window();
  ASSERT_TRUE(hg::ishandle(fig));
  EXPECT_EQ(hg::get_string(fig, "Name"), "tetra.stl - Triangle Mesh");
  hg::setappdata(fig, "face_type", Value(2.0));
  gn::UpdateModel(fig);
  EXPECT_EQ(info(fig).rfind(" Model made of 4 triangles", 0), 0u) << info(fig);
  // Only the drawing falls back to mode 1. The stored choice stays 2.
  EXPECT_EQ(hg::getappdata(fig, "face_type").scalar(), 2);
  // With a single domain the opacity is one number for the whole surface, not the "flat" per-face
  // data used for two domains.
  EXPECT_EQ(hg::get(child(fig, "model"), "FaceAlpha"), Value(1.0));
}

TEST_F(StlWindow, DispatcherForms) {
  // The later hg::call and the callback strings reach "stl" by name, so it has to be registered
  // first.
  gn::register_stl();
  try {
    // InitSTL declares one input, and the second value must be refused with exactly this message,
    // including its file, line and column.
    gn::InitSTL(std::vector<Value>{Value::cellstr({"a.stl"}), Value(1.0)});
    FAIL() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(),
                 "Run-time Error: File: stl/InitSTL Line: 72 Column: 1 The function "
                 "\"stl/InitSTL\" was called with more than the declared number of inputs (1).");
  }
  EXPECT_THROW(hg::call("stl", {Value("x"), Value(1.0), Value(2.0)}), rt::RuntimeError);

  // Words that are no action and no STL file open nothing.
  std::ofstream(dir / "model.tri") << "x";
  // Three different refusals: a word that is no action, a file that exists but has another
  // extension, and an STL name with no file behind it.
  for (const std::string& w :
       std::vector<std::string>{"Zoom", (dir / "model.tri").string(), (dir / "none.stl").string()})
    gn::stl({Value(w)});
  EXPECT_FALSE(hg::ishandle(window()));

  // A file whose extension is ".STL" opens.
  write_stl(dir / "upper.STL", tetrahedron(0));
  gn::stl({Value((dir / "upper.STL").string())});
  ASSERT_TRUE(hg::ishandle(window()));

  // The end of a drag clears its handlers even with no drag running.
  const hg::Handle fig = window();
  // Puts the figure in the state a drag would leave, without any press having happened.
  hg::set(fig, {{"WindowButtonMotionFcn", "stl('rotate')"},
                {"WindowButtonUpFcn", "stl('endRZM')"},
                {"Pointer", "fleur"}});
  // The command string carries no handle, so the figure is made current before the command runs.
  hg::figure(fig);
  hg::run_command("stl('endRZM')");
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "WindowButtonUpFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
}

TEST_F(StlWindow, UnreadableFilesLeaveNoWindow) {
  // Two ways to fail behind a valid extension: a file with no content and a folder named like an
  // STL file.
  std::ofstream(dir / "empty.stl").close();
  fs::create_directories(dir / "x.stl");
  int boxes = 0;
  // Runs while the application waits on a message box, and answers the box with a key press. It
  // captures itself by reference in order to register again, so it must stay alive until stl() has
  // returned.
  std::function<void()> answer = [&] {
    // Counts every open figure, so an STL window left open behind a box would also raise the total
    // above 2.
    for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", Value("figure")}})) {
      ++boxes;
      app.key(f, 13);
    }
    // Registered again because the second file brings up a box of its own.
    app.whenWaiting(answer);
  };
  app.whenWaiting(answer);
  gn::stl({Value::cellstr({(dir / "empty.stl").string(), (dir / "x.stl").string()})});
  EXPECT_EQ(boxes, 2);
  EXPECT_FALSE(hg::ishandle(window()));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", Value("figure")}}).empty());
}

TEST_F(StlWindow, BottomFrameLaysOutItsGroups) {
  const hg::Handle fig = hg::figure({{"Visible", "off"}});
  // Each inner list describes one group, and the values are matched to the styles by position. The
  // second cell of the first group is empty and must produce no control.
  const gn::BottomFrame b =
      gn::createbottomframe(fig, {{"text", "", "edit"}, {"slider"}},
                            {{Value("abc"), Value(), Value("x")}, {Value(100.0)}});
  // The bar's height of 28 is the group frame's 22 plus 6, the same relation the tall-control test
  // checks.
  EXPECT_EQ(hg::get(b.h0, "Position").to_doubles(), (std::vector<double>{0, 0, 4000, 28}));
  ASSERT_EQ(b.h1.size(), 2u);
  ASSERT_EQ(b.h1[0].size(), 2u) << "empty cells close up";
  // The edit field was third in its group and moves to index 1 once the empty cell is dropped.
  EXPECT_EQ(hg::get_string(b.h1[0][1], "Style"), "edit");
  const std::vector<double> frame1 = hg::get(b.h2[0], "Position").to_doubles();
  const std::vector<double> text = hg::get(b.h1[0][0], "Position").to_doubles();
  EXPECT_EQ(frame1[0], 3);
  // The text starts 2 pixels inside its frame, which begins at 3.
  EXPECT_EQ(text[0], 5);
  EXPECT_EQ(text[1], 4);
  EXPECT_EQ(text[3], 18);
  const std::vector<double> slider = hg::get(b.h1[1][0], "Position").to_doubles();
  // For a slider the value given is its width. It is centred in the bar: 7 + 14 / 2 = 14, half of
  // 28.
  EXPECT_EQ(slider[2], 100);
  EXPECT_EQ(slider[1], 7);
  EXPECT_EQ(slider[3], 14);
  EXPECT_EQ(hg::get(b.h1[0][1], "BackgroundColor").to_doubles(), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(b.h2.size(), 5u);
}

TEST(StlViewHelpers, BoxCornersFaceDataAndConstants) {
  // This test does not use the fixture, so it needs its own application before creating a figure.
  hg::HeadlessApp app;
  const hg::Handle ax = hg::axes(
      hg::figure({{"Visible", "off"}}),
      {{"XLim", Value::row({0, 10})}, {"YLim", Value::row({0, 20})}, {"ZLim", Value::row({0, 5})}});
  // The corners run round the bottom face first, then round the top face in the same order, so
  // corner k + 4 lies directly above corner k.
  EXPECT_EQ(gn::getaxisboundingbox(ax), rt::Matrix({{0, 0, 0},
                                                    {10, 0, 0},
                                                    {10, 20, 0},
                                                    {0, 20, 0},
                                                    {0, 0, 5},
                                                    {10, 0, 5},
                                                    {10, 20, 5},
                                                    {0, 20, 5}}));
  // Each face becomes a column, and its vertex numbers, counted from 1, pick the values. Face {2,
  // 3, 4} therefore gives 20, 30, 40.
  EXPECT_EQ(gn::cdataopengl(rt::Matrix({{1, 2, 3}, {2, 3, 4}}), {10, 20, 30, 40}),
            rt::Matrix({{10, 20}, {20, 30}, {30, 40}}));
  // A NAN pads a face with fewer corners, and the last real corner is repeated: 10, 20, 30, 30.
  EXPECT_EQ(gn::cdataopengl(rt::Matrix({{1, 2, 3, NAN}}), {10, 20, 30}),
            rt::Matrix({{10}, {20}, {30}, {30}}));
  EXPECT_EQ(gn::param_maxfacenumberstl(), 5000);
  const Value f = gn::param_filtergraphicfiles();
  EXPECT_EQ(f.rows(), 4u);
  // cell_at counts from 0 down the columns. With four rows, index 1 is the second pattern and
  // index 4 is the first entry of the second column.
  EXPECT_EQ(f.cell_at(1).str(), "*.jpg");
  EXPECT_EQ(f.cell_at(4).str().substr(0, 6), "PNG  -");

  // Reversed axes directions: an odd number reverses the orbit.
  const auto orbit = [&](const char* xdir, const char* ydir) {
    // The camera is put back at (10, 0, 0) on each call, so the three orbits are independent. A
    // quarter turn about z brings it to y = 10 or y = -10, and that y is what is returned.
    hg::set(ax, {{"XDir", xdir},
                 {"YDir", ydir},
                 {"CameraPosition", Value::row({10, 0, 0})},
                 {"CameraTarget", Value::row({0, 0, 0})},
                 {"CameraUpVector", Value::row({0, 0, 1})},
                 {"DataAspectRatio", Value::row({1, 1, 1})}});
    gn::camorbit4(ax, 90, 0, "data");
    return hg::get(ax, "CameraPosition").to_doubles().at(1);
  };
  // The unreversed result serves as the reference, so the test fixes the relative direction and
  // not the sign itself.
  const double normal = orbit("normal", "normal");
  EXPECT_NEAR(std::abs(normal), 10, 1e-9);
  EXPECT_NEAR(orbit("reverse", "normal"), -normal, 1e-9);
  // Two reversed axes cancel out.
  EXPECT_NEAR(orbit("reverse", "reverse"), normal, 1e-9);
}

}  // namespace

namespace {

std::vector<double> camera(hg::Handle ax, const char* p) {
  return hg::get(ax, p).to_doubles();
}

TEST_F(StlWindow, DragsMoveTheCameraAndTheFastDisplayEndsOnRelease) {
  const hg::Handle fig = open_two();
  ASSERT_TRUE(hg::ishandle(fig));
  const hg::Handle ax = hg::getappdata(fig, "axes").scalar();
  const hg::Handle model = child(fig, "model"), sharp = child(fig, "sharp_edges");
  // Switches on the fast display, which hides the surface while the camera is being dragged.
  hg::setappdata(fig, "speed3D", Value(1.0));

  // Pan with the left button: camera and target move together.
  const std::vector<double> t0 = camera(ax, "CameraTarget"), p0 = camera(ax, "CameraPosition");
  // The posted function runs while dragPixels is working, so it records the surface's visibility
  // in the middle of the drag. After the release the surface is already visible again.
  bool fast = false;
  app.post([&] { fast = hg::get_string(model, "Visible") == "off"; });
  app.dragPixels(fig, {{300, 250}, {340, 250}, {380, 260}});
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  const std::vector<double> t1 = camera(ax, "CameraTarget"), p1 = camera(ax, "CameraPosition");
  EXPECT_GT(std::hypot(t1[0] - t0[0], t1[1] - t0[1], t1[2] - t0[2]), 1e-6);
  // Equal shifts of camera and target leave the viewing direction unchanged, which is what
  // separates a pan from an orbit.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p1[k] - p0[k], t1[k] - t0[k], 1e-6);
  EXPECT_TRUE(fast) << "only the sharp edges are drawn during the drag";
  EXPECT_EQ(hg::get_string(model, "Visible"), "on");
  EXPECT_EQ(hg::get_string(sharp, "Visible"), "on");
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");

  // Rotation with the right button about z: the inset turns with the camera.
  app.dragPixels(fig, {{300, 250}, {360, 250}}, hg::Button::Right);
  const std::vector<double> p2 = camera(ax, "CameraPosition"), t2 = camera(ax, "CameraTarget");
  EXPECT_NEAR(p2[2], p1[2], 1e-6) << "an orbit about z keeps the height";
  EXPECT_GT(std::hypot(p2[0] - p1[0], p2[1] - p1[1]), 1e-6);
  const hg::Handle inset = child(fig, "axsys");
  const std::vector<double> ip = camera(inset, "CameraPosition");
  // Dividing the camera's offset from its target by this distance gives the unit vector expected
  // for the inset.
  const double n = std::hypot(p2[0] - t2[0], p2[1] - t2[1], p2[2] - t2[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(ip[k], (p2[k] - t2[k]) / n, 1e-9);

  // Zoom with the middle button: moving up narrows the view angle.
  const double a0 = hg::get_double(ax, "CameraViewAngle");
  // Pixel y grows upwards here, so going from 200 to 260 is an upward move.
  app.dragPixels(fig, {{300, 200}, {300, 260}}, hg::Button::Middle);
  EXPECT_LT(hg::get_double(ax, "CameraViewAngle"), a0);

  // Presses on the inset's cube start nothing.
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(StlWindow, SavedViewsAreNamedInTurnAndRestored) {
  const hg::Handle fig = open_two();
  ASSERT_TRUE(hg::ishandle(fig));
  const hg::Handle ax = hg::getappdata(fig, "axes").scalar();
  const std::vector<double> p0 = camera(ax, "CameraPosition");
  EXPECT_EQ(gn::SaveViewSTL(fig), "view001");
  // Moves the camera between the two saves, so that restoring the first view makes a visible
  // difference.
  gn::RotateFuncK({30, 0}, fig);
  EXPECT_NE(camera(ax, "CameraPosition"), p0);
  EXPECT_EQ(gn::SaveViewSTL(fig), "view002");
  // The result is 1 for a name that was never saved and 0 when the view was restored.
  EXPECT_EQ(gn::LoadViewSTL(fig, "view003"), 1);
  EXPECT_EQ(gn::LoadViewSTL(fig, "view001"), 0);
  // Compared exactly: the saved numbers are put back, not computed again.
  EXPECT_EQ(camera(ax, "CameraPosition"), p0);
  // The current index follows the restored view, and loading adds no row to the saved ones.
  EXPECT_EQ(hg::getappdata(fig, "IndiceView").scalar(), 1);
  EXPECT_EQ(hg::getappdata(fig, "SavedViews").rows(), 2u);

  const double a0 = hg::get_double(ax, "CameraViewAngle");
  gn::ZoomFuncK(-7, fig);
  // The visible height grows with the tangent of half the view angle, so dividing that tangent by
  // 1.1 enlarges the picture by 1.1. Dividing the angle itself would only come close.
  EXPECT_NEAR(std::tan(hg::get_double(ax, "CameraViewAngle") / 2 * M_PI / 180),
              std::tan(a0 / 2 * M_PI / 180) / 1.1, 1e-9);
}

}  // namespace

namespace {

TEST_F(StlWindow, PictureLeavesOutTheBottomFrameAndFollowsTheExtension) {
  write_stl(dir / "tetra.stl", tetrahedron(0));
  gn::stl({Value((dir / "tetra.stl").string())});
  const hg::Handle fig = window();
  ASSERT_TRUE(hg::ishandle(fig));
  std::vector<std::string> starts;
  // The capitals check that the format is found without regard to case while the file name keeps
  // its spelling.
  std::string answer = "shot.JPEG";
  // The hook stands in for the save dialog and reads "answer" by reference, so changing the
  // variable later changes the next reply. An empty answer returns a default choice, which counts
  // as cancelled.
  gn::set_file_dialog_hooks(
      {{}, {}, [&](const Value&, const std::string& title, const std::string& start) {
         EXPECT_EQ(title, "Print graphic file");
         starts.push_back(start);
         if (answer.empty()) return gn::FileChoice{};
         return gn::FileChoice{Value(answer), Value(dir.string())};
       }});
  std::vector<gn::PictureFile> written;
  bool frame_hidden = false;
  // The first hook replaces the screen capture and notes whether the bottom frame is hidden at
  // that very moment. The last one records the request instead of writing a file.
  gn::set_picture_hooks({[&](hg::Handle) {
                           frame_hidden =
                               hg::get_string(child(fig, "indicateur"), "Visible") == "off";
                           return Value::zeros({4, 4, 3}, rt::ClassId::UInt8);
                         },
                         {},
                         [&](const Value&, const gn::PictureFile& t) { written.push_back(t); }});
  gn::PrintSTL(fig);
  ASSERT_EQ(starts.size(), 1u);
  // The proposed name is the model's own path with its extension changed to png.
  EXPECT_EQ(starts[0], (dir / "tetra.png").string());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].file, (dir / "shot.JPEG").string());
  EXPECT_EQ(written[0].format, "jpeg");
  EXPECT_EQ(written[0].quality, 100);
  EXPECT_TRUE(frame_hidden);
  // The frame is hidden for the capture only and must come back afterwards.
  EXPECT_EQ(hg::get_string(child(fig, "indicateur"), "Visible"), "on");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}}).empty());

  answer.clear();
  gn::PrintSTL(fig);
  EXPECT_EQ(written.size(), 1u) << "a cancelled dialog writes nothing";
  // The hooks outlive the test and refer to its local variables, so they are removed before it
  // returns.
  gn::set_file_dialog_hooks({});
  gn::set_picture_hooks({});
}

}  // namespace

namespace {

TEST_F(StlWindow, ATallControlRebuildsTheBarTaller) {
  gn::testing::TableMeasure measure;
  // Gives the label a size of 30 x 40, more than the usual frame height of 22 can hold.
  measure.add("tall", 30, 40);
  const hg::Handle fig = hg::figure({{"Visible", "off"}});
  const gn::BottomFrame b = gn::createbottomframe(fig, {{"text"}}, {{Value("tall")}});
  const double hf = hg::get(b.h2[0], "Position").to_doubles()[3];
  EXPECT_GT(hf, 22);
  // The margins are those of the normal layout, where 22 + 6 = 28 for the bar and 22 - 4 = 18 for
  // the text.
  EXPECT_EQ(hg::get(b.h0, "Position").to_doubles()[3], hf + 6);
  EXPECT_EQ(hg::get(b.h1[0][0], "Position").to_doubles()[3], hf - 4);
  // One bar, one frame and one text remain. Controls left over from the first attempt would raise
  // the count.
  EXPECT_EQ(hg::findall(fig, {{"Type", Value("uicontrol")}}).size(), 3u) << "the first bar is gone";
}

TEST_F(StlWindow, ResizeKeepsTheAxesOverTheFrame) {
  const hg::Handle fig = open_two();
  ASSERT_TRUE(hg::ishandle(fig));
  hg::set(fig, "Position", Value::row({10, 10, 800, 600}));
  gn::Resize(fig);
  // The axes begin at the frame's height F and take the remaining 600 - F, so the two share the
  // window without overlapping.
  const double F = hg::getappdata(fig, "Hframe").scalar();
  EXPECT_EQ(hg::get(hg::getappdata(fig, "axes").scalar(), "Position").to_doubles(),
            (std::vector<double>{0, F, 800, 600 - F}));
  // The inset keeps its fixed size of 100 x 100 in the corner whatever the window measures.
  EXPECT_EQ(hg::get(child(fig, "axsys"), "Position").to_doubles(),
            (std::vector<double>{1, 1, 100, 100}));

  // A light-sphere drag starts only with a plain left press.
  hg::figure(fig);
  for (const char* type : {"alt", "extend", "open"}) {
    hg::set(fig, "SelectionType", type);
    hg::run_command("stl('prepare_moveML')");
    EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "") << type;
  }
  // The plain press comes last because it installs the motion handler, which would make the empty
  // checks above fail.
  hg::set(fig, "SelectionType", "normal");
  hg::run_command("stl('prepare_moveML')");
  EXPECT_EQ(hg::get_string(fig, "WindowButtonMotionFcn"), "stl('moveML')");
  EXPECT_EQ(hg::get_string(fig, "Pointer"), "fleur");
}

}  // namespace
