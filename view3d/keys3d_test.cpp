// The keys of a 3D window: their table of cases, the function keys and the key list.
#include "view3d/keys3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::testing::View3DTest;

// A 3D window of a main window holding one object of every kind (its horizontal mesh with
// values) and a prism casting shadows.
struct Keys3D : View3DTest {
  gn::testing::SceneWindow w;
  hg::Handle fig = NAN;
  // gnomara3d() is called without a handle, so the main window is made the current figure first.
  // The order matters: the scene has to be filled before the 3D window is opened from it.
  void SetUp() override {
    View3DTest::SetUp();
    w = gn::testing::makemodelwindow();
    gn::testing::everykind(w.fig);
    hg::figure(w.fig);
    gn::gnomara3d();
    fig = windows3d().front();
  }
  std::string press(const std::string& cc, const std::string& ck = "") const {
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one stdout capture at a time. If a handler throws, the capture is closed
    // before the exception goes on, or the next press would fail for a reason of its own.
    try {
      gn::keyboardfunction3d(cc, ck, fig);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
  double key(const char* k) const { return hg::getappdata(fig, k).scalar(); }
  // Writes the setting only; nothing is redrawn until a key is pressed.
  void set(const char* k, double v) const { hg::setappdata(fig, k, rt::Value(v)); }
};

// Covers both limits and steps between them. At a limit the value stays, yet the message is still
// printed, so a user at 10 who presses "+" reads 10 again.
TEST_F(Keys3D, SensitivityStaysWithinOneToTenAndSaysSo) {
  struct Case {
    double before;
    const char* cc;
    double after;
  };
  for (const Case& c : {Case{1, "-", 1}, {5, "-", 4}, {10, "+", 10}, {9, "+", 10}, {1, "+", 2}}) {
    SCOPED_TRACE(std::string(c.cc) + std::to_string(c.before));
    set("Sensitivity", c.before);
    EXPECT_EQ(press(c.cc), " Sensitivity: " + std::to_string(int(c.after)) + "\n");
    EXPECT_EQ(key("Sensitivity"), c.after);
  }
}

// Each flag is pressed from both of its values, so a handler that only switched on or only
// switched off would fail. The type alternates between 1 and 2 (3 - 1 = 2, 3 - 2 = 1), the other
// flags between 0 and 1.
TEST_F(Keys3D, FlagKeysSwitchTheirSettingAndRedrawWhatDependsOnIt) {
  struct Case {
    const char* cc;
    const char* key;
    double before, after;
  };
  set("ismesh", 0);
  for (const Case& c : {Case{"s", "Shadow3D", 1, 0}, {"s", "Shadow3D", 0, 1},
                        {"w", "SolidShadows", 0, 1}, {"w", "SolidShadows", 1, 0},
                        {"t", "ShowTitle", 1, 0}, {"k", "IsochronalMapType", 1, 2},
                        {"k", "IsochronalMapType", 2, 1}, {"m", "IsochronalMapMean", 0, 1},
                        {"m", "IsochronalMapMean", 1, 0}}) {
    SCOPED_TRACE(std::string(c.cc) + " " + std::to_string(c.before));
    set(c.key, c.before);
    press(c.cc);
    EXPECT_EQ(key(c.key), c.after);
  }
  // The shadows follow their switches.
  const hg::Handle hs3 = gn::handleof(fig, "shadows3D"), hs33 = gn::handleof(fig, "Solidshadows3D");
  set("Shadow3D", 0);
  set("SolidShadows", 0);
  // From both flags at 0, "s" must fill the ground shadows and leave the solid ones empty. "w"
  // then fills the solid ones, and a second "s" empties the ground shadows again, which shows that
  // the two switches work independently.
  press("s");
  EXPECT_FALSE(hg::get(hs3, "Faces").isempty());
  EXPECT_TRUE(hg::get(hs33, "Faces").isempty());
  press("w");
  EXPECT_FALSE(hg::get(hs33, "Faces").isempty());
  press("s");
  EXPECT_TRUE(hg::get(hs3, "Faces").isempty());
}

TEST_F(Keys3D, MapTypeKeysRedrawSunMapsOnly) {
  const hg::Handle mesh = tagged(fig, "Hmesh").front();
  // One constant for every vertex makes the check independent of which vertex the first face
  // corner uses: after "k" that corner must read 42, taken from cdata2.
  hg::setappdata(mesh, "cdata2", rt::Value::column(std::vector<double>(
                                     hg::getappdata(mesh, "cdata1").numel(), 42.0)));
  set("IsochronalMapType", 1);
  EXPECT_NE(press("k").find("Total day time for isochronal map"), std::string::npos);
  EXPECT_EQ(hg::get(mesh, "CData").to_doubles().front(), 42.0);
  EXPECT_EQ(hg::getappdata(fig, "ColorBarProperties").field("ColorBarTitle").str(), "kWh/m²");
  // Factor maps: the flag alone.
  hg::setappdata(fig, "ProjectionType", rt::Value("orthographic"));
  // The type goes back from 2 to 1, but the mesh still shows 42 from cdata2 and nothing is
  // printed: maptypekey() returns after storing the flag.
  EXPECT_EQ(press("k"), "");
  EXPECT_EQ(key("IsochronalMapType"), 1);
  EXPECT_EQ(hg::get(mesh, "CData").to_doubles().front(), 42.0);
  EXPECT_EQ(press("m"), "");
  // The result 1 comes from 1 - 0, so the mean flag was 0 until here. This is also why the 42
  // above was not divided by the days of the period.
  EXPECT_EQ(key("IsochronalMapMean"), 1);
}

TEST_F(Keys3D, MapsWithoutValuesFollowTheFirstMap) {
  // The first map has values and shows: every map without values is hidden on each press.
  const hg::Handle hmesh = tagged(fig, "Hmesh").front(), vmesh = tagged(fig, "Vmesh").front();
  // The first map keeps its values and stays visible, so both presses work out the state "off".
  // The other map is switched on again before each press; otherwise the second round would prove
  // nothing.
  for (int i = 0; i < 2; ++i) {
    hg::set(vmesh, "Visible", "on");
    press("v");
    EXPECT_EQ(hg::get_string(hmesh, "Visible"), "on");
    EXPECT_EQ(hg::get_string(vmesh, "Visible"), "off");
  }
  // A first map without values: the maps without values are shown, then hidden.
  hg::set(hmesh, "CData", rt::Value());
  // Now the first map is itself without values and hidden. The first press finds it hidden and
  // shows both maps; the second finds it visible and hides both.
  hg::set(hmesh, "Visible", "off");
  press("v");
  EXPECT_EQ(hg::get_string(hmesh, "Visible"), "on");
  EXPECT_EQ(hg::get_string(vmesh, "Visible"), "on");
  press("v");
  EXPECT_EQ(hg::get_string(hmesh, "Visible"), "off");
  EXPECT_EQ(hg::get_string(vmesh, "Visible"), "off");
}

TEST_F(Keys3D, RendererAlternatesAndSaysWhich) {
  // The mixed case is deliberate: the handler lowers the name before comparing, so this counts as
  // OpenGL and the first press goes to the Z-buffer.
  hg::set(fig, "Renderer", "OpenGL");
  EXPECT_EQ(press("r"), "Renderer: Z-Buffer\n");
  EXPECT_EQ(hg::getappdata(fig, "Renderer").str(), "zbuffer");
  EXPECT_EQ(press("r"), "Renderer: OpenGL\n");
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
}

TEST_F(Keys3D, EscapeEndsADragAndRestoresTheRenderer) {
  struct Case {
    const char* old;
    const char* renderer;
  };
  // Without a colour bar, whose redraw sets a renderer of its own.
  gn::gnomaracolorbar("delete", fig);
  // The first case has a renderer in oldrenderer, which must win over the stored "opengl". The
  // second stores an empty value there, so the stored "opengl" is expected.
  for (const Case& c : {Case{"zbuffer", "zbuffer"}, {"", "opengl"}}) {
    SCOPED_TRACE(c.old);
    hg::setappdata(fig, "Renderer", rt::Value("opengl"));
    hg::setappdata(fig, "oldrenderer", *c.old ? rt::Value(c.old) : rt::Value());
    // "painters" is neither of the expected results, so the check passes only if Escape really
    // sets the renderer. The callbacks and the pointer likewise start from values that Escape has
    // to replace.
    hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('Move')"},
                  {"WindowButtonUpFcn", "gnomara('Up')"},
                  {"Pointer", "fleur"},
                  {"Renderer", "painters"}});
    press(std::string(1, char(27)));
    EXPECT_TRUE(hg::get_callback(fig, "WindowButtonMotionFcn").text().empty());
    EXPECT_TRUE(hg::get_callback(fig, "WindowButtonUpFcn").text().empty());
    EXPECT_EQ(hg::get_string(fig, "Pointer"), "arrow");
    EXPECT_EQ(hg::get_string(fig, "Renderer"), c.renderer);
  }
}

