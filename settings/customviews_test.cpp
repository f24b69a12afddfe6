// The custom views dialog opened from the real main window: the filter, the sorted names,
// renaming and deleting, and the save status.
#include "settings/customviews.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

using Names = std::vector<std::string>;

// Views A (plan limits only), B (a camera only), C (both), and z (both).
rt::Value views() {
  // Four rows, so column c of row r is cell r + 4 * c. Columns 1 to 4 are filled for a camera, 5
  // and 6 for plan limits.
  rt::Value v = rt::Value::cell(4, 7);
  const auto put = [&v](std::size_t r, const char* name, bool camera, bool plan) {
    v.set_cell(r, rt::Value(name));
    if (camera)
      for (std::size_t c = 1; c <= 4; ++c) v.set_cell(r + 4 * c, rt::Value::row({1, 2, 3}));
    if (plan)
      for (std::size_t c = 5; c <= 6; ++c) v.set_cell(r + 4 * c, rt::Value::row({0, 10}));
  };
  // The rows are deliberately out of order, so that the sorted list differs from the stored one.
  put(0, "z", true, true);
  put(1, "A", false, true);
  put(2, "B/3D", true, false);
  put(3, "C", true, true);
  return v;
}

struct CustomViews : gn::testing::CommandsTest {
  void SetUp() override {
    CommandsTest::SetUp();
    hg::setappdata(fig, "SavedViews", views());
    // Comes after the views are put in, so that modified() later reflects what the dialog did.
    saved();
  }
  hg::Handle dialog() const { return app.byTag("CustomViews"); }
  hg::Handle cv(const char* tag) const { return hg::getappdata(dialog(), "handles").field(tag)[0]; }
  Names listed() const { return hg::get(cv("liste"), "String").cellstr_items(); }
  std::string current() const { return hg::getappdata(dialog(), "current").str(); }
  // The names in stored order, whereas listed() gives the filtered and sorted ones on screen.
  Names names() const {
    Names out;
    const rt::Value v = key("SavedViews");
    for (std::size_t r = 0; r < v.rows(); ++r) out.push_back(v.cell_at(r).str());
    return out;
  }
  // The menu command does not return while the dialog is open, so the steps are queued before it
  // runs. Escape then closes the dialog, and the checks after run() see that it is gone.
  void viewsdialog(std::function<void()> steps) {
    app.whenWaiting([this, steps] {
      steps();
      app.key(dialog(), 27);
    });
    run(item("SelectView"));
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("CustomViews")}}).empty());
    EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  }
};

// Checks the filter first as a plain function, then through the radio buttons, of which just the
// chosen one may stay on. Filtering alone must not mark the model as modified.
TEST_F(CustomViews, FilterListsTheViewsOfEachKindSortedByCharacterCodes) {
  EXPECT_EQ(gn::listedviews(views(), 2), (Names{"A", "C", "z"}));
  EXPECT_EQ(gn::listedviews(views(), 3), (Names{"B/3D", "C", "z"}));
  EXPECT_EQ(gn::listedviews(views(), 1), (Names{"C", "z"}));
  viewsdialog([this] {
    EXPECT_EQ(hg::get_double(cv("view3D"), "Value"), 1);  // opens with the 3D filter
    EXPECT_EQ(listed(), (Names{"B/3D", "C", "z"}));
    app.click(cv("view2D"));
    EXPECT_EQ(listed(), (Names{"A", "C", "z"}));
    EXPECT_EQ(hg::get_double(cv("view3D"), "Value"), 0);
    app.click(cv("both"));
    EXPECT_EQ(listed(), (Names{"C", "z"}));
  });
  EXPECT_FALSE(modified());
}

TEST_F(CustomViews, AClickAppliesADoubleClickMakesCurrentAndRenameKeepsNamesUnique) {
  viewsdialog([this] {
    // A single click applies the view but leaves none current, so the name box stays disabled.
    app.select(cv("liste"), "C");
    EXPECT_EQ(current(), "");
    EXPECT_EQ(hg::get_string(cv("current"), "Enable"), "off");
    app.doubleClick(cv("liste"), "C");
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(hg::get_string(cv("current"), "String"), "C");
    EXPECT_EQ(hg::get_string(cv("delete"), "Enable"), "on");
    app.typeInto(cv("current"), "A");  // taken, by a view the filter hides
    EXPECT_EQ(current(), "C");
    EXPECT_EQ(hg::get_string(cv("current"), "String"), "C");
    app.typeInto(cv("current"), "Court");
    EXPECT_EQ(current(), "Court");
    // "Court" takes the place of "C" in the sorted list, and the selection follows it to row 2.
    EXPECT_EQ(listed(), (Names{"B/3D", "Court", "z"}));
    EXPECT_EQ(hg::get_double(cv("liste"), "Value"), 2);
    // Changing the filter clears the current view.
    app.click(cv("view2D"));
    EXPECT_EQ(current(), "");
    EXPECT_EQ(hg::get_string(cv("delete"), "Enable"), "off");
  });
  // The rename changes the name in its own row; the stored order stays as it was.
  EXPECT_EQ(names(), (Names{"z", "A", "B/3D", "Court"}));
  EXPECT_TRUE(modified());
}

// Deletes through two filters. Removing z, the last of A, C, z, leaves row 3 selected in a list of
// two, which tests the limit on the row. Removing C then empties the "both" list.
TEST_F(CustomViews, DeleteTheCurrentViewAndTheSelectedRowStaysInTheList) {
  viewsdialog([this] {
    app.click(cv("view2D"));
    app.doubleClick(cv("liste"), "z");
    app.click(cv("delete"));
    EXPECT_EQ(listed(), (Names{"A", "C"}));
    EXPECT_EQ(hg::get_double(cv("liste"), "Value"), 2);  // row 3 of 2 names
    app.click(cv("both"));
    app.doubleClick(cv("liste"), "C");
    app.click(cv("delete"));
    EXPECT_TRUE(listed().empty());
  });
  // The list shown was empty, yet the views with only one part are still stored.
  EXPECT_EQ(names(), (Names{"A", "B/3D"}));
  EXPECT_TRUE(modified());
}

// An empty value is not a view list, so the command returns before a dialog is made. No steps are
// queued because nothing waits.
TEST_F(CustomViews, NoSavedViewOpensNothing) {
  hg::setappdata(fig, "SavedViews", rt::Value());
  run(item("SelectView"));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("CustomViews")}}).empty());
  EXPECT_FALSE(modified());
}

}  // namespace
