/*
 * Checks the message boxes against a headless application. A blocking box is tested by registering
 * a callback with whenWaiting before the call: it runs while the box waits, inspects or operates
 * it and closes it, and so lets the call return. Non-blocking boxes are inspected after the call
 * instead.
 */
#include "ui/messageboxes.hpp"

#include <gtest/gtest.h>

#include "config/dialoghooks.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

std::vector<hg::Handle> figures() {
  return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
}

// Takes the first of the list, which holds the newest window first; at least one figure must be
// open.
hg::Handle newest_figure() {
  return figures().front();
}

// Gives only the first line, or an empty text when the box has no message object.
std::string message_of(hg::Handle box) {
  const std::vector<hg::Handle> t = hg::findall(box, {{"Tag", rt::Value("MessageBox")}});
  return t.empty() ? "" : rt::Value(hg::get(t.front(), "String")).cellstr_items().at(0);
}

struct MessageBoxes : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::Installation install;
  gn::testing::IconCalls icons;
};

TEST_F(MessageBoxes, ErrorBoxBlocksUntilAnyKeyClosesIt) {
  install.addIcon("error.ico");
  // Return, Escape and an ordinary letter stand for any key.
  for (int key : {13, 27, int('q')}) {
    bool seen = false;
    app.whenWaiting([&] {
      const hg::Handle box = newest_figure();
      EXPECT_EQ(hg::get_string(box, "Name"), "Error");
      EXPECT_EQ(hg::get_string(box, "WindowStyle"), "modal");
      EXPECT_EQ(hg::get_string(box, "Visible"), "on");
      EXPECT_EQ(message_of(box), "Disk full");
      seen = true;
      app.key(box, key);
    });
    gn::errordialog(rt::Value("Disk full"));
    // Shows that the callback ran, since its expectations would otherwise be skipped unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(figures().empty()) << key;
  }
  ASSERT_FALSE(icons.calls.empty());
  EXPECT_EQ(std::get<0>(icons.calls.back()), 101);
  EXPECT_EQ(std::get<1>(icons.calls.back()), "Error");
  EXPECT_EQ(std::get<2>(icons.calls.back()), (install.icons() / "error.ico").string());
}

TEST_F(MessageBoxes, MissingIconFileStillShowsTheBox) {
  app.whenWaiting([&] { app.click(app.byTag("OKButton")); });
  gn::errordialog(rt::Value::cellstr({"line one", "line two"}), "Import");
  // No icon file was added to the installation, so no icon is set, yet the box opens and closes as
  // usual.
  EXPECT_TRUE(icons.calls.empty());
  EXPECT_TRUE(figures().empty());
}

TEST_F(MessageBoxes, InfoBoxTitlesAndNonBlockingForm) {
  gn::infodialog();  // nothing shown
  EXPECT_TRUE(figures().empty());

  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(newest_figure(), "Name"), "Info");
    app.key(newest_figure(), 'x');
  });
  gn::infodialog(rt::Value("Done"));

  app.whenWaiting([&] {
    // An empty title is kept and not replaced by "Info".
    EXPECT_EQ(hg::get_string(newest_figure(), "Name"), "");
    app.close(newest_figure());
  });
  gn::infodialog(rt::Value("Done"), "");

  gn::infodialog(rt::Value("Frames: 25 /s"), "Frame rate", true, true);  // returns at once
  const hg::Handle box = newest_figure();
  EXPECT_EQ(hg::get_string(box, "WindowStyle"), "normal");
  EXPECT_EQ(hg::get_string(box, "Tag"), "");
  const hg::Handle text = hg::findall(box, {{"Tag", rt::Value("MessageBox")}}).front();
  EXPECT_EQ(hg::get_string(text, "FontName"), "fixedsys");
  EXPECT_EQ(hg::get_callback(text, "ButtonDownFcn").text(), "set(gcbo,'editing','on')");
}

TEST_F(MessageBoxes, HelpWindowIsReusedByTitle) {
  gn::helpdialog(rt::Value::cellstr({"a: all", "h: help"}), "Available keys");
  const hg::Handle first = newest_figure();
  EXPECT_EQ(hg::get_string(first, "Tag"), "HelpDialog");
  EXPECT_EQ(hg::get_string(first, "WindowStyle"), "normal");
  // Takes over as current figure, so that the next call has to bring the help window back to the
  // front.
  const hg::Handle other = hg::figure({{"Visible", "off"}});
  EXPECT_EQ(hg::get_double(hg::kRoot, "CurrentFigure"), other);

  gn::helpdialog(rt::Value::cellstr({"something else"}), "Available keys");
  // The help window and the other figure: nothing new was opened.
  EXPECT_EQ(figures().size(), 2u);
  EXPECT_EQ(hg::get_double(hg::kRoot, "CurrentFigure"), first);
  EXPECT_EQ(hg::allchild(hg::kRoot).front(), first);  // brought in front of the newer window
  EXPECT_EQ(message_of(first), "a: all");  // the old text stays

  gn::helpdialog(rt::Value::cellstr({"z: zoom"}), "Available keys for 3D view window");
  // A title that merely begins the same counts as another, so a third window opens.
  EXPECT_EQ(figures().size(), 3u);
  app.key(newest_figure(), 'k');  // any key closes a help window too
  EXPECT_EQ(figures().size(), 2u);
}

TEST_F(MessageBoxes, ConfigurationMessagesReachTheBoxes) {
  gn::install_message_hooks();
  app.whenWaiting([&] {
    EXPECT_EQ(message_of(newest_figure()), "Configuration file x not found ...");
    app.key(newest_figure(), 13);
  });
  gn::show_errordialog("Configuration file x not found ...");
  // The start-up check's questions reach the question box and get the button chosen.
  install.addDialogIcons();
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(newest_figure(), "Name"), "Replace?");
    app.click(app.byTag("Btn2"));
  });
  // Btn2 is the second button of the list, hence the answer "Cancel".
  EXPECT_EQ(gn::ask_questiondialog("Replace the file?", "Replace?", {"Yes", "Cancel"}, "Yes"),
            "Cancel");
  // The hooks are not part of the fixture, so they are emptied here and do not reach later tests.
  gn::set_errordialog_hook({});
  gn::set_infodialog_hook({});
  gn::set_questiondialog_hook({});
  EXPECT_TRUE(figures().empty());
}

}  // namespace
