// The headless fixture drives windows as a user would and leaves nothing behind for the next
// test: hit-tested presses and drags in axes, multiple choices in a list, expected errors,
// scripted dialogs and toolkit services, the callback router as it was.
#include "platform/graphics/testing/headless_app.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using rt::Value;

// A 2-D axes over [0 10] x [0 10] with two squares side by side.
struct Scene {
  // Members initialise in this order, and each needs the ones before it: the axes goes into the
  // figure, and square() puts its patches into the axes.
  hg::Handle fig = hg::figure({{"Position", Value::row({100, 100, 400, 400})}});
  // Ten data units over 400 pixels make 40 pixels a unit, so a tolerance of 0.05 in the tests is
  // two pixels.
  hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                 {"Position", Value::row({1, 1, 400, 400})},
                                 {"XLim", Value::row({0, 10})},
                                 {"YLim", Value::row({0, 10})}});
  hg::Handle left = square(1);
  hg::Handle right = square(6);

  // A square 3 units wide from x0, at heights 1 to 4. The two calls cover x 1 to 4 and x 6 to 9,
  // which leaves bare axes between them and above y = 4.
  hg::Handle square(double x0) {
    return hg::patch(ax, {{"XData", Value::column({x0, x0 + 3, x0 + 3, x0})},
                          {"YData", Value::column({1, 1, 4, 4})}});
  }
};

TEST(HeadlessFixture, PressAtADataPointHitsWhatIsThere) {
  // The fixture comes before the scene because Scene's initialisers make their objects in the
  // fresh model it provides.
  hg::HeadlessApp app;
  Scene s;
  struct Case {
    double x, y;
    hg::Handle Scene::*expected;
  };
  // The first two points lie inside the left and right squares; (5, 8) is between them and above
  // both, so only the axes is there to hit.
  for (const Case& c :
       {Case{2.5, 2.5, &Scene::left}, {7.5, 2.5, &Scene::right}, {5, 8, &Scene::ax}}) {
    app.clickAt(s.ax, c.x, c.y);
    EXPECT_EQ(hg::get_double(s.fig, "CurrentObject"), s.*c.expected) << c.x << " " << c.y;
    // The values are stored by column with the two ends of the pick line as rows, so index 0 is x
    // and index 2 is y of the first end.
    const Value cp = hg::get(s.ax, "CurrentPoint");
    EXPECT_NEAR(cp[0], c.x, 0.05);
    EXPECT_NEAR(cp[2], c.y, 0.05);
  }
  // The point still lies inside the left square, but a patch with HitTest off lets the press
  // through to the axes behind it.
  hg::set(s.left, "HitTest", "off");
  app.pressAt(s.ax, 2.5, 2.5);
  EXPECT_EQ(hg::get_double(s.fig, "CurrentObject"), s.ax);
}

TEST(HeadlessFixture, DragRunsPressMotionsAndReleaseInOrder) {
  hg::HeadlessApp app;
  Scene s;
  std::vector<std::string> seen;
  auto where = [&](const char* what) {
    const Value cp = hg::get(s.ax, "CurrentPoint");
    // Rounding to whole units absorbs the pixel error, so the records compare as exact strings.
    seen.push_back(std::string(what) + " " + std::to_string(int(std::lround(cp[0]))) + "," +
                   std::to_string(int(std::lround(cp[2]))));
  };
  // Set on the square and not the figure, so "down" appears only if the press at (7, 2) really
  // hits it.
  hg::set(s.right, "ButtonDownFcn", [&] { where("down"); });
  hg::set(s.fig, {{"WindowButtonMotionFcn", [&] { where("move"); }},
                  {"WindowButtonUpFcn", [&] { where("up"); }}});
  // The last point, (9, 5), is above the square, yet it yields both a motion and the release,
  // since the figure's callbacks take those.
  app.drag(s.ax, {{7, 2, 0}, {8, 3, 0}, {9, 5, 0}});
  EXPECT_EQ(seen, (std::vector<std::string>{"down 7,2", "move 8,3", "move 9,5", "up 9,5"}));
}

// A click on a list runs its action on the rows it shows chosen, with the kind of the press,
// as a click in a window does.
TEST(HeadlessFixture, AClickOnAListKeepsTheKindOfItsPress) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  const hg::Handle list = hg::uicontrol(
      fig, {{"Style", "listbox"}, {"String", Value::cellstr({"a", "b", "c"})}, {"Value", 2}});
  std::vector<std::string> seen;
  hg::set(list, "Callback", [&] {
    seen.push_back(std::to_string(int(hg::get_double(list, "Value"))) + " " +
                   hg::get_string(fig, "SelectionType"));
  });
  // Row 2 stays chosen throughout, so only the recorded kind changes from click to click.
  app.click(list);
  app.click(list, hg::Button::Left, {.shift = true});
  app.click(list, hg::Button::Left, {.control = true});
  EXPECT_EQ(seen, (std::vector<std::string>{"2 normal", "2 extend", "2 alt"}));
}

