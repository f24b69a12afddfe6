/*
 * Checks the order, replacement, separation by window and lifetime of listeners, then what making
 * a prism announces. Most tests register loggers that append to one shared log, so a single
 * comparison covers both which events came and in what order. Registration has to come before the
 * change, since past events are not replayed.
 */
#include "scene/sceneevents.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace {

using gn::SceneEvents;
using gn::SceneFollower;
using gn::SceneListener;

class SceneEventsTest : public ::testing::Test {
 protected:
  // A listener that writes "name:event" for every change into the log.
  SceneListener logger(const std::string& name) {
    // The lambdas hold a pointer to the fixture and may run only while it lives; name is copied
    // because the caller's string is a temporary.
    SceneListener l;
    l.added3d = [this, name](hg::Handle, hg::Handle) { log.push_back(name + ":added3d"); };
    l.lit3d = [this, name](hg::Handle, hg::Handle) { log.push_back(name + ":lit3d"); };
    l.drawnjoined = [this, name](hg::Handle) { log.push_back(name + ":drawn"); };
    l.sitechanged = [this, name](hg::Handle) { log.push_back(name + ":site"); };
    l.settingschanged = [this, name](hg::Handle) { log.push_back(name + ":settings"); };
    return l;
  }
  rt::Value square() const { return rt::Matrix({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).to_value(); }

  hg::HeadlessApp app;
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
  std::vector<std::string> log;
};

TEST_F(SceneEventsTest, ListenersRunInFollowerOrderWhateverTheOrderTheyRegisteredIn) {
  SceneEvents& events = SceneEvents::of(w.fig);
  // Registered out of order on purpose: the log must follow the enum, from View3D to MainControls.
  events.listen(SceneFollower::MainControls, logger("controls"));
  events.listen(SceneFollower::Masks, logger("masks"));
  events.listen(SceneFollower::View3D, logger("3d"));
  events.listen(SceneFollower::Shadows, logger("shadows"));
  events.listen(SceneFollower::ViewPointMesh, logger("cut"));
  events.sitechanged();
  EXPECT_EQ(log, (std::vector<std::string>{"3d:site", "cut:site", "shadows:site", "masks:site",
                                           "controls:site"}));
}

TEST_F(SceneEventsTest, ASecondRegistrationReplacesTheFirstAndEmptyMembersLetAChangePass) {
  SceneEvents& events = SceneEvents::of(w.fig);
  events.listen(SceneFollower::Shadows, logger("old"));
  // Only drawnjoined is filled in. The settings change must therefore leave no entry, and an "old"
  // entry would show that the first listener survived.
  SceneListener only;
  only.drawnjoined = [this](hg::Handle) { log.push_back("new:drawn"); };
  events.listen(SceneFollower::Shadows, only);
  events.settingschanged();
  events.drawnjoined();
  EXPECT_EQ(log, (std::vector<std::string>{"new:drawn"}));
}

TEST_F(SceneEventsTest, EachWindowHasItsOwnListenersAndTheyAreToldWhichWindowChanged) {
  const gn::testing::SceneWindow other = gn::testing::makescenewindow();
  hg::Handle told = 0;
  SceneListener l;
  l.sitechanged = [&told](hg::Handle hfig) { told = hfig; };
  SceneEvents::of(other.fig).listen(SceneFollower::MainControls, l);
  SceneEvents::of(w.fig).sitechanged();
  EXPECT_EQ(told, 0);
  SceneEvents::of(other.fig).sitechanged();
  EXPECT_EQ(told, other.fig);
}

TEST_F(SceneEventsTest, TheListenersOfAClosedWindowAreDropped) {
  const gn::testing::SceneWindow closing = gn::testing::makescenewindow();
  // The use count serves as a probe for the listener's lifetime: the captured copy lives as long
  // as the list does.
  const auto held = std::make_shared<int>(0);
  SceneListener l;
  l.sitechanged = [held](hg::Handle) {};
  SceneEvents::of(closing.fig).listen(SceneFollower::MainControls, l);
  // The local listener holds a copy as well; once it is cleared, the two owners left are held and
  // the registered lambda.
  l = {};
  EXPECT_EQ(held.use_count(), 2);
  hg::delete_object(closing.fig);
  // Dead lists are dropped when a list is made, not when one is found, so this relies on w having
  // no list before this call.
  SceneEvents::of(w.fig);  // the first use of another window's list
  EXPECT_EQ(held.use_count(), 1);
}

// What the scene announces when it makes objects: each 3D patch, the light of a real
// object's patch, and, for an object just drawn only, its joining of the triangle set.
TEST_F(SceneEventsTest, ADrawnPrismIsAnnouncedAfterItsPatchesAndAStoredOneIsNot) {
  SceneEvents& events = SceneEvents::of(w.fig);
  events.listen(SceneFollower::Masks, logger("masks"));
  events.listen(SceneFollower::View3D, logger("3d"));
  // Masks registered first, yet the 3D view is told first of each event, and one event reaches
  // both before the next starts.
  gn::createprism(w.fig, square());
  EXPECT_EQ(log, (std::vector<std::string>{"3d:added3d", "masks:added3d", "3d:lit3d", "masks:lit3d",
                                           "3d:drawn", "masks:drawn"}));

  const hg::Handle plan = hg::findobj(w.ax2, {{"Tag", rt::Value("Prism")}}).at(0);
  rt::Value record = hg::getappdata(plan);
  // The record still bears the first prism's name, so the copy gets its own.
  record.set_field("nom", rt::Value("Prism0002"));
  log.clear();
  gn::createprism(w.fig, record);
  // Both patch events come again, but the drawn one is absent because this prism was made from a
  // record and not from an outline.
  EXPECT_EQ(log,
            (std::vector<std::string>{"3d:added3d", "masks:added3d", "3d:lit3d", "masks:lit3d"}));
}

}  // namespace
