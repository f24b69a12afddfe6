#include "ui/tempedit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/dispatchguard.hpp"

namespace {

// A window whose callbacks go through a dispatcher that runs the guard first, like the main,
// 3D, plan and sky-chart windows; its value button opens a temporary edit field.
struct TempEdit : ::testing::Test {
  hg::HeadlessApp app;
  std::vector<std::string> handled;  // actions the dispatcher carried out
  rt::Value received;                // what the value button's caller read from "temp"
  hg::Handle fig = 0, value_button = 0, other_button = 0;

  TempEdit() {
    hg::register_dispatcher("tempedittestwindow", 1, [this](const std::vector<rt::Value>& a) {
      if (gn::tempedit_guard(hg::gcbf())) return rt::Value();
      handled.push_back(a.empty() ? "" : a[0].str());
      return rt::Value();
    });
    fig = hg::figure({{"Visible", "off"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({1, 1, 300, 200})},
                      {"KeyPressFcn", "tempedittestwindow('key')"}});
    value_button =
        hg::uicontrol(fig, {{"Style", "pushbutton"},
                            {"Position", rt::Value::row({10, 20, 80, 22})},
                            {"String", "12.00"},
                            {"Callback", hg::Callback([this] { editValue(); }, "edit value")}});
    other_button = hg::uicontrol(fig, {{"Style", "pushbutton"},
                                       {"Position", rt::Value::row({100, 20, 80, 22})},
                                       {"Callback", "tempedittestwindow('apply')"}});
  }
  ~TempEdit() override { hg::unregister_dispatcher("tempedittestwindow"); }

  // The caller's side of the exchange.
  void editValue() {
    const hg::Handle h = gn::createtempeditbutton(hg::gcbo());
    hg::set(h, "String", "12.00");
    hg::waitfor(h);
    received = hg::getappdata(fig, "temp");
    hg::setappdata(fig, "temp", rt::Value());
  }
  hg::Handle field() const { return app.byTag("TempEditButton"); }
  bool fieldOpen() const {
    return !hg::findall(fig, {{"Tag", rt::Value("TempEditButton")}}).empty();
  }
};

TEST_F(TempEdit, FieldLiesOverTheButtonAndReturnHandsItsTextOver) {
  app.whenWaiting([&] {
    const hg::Handle h = field();
    EXPECT_EQ(hg::get(h, "Position"), hg::get(value_button, "Position"));
    EXPECT_EQ(hg::get_double(h, "Parent"), fig);
    app.typeInto(h, "42.5");
  });
  app.click(value_button);
  EXPECT_EQ(received, rt::Value("42.5"));
  EXPECT_FALSE(fieldOpen());
}

TEST_F(TempEdit, WhileTheFieldIsOpenTheDispatcherHandlesNothing) {
  app.whenWaiting([&] {
    app.click(other_button);
    app.key(fig, 'a');
    EXPECT_TRUE(fieldOpen());
    app.typeInto(field(), "7");
  });
  app.click(value_button);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(received, rt::Value("7"));
  app.click(other_button);  // once the field is gone the window works again
  EXPECT_EQ(handled, std::vector<std::string>{"apply"});
}

TEST_F(TempEdit, EscapeThroughTheDispatcherCancelsTheEdit) {
  app.whenWaiting([&] {
    hg::set(field(), "String", "99");  // typed but not confirmed
    app.key(fig, 27);
  });
  app.click(value_button);
  EXPECT_FALSE(fieldOpen());
  EXPECT_TRUE(received.isempty());  // the caller applies nothing
  EXPECT_EQ(hg::get_string(fig, "CurrentCharacter"), " ");
  EXPECT_TRUE(handled.empty());
}

TEST_F(TempEdit, EscapeInTheFieldItselfCancelsToo) {
  app.whenWaiting([&] {
    hg::set(field(), "String", "99");
    app.key(field(), 27);
  });
  app.click(value_button);
  EXPECT_FALSE(fieldOpen());
  EXPECT_TRUE(received.isempty());
}

// The window closed while its field is open takes the field and its text with it, and the
// callback that asked for the value ends there: nothing more of it runs on the closed window.
TEST_F(TempEdit, ClosingTheWindowEndsTheCallerThatWaitsWithoutAWord) {
  bool went_on = false;
  const auto ask = [&] {
    gn::typedvalue(fig, hg::gcbo(), "12.00");
    went_on = true;
  };
  const hg::Handle asks = hg::uicontrol(fig, {{"Style", "pushbutton"},
                                              {"Position", rt::Value::row({190, 20, 80, 22})},
                                              {"Callback", hg::Callback(ask, "typed value")}});
  app.whenWaiting([&] {
    hg::set(field(), "String", "42");  // typed but not confirmed
    app.close(fig);
  });
  app.click(asks);
  EXPECT_FALSE(hg::ishandle(fig));
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
}

TEST(DispatchGuard, WithoutAFieldTheGuardLetsEverythingThrough) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::set(fig, "CurrentCharacter", rt::Value(std::string(1, char(27))));
  EXPECT_FALSE(gn::tempedit_guard(fig));
  EXPECT_FALSE(gn::tempedit_guard(hg::Handle(NAN)));
}

}  // namespace
