// A new model in the same main window, and the closing of the windows of a main window.
#include "app/newmodel.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using gn::testing::points;

// The window under test with a scripted user. Members are built in the order declared, so the
// application exists before makemodelwindow creates its figure, and the dialog icons are added
// last, before any question can be asked.
struct NewModel : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::Installation install;  // the question box's picture
  gn::testing::TempFolder tmp;
  gn::testing::ScriptedDialogs dialogs;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  std::vector<std::string> questions;  // title: text of each question asked
  NewModel() { install.addDialogIcons(); }
  // Answers the next question with the button of that tag; "" closes the question window.
  void answer(const std::string& button) {
    // The action runs later, while the question waits for the user, so answer() must be called
    // before the function that asks. The button is captured by value because the argument is gone
    // by then.
    app.whenWaiting([this, button] {
      const hg::Handle q = app.byTag("Question");
      // The text is recorded before the click, as the question window may no longer exist
      // afterwards.
      questions.push_back(hg::get_string(hg::ancestor_figure(q), "Name") + ": " +
                          gn::testing::boxtext(q));
      if (button.empty())
        app.close(hg::ancestor_figure(q));
      else
        app.click(app.byTag(button));
    });
  }
  // Leaves one prism with unsaved changes and a file name in the temporary folder, so that
  // answering Yes can save without a save dialog. SaveStatus is set after the prism is made, so
  // the 0 is what reinit finds.
  void edited() {
    gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}}));
    hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
    hg::setappdata(w.fig, "DataFile", rt::Value(tmp.file("m.gnomara")));
    hg::set(w.fig, "Name", "m.gnomara");
  }
  // An empty model has no objects in either list and also no scene triangles, which are held in
  // the window's Indices and X data.
  bool empty() const {
    return gn::listobjects2d(w.fig).isempty() && gn::listobjects3d(w.fig).isempty() &&
           hg::getappdata(w.fig, "Indices").isempty() && hg::getappdata(w.fig, "X").isempty();
  }
};

TEST_F(NewModel, WithoutUnsavedObjectsNothingIsAsked) {
  // No object (even unsaved), then objects of a saved model: no question in either case.
  hg::setappdata(w.fig, "SaveStatus", rt::Value(0.0));
  hg::setappdata(w.fig, "DataFile", rt::Value("/models/a.gnomara"));
  EXPECT_EQ(gn::reinit(w.fig), 0);
  EXPECT_EQ(hg::getappdata(w.fig, "DataFile").str(), "");
  EXPECT_EQ(hg::get_string(w.fig, "Name"), gn::figurename("Untitled.gnomara", w.fig));

  // SaveStatus is still the 1 left by the first reinit, so this prism does not count as unsaved.
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}}));
  // A setting and a busy pointer, to show that reinit keeps the first and resets the second.
  hg::setappdata(w.fig, "Latitude", rt::Value(-20.0));
  hg::set(w.fig, "Pointer", "watch");
  EXPECT_EQ(gn::reinit(w.fig), 0);
  EXPECT_TRUE(empty());
  EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(w.fig, "Latitude"), rt::Value(-20.0));
  EXPECT_EQ(hg::get_string(w.fig, "Pointer"), "arrow");
  EXPECT_TRUE(questions.empty());
}

TEST_F(NewModel, AnswersToTheSaveQuestion) {
  struct Case {
    const char* button;  // Btn1 Yes, Btn2 No, Btn3 Cancel, "" the close box
    double status;
    bool saved, cleared;
  };
  // Closing the question must not lose the changes: it cancels.
  for (const Case& c : {Case{"Btn3", 1, false, false}, {"", 1, false, false},
                        {"Btn2", 0, false, true}, {"Btn1", 0, true, true}}) {
    // A file saved in an earlier round would make the existence check below pass wrongly.
    std::filesystem::remove(tmp.file("m.gnomara"));
    edited();
    questions.clear();
    answer(c.button);
    EXPECT_EQ(gn::reinit(w.fig), c.status) << c.button;
    // Comparing the whole list also shows that the question came exactly once.
    EXPECT_EQ(questions, std::vector<std::string>{"Save model: Save model before initializing?"});
    EXPECT_EQ(std::filesystem::exists(tmp.file("m.gnomara")), c.saved) << c.button;
    EXPECT_EQ(empty(), c.cleared) << c.button;
    EXPECT_EQ(hg::get_string(w.fig, "Name"),
              c.cleared ? gn::figurename("Untitled.gnomara", w.fig) : "m.gnomara");
    // The cancelled rounds leave their prism behind; clearing it without a question lets the next
    // round start from an empty model.
    gn::reinit(w.fig, true);
  }
}

