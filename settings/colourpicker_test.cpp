// The colour picker: typed components and codes, the Windows colours, undo and redo, and
// the window colour command of the real main window.
#include "settings/colourpicker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

struct ColourPicker : gn::testing::CommandsTest {
  hg::Handle target = NAN;

  void SetUp() override {
    CommandsTest::SetUp();
    const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
    target = hg::line(ax, {{"Color", rt::Value::row({0, 0, 1})}});
  }
  hg::Handle picker() const { return app.byTag("SetColorFigure"); }
  hg::Handle pc(const char* tag) const {
    return hg::getappdata(picker(), "handles").field(tag).scalar();
  }
  std::string text(const char* tag) const { return hg::get_string(pc(tag), "String"); }
  std::vector<double> colour() const { return hg::getappdata(picker(), "color").to_doubles(); }
  std::size_t history() const { return hg::getappdata(picker(), "colh").rows(); }
  bool enabled(const char* tag) const { return hg::get_string(pc(tag), "Enable") == "on"; }
  // Runs `steps` in the open picker, then closes it with its close box.
  rt::Value pick(std::function<void()> steps) {
    app.whenWaiting([this, steps] {
      steps();
      app.close(picker());
    });
    return gn::setcolor(target);
  }
};

TEST_F(ColourPicker, TypedComponentsAndCodes) {
  struct Case {
    const char* box;
    const char* typed;
    std::vector<double> colour;  // from blue (0 0 1)
    const char* shown;           // the box afterwards
    const char* hexa;
    std::size_t history;  // rows of the history afterwards
  };
  const Case cases[] = {
      {"hexa", "ff8000", {1, 128.0 / 255, 0}, "FF8000", "FF8000", 2},
      {"hexa", "FF8000", {1, 128.0 / 255, 0}, "FF8000", "FF8000", 2},
      {"hexa", "010203", {1.0 / 255, 2.0 / 255, 3.0 / 255}, "010203", "010203", 2},
      // Another length changes nothing, silently, but counts as a step.
      {"hexa", "ff800", {0, 0, 1}, "0000FF", "0000FF", 2},
      {"hexa", "#FF0000", {0, 0, 1}, "0000FF", "0000FF", 2},
      {"hexa", "gg0000", {0, 0, 1}, "0000FF", "0000FF", 2},
      {"valueR", "127.6", {127.6 / 255, 0, 1}, "128", "8000FF", 2},
      {"valueG", "300", {0, 1, 1}, "255", "00FFFF", 2},
      {"valueB", "-5", {0, 0, 0}, "0", "000000", 2},
      // Typed text is never evaluated: what is not a finite number is refused (with a message)
      // and the box shows the colour's value again.
      {"valueR", "abc", {0, 0, 1}, "0", "0000FF", 1},
      {"valueR", "Inf", {0, 0, 1}, "0", "0000FF", 1},
      {"valueR", "exit", {0, 0, 1}, "0", "0000FF", 1},
  };
  for (const Case& c : cases) {
    hg::set(target, "Color", rt::Value::row({0, 0, 1}));
    testing::internal::CaptureStdout();
    const rt::Value result = pick([&] {
      app.typeInto(pc(c.box), c.typed);
      EXPECT_EQ(text(c.box), c.shown) << c.typed;
      EXPECT_EQ(text("hexa"), c.hexa) << c.typed;
      EXPECT_EQ(history(), c.history) << c.typed;
    });
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result.numel(), 3u) << c.typed;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(result[i], c.colour[i], 1e-12) << c.typed;
    EXPECT_EQ(hg::get(target, "Color").to_doubles(), result.to_doubles()) << c.typed;
    const bool bad = std::string(c.typed) == "gg0000";
    EXPECT_EQ(console.find("Unable to undestand hexadecimal code gg0000 ...") != std::string::npos,
              bad)
        << console;
  }
}

TEST_F(ColourPicker, UndoAndRedoStayWithinTheHistory) {
  const rt::Value result = pick([&] {
    EXPECT_FALSE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));
    app.key(picker(), 'u');  // nothing to undo
    app.key(picker(), 'r');  // nothing to redo
    EXPECT_EQ(history(), 1u);
    app.typeInto(pc("hexa"), "FF0000");
    app.typeInto(pc("hexa"), "00FF00");
    EXPECT_TRUE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));
    app.key(picker(), 'u');
    app.key(picker(), 'U');
    EXPECT_EQ(colour(), (std::vector<double>{0, 0, 1}));
    EXPECT_FALSE(enabled("undo"));
    EXPECT_TRUE(enabled("redo"));
    app.key(picker(), 'u');  // at the first row: nothing
    EXPECT_EQ(hg::getappdata(picker(), "indh").scalar(), 1);
    app.click(pc("redo"));
    EXPECT_EQ(colour(), (std::vector<double>{1, 0, 0}));
    // A change after an undo drops the rows after the current one.
    app.typeInto(pc("hexa"), "FFFFFF");
    EXPECT_EQ(history(), 3u);
    EXPECT_FALSE(enabled("redo"));
    app.key(picker(), 'r');
    EXPECT_EQ(colour(), (std::vector<double>{1, 1, 1}));
    app.click(pc("undo"));
    app.click(pc("undo"));
  });
  // Undone to the first row: the initial colour comes back.
  EXPECT_EQ(result.to_doubles(), (std::vector<double>{0, 0, 1}));
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST_F(ColourPicker, WindowsColoursApplyFlagAndEscape) {
  const rt::Value result = pick([&] {
    const std::vector<hg::Handle> w = hg::findall(picker(), {{"Tag", rt::Value("windows")}});
    ASSERT_EQ(w.size(), 48u);
    // Made row by row: the newest child is colour 48 (white), the oldest colour 1.
    EXPECT_EQ(hg::get(w.back(), "BackgroundColor").to_doubles(),
              (std::vector<double>{1, 128.0 / 255, 128.0 / 255}));
    app.click(pc("apply"));  // off: the target keeps its colour
    app.click(w.back());
    EXPECT_EQ(hg::get(target, "Color").to_doubles(), (std::vector<double>{0, 0, 1}));
    app.key(picker(), ' ');  // update applies once
    EXPECT_EQ(hg::get(target, "Color").to_doubles(), colour());
    app.typeInto(pc("hexa"), "00FF00");
    EXPECT_NE(hg::get(target, "Color").to_doubles(), colour());
  });
  EXPECT_EQ(result.to_doubles(), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(hg::get(target, "Color").to_doubles(),
            (std::vector<double>{1, 128.0 / 255, 128.0 / 255}));

  app.whenWaiting([this] { app.key(picker(), 27); });
  EXPECT_EQ(gn::setcolor(target).to_doubles(), (std::vector<double>{1, 128.0 / 255, 128.0 / 255}));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("SetColorFigure")}}).empty());
}