TEST_F(Keys3D, CharactersOutsideTheTableAndNoKeyDoNothing) {
  const rt::Value before = hg::getappdata(fig);
  // "a" and "A" are in the table, but they act only while specialkeys() returns 1, so here they
  // stay as silent as the characters without an entry.
  for (const char* cc : {"x", "9", "Q", "a", "A"}) EXPECT_EQ(press(cc), "") << cc;
  EXPECT_EQ(press("", ""), "");
  // No character and a key name that functionkey() has no branch for: the press ends without
  // output.
  EXPECT_EQ(press("", "shift"), "");
  set("ismesh", 0);
  EXPECT_EQ(press("", "f5"), "");  // a window without maps: no chooser
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).empty());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(Keys3D, F1CyclesTheSavedViewsThatHaveACamera) {
  // Rows: name, camera position, target, view angle, up vector, plan limits.
  rt::Value views = rt::Value::cell(3, 6);
  const char* names[] = {"North", "Plan only", "South"};
  for (std::size_t r = 0; r < 3; ++r) {
    views.set_cell(r, rt::Value(names[r]));
    // With 3 rows, cell r + 3 is the second column of row r. "Plan only" gets no camera there, so
    // F1 has to skip it.
    if (r != 1) views.set_cell(r + 3, rt::Value::row({1, 2, 3}));
  }
  hg::setappdata(w.fig, "SavedViews", views);
  hg::setappdata(w.fig, "IndiceView", rt::Value(0.0));
  // The index counts the views with a camera: 1 is "North" and 2 is "South", though "South" is the
  // third row. The third press would reach 3, past the two names, and wraps to 1.
  for (double expected : {1, 2, 1, 2}) {
    press("", "f1");
    EXPECT_EQ(hg::getappdata(w.fig, "IndiceView"), rt::Value(expected));
  }
  // Without its main window the 3D window's own views are used.
  hg::delete_object(w.fig);
  hg::setappdata(fig, "SavedViews", views);
  // Starting at 2, the next index 3 exceeds the two usable views, so the window's own counter must
  // wrap to 1.
  hg::setappdata(fig, "IndiceView", rt::Value(2.0));
  press("", "f1");
  EXPECT_EQ(hg::getappdata(fig, "IndiceView"), rt::Value(1.0));
}

