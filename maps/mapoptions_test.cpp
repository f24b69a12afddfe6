/*
 * Checks the typed-answer rules on gridsizeanswer alone, then the whole command on a main window
 * whose dialogs are driven by callbacks. The window tests queue their reply with app.whenWaiting
 * before the call, because the call does not return until the dialog is dealt with. They then look
 * at the FortranGridSize and SaveStatus keys, which start at 100 and 1.
 */
#include "maps/mapoptions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "maps/maps_testutil.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

TEST(GridSize, TypedAnswer) {
  struct Case {
    const char* answer;
    std::optional<double> g;
  };
  // The current size is 100 throughout, so "100" is a repeat while "100.4" is new; infinite and
  // NaN answers count as no number.
  for (const Case& c : {Case{"10", 20}, {"100", std::nullopt}, {"100.4", 100}, {"600", 500},
                        {"-30", 30}, {"abc", std::nullopt}, {"", std::nullopt},
                        {"Inf", std::nullopt}, {"-Inf", std::nullopt}, {"NaN", std::nullopt},
                        {"0/0", std::nullopt}})
    EXPECT_EQ(gn::gridsizeanswer(c.answer, 100), c.g) << c.answer;
}

struct MapOptions : gn::testing::MapsWindowTest {
  void SetUp() override {
    MapsWindowTest::SetUp();
    // Starts at 1 so that the 0 written for an accepted size can be told from no change.
    hg::setappdata(hfig, "SaveStatus", 1.0);
  }
  double key(const char* name) const { return hg::getappdata(hfig, name).scalar(); }
  // F7 with the grid dialog answered by `text`.
  void answerGrid(const std::string& text) {
    app.whenWaiting([this, text] {
      EXPECT_EQ(hg::get_string(hg::ancestor_figure(app.byTag("Edit1")), "Name"), "Map computation");
      hg::set(app.byTag("Edit1"), "String", text);
      app.click(app.byTag("OK"));
    });
    gn::setmapcomputationoptions(hfig);
  }
};

TEST_F(MapOptions, SunMapsOpenThePeriodEditor) {
  std::string opened;
  app.whenWaiting([&] {
    const hg::Handle editor = hg::ancestor_figure(app.byTag("framePE"));
    opened = hg::get_string(editor, "Name");
    // Closing the editor lets the waiting call return; its name has to be read before that.
    app.close(editor);
  });
  gn::setmapcomputationoptions(hfig);
  EXPECT_EQ(opened, "Edit period for sun maps (Isochronal Projection)");
  EXPECT_EQ(key("FortranGridSize"), 100);
}

TEST_F(MapOptions, FactorMapsAskTheGridSizeWithin20To500) {
  hg::setappdata(hfig, "ProjectionType", "equivalent");
  answerGrid("10");
  EXPECT_EQ(key("FortranGridSize"), 20);
  EXPECT_EQ(key("SaveStatus"), 0);
}

TEST_F(MapOptions, SameOrUnreadableGridSizeChangesNothing) {
  hg::setappdata(hfig, "ProjectionType", "orthographic");
  // The rounds share one window, so each must leave 100 in place for the next.
  for (const char* answer : {"100", "abc", "exit"}) {
    answerGrid(answer);
    EXPECT_EQ(key("FortranGridSize"), 100) << answer;
    EXPECT_EQ(key("SaveStatus"), 1) << answer;
  }
  app.whenWaiting([&] { app.click(app.byTag("Cancel")); });
  gn::setmapcomputationoptions(hfig);
  EXPECT_EQ(key("SaveStatus"), 1);
}

}  // namespace
