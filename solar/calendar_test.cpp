/*
 * These tests check the month matrix, its console form and the modal date dialog. setdate blocks
 * until the window is answered, so a dialog test first queues a step with app.whenWaiting, then
 * calls setdate, and the step clicks and types while the call waits. The fixture supplies an
 * installation folder with icons and replaces picture capture and writing by hooks that record
 * into its fields. A step changes the open window, and what setdate returns is checked after it.
 */
#include "solar/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/dates.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matfile.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"
#include "ui/windowpictures.hpp"

namespace {

// The row count follows from the leading blanks plus the days. March 2009 starts on a Sunday, so 6
// blanks + 31 days = 37 cells need 6 weeks, while February 2010 starts on a Monday and its 28 days
// fill exactly 4.
TEST(Calendar2, MonthMatrices) {
  struct Case {
    double Y, M;
    std::size_t rows;
    std::vector<double> first, last;
  };
  for (const Case& c : {Case{2001, 1, 5, {1, 2, 3, 4, 5, 6, 7}, {29, 30, 31, 0, 0, 0, 0}},
                        Case{2009, 3, 6, {0, 0, 0, 0, 0, 0, 1}, {30, 31, 0, 0, 0, 0, 0}},
                        Case{2010, 2, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}},
                        Case{2012, 2, 5, {0, 0, 1, 2, 3, 4, 5}, {27, 28, 29, 0, 0, 0, 0}},
                        Case{2100, 2.9, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}}}) {
    const rt::Matrix m = gn::calendar2(c.Y, c.M);
    // A wrong row count must stop here, because the last row is read below at m.rows - 1.
    ASSERT_EQ(m.rows, c.rows) << c.Y << "/" << c.M;
    ASSERT_EQ(m.cols, 7u);
    EXPECT_EQ(m.row_values(0), c.first) << c.Y << "/" << c.M;
    EXPECT_EQ(m.row_values(m.rows - 1), c.last) << c.Y << "/" << c.M;
  }
  // 2100 is no leap year: its February, from a Monday, fills exactly four weeks.
  EXPECT_EQ(gn::calendar2(rt::dates::datenum(2009, 3, 17)), gn::calendar2(2009, 3));
}

// The upper limit applies to M before truncation: 12.5 would truncate to 12, yet it is refused.
TEST(Calendar2, MonthOutOfRangeIsRefused) {
  for (double M : {0.0, 0.5, 12.5, 12.999, 13.0, -1.0})
    EXPECT_THROW(gn::calendar2(2009, M), rt::RuntimeError) << M;
  // Inside 1..12 a fraction is truncated.
  EXPECT_EQ(gn::calendar2(2009, 3.7), gn::calendar2(2009, 3));
  // The limit 12 itself is accepted; a throw here would fail the test.
  EXPECT_EQ(gn::calendar2(2009, 12), gn::calendar2(2009, 12.0));
}

TEST(Calendar2, ConsoleForm) {
  std::FILE* f = std::tmpfile();
  gn::printcalendar2(2001, 1, f);
  // The same stream is written and then read, and C requires a repositioning between the two.
  std::rewind(f);
  std::string text;
  // ch is an int so that EOF stays distinct from every character value.
  for (int ch; (ch = std::fgetc(f)) != EOF;) text += static_cast<char>(ch);
  std::fclose(f);
  // Each column is 6 characters wide, and the cells after the 31st are printed as 0 rather than
  // left blank.
  EXPECT_EQ(text,
            "                   Jan 2001\n"
            "    Mo    Tu    We    Th    Fr    Sa    Su\n"
            "     1     2     3     4     5     6     7\n"
            "     8     9    10    11    12    13    14\n"
            "    15    16    17    18    19    20    21\n"
            "    22    23    24    25    26    27    28\n"
            "    29    30    31     0     0     0     0\n");
}

