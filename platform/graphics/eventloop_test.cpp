/*
 * Checks when the blocking waits (uiwait, waitfor, waitforbuttonpress, pause) return, with no user
 * at the screen. Each test builds a HeadlessApp first; the user's part is queued with whenWaiting
 * before the wait starts, and the wait itself plays it. A wait that finds nothing more to play
 * throws WouldBlock instead of hanging. After a wait, pending() at 0 shows that the queued actions
 * were used up, and errors() shows what callbacks raised.
 */
#include "platform/graphics/eventloop.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/testing/headless_app.hpp"

namespace {

using hg::Handle;

// A modal dialog with an OK button that resumes the caller.
struct Dialog {
  Handle fig;
  Handle ok;
};

Dialog makeDialog() {
  Dialog d;
  d.fig = hg::figure({{"WindowStyle", "modal"}, {"Tag", "Dlg"}});
  // The lambda captures no handle: gcbf() gives the figure whose callback is running, so the
  // answer lands in the dialog that uiwait was called on.
  d.ok = hg::uicontrol(
      d.fig, {{"Style", "pushbutton"}, {"String", "OK"}, {"Tag", "OK"}, {"Callback", [] {
                                                                           hg::set(hg::gcbf(),
                                                                                   "UserData",
                                                                                   "OK");
                                                                           hg::uiresume();
                                                                         }}});
  return d;
}

TEST(Waiting, ModalDialogReturnsWhatItsButtonStored) {
  hg::HeadlessApp app;
  const Dialog d = makeDialog();
  // Queued before uiwait, because nothing after uiwait runs until the wait ends. The button is
  // looked up by tag only when the action is played.
  app.whenWaiting([&] { app.click(app.byTag("OK")); });
  hg::uiwait(d.fig);
  EXPECT_EQ(hg::get_string(d.fig, "UserData"), "OK");
  EXPECT_EQ(app.loop().pending(), 0u);
  // run_callback reports a callback's error instead of passing it on, so without this check a
  // failing button would go unnoticed here.
  EXPECT_TRUE(app.errors().empty());
}

TEST(Waiting, NothingQueuedWouldBlock) {
  hg::HeadlessApp app;
  const Dialog d = makeDialog();
  try {
    hg::uiwait(d.fig);
    FAIL() << "uiwait returned with nothing queued";
  } catch (const hg::WouldBlock& e) {
    EXPECT_NE(std::string(e.what()).find("would block"), std::string::npos) << e.what();
  }
  // An action that does not resume leaves the wait blocked too.
  app.whenWaiting([&] { hg::set(d.fig, "Name", "still waiting"); });
  // The queued action is played and changes Name, which resumes nobody; the queue is then empty
  // and the wait throws.
  EXPECT_THROW(hg::uiwait(d.fig), hg::WouldBlock);
}

TEST(Waiting, UiwaitEndsWhenTheFigureIsClosed) {
  hg::HeadlessApp app;
  const Dialog d = makeDialog();
  app.whenWaiting([&] { app.close(d.fig); });  // default CloseRequestFcn: closereq
  hg::uiwait(d.fig);
  EXPECT_FALSE(hg::ishandle(d.fig));
}

// The temporary edit field: the caller waits for the field to go; Return deletes it and its
// DeleteFcn leaves the text in the window's application data.
TEST(Waiting, WaitforReturnsWhenTheObjectIsDeletedByItsOwnCallback) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle field = hg::uicontrol(
      fig,
      {{"Style", "edit"},
       {"String", " "},
       {"Tag", "TempEditButton"},
       {"Callback", [] { hg::delete_object(hg::gco()); }},
       {"DeleteFcn", [] { hg::setappdata(hg::gcbf(), "temp", hg::get(hg::gcbo(), "string")); }}});
  // The field's Callback deletes gco(), which works because activating a control makes it the
  // figure's CurrentObject before its Callback runs. The DeleteFcn then still reads the string
  // from the object being deleted.
  app.whenWaiting([&] { app.typeInto(field, "12.5"); });
  hg::waitfor(field);
  EXPECT_FALSE(hg::ishandle(field));
  EXPECT_EQ(hg::getappdata(fig, "temp").str(), "12.5");
}

