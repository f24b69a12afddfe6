// Selecting, unselecting and deleting objects in the real main window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using rt::Matrix;
using rt::Value;

// Shared ground for the tests: the main window's plan axes, a count of the questions asked, and
// readers for what a selection changes in the plan, the bottom bar and the scene data.
struct ObjectSelection : gn::testing::MainWindowFixture {
  hg::Handle ax = 0;
  int questions = 0;

  void SetUp() override {
    // The base class goes first, because the next line reads the axes from its figure.
    MainWindowFixture::SetUp();
    ax = hg::getappdata(fig, "axes2D").scalar();
  }
  // A 4 by 4 square with a corner at the origin. The tests make one prism each, so the first match
  // is the new one.
  hg::Handle prism() {
    gn::createprism(fig, Matrix{{0, 0}, {4, 0}, {4, 4}, {0, 4}}.to_value());
    return hg::findobj(ax, {{"Tag", Value("Prism")}}).front();
  }
  // Call this before the action that raises the question, since that action waits for the reply.
  // The count lets a test tell one question from none or several. The button's text is kept as a
  // pointer, so pass a literal.
  void answer(const char* button) {
    app.whenWaiting([this, button] {
      ++questions;
      app.click(app.byTag(button));
    });
  }
  std::size_t count(const char* tag) const { return hg::findobj(ax, {{"Tag", Value(tag)}}).size(); }
  // The points the control-point markers show, whichever objects hold them.
  std::size_t controlpoints() const {
    // Adds up points rather than objects: one marker with four points and four markers with one
    // point both give 4.
    std::size_t n = 0;
    for (const hg::Handle h : hg::findobj(ax, {{"Tag", Value("controlpoints")}}))
      n += hg::get(h, "XData").numel();
    return n;
  }
  // The tests use this as the sign of an object being in the scene: 1 with the prism there, 0
  // while it is selected.
  double rows() const { return static_cast<double>(hg::getappdata(fig, "Indices").rows()); }
  std::vector<std::string> menuitems() const {
    std::vector<std::string> labels;
    const hg::Handle menu = hg::get(tagged("mode"), "UIContextMenu").scalar();
    for (const hg::Handle i : hg::allchild(menu)) labels.push_back(hg::get_string(i, "Label"));
    return labels;
  }
};

// Each state checked after selecting is checked again after unselecting, so a new side effect of
// selection should be added to both halves.
TEST_F(ObjectSelection, SelectingTakesTheObjectOutOfTheSceneUntilUnselected) {
  const hg::Handle hs = prism();
  ASSERT_EQ(rows(), 1);
  gn::setmodeobject(hs);
  EXPECT_EQ(hg::getappdata(fig, "SelectedObject"), Value(hs));
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(text("object"), hg::getappdata(hs, "nom").str());
  EXPECT_EQ(text("mode"), "MOVE");
  EXPECT_EQ(text("indicateurM"), "    0.00     0.00 [m]");
  // Column 2 is the drawing height in the plan: selection lifts the prism from 300 to 350, and
  // unselecting must bring it back.
  EXPECT_EQ(hg::get(hs, "Vertices").at(0, 2), 350);
  EXPECT_EQ(hg::get_callback(hs, "ButtonDownFcn").text(), "gnomara('ModifyObject')");
  EXPECT_EQ(menuitems().size(), 6u);
  EXPECT_EQ(count("shadowcopy"), 1u);

  gn::unselectobject(fig);
  EXPECT_TRUE(hg::getappdata(fig, "SelectedObject").isempty());
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(text("mode"), "none");
  EXPECT_EQ(text("indicateurM"), "--");
  EXPECT_EQ(hg::get(hs, "Vertices").at(0, 2), 300);
  EXPECT_EQ(hg::get_callback(hs, "ButtonDownFcn").text(), "gnomara('DoubleClic')");
  EXPECT_TRUE(menuitems().empty());
  EXPECT_EQ(count("shadowcopy"), 0u);
}