TEST_F(Keys3D, F3CopiesSizeColourBarColourMapAndCameraToTheMainWindow) {
  struct Case {
    const char* projec0;
    double maintype;
    const char* title;
    bool maptype;  // the map type and mean flag copied
  };
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  const hg::Handle ax0 = hg::getappdata(w.fig, "axes3D").scalar();
  for (const Case& c : {Case{"stereography", 1, "hours", true},
                        {"STEREOGRAPHY", 2, "%", true},
                        {"orthographic", 2, "%", false}}) {
    SCOPED_TRACE(c.projec0);
    hg::setappdata(w.fig, "ProjectionType", rt::Value(c.projec0));
    hg::setappdata(w.fig, "IsochronalMapType", rt::Value(c.maintype));
    hg::setappdata(w.fig, "IsochronalMapMean", rt::Value(0.0));
    // Set to 1 beforehand, so that the 0 expected after F3 can come only from the copy. The mean
    // flags differ for the same reason: 0 in the main window against 1 in the 3D window.
    hg::setappdata(w.fig, "SaveStatus", rt::Value(1.0));
    set("IsochronalMapType", c.maintype);
    set("IsochronalMapMean", 1);
    rt::Value propcb = hg::getappdata(fig, "ColorBarProperties");
    // Limits are filled in to show that the main window gets the properties with this field
    // emptied.
    propcb.set_field("ColorBarCLim", rt::Value::row({0, 5}));
    propcb.set_field("ColorBarFlip", rt::Value(1.0));
    hg::setappdata(fig, "ColorBarProperties", propcb);
    // Only the width and height, 640 and 480, may reach FigureSize3D; the left and bottom values
    // 10 and 20 are dropped.
    hg::set(fig, "Position", rt::Value::row({10, 20, 640, 480}));
    hg::set(ax, "CameraPosition", rt::Value::row({100, -200, 300}));
    hg::set(ax, "CameraViewAngle", rt::Value(12.0));
    press("", "f3");
    EXPECT_EQ(hg::getappdata(w.fig, "FigureSize3D"), rt::Value::row({640, 480}));
    EXPECT_EQ(hg::getappdata(w.fig, "IsochronalMapMean"), rt::Value(c.maptype ? 1.0 : 0.0));
    const rt::Value cb = hg::getappdata(w.fig, "ColorBarProperties");
    EXPECT_TRUE(cb.field("ColorBarCLim").isempty());
    EXPECT_EQ(cb.field("ColorBarTitle").str(), c.title);
    const rt::Matrix cmap = rt::Matrix::from_value(hg::getappdata(fig, "ColorMap"));
    // The stored map must equal the 3D window's own map, while the figure's Colormap is the
    // reversed one: its first row is the last row of the stored map.
    EXPECT_EQ(hg::getappdata(w.fig, "ColorMap"), cmap.to_value());
    const rt::Matrix shown = rt::Matrix::from_value(hg::get(w.fig, "Colormap"));
    ASSERT_EQ(shown.rows, cmap.rows);
    EXPECT_EQ(shown(0, 0), cmap(cmap.rows - 1, 0));  // turned upside down
    EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus"), rt::Value(0.0));
    EXPECT_EQ(hg::get(ax0, "CameraPosition"), rt::Value::row({100, -200, 300}));
    EXPECT_EQ(hg::get(ax0, "CameraViewAngle"), rt::Value(12.0));
  }
  // No main window: nothing.
  hg::delete_object(w.fig);
  EXPECT_EQ(press("", "f3"), "");
}

