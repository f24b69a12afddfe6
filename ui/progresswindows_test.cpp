#include "ui/progresswindows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/graphics/toolrun.hpp"
#include "ui/appdata.hpp"

namespace {

hg::Handle item(hg::Handle fig, const char* tag) {
  return hg::findall(fig, {{"Tag", rt::Value(tag)}}).front();
}

// The fake measure gives 8 pixels per character at font size 10.
std::string chars(std::size_t n) {
  return std::string(n, 'm');
}

TEST(ProgressWindow, PercentageBarAndStopRequest) {
  hg::HeadlessApp app;
  const hg::Handle w = gn::waitbar1("Writing solid A", 0);
  EXPECT_EQ(hg::get_string(w, "Tag"), "WaitBar");
  EXPECT_EQ(hg::get_string(w, "Name"), " Running ...");
  EXPECT_EQ(gn::getappdata1(w, "Stop"), rt::Value(0.0));
  EXPECT_EQ(gn::waitbar1("Writing solid A", 37.5), w);
  EXPECT_EQ(hg::get_string(item(w, "pourcent"), "String"), "38%");
  EXPECT_EQ(hg::get(item(w, "barre1"), "XData"), rt::Value::column({0, 38, 38, 0}));
  EXPECT_EQ(hg::get(item(w, "barre2"), "XData"), rt::Value::column({38, 100, 100, 38}));
  gn::waitbar1("Writing solid A", 120);
  EXPECT_EQ(hg::get_string(item(w, "pourcent"), "String"), "120%");
  gn::waitbar1("Writing solid A", -3, gn::WaitStop::offered);
  EXPECT_EQ(hg::get_string(item(w, "pourcent"), "String"), "-3%");

  app.close(w);  // the close box asks to stop; the window stays
  EXPECT_TRUE(hg::ishandle(w));
  EXPECT_EQ(gn::getappdata1(w, "Stop"), rt::Value(1.0));
  hg::delete_object(w);
  const hg::Handle again = gn::waitbar1("Writing solid B", 0);
  EXPECT_NE(again, w);
  EXPECT_EQ(gn::getappdata1(again, "Stop"), rt::Value(0.0));
}

// A wait window says whether it stops what runs, and a click in it and its close request (the
// close box, Alt+F4) do the same: both ask to stop where it says so, neither does anything
// where it does not, and neither closes it. A window taken over with another offer (a tool
// run inside a model's opening) follows the latest.
TEST(WaitWindows, AClickAndACloseRequestStopOnlyWhereTheWindowSaysSo) {
  struct Case {
    const char* name;
    std::function<hg::Handle(gn::WaitStop)> show;
  };
  const std::vector<Case> windows = {
      {"progress", [](gn::WaitStop s) { return gn::waitbar1("Writing solid A", 10, s); }},
      {"message", [](gn::WaitStop s) { return gn::waitbar2("Updating map A", s); }}};
  const std::vector<std::pair<const char*, std::function<void(hg::HeadlessApp&, hg::Handle)>>>
      asks = {{"click", [](hg::HeadlessApp& app, hg::Handle w) { app.click(w); }},
              {"close request", [](hg::HeadlessApp& app, hg::Handle w) { app.close(w); }}};
  for (const Case& c : windows)
    for (const auto& [how, ask] : asks)
      for (const gn::WaitStop offer : {gn::WaitStop::none, gn::WaitStop::offered}) {
        const bool offered = offer == gn::WaitStop::offered;
        SCOPED_TRACE(std::string(c.name) + ", " + how + (offered ? ", offered" : ", none"));
        hg::HeadlessApp app;
        // Shown first with the other offer: the window follows what it says now.
        c.show(offered ? gn::WaitStop::none : gn::WaitStop::offered);
        const hg::Handle w = c.show(offer);
        const std::string text = hg::get_string(item(w, "texte"), "String");
        EXPECT_EQ(text.ends_with(gn::kStopHint), offered) << text;
        ask(app, w);
        ASSERT_TRUE(hg::ishandle(w));
        EXPECT_EQ(gn::stopasked(w), offered);
        hg::delete_object(w);
      }
}

// A tool run shows the progress window; a click in it stops the tool.
TEST(ProgressWindow, AClickInItStopsAToolRun) {
  hg::HeadlessApp app;
  const hg::Handle w = gn::waitbar1("Computing sun map", 0, gn::WaitStop::offered);
  app.post([&] { app.click(w); });
  const hg::ToolRun run = hg::run_tool("/bin/sleep", {"60"}, {}, [w] {
    return hg::ishandle(w) && gn::getappdata1(w, "Stop") != rt::Value(1.0);
  });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.status, 128 + 9);
}