// A headless calendar: an installation folder with a small icon library, pictures and
// file dialogs scripted.
class CalendarDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(install.path() / "icons");
    rt::Value S = rt::Value::structure();
    // Blank 16 x 16 RGB images are enough, since the tests look only at the size of a button's
    // picture.
    for (const char* name : {"icon16_leftarrowblack", "icon16_rightarrowblack", "icon16_return"})
      S.set_field(name, rt::Value::zeros({16, 16, 3}));
    rt::matfile::save(install.path() / "icons" / "IconLibrary.mat", {{"S", S}});
    env.set("GNOMARA", install.str());
    // The first hook stands in for the screen capture with a fixed 330 x 290 picture. The last one
    // records the target and the picture's size instead of writing a file.
    gn::set_picture_hooks({[](hg::Handle) {
                             return rt::Value::zeros({330, 290, 3}, rt::ClassId::UInt8);
                           },
                           nullptr,
                           [this](const rt::Value& picture, const gn::PictureFile& target) {
                             written.push_back(target);
                             pictureSize = picture.dims();
                           }});
  }
  // The hooks hold pointers to this fixture or references to a test's locals, so they must not
  // outlive the test. TearDown also runs when an ASSERT has ended the test early.
  void TearDown() override {
    gn::set_picture_hooks({});
    gn::set_file_dialog_hooks({});
  }

  // Looked up on each call, because every setdate opens a new window.
  hg::Handle fig() const { return app.byTag("SetDate"); }
  // All day buttons share one tag, and so do all month buttons, so the text tells them apart.
  hg::Handle withText(std::string_view tag, std::string_view text) const {
    for (hg::Handle h : hg::findall(fig(), {{"Tag", rt::Value(std::string(tag))}}))
      if (hg::get_string(h, "String") == text) return h;
    // ADD_FAILURE does not leave the function, so an invalid handle is returned after it.
    ADD_FAILURE() << "no " << tag << " " << text;
    return -1;
  }
  hg::Handle withTooltip(std::string_view tip) const {
    return hg::findall(fig(), {{"TooltipString", rt::Value(std::string(tip))}}).at(0);
  }
  std::string shown() const { return hg::get_string(app.byTag("date"), "String"); }
  // Ends the wait in setdate with a date. Each queued step that expects a date finishes with this
  // call.
  void validate() { app.click(withTooltip("Validate current date")); }

  // Members are destroyed in reverse order, so the folder is still there while the app and the
  // environment guard go away.
  gn::testing::ScratchDir install;
  gn::testing::EnvGuard env;
  hg::HeadlessApp app;
  std::vector<gn::PictureFile> written;
  // Overwritten at each write, so it holds the size of the last picture.
  rt::Dims pictureSize;
};

TEST_F(CalendarDialog, ValidatingReturnsTheDateAndItsDayOfYear) {
  struct Case {
    const char* date;
    double nD;
  };
  // Day of the year: 31 + 28 + 5 = 64 for 5 March 2009, and one more in the leap year 2008.
  for (const Case& c :
       {Case{"05-Mar-2009", 64}, Case{"05-Mar-2008", 65}, Case{"31-Dec-2008", 366}}) {
    app.whenWaiting([&] { validate(); });
    const std::optional<gn::CalendarDate> d = gn::setdate(c.date);
    ASSERT_TRUE(d) << c.date;
    EXPECT_EQ(d->datet, c.date);
    EXPECT_EQ(d->nD, c.nD) << c.date;
    // The window must be gone once setdate returns; a leftover would share its tag with the next
    // one.
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("SetDate")}}).empty());
  }
  app.whenWaiting([&] { validate(); });
  const std::optional<gn::CalendarDate> d = gn::setdate("05-Mar-2009");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Y, 2009);
  EXPECT_EQ(d->M, 3);
  EXPECT_EQ(d->D, 5);
}