TEST_F(ObjectSelection, TheModeMenuOfTheBottomBarChangesTheMode) {
  const hg::Handle hs = prism();
  gn::setmodeobject(hs);
  const hg::Handle menu = hg::get(tagged("mode"), "UIContextMenu").scalar();
  // Handles are numbers, so NaN stands for "not found" and fails the ishandle check below if no
  // label matches.
  hg::Handle rotate = NAN;
  for (const hg::Handle i : hg::allchild(menu))
    if (rt::lower(hg::get_string(i, "Label")) == "rotate") rotate = i;
  ASSERT_TRUE(hg::ishandle(rotate));
  EXPECT_EQ(hg::get_string(rotate, "Tag"), "somode");
  // Set to 1 first, so that the 0 expected after the click must come from the change of mode.
  hg::setappdata(fig, "SaveStatus", Value(1.0));
  app.click(rotate);
  EXPECT_EQ(hg::getappdata(hs, "mode").str(), "rotate");
  EXPECT_EQ(text("mode"), "ROTATE");
  EXPECT_EQ(hg::get_string(tagged("rotatepoint"), "Visible"), "on");
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus").scalar(), 0);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ObjectSelection, ModesShowTheirMarkers) {
  struct Case {
    const char* mode;
    std::size_t points;
    const char* measure;
    const char* marker;  // the rotation marker's visibility
  };
  const std::vector<Case> cases = {
      {"move", 0, "    0.00     0.00 [m]", "off"}, {"resize", 4, "    0.00 [m]", "off"},
      {"draw", 4, "    0.00     0.00 [m]", "off"}, {"rotate", 0, "   0.0 °", "on"},
      {"height", 0, "    3.00 [m]", "off"},
  };
  const hg::Handle hs = prism();
  // Gives the height mode a known figure to display, the "3.00 [m]" of the last case.
  hg::setappdata(hs, "height", Value(3.0));
  gn::setmodeobject(hs);
  // The cases run in turn on the same selected prism, so they also check that a mode clears what
  // the one before it showed: rotate expects 0 points after draw's 4, and height expects the
  // rotation marker off again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    hg::setappdata(hs, "mode", Value(c.mode));
    gn::initmodifyobject(fig);
    EXPECT_EQ(controlpoints(), c.points);
    EXPECT_EQ(text("indicateurM"), c.measure);
    EXPECT_EQ(hg::get_string(tagged("rotatepoint"), "Visible"), c.marker);
  }
}

TEST_F(ObjectSelection, DeleteKeyAsksOnceAndTakesTheMeshes) {
  const hg::Handle hs = prism();
  gn::createmeshonprism(fig, hs, 1);
  gn::createmeshonprism(fig, hs, 2);
  // Counted before selection adds its own marks to the axes.
  const std::size_t before = hg::allchild(ax).size();
  ASSERT_EQ(count("Hmesh") + count("Vmesh"), 2u);
  gn::setmodeobject(hs);
  hg::setappdata(fig, "SaveStatus", Value(1.0));
  answer("Btn1");  // Yes
  // 127 is the character code of the Delete key.
  app.key(fig, 127);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(count("Prism") + count("Hmesh") + count("Vmesh"), 0u);
  // The prism and its two meshes make three children fewer. The bound is an upper one, so further
  // helper objects may go too, but a selection mark left behind can break it.
  EXPECT_LE(hg::allchild(ax).size(), before - 3);
  EXPECT_TRUE(hg::getappdata(fig, "SelectedObject").isempty());
  EXPECT_EQ(text("object"), "none");
  EXPECT_EQ(hg::getappdata(fig, "SaveStatus").scalar(), 0);
}

TEST_F(ObjectSelection, DecliningTheQuestionKeepsTheObject) {
  const hg::Handle hs = prism();
  gn::setmodeobject(hs);
  answer("Btn2");  // No
  // The figure handle is passed negated here and one question is expected; the mesh test below
  // passes it plain and expects none.
  gn::deleteobject(hs, -fig);
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(hg::ishandle(hs));
  EXPECT_EQ(hg::getappdata(fig, "SelectedObject"), Value(hs));
}

TEST_F(ObjectSelection, DeletingAMeshFreesItsSlot) {
  gn::createhorizontalpanel(fig, Matrix{{0, 0}, {4, 0}, {4, 4}}.to_value());
  const hg::Handle panel = hg::findobj(ax, {{"Tag", Value("Hpanel")}}).front();
  gn::createmeshonhpanel(fig, panel);
  const hg::Handle mesh = hg::findobj(ax, {{"Tag", Value("Hmesh")}}).front();
  gn::deleteobject(mesh, fig);
  EXPECT_EQ(questions, 0);
  const Value slots = hg::getappdata(panel, "mesh_handles");
  // The slot stays in the list and is marked free with NaN, so the handles and names keep matching
  // positions. NaN never equals itself, hence isnan rather than a comparison.
  ASSERT_EQ(slots.numel(), 1u);
  EXPECT_TRUE(std::isnan(slots[0]));
  EXPECT_EQ(hg::getappdata(panel, "mesh_names").cell_at(0).str(), "");
  EXPECT_FALSE(hg::ishandle(mesh));
}

}  // namespace