TEST_F(Keys3D, KeyListShowsItsTwentyFourLinesOnce) {
  const std::vector<std::string> lines = gn::keylist3d();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], std::string(57, '-') + " ");
  for (std::size_t i : {6u, 9u, 21u, 23u}) EXPECT_EQ(lines[i], lines[0]) << i;
  EXPECT_EQ(lines[1], "<F1> - Select a saved 3D view");
  EXPECT_EQ(lines[19], "<w> - Hide/show solid shadows ");
  EXPECT_EQ(lines[22], "<V> - Compute visibility of the view point");
  press("?");
  press("?");
  hg::figure(fig);
  // The third request goes through gnomara3d() instead of the key. All three together must leave a
  // single dialog.
  gn::gnomara3d({rt::Value("Help")});
  const std::vector<hg::Handle> help = hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}});
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help[0], "Name"), "Available keys for 3D view window");
  std::vector<std::string> shown;
  for (hg::Handle t : hg::findall(help[0], {{"Type", rt::Value("text")}})) {
    const rt::Value v = hg::get(t, "String");
    // Text objects whose String is not a cell contribute no lines, because the loop condition
    // tests is_cell() first.
    for (std::size_t i = 0; v.is_cell() && i < v.numel(); ++i) shown.push_back(v.cell_at(i).str());
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), std::string(57, '-'));  // shown without its trailing blank
  EXPECT_NE(std::find(shown.begin(), shown.end(), lines[22]), shown.end());
}

TEST_F(Keys3D, TheWindowsKeyPressReachesTheKeys) {
  set("Shadow3D", 1);
  // Goes through the figure's own callback rather than press(), so it also covers the overload
  // without arguments, which reads the character from the figure. The flag then goes from 1 to 0.
  hg::set(fig, "CurrentCharacter", "s");
  hg::figure(fig);
  hg::run_callback(fig, "KeyPressFcn");
  EXPECT_EQ(key("Shadow3D"), 0);
}


TEST_F(Keys3D, ArrowsOrbitTheCameraBySensitivityDegrees) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  set("Sensitivity", 4);
  const std::array<double, 2> start = gn::testing::cameraangles(ax);
  press(std::string(1, char(28)));
  // remainder() folds the difference into -180 to 180 degrees: from 358 to 2 the plain difference
  // is -356, the folded one 4. fabs() leaves the direction open; the opposite arrow must then lead
  // back to the start.
  EXPECT_NEAR(std::fabs(std::remainder(gn::testing::cameraangles(ax)[0] - start[0], 360.0)), 4, 1e-6);
  press(std::string(1, char(29)));
  EXPECT_NEAR(std::remainder(gn::testing::cameraangles(ax)[0] - start[0], 360.0), 0, 1e-6);
  press(std::string(1, char(30)));
  EXPECT_NEAR(std::fabs(gn::testing::cameraangles(ax)[1] - start[1]), 4, 1e-6);
  press(std::string(1, char(31)));
  EXPECT_NEAR(gn::testing::cameraangles(ax)[1], start[1], 1e-6);
}