TEST_F(CalendarDialog, TheWindowShowsTheChosenMonthAndDay) {
  // The window exists only while setdate waits, so its controls are checked inside the step.
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(fig(), "Name"), "Calendar");
    EXPECT_EQ(hg::get_string(fig(), "Visible"), "on");
    EXPECT_EQ(shown(), "05-Mar-2009");
    EXPECT_EQ(hg::findall(fig(), {{"Tag", rt::Value("day")}}).size(), 31u);
    EXPECT_EQ(hg::findall(fig(), {{"Tag", rt::Value("month")}}).size(), 12u);
    const rt::Value red = rt::Value::row({199.0 / 255, 1.0 / 255, 14.0 / 255});
    for (hg::Handle h : {withText("month", "Mar"), withText("day", "5")}) {
      EXPECT_EQ(hg::get_double(h, "Value"), 1);
      EXPECT_EQ(hg::get(h, "BackgroundColor"), red);
      EXPECT_EQ(hg::get(h, "ForegroundColor"), rt::Value::row({1, 1, 1}));
    }
    EXPECT_EQ(hg::get_double(withText("day", "6"), "Value"), 0);
    // 1 March 2009 is a Sunday: first row, last column; the 2nd starts the next row.
    EXPECT_EQ(hg::get(withText("day", "1"), "Position"), rt::Value::row({250, 160, 30, 20}));
    // Columns are 40 apart, (250 - 10) / 6, and each week lies 30 lower, as y counts upward.
    EXPECT_EQ(hg::get(withText("day", "2"), "Position"), rt::Value::row({10, 130, 30, 20}));
    EXPECT_EQ(hg::get(withTooltip("Next year"), "CData").dims(), (rt::Dims{16, 16, 3}));
    validate();
  });
  EXPECT_TRUE(gn::setdate("05-Mar-2009"));
}

TEST_F(CalendarDialog, ImpossibleDaysAreLoweredToTheMonthsLastDay) {
  app.whenWaiting([&] {
    app.click(withText("month", "Feb"));
    EXPECT_EQ(shown(), "28-Feb-2009");
    for (int i = 0; i < 3; ++i) app.key(fig(), '+');
    EXPECT_EQ(shown(), "28-Feb-2012");  // the day stays 28 in the leap year
    // Day 29 can be chosen because the calendar now stands at 2012; the next '+' leads to 2013,
    // where it is lowered again.
    app.click(withText("day", "29"));
    app.key(fig(), '+');
    EXPECT_EQ(shown(), "28-Feb-2013");
    // From 2013 the button goes back to 2012 and '-' to 2011. The day stays 28 and does not return
    // to 29 in 2012.
    app.click(withTooltip("Previous year"));
    app.key(fig(), '-');
    app.key(fig(), 'q');  // no change
    EXPECT_EQ(shown(), "28-Feb-2011");
    app.click(withText("day", "14"));
    validate();
  });
  const std::optional<gn::CalendarDate> d = gn::setdate("31-Jan-2009");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->datet, "14-Feb-2011");
  // 31 days of January + 14 = 45.
  EXPECT_EQ(d->nD, 45);
}

