/*
 * Checks the path from callback text to registered function: the parse by itself, direct runs
 * through run_command and call, and runs set off by simulated clicks and pointer motion. Most
 * tests create a headless application, register a function that records what it receives, trigger
 * it and compare the record. Names go into a table shared by the process, so the tests take out
 * what they registered before they end.
 */
#include "platform/graphics/callback.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using hg::Handle;

// Records the calls a dispatcher receives, with the callback object and figure at the time.
struct Recorder {
  // The handles are copied while the function runs, since gcbo() is NaN again once the callback
  // has ended.
  struct Call {
    std::vector<rt::Value> args;
    Handle gcbo;
    Handle gcbf;
  };
  std::vector<Call> calls;
  void install(const std::string& name, int declared) {
    // The registered function holds `this`, so the recorder must stay alive and in place for as
    // long as the name is registered.
    hg::register_dispatcher(name, declared, [this](const std::vector<rt::Value>& args) {
      calls.push_back({args, hg::gcbo(), hg::gcbf()});
      return rt::Value();
    });
  }
};

// One motion and one click must give exactly two calls in that order. The motion callback belongs
// to the figure, so gcbo and gcbf are the same there; for the click gcbo is the line and gcbf the
// figure around it.
TEST(Router, RunsTheActionOnTheRegisteredDispatcherWithGcboAndGcbf) {
  hg::HeadlessApp app;
  Recorder rec;
  rec.install("gnomara", 2);
  const Handle fig = hg::figure();
  const Handle ax =
      hg::axes(fig, {{"Units", "pixels"}, {"Position", rt::Value::row({0, 0, 400, 400})}});
  const Handle sun = hg::line(ax, {{"XData", 0.5},
                                   {"YData", 0.5},
                                   {"Marker", "o"},
                                   {"ButtonDownFcn", "gnomara('preparemoveSUN')"}});
  hg::set(fig, "WindowButtonMotionFcn", "gnomara('moveSUN')");
  hg::motion(fig, 100, 100);
  app.click(sun);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].args.size(), 1u);
  EXPECT_EQ(rec.calls[0].args[0].str(), "moveSUN");
  EXPECT_EQ(rec.calls[0].gcbo, fig);
  EXPECT_EQ(rec.calls[0].gcbf, fig);
  EXPECT_EQ(rec.calls[1].args[0].str(), "preparemoveSUN");
  EXPECT_EQ(rec.calls[1].gcbo, sun);
  EXPECT_EQ(rec.calls[1].gcbf, fig);
  // Outside callbacks there is no callback object.
  EXPECT_TRUE(std::isnan(hg::gcbo()));
  EXPECT_TRUE(app.errors().empty());
  hg::unregister_dispatcher("gnomara");
}

