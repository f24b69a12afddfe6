/*
 * Checks both ways a notice can go: into an information box, read by a helper registered
 * beforehand, or into the innermost HeldStops, from which the test takes it.
 */
#include "ui/stopnotice.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/testing/headless_app.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using gn::testing::SeenBox;

const gn::StopNotice kMap{
    "Map stopped", "The map of A was stopped before it was computed.", {"The map stays empty."}};

TEST(StopNotice, SaysWhatWasStoppedThenWhatIsKeptInAnInformationBox) {
  hg::HeadlessApp app;
  std::vector<SeenBox> seen;
  // Registered before the notice is given, because saystopped returns only once its box is closed.
  gn::testing::readnextbox(app, seen);
  gn::saystopped({"Update stopped",
                  "The map of A was stopped before it was computed.",
                  {"The map stays empty.", "Not reached:", "B"}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Update stopped");
  EXPECT_EQ(seen[0].text,
            gn::testing::asboxed(
                "The map of A was stopped before it was computed. The map stays empty.") +
                " Not reached: B");
  EXPECT_FALSE(seen[0].error);
  // One kept line joins the stopped text, so the result is a single line.
  EXPECT_EQ(gn::stoplines(kMap),
            std::vector<std::string>{"The map of A was stopped before it was computed. The map "
                                     "stays empty."});
}

// While a series holds them, its runs' notices show nothing (a box would wait for an answer no
// test gives); they are the series' to say, and after it each run says its own again.
TEST(StopNotice, ASeriesHoldsWhatItsRunsSay) {
  hg::HeadlessApp app;
  {
    gn::HeldStops series;
    gn::saystopped(kMap);
    {
      gn::HeldStops inner;
      // Goes to `inner` alone; the series' count below shows that it did not get this one.
      gn::saystopped({"Sky mask stopped", "The sky mask was stopped.", {}});
      const std::vector<gn::StopNotice> held = inner.take();
      ASSERT_EQ(held.size(), 1u);
      EXPECT_EQ(held[0].title, "Sky mask stopped");
      // Taking empties the store, so nothing is said twice.
      EXPECT_TRUE(inner.take().empty());
    }
    // The inner scope has ended, so the series holds again: one notice from before it and this one
    // make two.
    gn::saystopped(kMap);
    const std::vector<gn::StopNotice> held = series.take();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].stopped, kMap.stopped);
  }
  std::vector<SeenBox> seen;
  gn::testing::readnextbox(app, seen);
  // No scope is left, so this shows a box again.
  gn::saystopped(kMap);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Map stopped");
}

}  // namespace
