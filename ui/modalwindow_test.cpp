/*
 * Checks the figure that modalwindow makes in a headless application: first the fixed properties
 * with nothing added, then a call whose own properties add to them and override one.
 */
#include "ui/modalwindow.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

TEST(ModalWindow, FixedModalDialogOfTheGivenSize) {
  hg::HeadlessApp app;
  // Three unequal values, so that swapped colour parts would be noticed.
  const rt::Value colour = rt::Value::row({0.5, 0.25, 1});
  const hg::Handle fig = gn::modalwindow("Town Database", "TownDatabase", 300, 265, colour);
  EXPECT_EQ(std::floor(fig), fig);  // a figure number unless the window asks otherwise
  struct Case {
    const char* property;
    rt::Value value;
  };
  // The first entry names its type, from which the list's type is deduced; the braces after it
  // then make further cases.
  for (const Case& c : {Case{"Visible", rt::Value("off")},
                        {"Units", rt::Value("pixels")},
                        {"Position", rt::Value::row({1, 1, 300, 265})},
                        {"Name", rt::Value("Town Database")},
                        {"Tag", rt::Value("TownDatabase")},
                        {"WindowStyle", rt::Value("modal")},
                        {"Resize", rt::Value("off")},
                        {"MenuBar", rt::Value("none")},
                        {"ToolBar", rt::Value("none")},
                        {"NumberTitle", rt::Value("off")},
                        {"Color", colour},
                        {"BusyAction", rt::Value("cancel")},
                        {"Interruptible", rt::Value("off")}})
    EXPECT_EQ(hg::get(fig, c.property), c.value) << c.property;
}

TEST(ModalWindow, OwnPropertiesComeLastAndWin) {
  hg::HeadlessApp app;
  // BusyAction is also among the fixed properties, while IntegerHandle, Renderer and KeyPressFcn
  // are not.
  const hg::Handle fig =
      gn::modalwindow("Select objects", "ListSelection", 200, 265, rt::Value::row({1, 1, 1}),
                      {{"IntegerHandle", "off"},
                       {"Renderer", "opengl"},
                       {"BusyAction", "queue"},
                       {"KeyPressFcn", "gnomara('SetLS')"}});
  // A handle with a fraction shows that IntegerHandle took effect.
  EXPECT_NE(std::floor(fig), fig);  // read when the window is made, not set afterwards
  EXPECT_EQ(hg::get_string(fig, "Renderer"), "opengl");
  EXPECT_EQ(hg::get_string(fig, "BusyAction"), "queue");
  // A fixed property the caller did not name keeps its value.
  EXPECT_EQ(hg::get_string(fig, "WindowStyle"), "modal");
  EXPECT_EQ(hg::get(fig, "KeyPressFcn"), rt::Value("gnomara('SetLS')"));
}

}  // namespace