// Passes three arguments to a function declared with one, first directly, where the exception
// reaches the caller, then through a button, where it must not escape the click.
TEST(Router, TooManyArgumentsRaiseTheRunTimeErrorText) {
  hg::HeadlessApp app;
  Recorder rec;
  rec.install("towns", 1);
  const std::string expected = rt::too_many_arguments_message("towns", 1);
  // The text is spelled out once here, because the later checks compare against the same helper
  // and would not notice a change in its wording.
  EXPECT_EQ(expected,
            "Run-time Error: File: towns Line: 1 Column: 1 The function \"towns\" was called "
            "with more than the declared number of inputs (1).");
  try {
    hg::run_command("towns('set', 'a', 3)");
    FAIL() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  // The count is checked before the function is entered, so nothing was recorded.
  EXPECT_TRUE(rec.calls.empty());
  // Through an event the error ends the callback and reaches the error sink.
  const Handle fig = hg::figure();
  const Handle b = hg::uicontrol(fig, {{"Callback", "towns('set', 'a', 3)"}});
  app.click(b);
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_EQ(app.errors()[0], expected);
  // The line a dispatcher declares goes into the message.
  hg::register_dispatcher(
      "stl/InitSTL", 1, [](const std::vector<rt::Value>&) { return rt::Value(); }, 72);
  EXPECT_THROW(
      {
        try {
          hg::call("stl/InitSTL", {rt::Value(1.0), rt::Value(2.0)});
        } catch (const rt::RuntimeError& e) {
          EXPECT_EQ(std::string(e.what()),
                    rt::too_many_arguments_message("stl/InitSTL", 1, rt::ArgKind::Inputs, 72));
          // Thrown again after the text is compared, so that EXPECT_THROW still sees the error; if
          // nothing were thrown, the outer check would fail.
          throw;
        }
      },
      rt::RuntimeError);
  hg::unregister_dispatcher("towns");
  hg::unregister_dispatcher("stl/InitSTL");
}

TEST(Router, CommandForms) {
  struct Case {
    const char* text;
    bool ok;
    bool drawnow;
    const char* name;
    std::vector<rt::Value> args;
  };
  // The rejected texts break off at different places: "f(1+2)" reads 1 and then finds neither a
  // comma nor a bracket, "x = 3" leaves text after the name, and the setappdata line gets past
  // gcbf and 'temp' but stops at the nested get call.
  const Case cases[] = {
      {"gnomara", true, false, "gnomara", {}},
      {"gnomara('Set')", true, false, "gnomara", {rt::Value("Set")}},
      {" stl( 'set2' ) ; ", true, false, "stl", {rt::Value("set2")}},
      {"drawnow;gnomara('endmoveSUN')", true, true, "gnomara", {rt::Value("endmoveSUN")}},
      {"f('it''s', -2.5e3, 7)",
       true,
       false,
       "f",
       {rt::Value("it's"), rt::Value(-2500.0), rt::Value(7.0)}},
      {"f()", true, false, "f", {}},
      {"f('')", true, false, "f", {rt::Value("")}},
      {"setappdata(gcbf,'temp',get(gcbo,'string'))", false, false, "", {}},
      {"f('a');g('b')", false, false, "", {}},
      {"f('a'", false, false, "", {}},
      {"f('a)", false, false, "", {}},
      {"f(1+2)", false, false, "", {}},
      {"x = 3", false, false, "", {}},
      {"!rm -rf /", false, false, "", {}},
      {"f(.)", false, false, "", {}},
  };
  for (const Case& c : cases) {
    hg::ParsedCommand p;
    EXPECT_EQ(hg::parse_command(c.text, p), c.ok) << c.text;
    // A failed parse may leave a partly filled result, so only its return value is compared.
    if (!c.ok) continue;
    EXPECT_EQ(p.drawnow, c.drawnow) << c.text;
    EXPECT_EQ(p.name, c.name) << c.text;
    ASSERT_EQ(p.args.size(), c.args.size()) << c.text;
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(p.args[i], c.args[i]) << c.text;
  }
}

// Two different refusals: the first text fails in the parse, so even its valid f('a') part is not
// run, while the second parses well and fails at the lookup of the name.
TEST(Router, ACommandThatIsNotACallRunsNothing) {
  hg::HeadlessApp app;
  Recorder rec;
  rec.install("f", 3);
  EXPECT_THROW(hg::run_command("f('a');f('b')"), rt::RuntimeError);
  EXPECT_THROW(hg::run_command("nosuchfunction('a')"), rt::RuntimeError);
  EXPECT_TRUE(rec.calls.empty());
  hg::unregister_dispatcher("f");
}

TEST(Router, DrawnowPrefixDeliversPendingEventsFirst) {
  hg::HeadlessApp app;
  std::vector<std::string> order;
  hg::register_dispatcher("f", 1, [&](const std::vector<rt::Value>& a) {
    order.push_back(a[0].str());
    return rt::Value();
  });
  // Only queued at this point. It runs when the drawnow prefix delivers events, which puts
  // "pending" ahead of "end".
  app.post([&] { order.push_back("pending"); });
  hg::run_command("drawnow;f('end')");
  EXPECT_EQ(order, (std::vector<std::string>{"pending", "end"}));
  hg::unregister_dispatcher("f");
}

// Command text reads back as it was set, whatever the letter case of the property name, and a
// closure reads back as its label. An empty string clears the callback, and a number is refused.
TEST(Router, CallbackValuesReadBack) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  EXPECT_EQ(hg::get_string(fig, "CloseRequestFcn"), "closereq");
  EXPECT_TRUE(hg::get(fig, "WindowButtonMotionFcn").isempty());
  hg::set(fig, "WindowButtonMotionFcn", "gnomara('PointerPosition')");
  EXPECT_EQ(hg::get_string(fig, "windowbuttonmotionfcn"), "gnomara('PointerPosition')");
  hg::set(fig, "WindowButtonMotionFcn", "");
  EXPECT_TRUE(hg::get_callback(fig, "WindowButtonMotionFcn").empty());
  hg::set(fig, "WindowButtonUpFcn", hg::Callback([] {}, "endDrag"));
  EXPECT_EQ(hg::get_string(fig, "WindowButtonUpFcn"), "endDrag");
  EXPECT_TRUE(hg::get_callback(fig, "WindowButtonUpFcn").is_closure());
  EXPECT_THROW(hg::set(fig, "WindowButtonUpFcn", 3.0), rt::RuntimeError);
}

}  // namespace

namespace {

TEST(Router, DialogCommandsNameTheirWindowWithHandleFunctions) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ok = hg::uicontrol(fig, {{"Style", "pushbutton"}, {"Callback", "uiresume(gcbf)"}});
  // Arranged before uiwait because that call blocks; the click has to come from inside the wait.
  // gcbf then names the figure that holds the button, the one being waited on.
  app.whenWaiting([&] { app.click(ok); });
  hg::uiwait(fig);  // returns only when the button's command resumed this figure
  EXPECT_TRUE(hg::ishandle(fig));

  // The command deletes the figure that contains the clicked button, so the click must cope with
  // its own target disappearing during the callback.
  const Handle close = hg::uicontrol(fig, {{"Style", "pushbutton"}, {"Callback", "delete(gcf)"}});
  app.click(close);
  EXPECT_FALSE(hg::ishandle(fig));
  // A handle function is a whole word: "gcfx" is no argument.
  EXPECT_THROW(hg::run_command("delete(gcfx)"), rt::RuntimeError);
}

}  // namespace