TEST_F(Keys3D, FourFiveAndUFrameTheCamera) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  for (const char* cc : {"4", "5"}) {
    SCOPED_TRACE(cc);
    // The target is moved far from the model first, so a result within 50 of the origin shows that
    // the key reframed the view.
    hg::set(ax, {{"CameraTarget", rt::Value::row({500, 500, 0})},
                 {"CameraTargetMode", "manual"}});
    press(cc);
    const rt::Value target = hg::get(ax, "CameraTarget");
    EXPECT_LT(std::fabs(target[0]), 50);  // back on the model, not where it looked
    EXPECT_LT(std::fabs(target[1]), 50);
    // The modes must end as manual after both keys, so the camera stays where the key put it.
    for (const char* mode : {"CameraPositionMode", "CameraTargetMode", "CameraViewAngleMode"})
      EXPECT_EQ(hg::get_string(ax, mode), "manual") << mode;
  }
  press("u");
  EXPECT_NEAR(gn::testing::cameraangles(ax)[1], 90, 1e-6);  // straight down
  EXPECT_EQ(hg::get(ax, "CameraUpVector"), rt::Value::row({0, 1, 0}));
}

TEST_F(Keys3D, LowerDShowsTheValueLabelsAndUpperDRemovesThem) {
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  // Searches again at each call, so the second check sees the axes after "D" and not the handles
  // found after "d".
  const auto labels = [&] {
    return hg::findall(ax, {{"Tag", rt::Value("DisplayValue")}, {"Type", rt::Value("text")}});
  };
  press("d");
  EXPECT_FALSE(labels().empty());
  press("D");
  EXPECT_TRUE(labels().empty());
}

TEST_F(Keys3D, DollarShowsTheLineThatOpensTheModelInAThreeDWindow) {
  hg::setappdata(fig, "DataFile", rt::Value("/tmp/site.gnomara"));
  std::string line;
  // Registered before the press, because the dialog waits for the user. The callback copies the
  // text while the edit field still exists, then deletes the dialog so that the press can return.
  app.whenWaiting([&] {
    const hg::Handle d = app.byTag("GnomaraLink");
    for (hg::Handle c : hg::findall(d, {{"Style", rt::Value("edit")}}))
      line = hg::get_string(c, "String");
    hg::delete_object(d);
  });
  press("$");
  EXPECT_NE(line.find("gnomara3d"), std::string::npos) << line;
  EXPECT_NE(line.find("/tmp/site.gnomara"), std::string::npos) << line;
}

TEST_F(Keys3D, SectionSignReportsTheFrameRate) {
  std::vector<std::string> report;
  app.whenWaiting([&] {
    for (hg::Handle h : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
      if (h != fig && hg::get_string(h, "Name") == "Frame rate") {
        for (hg::Handle t : hg::findall(h, {{"Tag", rt::Value("MessageBox")}}))
          report = rt::Value(hg::get(t, "String")).cellstr_items();
        hg::delete_object(h);
      }
  });
  // In UTF-8 this is the two bytes C2 A7, which charcode() reduces to 167, so the test also covers
  // the two-byte path.
  press("\u00a7");
  ASSERT_FALSE(report.empty());
  EXPECT_NE(std::find(report.begin(), report.end(), "--- Speed ------------"), report.end());
}

TEST_F(Keys3D, F5OpensTheColourMapChooserWhenMapsAreShown) {
  set("ismesh", 1);
  // Stays false if no chooser opens, so the check fails in that case too. Key 27 is sent to the
  // dialog to close it and end the wait.
  bool shown = false;
  app.whenWaiting([&] {
    const hg::Handle d = app.byTag("SelectColorMap");
    shown = hg::ishandle(d);
    app.key(d, 27);
  });
  press("", "f5");
  EXPECT_TRUE(shown);
}


TEST_F(Keys3D, ToolBarOpensTheColourMapEditorAndTheKeyList) {
  const hg::Handle bar = hg::findall(fig, {{"Tag", rt::Value("MainToolBar")}}).at(0);
  // at(0) throws if the bar has no tool with this tag, so a missing button fails the test at once
  // instead of reading past an empty list.
  const auto tool = [&](const char* tag) {
    return hg::findall(bar, {{"Tag", rt::Value(tag)}}).at(0);
  };
  app.click(tool("editcolormap"));
  const std::vector<hg::Handle> editors = hg::findall(hg::kRoot, {{"Tag", rt::Value("ccolormap")}});
  ASSERT_EQ(editors.size(), 1u);
  // The editor must record the 3D window as its caller, not the main window, which is also open.
  EXPECT_EQ(hg::getappdata(editors[0], "CallingFig"), rt::Value(fig));
  app.click(tool("help"));
  const std::vector<hg::Handle> help = hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}});
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(hg::get_string(help[0], "Name"), "Available keys for 3D view window");
}

}  // namespace