// The computation that shows a wait window runs in a callback nothing interrupts (a window's
// key): a click in the wait window reaches it at the window's next update all the same.
TEST(WaitWindows, AClickReachesTheComputationThatShowsThem) {
  struct Case {
    const char* name;
    std::function<hg::Handle()> update;
  };
  const std::vector<Case> cases = {
      {"progress", [] { return gn::waitbar1("Writing solid A", 10, gn::WaitStop::offered); }},
      {"message", [] { return gn::waitbar2("Updating map A", gn::WaitStop::offered); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hg::HeadlessApp app;
    const hg::Handle main = hg::figure({{"Interruptible", "off"}, {"BusyAction", "cancel"}});
    bool before = true, after = false;
    hg::set(main, "KeyPressFcn", [&] {
      const hg::Handle w = c.update();
      before = gn::stopasked(w);
      app.post([&app, w] { app.click(w); });
      c.update();
      after = gn::stopasked(w);
      hg::delete_object(w);
    });
    app.key(main, 'a');
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
  }
}

TEST(ProgressWindow, WidthFromTheFirstMessage) {
  hg::HeadlessApp app;
  struct Case {
    std::size_t n;
    double width;
  };
  for (const Case& c : {Case{19, 200}, {25, 260}}) {  // 152 and 200 pixels of text
    const hg::Handle w = gn::waitbar1(chars(c.n), 10);
    EXPECT_DOUBLE_EQ(hg::pixel_position(w)[2], c.width) << c.n;
    gn::waitbar1(chars(60), 20);  // later messages keep the width
    EXPECT_DOUBLE_EQ(hg::pixel_position(w)[2], c.width) << c.n;
    hg::delete_object(w);
  }
}

TEST(MessageWindow, FollowsEveryMessageAndIgnoresWhatOffersNoStop) {
  hg::HeadlessApp app;
  const hg::Handle w = gn::waitbar2("Loading");
  EXPECT_EQ(hg::get_string(w, "Tag"), "WaitBar2");
  EXPECT_DOUBLE_EQ(hg::pixel_position(w)[2], 200);
  EXPECT_EQ(gn::waitbar2(chars(25)), w);
  const hg::Rect r = hg::pixel_position(w);
  EXPECT_DOUBLE_EQ(r[2], 260);
  const rt::Value s = hg::get(hg::kRoot, "ScreenSize");
  EXPECT_DOUBLE_EQ(r[0], s[2] / 2 - 130);
  EXPECT_EQ(hg::get_string(item(w, "texte"), "String"), chars(25));
  app.close(w);
  app.click(w);
  EXPECT_TRUE(hg::ishandle(w));
  EXPECT_FALSE(hg::isappdata(w, "Stop"));
  EXPECT_FALSE(gn::stopasked(w));
  gn::waitbar2("Updating", gn::WaitStop::offered);
  app.click(w);  // a click asks to stop where the window says so
  EXPECT_EQ(gn::getappdata1(w, "Stop"), rt::Value(1.0));
}

// The scoped message window shows each message and is gone when its scope ends, also by an
// error.
TEST(MessageWindow, AScopedOneClosesWhenItsScopeEndsEvenByAnError) {
  hg::HeadlessApp app;
  hg::Handle w = 0;
  try {
    gn::ScopedWaitWindow wait("Changing meshes offset");
    w = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).at(0);
    wait.say("Changing offset for mesh A");
    EXPECT_EQ(hg::get_string(item(w, "texte"), "String"), "Changing offset for mesh A");
    throw std::runtime_error("a mesh could not be made");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(hg::ishandle(w));
}

}  // namespace
