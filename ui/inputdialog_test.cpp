/*
 * Runs the dialog on a headless window system and plays the user from handlers. As inputdialog
 * returns only after an answer, each test queues its handler first, and the handler checks the
 * open window and then answers or closes it. Sizes rest on a fake text measure, which makes the
 * expected points exact. Several tests end by checking that no figure is left, which covers the
 * clean-up after answers as well as after errors.
 */
#include "ui/inputdialog.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

std::vector<hg::Handle> all_figures() {
  return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
}

// The dialog leaves its controls in normalized units and itself in pixels, so the units are
// switched for the reading and then put back to leave the window unchanged.
rt::Value points(hg::Handle h) {
  const std::string units = hg::get_string(h, "Units");
  hg::set(h, "Units", "points");
  const rt::Value p = hg::get(h, "Position");
  hg::set(h, "Units", units);
  return p;
}

struct InputDialog : ::testing::Test {
  hg::HeadlessApp app;
  static rt::Value cells(const std::vector<std::string>& v) { return rt::Value::cellstr(v); }
};

TEST_F(InputDialog, OnePromptLayoutAndOK) {
  app.whenWaiting([&] {
    const hg::Handle fig = all_figures().front();
    const rt::Value p = points(fig);
    // The text width of 290 plus a margin of 5 on both sides. The buttons follow from it: 300 - 2
    // * 55 = 190 and 300 - 55 = 245.
    EXPECT_NEAR(p[2], 300, 1e-9);
    EXPECT_NEAR(p[3], 39 + 2 * 10, 1e-9);  // T = 10 points with the fake measure
    EXPECT_NEAR(points(app.byTag("OK"))[0], 190, 1e-9);
    EXPECT_NEAR(points(app.byTag("Cancel"))[0], 245, 1e-9);
    EXPECT_EQ(hg::get_string(app.byTag("Edit1"), "String"), "12");
    app.click(app.byTag("OK"));
  });
  const rt::Value a =
      gn::inputdialog(cells({"Altitude (m):"}), "Site", rt::Value(1.0), cells({"12"}));
  ASSERT_EQ(a.numel(), 1u);
  EXPECT_EQ(a.cell_at(0).str(), "12");
  EXPECT_TRUE(all_figures().empty());
}

TEST_F(InputDialog, TypedValuesInPromptOrder) {
  app.whenWaiting([&] {
    // The second box is filled before the first, so the answer's order must come from the prompts
    // and not from the typing.
    hg::set(app.byTag("Edit2"), "String", "1.5");
    app.typeInto(app.byTag("Edit1"), "10");  // Return in a box does not answer
    EXPECT_EQ(all_figures().size(), 1u);
    app.click(app.byTag("OK"));
  });
  const rt::Value a = gn::inputdialog(cells({"x", "y"}), "Grid", rt::Value(1.0), cells({"", ""}));
  EXPECT_EQ(a, cells({"10", "1.5"}));
}

// Any key of the window cancels, Escape typed in the field too.
TEST_F(InputDialog, CancelKeyAndCloseGiveNothing) {
  const std::vector<std::function<void()>> ways = {[&] { app.click(app.byTag("Cancel")); },
                                                   [&] { app.key(all_figures().front(), 'q'); },
                                                   [&] { app.key(app.byTag("Edit1"), 27); },
                                                   [&] { app.close(all_figures().front()); }};
  // Each way gets a fresh dialog with a default text, so an empty result shows that the default is
  // not returned on a cancel.
  for (const auto& way : ways) {
    app.whenWaiting(way);
    const rt::Value a = gn::inputdialog(cells({"Name:"}), "View", rt::Value(1.0), cells({"v1"}));
    EXPECT_TRUE(a.isempty());
    EXPECT_TRUE(all_figures().empty());
  }
}

// An answer given while the shown dialog is still being placed (its drawing runs what
// waits) stands: the dialog does not wait for a second one.
TEST_F(InputDialog, AnswerGivenAsItOpensStands) {
  // Posted before the dialog exists, so it runs at the first drawing that handles events, when
  // UserData is filled before the wait would begin.
  app.post([&] {
    app.typeInto(app.byTag("Edit1"), "7");
    app.click(app.byTag("OK"));
  });
  const rt::Value a = gn::inputdialog(cells({"Year:"}), "Set current year", rt::Value(1.0), cells({""}));
  EXPECT_EQ(a, cells({"7"}));
  EXPECT_TRUE(all_figures().empty());
}

