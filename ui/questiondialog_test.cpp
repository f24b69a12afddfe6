/*
 * Drives the blocking dialog from inside its own wait. Each test first registers a function with
 * whenWaiting, then calls questiondialog; the function inspects the open window and ends the wait
 * by a click, a key or the close box, after which the returned text is checked. A function that
 * gives no answer would leave the call waiting. Expected sizes follow from the dialog's layout
 * constants and the fake text measure.
 */
#include "ui/questiondialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

// Built afresh for each test, so a picture file spoiled in one does not reach the next. The icons
// are in place before any dialog opens.
struct QuestionDialog : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::Installation install;
  QuestionDialog() { install.addDialogIcons(); }

  // Needs at least one open figure, since front() of an empty list is undefined.
  static hg::Handle dialog() {
    return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).front();
  }
  // The window's size in points.
  static std::pair<double, double> size_in_points(hg::Handle fig) {
    // Converts from pixels, because the dialog leaves its window in pixel units.
    const hg::Rect r = hg::pixel_position(fig);
    const double k = 72.0 / hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
    return {r[2] * k, r[3] * k};
  }
  hg::Handle button(const char* tag) { return app.byTag(tag); }
};

TEST_F(QuestionDialog, ShortQuestionWithTwoButtons) {
  app.whenWaiting([&] {
    const hg::Handle fig = dialog();
    const auto [w, h] = size_in_points(fig);
    // 7 + 20 + 7 below the picture, 37 for the picture and 7 above it.
    EXPECT_NEAR(h, 78, 1e-9);
    // 7 + 36 + 7 before the message, its least width of 104 and 7 after it; a longer text may only
    // widen this.
    EXPECT_GE(w, 161 - 1e-9);
    EXPECT_EQ(hg::get_string(fig, "WindowStyle"), "modal");
    EXPECT_EQ(hg::get_string(fig, "Name"), "Delete");
    EXPECT_EQ(hg::get_string(button("Btn1"), "FontWeight"), "bold");
    EXPECT_EQ(hg::get_string(button("Btn2"), "FontWeight"), "normal");
    // Two buttons of 40 points, 7 apart, centred.
    hg::set(button("Btn1"), "Units", "points");
    hg::set(button("Btn2"), "Units", "points");
    const rt::Value p1 = hg::get(button("Btn1"), "Position"),
                    p2 = hg::get(button("Btn2"), "Position");
    EXPECT_NEAR(p1[2], 40, 1e-9);
    // The right edge of the first button to the left edge of the second.
    EXPECT_NEAR(p2[0] - (p1[0] + p1[2]), 7, 1e-9);
    app.key(fig, 13);
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Delete it?"), "Delete", {"Yes", "No"}, "Yes"), "Yes");
}

TEST_F(QuestionDialog, AnswersByButtonSpaceAndCloseBox) {
  // Without a button list the third button is "Cancel".
  app.whenWaiting([&] { app.click(button("Btn3")); });
  EXPECT_EQ(gn::questiondialog(rt::Value("Save first?")), "Cancel");
  // The default here is the second button, so Space is seen to give the default and not simply the
  // first.
  app.whenWaiting([&] { app.key(dialog(), 32); });
  EXPECT_EQ(gn::questiondialog(rt::Value("Save first?"), "Save", {"Yes", "No", "Cancel"}, "No"),
            "No");
  app.whenWaiting([&] {
    app.key(dialog(), 27);  // Escape and letters do nothing
    app.key(dialog(), 'y');
    EXPECT_EQ(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).size(), 1u);
    app.close(dialog());
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Save first?")), "");
  // None of the three dialogs leaves its window behind.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());
}

// The default "yes" differs from "Yes" only in case, and the match is exact.
TEST_F(QuestionDialog, DefaultMatchingNoButtonLeavesOnlyTheButtons) {
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(button("Btn1"), "FontWeight"), "normal");
    app.key(dialog(), 13);  // nothing but the warning
    EXPECT_EQ(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).size(), 1u);
    // The click ends the wait, which Return did not.
    app.click(button("Btn2"));
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Go on?"), "t", {"Yes", "No"}, "yes"), "No");
}

TEST_F(QuestionDialog, EachDialogKeepsItsOwnDefault) {
  // A dialog opened while another waits must not change what Return means in the first. The
  // first is modal: only a control of its own can open the second.
  std::string inner;
  app.whenWaiting([&] {
    const hg::Handle outer = dialog();
    const hg::Handle opener = hg::uicontrol(
        outer, {{"Callback",
                 hg::Callback(
                     [&] {
                       app.whenWaiting([&] { app.click(app.byTag("Btn1")); });
                       // "none" is neither "A" nor "B", so this dialog marks its default as not
                       // valid. Were that mark shared, the Return sent to the outer dialog
                       // afterwards would only warn and not answer it.
                       inner = gn::questiondialog(rt::Value("Inner?"), "inner", {"A", "B"}, "none");
                     },
                     "open inner")}});
    app.click(opener);
    // Sent once the inner dialog is closed, as the click above runs it to its end.
    app.key(outer, 13);
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Outer?"), "outer", {"Close", "Keep"}, "Keep"), "Keep");
  EXPECT_EQ(inner, "A");
}

TEST_F(QuestionDialog, LongQuestionSetsTheHeightAndThePictureFollows) {
  std::vector<std::string> lines(6, "A line of the question");
  app.whenWaiting([&] {
    const hg::Handle fig = dialog();
    // The message is 62 points high, more than the picture's 37, so here the message sets the
    // height and the picture is centred: 34 + 12.5 = 46.5.
    const auto [w, h] = size_in_points(fig);
    // Six lines of 10 points (the fake measure at 8 points) + 2, above the buttons.
    EXPECT_NEAR(h, 34 + 62 + 7, 1e-9);
    const hg::Handle pic = app.byTag("IconAxes");
    hg::set(pic, "Units", "points");
    EXPECT_NEAR(hg::get(pic, "Position")[1], 34 + (62 - 37) / 2.0, 1e-9);
    // The red part of the colour map's row 256 equals that of the window's background.
    EXPECT_EQ(hg::get(fig, "Colormap").at(255, 0), hg::get(fig, "Color")[0]);
    app.click(button("Btn1"));
  });
  EXPECT_EQ(gn::questiondialog(rt::Value::cellstr(lines), "t", {"OK"}, "OK"), "OK");
}

TEST_F(QuestionDialog, DamagedPictureFileLeavesTheQuestionAnswerable) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the dialog opens.
  std::ofstream(install.icons() / "dialogicons.mat", std::ios::binary) << "not a MAT-file";
  app.whenWaiting([&] {
    EXPECT_TRUE(hg::findall(dialog(), {{"Type", rt::Value("image")}}).empty());
    app.click(button("Btn2"));
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Keep it?"), "Keep", {"Yes", "No"}, "Yes"), "No");
}

// A picture that cannot be read leaves nothing in its place: no axes of its own (an empty one
// would lie over the question's first letters), the question where it stands beside its
// picture, and the box answerable.
TEST_F(QuestionDialog, UnreadablePictureLeavesNoAxesOverTheQuestion) {
  const std::filesystem::path file = install.icons() / "dialogicons.mat";
  const rt::Value picture = rt::Value::zeros({4, 4});
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  // The cases run in this order on one file: each replaces or removes what the one before left,
  // and the third creates it anew.
  const Case cases[] = {
      {"damaged", [&] { std::ofstream(file, std::ios::binary) << "not a MAT-file"; }},
      {"missing", [&] { std::filesystem::remove(file); }},
      {"without the picture",
       [&] {
         rt::matfile::save(file, {{"other", picture}});
       }},
      {"colour map too short",
       [&] {
         // Both names are there, but the map has only three colours.
         rt::matfile::save(
             file, {{"questIconData", picture}, {"questIconMap", rt::Value::zeros({3, 3})}});
       }},
  };
  // Where the question's text starts, points from the box's left.
  const auto question_left = [&] {
    const hg::Handle q = app.byTag("Question");
    hg::set(q, "Units", "points");
    return hg::get(q, "Position")[0];
  };
  double beside_picture = 0;
  // The reference position comes from the intact picture, so this run has to precede the first
  // spoiling.
  app.whenWaiting([&] {
    beside_picture = question_left();
    app.click(button("Btn2"));
  });
  EXPECT_EQ(gn::questiondialog(rt::Value("Keep it?"), "Keep", {"Yes", "No"}, "Yes"), "No");
  for (const Case& c : cases) {
    c.spoil();
    app.whenWaiting([&] {
      const std::vector<hg::Handle> axes = hg::findall(dialog(), {{"Type", rt::Value("axes")}});
      ASSERT_EQ(axes.size(), 1u) << c.what;
      // The one axes left is the question's own parent, not an empty one meant for the picture.
      EXPECT_EQ(hg::get(app.byTag("Question"), "Parent"), rt::Value(axes.front())) << c.what;
      EXPECT_EQ(question_left(), beside_picture) << c.what;
      app.click(button("Btn2"));
    });
    // An exception is recorded under the case's name and the remaining cases still run.
    try {
      EXPECT_EQ(gn::questiondialog(rt::Value("Keep it?"), "Keep", {"Yes", "No"}, "Yes"), "No")
          << c.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

}  // namespace
