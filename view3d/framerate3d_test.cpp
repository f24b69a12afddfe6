// The frame-rate report of a 3D window.
#include "view3d/framerate3d.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

// A 3D window with the data the report reads: two triangles over four nodes, no map, and
// half-transparent shadows.
struct FrameRate3D : ::testing::Test {
  // Declared before fig because members are initialised in order, and the figure needs the
  // headless application.
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Tag", "Gnomara3D"}, {"Renderer", "opengl"}});
  void SetUp() override {
    hg::setappdata(fig, "axes3D", rt::Value(hg::axes(fig)));
    hg::setappdata(fig, "Faces", rt::Matrix({{1, 2, 3}, {1, 3, 4}}).to_value());
    hg::setappdata(fig, "X", rt::Value::column({0, 1, 1, 0}));
    hg::setappdata(fig, "ismesh", rt::Value(0.0));
    hg::setappdata(fig, "Shadow3D", rt::Value(1.0));
    hg::setappdata(fig, "Shadow3DAlpha", rt::Value(0.5));
  }
  // An adapter record with one field for each treatment: Version has trailing blanks to cut,
  // Vendor is empty and skipped, MaxTextureSize and Software are left out by name, and Renderer
  // passes unchanged.
  std::vector<std::string> report(double frate) const {
    rt::Value gl = rt::Value::structure();
    gl.set_field("Version", rt::Value("4.5 (Core Profile) Mesa   "));
    gl.set_field("Vendor", rt::Value(""));
    gl.set_field("Renderer", rt::Value("llvmpipe"));
    gl.set_field("MaxTextureSize", rt::Value(16384.0));
    gl.set_field("Software", rt::Value(1.0));
    return gn::frameratereport3d(fig, frate, gl);
  }
};

// Compares the whole report, so the order of the lines and the blank ones count too. Ten redraws
// in 0.5 s give 20.00 fps.
TEST_F(FrameRate3D, ReportSaysWhatWasMeasuredOnWhat) {
  const std::vector<std::string> r = report(gn::framerate(10, 0.5));
  // The first line holds the program's version, so it is taken from the report itself and checked
  // by its beginning below.
  const std::vector<std::string> expected = {r.front(),
                                             "",
                                             "--- Model ------------",
                                             "Triangles: 2",
                                             "Nodes: 4",
                                             "",
                                             "--- Appearence ------------",
                                             "Renderer: OpenGL",
                                             "Shadows: on",
                                             "Transparency: on",
                                             "",
                                             "--- Graphic Adapter ------------",
                                             "Version: 4.5 (Core Profile) Mesa",
                                             "Renderer: llvmpipe",
                                             "",
                                             "--- Speed ------------",
                                             "Frame rate: 20.00 fps (elapsed time)"};
  EXPECT_EQ(r, expected);
  EXPECT_EQ(r.front().rfind(" GNOMARA version ", 0), 0u);
  EXPECT_EQ(gn::framerate(10, 0), 1e7);  // below 1e-6 s counts as 1e-6 s
}

// Each case changes one setting from the fixture's and names the three display lines it expects.
TEST_F(FrameRate3D, DisplaySettingsOfTheWindow) {
  struct Case {
    const char* name;
    double ismesh, shadow, alpha;
    const char* renderer;
    std::vector<std::string> lines;
  };
  // ismesh is 2 here, which shows that a value other than 0 and 1 also turns the shadows off, and
  // the transparency with them.
  for (const Case& c : {Case{"a map hides the shadows",
                             2,
                             1,
                             0.5,
                             "opengl",
                             {"Renderer: OpenGL", "Shadows: off", "Transparency: off"}},
                        {"z-buffer",
                         0,
                         1,
                         0.5,
                         "zbuffer",
                         {"Renderer: Z-Buffer", "Shadows: on", "Transparency: off"}},
                        {"opaque shadows",
                         0,
                         1,
                         1,
                         "opengl",
                         {"Renderer: OpenGL", "Shadows: on", "Transparency: off"}}}) {
    SCOPED_TRACE(c.name);
    hg::setappdata(fig, "ismesh", rt::Value(c.ismesh));
    hg::setappdata(fig, "Shadow3D", rt::Value(c.shadow));
    hg::setappdata(fig, "Shadow3DAlpha", rt::Value(c.alpha));
    hg::set(fig, "Renderer", c.renderer);
    const std::vector<std::string> r = report(1);
    EXPECT_EQ(std::vector<std::string>(r.begin() + 7, r.begin() + 10), c.lines);
  }
}

// Ten steps of 36 degrees make 360, so the camera must be back at its first position.
TEST_F(FrameRate3D, TheCameraEndsWhereItStarted) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  // The position is off the vertical axis through the target, so each step really moves the
  // camera.
  hg::set(ax, {{"CameraPosition", rt::Value::row({10, -20, 15})},
               {"CameraTarget", rt::Value::row({0, 0, 0})},
               {"CameraUpVector", rt::Value::row({0, 0, 1})}});
  // Set before the call because the report dialog waits for the user; this closes it by name and
  // lets getframerate3d return. The 3D window itself is spared.
  app.whenWaiting([&] {
    for (hg::Handle h : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
      if (h != fig && hg::get_string(h, "Name") == "Frame rate") hg::delete_object(h);
  });
  const double frate = gn::getframerate3d(fig);
  EXPECT_GT(frate, 0);
  const std::vector<double> p = hg::get(ax, "CameraPosition").to_doubles();
  // The small tolerance allows for the rounding of ten successive rotations.
  EXPECT_NEAR(p[0], 10, 1e-9);
  EXPECT_NEAR(p[1], -20, 1e-9);
  EXPECT_NEAR(p[2], 15, 1e-9);
  // The wait window must not outlast the measurement.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).empty());
}

}  // namespace