TEST_F(InputDialog, ArgumentErrors) {
  EXPECT_THROW(
      {
        try {
          // Three prompts with a column of two numbers fit none of the accepted shapes.
          gn::inputdialog(cells({"a", "b", "c"}), "t", rt::Value::column({2, 3}));
        } catch (const rt::RuntimeError& e) {
          EXPECT_STREQ(e.what(), "NumLines size is incorrect.");
          // Thrown on so that EXPECT_THROW sees it too; the inner handler is there only to check
          // the text.
          throw;
        }
      },
      rt::RuntimeError);
  EXPECT_TRUE(all_figures().empty());
  EXPECT_THROW(gn::inputdialog(cells({"a"}), "t", rt::Value(1.0), rt::Value("x")),
               rt::RuntimeError);
  rt::Value defaults = cells({"a", "b"});
  // A number among the defaults is found only after the figure has been created, so the check for
  // leftover figures below tests the deletion on the error path.
  defaults.set_cell(1, rt::Value(2.0));
  try {
    gn::inputdialog(cells({"a", "b"}), "t", rt::Value(1.0), defaults);
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(), "Default answers must be strings in INPUTDLG.");
  }
  EXPECT_TRUE(all_figures().empty());
}

TEST_F(InputDialog, WidthColumnSizesTheBoxes) {
  app.whenWaiting([&] {
    // Ten characters of 0.6 * 8 points each make 48.
    const double ten_x = 10 * 0.6 * 8;  // points, fake measure
    for (const char* tag : {"Edit1", "Edit2", "Edit3"})
      EXPECT_NEAR(points(app.byTag(tag))[2], ten_x, 1e-9) << tag;
    // 48 + 10 = 58 is less than the two buttons need, so 115 is expected.
    EXPECT_NEAR(points(all_figures().front())[2], std::max(ten_x + 10, 115.0), 1e-9);
    app.click(app.byTag("Cancel"));
  });
  // One row [lines width] serves all three prompts.
  gn::inputdialog(cells({"a", "b", "c"}), "t", rt::Value::row({1, 10}));
}

TEST_F(InputDialog, PlacementIsRememberedForTheSameWindow) {
  const auto window_at = [](double x, double y) {
    return hg::figure(
        {{"Visible", "off"}, {"Units", "pixels"}, {"Position", rt::Value::row({x, y, 300, 200})}});
  };
  const hg::Handle caller = window_at(100, 100), other = window_at(900, 500);
  std::vector<std::pair<double, double>> centres;
  // Callback of both buttons: it opens a dialog, notes its centre in pixels and cancels it.
  // Running as a callback matters, because the dialog takes its calling window from there.
  auto ask = [&] {
    app.whenWaiting([&] {
      const hg::Rect r = hg::pixel_position(all_figures().front());
      centres.emplace_back(r[0] + r[2] / 2, r[1] + r[3] / 2);
      app.click(app.byTag("Cancel"));
    });
    gn::inputdialog(cells({"Year:"}), "Time", rt::Value(1.0), cells({"2026"}));
  };
  const hg::Handle b1 = hg::uicontrol(caller, {{"Callback", hg::Callback(ask, "ask")}});
  const hg::Handle b2 = hg::uicontrol(other, {{"Callback", hg::Callback(ask, "ask")}});
  app.click(b1);
  // Moves the button 300 pixels right and 200 up, so a dialog that followed the pointer would miss
  // the first centre.
  hg::set(caller, "Position", rt::Value::row({400, 300, 300, 200}));
  app.click(b1);  // the pointer moved with the window, the dialog opens where the first did
  app.click(b2);  // another window: the dialog follows the pointer
  ASSERT_EQ(centres.size(), 3u);
  EXPECT_NEAR(centres[1].first, centres[0].first, 1e-9);
  EXPECT_NEAR(centres[1].second, centres[0].second, 1e-9);
  // The second window lies 800 pixels to the right of the first one's old place, well beyond the
  // 300 asked for here.
  EXPECT_GT(centres[2].first, centres[0].first + 300);
  // The last dialog has replaced the recorded window, so a further one from the first window would
  // follow the pointer again.
  EXPECT_EQ(hg::getappdata(hg::kRoot, "InputDialogCallingFigureHandle"), rt::Value(other));
}

TEST_F(InputDialog, EnterCharacter) {
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(all_figures().front(), "Name"), "Keyboard");
    // Two characters on purpose: the answer is not cut to one.
    hg::set(app.byTag("Edit1"), "String", "ab");
    app.click(app.byTag("OK"));
  });
  EXPECT_EQ(gn::entercharacter(), "ab");
  // The same call again, now cancelled, must give an empty text rather than fail on the missing
  // cell.
  app.whenWaiting([&] { app.click(app.byTag("Cancel")); });
  EXPECT_EQ(gn::entercharacter(), "");
}

}  // namespace