TEST_F(ColourPicker, TargetsThatCannotBeEditedGiveNothing) {
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle patch = hg::patch(ax, {{"FaceColor", "none"}});
  struct Case {
    std::vector<hg::Handle> targets;
    const char* console;
  };
  const Case cases[] = {
      {{}, "Target object(s) do not exist ... Aborting.\n"},
      {{target, ax}, "Target objects are of different types ... Aborting.\n"},
      {{patch}, "Target objects have no color ... Aborting.\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(gn::setcolor(c.targets).isempty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
  }
}

TEST(PickerHelpers, CodesAndTable) {
  EXPECT_EQ(gn::hexcolour({1, 1, 1}), "FFFFFF");
  EXPECT_EQ(gn::hexcolour({0, 0, 0}), "000000");
  EXPECT_EQ(gn::hexcolour({1, 128.0 / 255, 0}), "FF8000");
  EXPECT_FALSE(gn::readhexcolour("12345g"));
  const rt::Matrix w = gn::pickerwindowscolors();
  ASSERT_EQ(w.rows, 48u);
  EXPECT_EQ(w(38, 0), 64);  // 64 0 64 stands twice
  EXPECT_EQ(w(46, 0), 64);
  EXPECT_EQ(w(47, 2), 255);
}

// The main window's colour command: the picker starts from the window's colour, the window
// follows every applied colour, and closing it unchanged leaves the model unmodified.
TEST_F(ColourPicker, WindowColourCommandOfTheMainWindow) {
  app.whenWaiting([this] {
    EXPECT_EQ(hg::get_string(picker(), "Name"), "Set window color");
    EXPECT_EQ(text("hexa"), "FFFFFF");
    app.close(picker());
  });
  run(item("windowcolor"));
  ASSERT_TRUE(app.errors().empty()) << app.errors().front();
  EXPECT_FALSE(modified());

  app.whenWaiting([this] {
    app.typeInto(pc("hexa"), "202020");
    // Applied at once to the window and its views.
    EXPECT_EQ(hg::get(fig, "Color").to_doubles(), colour());
    EXPECT_EQ(hg::get(pc("hexa"), "String").str(), "202020");
    app.close(picker());
  });
  run(item("windowcolor"));
  EXPECT_TRUE(modified());
  const double g = 32.0 / 255;
  EXPECT_EQ(key("BackGroundColor").to_doubles(), (std::vector<double>{g, g, g}));
  // A dark background turns the chart's texts white.
  EXPECT_EQ(hg::get(app.byTag("Nord"), "Color").to_doubles(), (std::vector<double>{1, 1, 1}));
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

}  // namespace

namespace {

// Opened from a 3D window, every applied colour goes to that window's background; opened
// outside a main or 3D window, the picker keeps its lettered buttons and calls no window.
TEST_F(ColourPicker, TheCallingWindowDecidesWhoFollows) {
  const hg::Handle win3d = hg::figure({{"Tag", "Gnomara3D"}});
  const hg::Handle ax = hg::axes(win3d);
  hg::setappdata(win3d, "axes3D", rt::Value(ax));
  const hg::Handle other = hg::figure({{"Tag", "Other"}});
  struct Case {
    hg::Handle caller;
    bool follows, icons;
  };
  for (const Case& c : {Case{win3d, true, true}, Case{other, false, false}}) {
    const hg::Handle button = hg::uicontrol(c.caller, {{"Style", "pushbutton"}});
    rt::Value result;
    hg::set(button, "Callback", hg::Callback([&] { result = gn::setcolor(ax); }, "pick"));
    app.whenWaiting([&] {
      EXPECT_EQ(text("undo"), c.icons ? "" : "<");
      app.typeInto(pc("hexa"), "102030");
      app.close(picker());
    });
    app.click(button);
    const rt::Value colour = rt::Value::row({16.0 / 255, 32.0 / 255, 48.0 / 255});
    EXPECT_EQ(result, colour);
    EXPECT_EQ(hg::get(ax, "Color"), colour);
    EXPECT_EQ(hg::getappdata(c.caller, "BackGroundColor") == colour, c.follows);
  }
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

}  // namespace
