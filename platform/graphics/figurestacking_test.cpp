// Which window is in front and which takes input: figure(h) brings a window forward, and a
// modal window shown keeps input from the others as the toolkit does.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

struct RaiseLog : hg::Observer {
  std::vector<hg::Handle> raised_figures;
  void raised(hg::Handle fig) override { raised_figures.push_back(fig); }
};

TEST(FigureStacking, FigureOfAnExistingWindowBringsItForward) {
  hg::HeadlessApp app;
  const hg::Handle back = hg::figure({{"Visible", "off"}});
  const hg::Handle front = hg::figure();
  RaiseLog log;
  hg::add_observer(&log);
  EXPECT_EQ(hg::figure(back), back);
  hg::remove_observer(&log);
  EXPECT_EQ(log.raised_figures, std::vector<hg::Handle>{back});
  EXPECT_EQ(hg::allchild(hg::kRoot), (std::vector<hg::Handle>{back, front}));
  EXPECT_EQ(hg::get_double(hg::kRoot, "CurrentFigure"), back);
  EXPECT_EQ(hg::get_string(back, "Visible"), "on");
  const hg::Handle ax = hg::axes(front);
  EXPECT_THROW(hg::figure(ax), rt::RuntimeError);
  hg::delete_object(front);
  EXPECT_THROW(hg::figure(front), rt::RuntimeError);
}

// As a desktop's focus history: a window that goes gives the focus back to the one that had it
// before, whichever is newest, however it was made current.
TEST(FigureStacking, AfterADeletionTheFigureCurrentBeforeItIsCurrentAgain) {
  hg::HeadlessApp app;
  const hg::Handle main = hg::figure(), plan = hg::figure(), chart = hg::figure();
  hg::press(main, hg::PointerEvent(2, 2));  // the user back in the first window
  const hg::Handle wait = hg::figure();
  hg::delete_object(wait);
  EXPECT_EQ(hg::gcf(), main) << "not the newest window";
  hg::set(hg::kRoot, "CurrentFigure", plan);
  hg::delete_object(hg::figure());
  EXPECT_EQ(hg::gcf(), plan);
  hg::delete_object(chart);  // not current: the current one stays
  EXPECT_EQ(hg::gcf(), plan);
  hg::delete_object(plan);
  EXPECT_EQ(hg::gcf(), main);
  hg::delete_object(main);
  EXPECT_TRUE(hg::get(hg::kRoot, "CurrentFigure").isempty());
}

TEST(FigureStacking, AModalWindowKeepsInputFromTheOthers) {
  hg::HeadlessApp app;
  std::vector<std::string> seen;
  auto window = [&](const char* name) {
    const hg::Handle f = hg::figure({{"Name", name}});
    hg::set(
        f,
        {{"WindowButtonDownFcn", [&seen, name] { seen.push_back(std::string(name) + " press"); }},
         {"KeyPressFcn", [&seen, name] { seen.push_back(std::string(name) + " key"); }},
         {"CloseRequestFcn", [&seen, name] { seen.push_back(std::string(name) + " close"); }}});
    const hg::Handle b = hg::uicontrol(f, {{"Style", "pushbutton"}});
    hg::set(b, "Callback", [&seen, name] { seen.push_back(std::string(name) + " button"); });
    return std::pair{f, b};
  };
  const auto [main, main_button] = window("main");
  const auto [dialog, dialog_button] = window("dialog");
  auto use = [&](hg::Handle f, hg::Handle b) {
    app.click(b);
    hg::press(f, hg::PointerEvent(2, 2));
    app.key(f, 'a');
    app.close(f);
  };
  hg::set(dialog, "WindowStyle", "modal");
  use(main, main_button);
  use(dialog, dialog_button);
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog button", "dialog press", "dialog key",
                                            "dialog close"}));

  // Hidden, or normal again, it lets the others be used; the newest modal window wins.
  seen.clear();
  hg::set(dialog, "Visible", "off");
  hg::press(main, hg::PointerEvent(2, 2));
  hg::set(dialog, "Visible", "on");
  const auto [inner, inner_button] = window("inner");
  hg::set(inner, "WindowStyle", "modal");
  hg::press(dialog, hg::PointerEvent(2, 2));
  hg::press(inner, hg::PointerEvent(2, 2));
  hg::set(inner, "WindowStyle", "normal");
  hg::press(inner, hg::PointerEvent(2, 2));  // the dialog is modal still
  EXPECT_EQ(seen, (std::vector<std::string>{"main press", "inner press"}));
  // Resizes reach every window: the window manager does not ask.
  hg::resize(main, 300, 200);
  EXPECT_EQ(hg::pixel_position(main)[2], 300);
}

// A window opened from a modal dialog (made by the dialog's callback while it is in front) takes
// its own input: its buttons work, as the dialog's do, and the other windows stay blocked. A
// window made otherwise meanwhile is blocked. A modal window shown after it blocks it, and once
// its dialog is gone a later dialog blocks it as any other.
TEST(FigureStacking, AWindowOpenedFromAModalDialogTakesItsOwnInput) {
  hg::HeadlessApp app;
  std::vector<std::string> seen;
  auto window = [&](const char* name, const char* style = "normal") {
    const hg::Handle f = hg::figure({{"Name", name}, {"WindowStyle", style}});
    hg::set(f, "WindowButtonDownFcn",
            [&seen, name] { seen.push_back(std::string(name) + " press"); });
    const hg::Handle b = hg::uicontrol(f, {{"Style", "pushbutton"}});
    hg::set(b, "Callback", [&seen, name] { seen.push_back(std::string(name) + " button"); });
    return std::pair{f, b};
  };
  const auto [main, main_button] = window("main");
  const auto [dialog, dialog_button] = window("dialog", "modal");
  const auto [later, later_button] = window("later");  // made by no callback of the dialog
  hg::Handle curves = hg::kRoot, curves_button = hg::kRoot;
  const hg::Handle open = hg::uicontrol(dialog, {{"Style", "pushbutton"}});
  hg::set(open, "Callback", [&] { std::tie(curves, curves_button) = window("curves"); });
  app.click(open);
  ASSERT_TRUE(hg::ishandle(curves));
  // The curve window opens a window of its own (its colour map editor): the dialog's too.
  hg::Handle colours = hg::kRoot, colours_button = hg::kRoot;
  const hg::Handle edit = hg::uicontrol(curves, {{"Style", "pushbutton"}});
  hg::set(edit, "Callback", [&] { std::tie(colours, colours_button) = window("colours"); });
  app.click(edit);
  ASSERT_TRUE(hg::ishandle(colours));
  EXPECT_EQ(hg::opened_from_modal(curves), dialog);
  EXPECT_EQ(hg::opened_from_modal(colours), dialog);
  EXPECT_EQ(hg::opened_from_modal(later), hg::kRoot);
  for (const hg::Handle b :
       {main_button, later_button, dialog_button, curves_button, colours_button})
    app.click(b);
  hg::press(curves, hg::PointerEvent(2, 2));
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog button", "curves button", "colours button",
                                            "curves press"}));

  seen.clear();
  const auto [question, question_button] = window("question", "modal");
  app.click(curves_button);
  app.click(question_button);
  hg::delete_object(question);
  hg::delete_object(dialog);
  app.click(curves_button);
  app.click(colours_button);
  app.click(main_button);
  const auto [other, other_button] = window("other dialog", "modal");
  app.click(curves_button);
  app.click(colours_button);
  app.click(other_button);
  EXPECT_EQ(seen, (std::vector<std::string>{"question button", "curves button", "colours button",
                                            "main button", "other dialog button"}));
}

}  // namespace
