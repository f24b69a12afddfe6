// The skyline editor opened from the real main window: drags of the points, the outline
// written to the window and drawn on the sun chart, and the save status.
#include "settings/skylineeditor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "settings/skyline.hpp"

namespace {

// editor(), chart() and points() apply inside the steps given to edit(), while the editor is open;
// skyline() and drawn() read the main window and also work after it has closed.
struct SkylineEditor : gn::testing::CommandsTest {
  hg::Handle editor() const { return app.byTag("EditSkyline"); }
  hg::Handle chart() const { return hg::getappdata(editor(), "axes").scalar(); }
  // The points of the editor, in skyline order.
  std::vector<std::array<double, 2>> points() const {
    // allchild gives the newest dot first, so inserting at the front restores skyline order.
    std::vector<std::array<double, 2>> out;
    for (const hg::Handle h : hg::allchild(chart()))
      if (hg::get_string(h, "Tag") == "point")
        out.insert(out.begin(), {hg::get(h, "XData")[0], hg::get(h, "YData")[0]});
    return out;
  }
  // The matrix column by column: all azimuths, then all elevations.
  std::vector<double> skyline() const { return key("Skyline").to_doubles(); }
  // Vertex count of the skyline patch on the sun chart, which is 0 when no polygon is drawn.
  std::size_t drawn() const {
    return hg::get(hg::getappdata(fig, "handles").field("maskSL").scalar(), "Vertices").rows();
  }
  // Opens the editor through the sun chart's menu entry and runs `steps` in it.
  void edit(std::function<void()> steps) {
    // NAN is no valid handle, so the assertion below fails if no menu entry is found.
    hg::Handle entry = NAN;
    for (const hg::Handle m : hg::findall(fig, {{"Tag", rt::Value("skyline")}}))
      if (hg::type_of(m) == "uimenu") entry = m;
    ASSERT_TRUE(hg::ishandle(entry)) << "the main window offers the skyline command";
    // Registered before the click, because the click does not return until the editor closes.
    // Closing it after the steps is what lets the test go on.
    app.whenWaiting([this, steps] {
      steps();
      app.close(editor());
    });
    app.click(entry);
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("EditSkyline")}}).empty());
    EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  }
};

using Points = std::vector<std::array<double, 2>>;

TEST_F(SkylineEditor, ShowsTheSkylineAndClosingUnchangedKeepsTheModelSaved) {
  edit([this] {
    EXPECT_EQ(hg::get_string(editor(), "Name"), "Skyline");
    EXPECT_EQ(points(), (Points{{0, 20}, {90, 50}, {180, 35}, {270, 60}, {360, 20}}));
    EXPECT_EQ(hg::findall(chart(), {{"Tag", rt::Value("line")}}).size(), 4u);
    app.key(editor(), 'x');  // keys change nothing
    // A release without a move rewrites the same outline and draws it.
    app.drag(chart(), {{90, 50, 10}, {90, 50, 10}});
  });
  EXPECT_FALSE(modified());
  // Four segments of 90 degrees give 91 points each, and the horizon adds 361: 4 * 91 + 361 = 725.
  EXPECT_EQ(drawn(), 725u);
}

TEST_F(SkylineEditor, DragsKeepTheEndsAtNorthAndWithinTheChart) {
  struct Case {
    const char* what;
    std::array<double, 3> from, to;
    Points after;
  };
  // The cases build on one another in the same main window: the second grabs the last point at
  // elevation 40, where the first case left it.
  const Case cases[] = {
      {"first point",
       {0, 20, 10},
       {200, 40, 10},
       {{0, 40}, {90, 50}, {180, 35}, {270, 60}, {360, 40}}},
      {"last point below the chart",
       {360, 40, 10},
       {300, -30, 10},
       {{0, 0}, {90, 50}, {180, 35}, {270, 60}, {360, 0}}},
      {"middle point beyond the right edge and the top",
       {180, 35, 10},
       {400, 95, 10},
       {{0, 0}, {90, 50}, {360, 85}, {270, 60}, {360, 0}}},
  };
  for (const Case& c : cases) {
    // Clears the modified state left by the previous case, so that the check below depends on this
    // drag alone.
    saved();
    edit([&] {
      app.drag(chart(), {c.from, c.to});
      EXPECT_EQ(points(), c.after) << c.what;
      // The segments at both ends follow.
      std::vector<hg::Handle> lines = hg::findall(chart(), {{"Tag", rt::Value("line")}});
      // findall lists the newest line first, so back() is the first segment and front() the last
      // one.
      EXPECT_EQ(hg::get(lines.back(), "YData")[0], c.after.front()[1]) << c.what;
      EXPECT_EQ(hg::get(lines.front(), "YData")[1], c.after.back()[1]) << c.what;
    });
    // Laid out as skyline() returns it, with the azimuth column before the elevation column.
    std::vector<double> expected;
    for (int j = 0; j < 2; ++j)
      for (const auto& p : c.after) expected.push_back(p[static_cast<std::size_t>(j)]);
    EXPECT_EQ(skyline(), expected) << c.what;
    EXPECT_TRUE(modified()) << c.what;
  }
  // More than the 361 horizon points means that the outline itself was drawn. The step back from
  // 360 to 270 adds none, but the other three segments do.
  EXPECT_GT(drawn(), 361u);
}

TEST_F(SkylineEditor, OnlyAPlainLeftPressDrags) {
  hg::Modifiers shift;
  shift.shift = true;
  for (const auto& [button, mods] :
       {std::pair{hg::Button::Right, hg::Modifiers{}}, std::pair{hg::Button::Left, shift}}) {
    edit([&] {
      app.drag(chart(), {{90, 50, 10}, {120, 10, 10}}, button, mods);
      // An accepted drag would have moved this point to (120, 10).
      EXPECT_EQ(points()[1], (std::array<double, 2>{90, 50}));
    });
  }
  EXPECT_FALSE(modified());
}

TEST_F(SkylineEditor, ASkylineFromAFileOfOnePointOpensAndDrawsNothing) {
  // Written straight to the app data, as a one-row table of azimuth and elevation.
  hg::setappdata(fig, "Skyline", rt::Value::matrix(1, 2, {0, 20}));
  edit([this] {
    EXPECT_EQ(points(), (Points{{0, 20}}));
    app.drag(chart(), {{0, 20, 10}, {100, 30, 10}});
    EXPECT_EQ(points(), (Points{{0, 20}}));
  });
  // With one point, not even the 361 horizon vertices may remain.
  gn::updateskyline(fig);
  EXPECT_EQ(drawn(), 0u);
}

}  // namespace
