/*
 * Drives the editor through the controls a user would touch and checks what is left in the main
 * window's keys. Since opening the editor blocks, a case queues its steps first; they run while
 * the editor, a field or a dialog waits, and the blocking call returns once the window is closed.
 * Checks on the display therefore sit inside the steps, and checks on the keys come after the
 * call.
 */
#include "maps/periodeditor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "maps/maps_testutil.hpp"
#include "maps/periodrules.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace {

// Starts from the whole year with cut month 12 and SaveStatus 1, so that a 0 afterwards shows that
// an edit marked the model modified.
struct PeriodEditor : gn::testing::MapsWindowTest {
  void SetUp() override {
    MapsWindowTest::SetUp();
    set({0, 24, 0, 365}, 0, 12);
    hg::setappdata(hfig, "SaveStatus", 1.0);
  }
  void TearDown() override { EXPECT_TRUE(app.errors().empty()) << app.errors().front(); }

  // Writes the keys directly, past the rules of the editor, so a case has to supply a consistent
  // state itself: equal dates when N is not 0.
  void set(const gn::PeriodRecord& p, double N, double icut) const {
    gn::storeperiod(hfig, p);
    hg::setappdata(hfig, "OneDayPeriod", N);
    hg::setappdata(hfig, "DateCutPeriod", icut);
  }
  double key(const char* name) const { return hg::getappdata(hfig, name).scalar(); }
  gn::PeriodRecord period() const { return gn::periodof(hfig); }

  hg::Handle editor() const { return hg::ancestor_figure(app.byTag("framePE")); }
  hg::Handle tagged(const char* tag) const { return app.byTag(tag); }
  std::string text(const char* tag) const { return hg::get_string(tagged(tag), "String"); }
  std::vector<double> data(const char* tag, const char* xy) const {
    return hg::get(tagged(tag), xy).to_doubles();
  }
  bool visible(const char* tag) const { return hg::get_string(tagged(tag), "Visible") == "on"; }

  // Opens the editor, runs the user's steps while it waits (each step may itself wait, for
  // a field or a dialog, and the next step then answers it) and closes it with Escape.
  void edit(const std::vector<std::function<void()>>& steps) {
    // Queued before the blocking call; the Escape step must be last, since later steps would have
    // no editor to work on.
    for (const auto& s : steps) app.whenWaiting(s);
    app.whenWaiting([this] { app.key(editor(), 27); });
    gn::editperiod(hfig);
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("framePE")}}).empty());
  }
  void rightClick(const char* tag) { app.click(tagged(tag), hg::Button::Right); }
  void typeField(const std::string& t) { app.typeInto(tagged("TempEditButton"), t); }
  void answerDialog(const std::string& t) {
    hg::set(tagged("Edit1"), "String", t);
    app.click(tagged("OK"));
  }
};

TEST_F(PeriodEditor, WholeYearShowsItsRectangleAndDuration) {
  edit({[&] {
    EXPECT_EQ(hg::get_string(editor(), "Name"), "Edit period for sun maps (Isochronal Projection)");
    EXPECT_EQ(data("limitG", "XData"), (std::vector<double>{0, 0}));
    EXPECT_EQ(data("limitG", "YData"), (std::vector<double>{182.5, 547.5}));
    EXPECT_EQ(data("limitH", "XData"), (std::vector<double>{0, 24}));
    EXPECT_EQ(text("heure1"), "00:00");
    EXPECT_EQ(text("heure2"), "24:00");
    EXPECT_EQ(text("date2"), "21-Dec");
    EXPECT_EQ(hg::get_string(tagged("date2"), "TooltipString"),
              "Ending date [excluded] (right-click to modify)");
    EXPECT_EQ(text("duration"), "8760:00");
    EXPECT_EQ(text("datecut"), "21-Dec");
    EXPECT_FALSE(visible("limitO"));
    EXPECT_EQ(hg::get_double(tagged("limitG"), "Color"), 1);
  }});
}

TEST_F(PeriodEditor, OneWeekIsABlockAroundItsCentreDay) {
  set({8, 16, 182, 182}, 7, 6);
  edit({[&] {
    EXPECT_EQ(data("limitO", "YData"), (std::vector<double>{178.5, 178.5, 185.5, 185.5, 178.5}));
    EXPECT_TRUE(visible("limitO"));
    EXPECT_TRUE(visible("limitH"));
    for (const char* t : {"limitG", "limitD", "limitB"}) EXPECT_FALSE(visible(t)) << t;
    EXPECT_EQ(text("date2"), "7 day(s)");
    EXPECT_EQ(text("duration"), "56:00");
    EXPECT_EQ(hg::get_double(tagged("oneday"), "Value"), 1);
  }});
}

// 23:50 leaves 10 minutes to 24:00. Widening to half an hour would end at 24:20, so both hours
// move back by 20 minutes, to 23:30 and 24:00.
TEST_F(PeriodEditor, TypedStartingHourIsWidenedAndShiftedBack) {
  edit({[&] { rightClick("heure1"); }, [&] { typeField("23:50"); },
        [&] { EXPECT_EQ(text("heure1"), "23:30"); }});
  EXPECT_EQ(period().hour1, 23.5);
  EXPECT_EQ(period().hour2, 24);
}

TEST_F(PeriodEditor, TypedHourThatIsNoHourChangesNothing) {
  edit({[&] { rightClick("heure2"); }, [&] { typeField("25:00"); }});
  EXPECT_EQ(period().hour2, 24);
  EXPECT_EQ(key("SaveStatus"), 1);  // nothing changed: the maps stay and so does the status
}

