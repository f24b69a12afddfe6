// Copies of the plan in windows of their own.
#include "app/copywindow.hpp"

#include <gtest/gtest.h>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"

namespace {

// Makes the fixture's window the current figure, because separatefigure takes its source from
// there, and gives it a name and a folder that the copy can be compared with.
struct CopyWindows : gn::testing::MainWindowFixture {
  void SetUp() override {
    MainWindowFixture::SetUp();
    hg::set(fig, "Name", gn::figurename("m.gnomara", fig));
    hg::set(hg::kRoot, "CurrentFigure", fig);
    hg::setappdata(fig, "Directory", "/home/u/models");
  }
  // Searches anew at each call, so it can be used both before and after a copy is made.
  static std::vector<hg::Handle> copies() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("CopyGnomara")}});
  }
};

TEST_F(CopyWindows, PlanCopyIsAStillPictureOfThePlan) {
  // A unit square gives the plan an object of its own, so the copy has a panel whose press
  // callback must be gone.
  const rt::Value square = rt::Matrix({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).to_value();
  gn::createhorizontalpanel(fig, square, 0, 0, rt::Value::row({1, 0, 0}), "p");
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  // Measured before the copy is made, to be compared with the size of the new window.
  const hg::Rect plan = hg::pixel_position(ax);

  gn::separatefigure(2);
  ASSERT_EQ(copies().size(), 1u);
  const hg::Handle copy = copies().front();
  // The view is inserted before the separator, so the model's file name still comes first.
  EXPECT_EQ(hg::get_string(copy, "Name"), "m.gnomara (2D view)  -  GNOMARA 2.6-01");
  EXPECT_EQ(hg::get_string(copy, "Renderer"), "opengl");
  EXPECT_EQ(hg::get_string(copy, "MenuBar"), "none");
  const rt::Value pos = hg::get(copy, "Position");
  // Width and height are compared but not the corner, as the window is moved on the screen
  // afterwards.
  EXPECT_EQ(pos[2], plan[2]);
  EXPECT_EQ(pos[3], plan[3]);
  EXPECT_EQ(hg::getappdata(copy, "Directory"), rt::Value("/home/u/models"));
  EXPECT_EQ(hg::getappdata(copy, "handleGnomara"), rt::Value(fig));

  const std::vector<hg::Handle> axes = hg::findall(copy, {{"Type", rt::Value("axes")}});
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_EQ(hg::get(axes.front(), "Position"), rt::Value::row({0, 0, 1, 1}));
  for (const char* tag : {"grille", "viewpoint"})
    for (hg::Handle h : hg::findall(copy, {{"Tag", rt::Value(tag)}}))
      EXPECT_EQ(hg::get_string(h, "Visible"), "off") << tag;
  // Nothing in the copy reacts to a press but the window itself.
  EXPECT_EQ(hg::findall(copy, {{"Tag", rt::Value("Hpanel")}}).size(), 1u);
  // Looks at the direct children of the axes, the same set that the copy clears.
  for (hg::Handle h : hg::allchild(axes.front()))
    EXPECT_TRUE(hg::get_callback(h, "ButtonDownFcn").empty()) << hg::get_string(h, "Tag");
  EXPECT_FALSE(hg::get_callback(copy, "WindowButtonDownFcn").empty());
  // The main window's plan keeps its own presses.
  EXPECT_FALSE(hg::get_callback(tagged("Xaxis"), "ButtonDownFcn").empty());
}

// Goes through the numbers other than 2 in one window, counting copy windows to tell them from the
// separate views.
TEST_F(CopyWindows, OtherNumbersOpenTheSeparateWindowsOrAnEmptyCopy) {
  // 1 opens the sky-chart window of the main window, not a copy.
  gn::separatefigure(1);
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara1D")}}).size(), 1u);
  // The window just opened may have become the current one, so the main window is chosen again
  // before the next call.
  hg::set(hg::kRoot, "CurrentFigure", fig);
  gn::separatefigure(3);  // a 3D window of the main window's scene
  EXPECT_TRUE(copies().empty());
  const std::vector<hg::Handle> w3 = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}});
  ASSERT_EQ(w3.size(), 1u);
  // The main window holds the handle of its 3D window under this key.
  EXPECT_EQ(hg::getappdata(fig, "handlesGnomara3D"), rt::Value(w3.front()));
  hg::set(hg::kRoot, "CurrentFigure", fig);  // the main window pressed again
  gn::separatefigure(4);
  ASSERT_EQ(copies().size(), 1u);
  // The number 4 has no view of its own: the copy holds no axes, and its name lacks the "(2D
  // view)" part.
  EXPECT_TRUE(hg::findall(copies().front(), {{"Type", rt::Value("axes")}}).empty());
  EXPECT_EQ(hg::get_string(copies().front(), "Name"), "m.gnomara  -  GNOMARA 2.6-01");
}

}  // namespace
