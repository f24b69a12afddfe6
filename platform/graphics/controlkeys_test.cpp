// A key typed in a control has one effect: the control's own key handler, the control's own
// use of the key, or else the window's key handler.
#include <gtest/gtest.h>

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

TEST(ControlKeys, TheWindowGetsOnlyKeysTheControlDoesNotUse) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  int window = 0;
  hg::set(fig, "KeyPressFcn", [&] { ++window; });
  struct Case {
    const char* style;
    int character;
    bool window_runs;
  };
  const Case cases[] = {
      {"edit", 'a', false},      {"edit", 28, false},      {"edit", 27, true},
      {"slider", 29, false},
      {"slider", 'a', true},     {"slider", 32, true},     {"listbox", 31, false},
      {"listbox", 32, false},    {"listbox", 'b', true},   {"popupmenu", 30, false},
      {"pushbutton", 32, false}, {"pushbutton", 13, true}, {"checkbox", 'x', true},
      {"text", 28, true}};
  for (const Case& c : cases) {
    const hg::Handle control = hg::uicontrol(fig, {{"Style", c.style}});
    window = 0;
    app.key(control, c.character);
    EXPECT_EQ(window, c.window_runs ? 1 : 0) << c.style << " " << c.character;
    hg::delete_object(control);
  }
  // A control's own handler takes every key typed in it; the window's keys stay its own.
  const hg::Handle slider = hg::uicontrol(fig, {{"Style", "slider"}});
  int own = 0;
  hg::set(slider, "KeyPressFcn", [&] { ++own; });
  window = 0;
  app.key(slider, 29);
  app.key(slider, 'a');
  app.key(fig, 'a');
  EXPECT_EQ(own, 2);
  EXPECT_EQ(window, 1);
}

}  // namespace