TEST(Waiting, WaitforPropertyAndValue) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  app.whenWaiting([&] { hg::set(fig, "UserData", 1.0); });
  hg::waitfor(fig, "UserData");
  EXPECT_EQ(hg::get_double(fig, "UserData"), 1.0);

  app.whenWaiting([&] { hg::set(fig, "UserData", 2.0); });
  app.whenWaiting([&] { hg::set(fig, "UserData", 3.0); });
  hg::waitfor(fig, "UserData", rt::Value(3.0));
  // UserData goes from 1 to 2 to 3 and the wait is for 3. Had the change to 2 ended it, the second
  // action would still be pending.
  EXPECT_EQ(app.loop().pending(), 0u);
}

TEST(Waiting, WaitforbuttonpressTellsKeyFromPress) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  app.whenWaiting([&] { app.key(fig, 'q'); });
  EXPECT_EQ(hg::waitforbuttonpress(), 1);
  EXPECT_EQ(hg::get_string(fig, "CurrentCharacter"), "q");
  app.whenWaiting([&] { hg::press(fig, {10, 10, hg::Button::Right}); });
  EXPECT_EQ(hg::waitforbuttonpress(), 0);
  EXPECT_EQ(hg::get_string(fig, "SelectionType"), "alt");
}

TEST(Waiting, DrawnowAndPauseDeliverPostedEventsOnly) {
  hg::HeadlessApp app;
  int posted = 0, waiting = 0;
  app.post([&] { ++posted; });
  app.whenWaiting([&] { ++waiting; });
  hg::drawnow();
  hg::pause(0.3);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(waiting, 0);
  // Exact equality holds because the loop counts the pause asked for, not a measured time.
  EXPECT_DOUBLE_EQ(app.loop().slept(), 0.3);
}

// A dialog opened from a callback that is not interruptible still works while the callback
// waits for it: waiting lets events through.
TEST(Waiting, DialogFromANonInterruptibleCallback) {
  hg::HeadlessApp app;
  // With these settings an input event for this figure would be dropped while its callback runs,
  // unless that callback is waiting.
  const Handle main = hg::figure({{"Interruptible", "off"}, {"BusyAction", "cancel"}});
  std::string answer;
  hg::set(main, "KeyPressFcn", hg::Callback([&] {
            const Dialog d = makeDialog();
            hg::set(d.fig, {{"Interruptible", "off"}, {"BusyAction", "cancel"}});
            hg::uiwait(d.fig);
            answer = hg::get_string(d.fig, "UserData");
            hg::delete_object(d.fig);
          }));
  // Must come before the key: app.key returns only after the callback, with the dialog's whole
  // wait inside it, has ended.
  app.whenWaiting([&] { app.click(app.byTag("OK")); });
  app.key(main, 'p');
  EXPECT_EQ(answer, "OK");
  EXPECT_TRUE(app.errors().empty());
}

}  // namespace

namespace {

TEST(Waiting, PauseWithoutTimeWaitsForAKeyAndDeadHandlesDoNotWait) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  app.whenWaiting([&] { hg::press(fig, {5, 5}); });  // a press does not end pause()
  app.whenWaiting([&] { app.key(fig, 13); });
  hg::pause();
  // Both actions were played: the press went by without ending the pause, and the Return key (13)
  // ended it.
  EXPECT_EQ(app.loop().pending(), 0u);
  const Handle gone = hg::uicontrol(fig);
  hg::delete_object(gone);
  hg::waitfor(gone);  // returns at once, nothing queued
  hg::waitfor(gone, "Value");
  hg::uiwait(gone);
  hg::uiresume(fig);  // not waiting: nothing happens
  EXPECT_NE(hg::get_string(fig, "WaitStatus"), "inactive");
}

}  // namespace