TEST(HeadlessFixture, SeveralItemsChosenInAList) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  const hg::Handle list = hg::uicontrol(
      fig, {{"Style", "listbox"}, {"String", Value::cellstr({"a", "b", "c"})}, {"Max", 2}});
  Value chosen;
  hg::set(list, "Callback", [&] { chosen = hg::get(hg::gcbo(), "Value"); });
  app.select(list, std::vector<std::string>{"a", "c"});
  EXPECT_EQ(chosen, Value::row({1, 3}));
  // Choosing nothing still runs the callback; otherwise `chosen` would keep the 1 and 3 of the
  // step before.
  app.select(list, std::vector<std::string>{});
  EXPECT_EQ(chosen, Value());
  EXPECT_THROW(app.select(list, std::vector<std::string>{"z"}), std::invalid_argument);
}

TEST(HeadlessFixture, ExpectedErrorsAreTakenAndCleared) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  const hg::Handle b =
      hg::uicontrol(fig, {{"Style", "pushbutton"}, {"Callback", "nosuchwindow('go')"}});
  // The failing callback does not throw out of click(); its error lands in the fixture's list.
  app.click(b);
  const std::vector<std::string> errors = app.takeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().find("nosuchwindow"), std::string::npos) << errors.front();
  EXPECT_TRUE(app.errors().empty());
}

TEST(HeadlessFixture, DialogsAndPicturesAnswerAsScripted) {
  hg::HeadlessApp app;
  app.services().colors.push_back(std::array<double, 3>{1, 0, 0});
  // An empty answer is a cancel, for which uisetcolor gives back the colour it started from.
  app.services().colors.push_back(std::nullopt);
  EXPECT_EQ(hg::uisetcolor(Value::row({0, 0, 1}), "Line color"), Value::row({1, 0, 0}));
  EXPECT_EQ(hg::uisetcolor(Value::row({0, 0, 1}), "Line color"),
            Value::row({0, 0, 1}));  // cancelled
  EXPECT_THROW(hg::uisetcolor(Value::row({0, 0, 1}), "Again"), hg::WouldBlock);
  // The third title is listed too, because a dialog notes its title before it finds its queue
  // empty.
  EXPECT_EQ(app.services().titles, (std::vector<std::string>{"Line color", "Line color", "Again"}));
  app.services().files.push_back({"/site/a.png"});
  EXPECT_EQ(hg::uigetfile(Value("*.png"), "Select image").name, Value("a.png"));

  app.services().pictures["/site/a.png"] = {Value::zeros({2, 3, 3}, rt::ClassId::UInt8), Value()};
  EXPECT_EQ(hg::imread("/site/a.png").pixels.dims(), (rt::Dims{2, 3, 3}));
  EXPECT_THROW(hg::imread("/site/b.png"), rt::RuntimeError);
  // No renderer data was scripted, and an empty value there raises.
  EXPECT_THROW(hg::opengl_data(), rt::RuntimeError);
}

TEST(HeadlessFixture, LeavesTheRouterAndServicesAsItFoundThem) {
  // Registered before the fixture exists, so this handler, which answers 1, must be the one in
  // force again after the block.
  hg::register_dispatcher("kept", 1, [](const std::vector<Value>&) { return Value(1.0); });
  {
    hg::HeadlessApp app;
    hg::register_dispatcher("added", 1, [](const std::vector<Value>&) { return Value(); });
    hg::register_dispatcher("kept", 1, [](const std::vector<Value>&) { return Value(2.0); });
    // Removing an existing name checks that the scope restores lost entries as well as dropping
    // added ones and undoing replaced ones.
    hg::unregister_dispatcher("closereq");
  }
  EXPECT_FALSE(hg::has_dispatcher("added"));
  EXPECT_TRUE(hg::has_dispatcher("closereq"));
  EXPECT_EQ(hg::call("kept"), Value(1.0));
  // This entry was made outside the fixture, so the test removes it itself or it would stay for
  // later tests.
  hg::unregister_dispatcher("kept");
  EXPECT_THROW(hg::uisetcolor(Value::row({0, 0, 0}), "No dialogs"), rt::RuntimeError);
  EXPECT_THROW(hg::imread("/site/a.png"), rt::RuntimeError);
}

}  // namespace