TEST_F(PeriodEditor, PeriodLengthAnswers) {
  struct Case {
    const char* answer;
    double N;
  };
  // 0 and 4 are even and go up by one, 200 is cut to 91, and abc is no number, so the 7 set before
  // each answer stays.
  for (const Case& c : {Case{"0", 1}, {"4", 5}, {"200", 91}, {"abc", 7}}) {
    set({0, 24, 100, 100}, 7, 12);
    edit({[&] { rightClick("date2"); }, [&] { answerDialog(c.answer); }});
    EXPECT_EQ(key("OneDayPeriod"), c.N) << c.answer;
  }
}

// The preset changes the cut month from 6 to 12 as well as the dates, because its day number
// counts from 21 December: 10 + 31 + 28 + 21 = 90.
TEST_F(PeriodEditor, SpringPresetCentresOneDayOnTheEquinox) {
  set({0, 24, 10, 40}, 0, 6);
  edit({[&] { app.click(tagged("spring")); }});
  EXPECT_EQ(key("OneDayPeriod"), 1);
  EXPECT_EQ(key("DateCutPeriod"), 12);
  EXPECT_EQ(period().date1, 90);
  EXPECT_EQ(period().date2, 90);
  EXPECT_EQ(key("SaveStatus"), 0);
}

TEST_F(PeriodEditor, DraggedCentreOfAMonthStaysInsideTheYear) {
  struct Case {
    double to, centre;
  };
  // Half of 31 days rounded down is 15, so the centre may lie from 15 to 364 - 15 = 349.
  for (const Case& c : {Case{5, 15}, {360, 349}}) {
    set({6, 18, 182, 182}, 31, 12);
    edit({[&] {
      const hg::Handle ax = hg::getappdata(editor(), "axes").scalar();
      // The press is on limitH, drawn at 182.5 + 182, at the z height of the limit lines.
      app.drag(ax, {{12, 182.5 + 182, 400}, {12, 182.5 + c.to, 400}}, hg::Button::Left,
               {.shift = true});
    }});
    EXPECT_EQ(period().date1, c.centre) << c.to;
    EXPECT_EQ(period().date2, c.centre) << c.to;
    EXPECT_EQ(key("OneDayPeriod"), 31);
  }
}

TEST_F(PeriodEditor, TimeStepMenuAndOneDayBox) {
  set({6, 18, 360, 360}, 1, 12);
  edit({[&] {
          const auto items = hg::findall(editor(), {{"Tag", rt::Value("preFS")}});
          ASSERT_EQ(items.size(), 7u);
          for (hg::Handle h : items)  // 0.25 h: the quarter of an hour is ticked
            EXPECT_EQ(hg::get_string(h, "Checked"), hg::get_double(h, "UserData") == 15 ? "on" : "off");
          for (hg::Handle h : items)
            if (hg::get_double(h, "UserData") == 5) app.click(h);
        },
        [&] { app.click(tagged("oneday")); }});
  EXPECT_DOUBLE_EQ(key("FortranGridSizeIso"), 5.0 / 60);
  EXPECT_EQ(key("OneDayPeriod"), 0);
  // With the box cleared, the single day 360 becomes a range of ten days that ends at the limit
  // 365.
  EXPECT_EQ(period().date1, 356);
  EXPECT_EQ(period().date2, 365);
}

TEST_F(PeriodEditor, WholePeriodDragStopsAtTheEndOfTheDayKeepingItsLength) {
  set({6, 12, 100, 200}, 0, 6);
  edit({[&] {
    const hg::Handle ax = hg::getappdata(editor(), "axes").scalar();
    // The first step gives 12 to 18; the second would give 22 to 28 and stops at 18 to 24. The
    // pointer stays at day 150, so the dates do not move.
    app.drag(ax, {{6, 150, 400}, {12, 150, 400}, {22, 150, 400}});
  }});
  EXPECT_EQ(period().hour1, 18);
  EXPECT_EQ(period().hour2, 24);
  EXPECT_EQ(period().date1, 100);
}

TEST_F(PeriodEditor, EscapeFirstCancelsAnOpenFieldThenClosesTheEditor) {
  edit({[&] { rightClick("heure1"); },
        [&] {
          // The first Escape drops the typed 12:00 and leaves the editor open; the one added by
          // edit() then closes it.
          hg::set(tagged("TempEditButton"), "String", "12:00");
          app.key(editor(), 27);
        },
        [&] { EXPECT_TRUE(hg::ishandle(editor())); }});
  EXPECT_EQ(period().hour1, 0);
}

// The close box while an hour is typed: the editor closes with its field, the hour stays as
// it was, and nothing runs on the closed editor (TearDown: no error).
TEST_F(PeriodEditor, ClosedWhileAnHourIsTypedTheEditorGoesAndTheHourStays) {
  // Queues its steps without edit(), whose final Escape would look for an editor that is already
  // closed.
  app.whenWaiting([&] { rightClick("heure1"); });
  app.whenWaiting([&] {
    hg::set(tagged("TempEditButton"), "String", "10:00");
    app.close(editor());
  });
  gn::editperiod(hfig);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("framePE")}}).empty());
  EXPECT_EQ(period().hour1, 0);
  EXPECT_EQ(key("SaveStatus"), 1);
}

TEST_F(PeriodEditor, UnknownActionDoesNothing) {
  gn::editperiod(std::string("nothing"));
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("framePE")}}).empty());
}

}  // namespace