TEST_F(NewModel, SaveThatDoesNotHappenStopsIt) {
  edited();
  // Without a file name the save has to ask for one, and that dialog is then cancelled.
  hg::setappdata(w.fig, "DataFile", rt::Value::empty_string());
  dialogs.name = "";  // the save dialog is cancelled
  answer("Btn1");
  EXPECT_EQ(gn::reinit(w.fig), 1);
  EXPECT_FALSE(empty());
  // The changes still count as unsaved, so a later attempt would ask again.
  EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus"), rt::Value(0.0));
  // With the second argument nothing is asked.
  EXPECT_EQ(gn::reinit(w.fig, true), 0);
  EXPECT_TRUE(empty());
}

// Adds separate windows to the fixture by recording hidden figures in the main window's handle
// lists, which is where deleteallwindows looks for them.
struct CloseWindows : NewModel {
  hg::Handle window(const char* key) {
    const hg::Handle h = hg::figure({{"Visible", "off"}});
    rt::Value list = hg::getappdata(w.fig, key);
    // A list that was never set is empty, so the first window starts a new one.
    std::vector<double> v = list.isempty() ? std::vector<double>{} : list.to_doubles();
    v.push_back(h);
    hg::setappdata(w.fig, key, rt::Value::row(v));
    return h;
  }
};

TEST_F(CloseWindows, SeparateWindowsAreClosedAfterAQuestion) {
  struct Case {
    const char* button;  // Btn1 Close, Btn2 Keep
    bool keepmain;
    bool separateClosed, mainClosed;
    bool withplan = true;  // a plan view open beside the 3D view
  };
  for (const Case& c : {Case{"Btn1", false, true, true},
                        {"Btn2", false, false, true},
                        {"Btn1", true, true, false},
                        {"Btn2", true, false, false},
                        {"Btn2", true, false, false, false}}) {
    // A round may have closed the main window, so each one gets its own.
    w = gn::testing::makemodelwindow();
    const hg::Handle iso = hg::figure({{"Visible", "off"}});
    hg::setappdata(w.fig, "handleFigureIsochronal", rt::Value(iso));
    // Not a live handle: it must be skipped without an error, and its entry emptied all the same.
    hg::setappdata(w.fig, "handleFigurePerspective", rt::Value(12345.5));  // stale
    const hg::Handle view3d = window("handlesGnomara3D");
    // NAN stands for no plan view; the checks on it are skipped in that round.
    const hg::Handle plan = c.withplan ? window("handlesGnomara2D") : hg::Handle(NAN);
    const hg::Handle closed = window("handlesGnomara1D");
    hg::delete_object(closed);  // closed by the user meanwhile: not counted
    questions.clear();
    answer(c.button);
    gn::deleteallwindows(w.fig, c.keepmain);
    // Two windows are counted from three recorded handles, or one from two, because the deleted
    // one is left out. The wording changes with the count.
    EXPECT_EQ(questions, std::vector<std::string>{
                             c.withplan ? "--- External windows: There are 2 external windows "
                                          "(projection, plan view and/or 3D view) opened."
                                        : "--- External windows: There is 1 external window "
                                          "(projection, plan view or 3D view) opened."});
    // The projection window closes whatever the answer is, even with Keep.
    EXPECT_FALSE(hg::ishandle(iso));
    EXPECT_EQ(hg::ishandle(view3d), !c.separateClosed);
    if (c.withplan) {
      EXPECT_EQ(hg::ishandle(plan), !c.separateClosed);
    }
    EXPECT_EQ(hg::ishandle(w.fig), !c.mainClosed);
    if (!c.mainClosed) {
      EXPECT_TRUE(hg::getappdata(w.fig, "handleFigureIsochronal").isempty());
      EXPECT_TRUE(hg::getappdata(w.fig, "handleFigurePerspective").isempty());
      // The list of separate windows is left as it was, even when its window has been closed, so
      // readers of it must test the handles.
      EXPECT_EQ(hg::getappdata(w.fig, "handlesGnomara3D"), rt::Value(view3d));
    }
    // Windows kept by the answer would otherwise stay open into the next round.
    for (hg::Handle h : {view3d, plan})
      if (hg::ishandle(h)) hg::delete_object(h);
  }
}

TEST_F(CloseWindows, ProjectionWindowAloneClosesWithoutQuestion) {
  const hg::Handle iso = hg::figure({{"Visible", "off"}});
  hg::setappdata(w.fig, "handleFigureIsochronal", rt::Value(iso));
  // No answer is scripted here, since only the separate windows lead to a question. Leaving out
  // the second argument closes the main window too.
  gn::deleteallwindows(w.fig);
  EXPECT_FALSE(hg::ishandle(iso));
  EXPECT_FALSE(hg::ishandle(w.fig));
  EXPECT_TRUE(questions.empty());
}

}  // namespace