TEST_F(CalendarDialog, EscapeOrClosingGivesNothing) {
  // 27 is the character code of Escape.
  app.whenWaiting([&] { app.key(fig(), 27); });
  EXPECT_FALSE(gn::setdate("05-Mar-2009"));
  app.whenWaiting([&] { app.close(fig()); });
  EXPECT_FALSE(gn::setdate("05-Mar-2009"));
  // Leaving without a date is a normal end and must not raise an error in a callback.
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(CalendarDialog, PKeyWritesThePictureAsPackBitsTiff) {
  std::vector<std::string> proposed;
  std::string answer = "Mar2009.tif";
  // The hook reads answer by reference, so the step below can change the reply between two key
  // presses.
  gn::set_file_dialog_hooks(
      {nullptr, nullptr,
       [&](const rt::Value& filter, const std::string& title, const std::string& start) {
         EXPECT_EQ(title, "Print this month");
         proposed.push_back(start);
         if (answer.empty()) return gn::FileChoice{};
         return gn::testing::savedas(filter, "/pictures/", answer);
       }});
  app.whenWaiting([&] {
    app.key(fig(), 'p');
    answer = "calendar.png";
    app.key(fig(), 'p');
    answer = "cal.TIF";
    app.key(fig(), 'p');
    answer.clear();  // cancelled
    app.key(fig(), 'p');
    EXPECT_EQ(shown(), "05-Mar-2009");
    validate();
  });
  EXPECT_TRUE(gn::setdate("05-Mar-2009"));
  // The proposed name comes from the month shown, not from the name chosen last, so all four are
  // equal.
  EXPECT_EQ(proposed, std::vector<std::string>(4, "Mar2009.tif"));
  // Four presses give three files: the cancelled one writes nothing.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].file, "/pictures/Mar2009.tif");
  EXPECT_EQ(written[1].file, "/pictures/calendar.png.tif");  // the save dialog's name
  // The extension is recognised whatever its case, so no second one is added.
  EXPECT_EQ(written[2].file, "/pictures/cal.TIF");
  for (const gn::PictureFile& p : written) {
    EXPECT_EQ(p.format, "tif");
    EXPECT_EQ(p.compression, "packbits");
  }
  EXPECT_EQ(pictureSize, (rt::Dims{330, 290, 3}));
}

TEST_F(CalendarDialog, YKeyAsksForTheYear) {
  // Each answer is given in the year dialog: a text typed and OK, or Cancel.
  const auto answerYear = [&](const char* typed) {
    app.whenWaiting([&, typed] {
      const hg::Handle dialog = app.byTag("Set current year");
      if (typed) {
        // The field starts with the current year: "dd-mmm-" has 7 characters, so substr(7) of
        // "29-Feb-2012" is "2012".
        EXPECT_EQ(hg::get_string(app.byTag("Edit1"), "String"), shown().substr(7));
        hg::set(app.byTag("Edit1"), "String", typed);
        app.click(app.byTag("OK"));
      } else {
        app.click(app.byTag("Cancel"));
      }
      (void)dialog;
    });
  };
  // Steps run in the order they are queued. This one must come first, as it serves the calendar;
  // each 'y' then opens a nested wait that takes the next answer queued below.
  app.whenWaiting([&] {
    app.key(fig(), 'y');
    EXPECT_EQ(shown(), "29-Feb-2016");
    app.key(fig(), 'y');
    app.key(fig(), 'y');
    EXPECT_EQ(shown(), "29-Feb-2016");  // not a number, then cancelled: unchanged
    app.key(fig(), 'y');
    EXPECT_EQ(shown(), "28-Feb-2021");  // rounded, and the day lowered
    validate();
  });
  answerYear("2016");
  // The third character is a letter l, so the text is no number.
  answerYear("20l6");
  answerYear(nullptr);
  answerYear("2020.6");
  const std::optional<gn::CalendarDate> d = gn::setdate("29-Feb-2012");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->datet, "28-Feb-2021");
}

TEST_F(CalendarDialog, ADateTextOfAnotherFormIsRefused) {
  // In turn: wrong layout, month name in lower case, unknown month, a letter in the year, and day
  // zero.
  for (const char* bad : {"5-3-2009", "05-mar-2009", "xx-Mar-2009", "05-Mar-20a9", "00-Mar-2009"})
    EXPECT_THROW(gn::setdate(bad), rt::RuntimeError) << bad;
  // No step is queued here, so the refusal has to come before any wait, and it must leave no
  // window behind.
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("SetDate")}}).empty());
}

// The calendar's controls reach it through the callback router whenever it opens, also once the
// router was put back as it was before the calendar first opened (each test's window fixture
// does so): its registration is made again, not only once in a run.
TEST_F(CalendarDialog, OpensAgainOnceTheCallbackRouterWasPutBack) {
  {
    // The scope ends with this block, so the router is put back between the two openings.
    hg::DispatcherScope router;
    app.whenWaiting([&] { validate(); });
    EXPECT_TRUE(gn::setdate("05-Mar-2009"));
  }
  app.whenWaiting([&] { validate(); });
  EXPECT_TRUE(gn::setdate("06-Mar-2009"));
}

}  // namespace
