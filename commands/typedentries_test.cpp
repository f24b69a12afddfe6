// Every place of the main window where the user types a number: a value that is not finite
// changes nothing, as a text that is no number does, and the error box says so.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "commands/sundrags.hpp"
#include "config/dialoghooks.hpp"
#include "maps/resets.hpp"
#include "scene/verticalpanel.hpp"

namespace {

struct TypedEntries : gn::testing::CommandsTest {
  struct Entry {
    const char* name;
    std::function<void(const std::string&)> type;
    bool marks;            // the command marks the model modified whatever is typed
    bool leading = false;  // read for its leading number ("1/0" is 1 there)
    const char* expected = "a number.";  // what the refusal says follows "' is not "
  };
  hg::Handle wall = NAN;
  std::vector<std::string> boxes;  // the error boxes' texts

  void SetUp() override {
    CommandsTest::SetUp();
    gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
    gn::createverticalpanel(fig, rt::Value::matrix(2, 2, {0, 5, 0, 0}));
    wall =
        hg::findall(hg::getappdata(fig, "axes2D").scalar(), {{"Tag", rt::Value("Vpanel")}}).front();
    hg::setappdata(fig, "Latitude", rt::Value(45));
    hg::setappdata(fig, "tauS", rt::Value(10));
    hg::setappdata(fig, "sigmaS", rt::Value(15));
    hg::set(control("indicateurM"), "String", "shown");
    saved();
  }
  void TearDown() override {
    gn::set_errordialog_hook({});
    CommandsTest::TearDown();
  }

  // A typed value over the selected wall's read-out, in the wall's edit mode `mode`.
  void editWall(const char* mode, const std::string& text) {
    hg::setappdata(fig, "SelectedObject", rt::Value(wall));
    hg::setappdata(wall, "mode", rt::Value(mode));
    answerField(text);
    run(control("indicateurM"));
  }
  // Each typed entry of the window, with the text typed.
  std::vector<Entry> entries() {
    return {
      {"latitude",
       [this](const std::string& t) {
         answerDialog(t);
         run(item("latitude"));
       },
       false, false, "a latitude: type a number of degrees from -90 to 90, or degrees and minutes "
       "(45°30'N)."},
      {"hour",
       [this](const std::string& t) {
         answerDialog(t + ":00");
         run(item("heure"));
       },
       false, false, "a time: type hours and minutes as hh:mm (14:30)."},
      {"minutes",
       [this](const std::string& t) {
         answerDialog("12:" + t);
         run(item("heure"));
       },
       false, false, "a time: type hours and minutes as hh:mm (14:30)."},
      {"view point x",
       [this](const std::string& t) {
         answerField(t);
         run(control("Xposition"));
       },
       false, true},
      {"view point y",
       [this](const std::string& t) {
         answerField(t);
         run(control("Yposition"));
       },
       false, true},
      {"view point z",
       [this](const std::string& t) {
         answerField(t);
         run(control("Zposition"));
       },
       false},
      {"object height",
       [this](const std::string& t) {
         answerField(t);
         run(control("objectheight"));
       },
       false},
      {"grid spacing",
       [this](const std::string& t) {
         answerDialog(t);
         run(item("gsize"));
       },
       false},
      {"north angle",
       [this](const std::string& t) {
         answerDialog(t);
         gn::setnorthangle(fig);
       },
       false},
      {"altitude",
       [this](const std::string& t) {
         answerDialog(t);
         gn::setaltitude(fig);
       },
       false, false, "an altitude: type a number of metres from -500 to 10000."},
      {"wall move", [this](const std::string& t) { editWall("move", t + " 1"); }, true, false,
       "a move: type two numbers, along x and along y (2 -1.5)."},
      {"wall length", [this](const std::string& t) { editWall("resize", t); }, true},
      {"wall rotation", [this](const std::string& t) { editWall("rotate", t); }, true},
      {"wall lift", [this](const std::string& t) { editWall("lift", t); }, true},
      {"wall height", [this](const std::string& t) { editWall("height", t); }, true},
    };
  }
  // What a command may change: window keys, the wall's keys, the edit read-out.
  std::vector<rt::Value> state() const {
    std::vector<rt::Value> s;
    for (const char* k : {"Latitude", "tauS", "sigmaS", "ViewPointPosition", "ObjectHeight",
                          "GridSize", "NorthAngle", "Altitude"})
      s.push_back(key(k));
    for (const char* k : {"polygone", "altitude", "height", "alpha"})
      s.push_back(hg::getappdata(wall, k));
    s.push_back(rt::Value(hg::get_string(control("indicateurM"), "String")));
    return s;
  }
};

TEST_F(TypedEntries, ANumberThatIsNotFiniteChangesNothing) {
  for (const Entry& e : entries())
    for (const std::string typed : {"NaN", "nan", "0/0", "Inf", "-Inf", "1/0", "1e999"}) {
      if (e.leading && typed.find('/') != std::string::npos) continue;
      const std::vector<rt::Value> before = state();
      e.type(typed);
      EXPECT_EQ(state(), before) << e.name << " " << typed;
      if (!e.marks) {
        EXPECT_FALSE(modified()) << e.name << " " << typed;
      }
      saved();
      for (const std::string& err : app.takeErrors())
        ADD_FAILURE() << e.name << " " << typed << ": " << err;
    }
}

TEST_F(TypedEntries, LettersAreRefusedWithAMessageAndTheOldValueKept) {
  for (const Entry& e : entries()) {
    const std::vector<rt::Value> before = state();
    boxes.clear();
    e.type("abc");
    EXPECT_EQ(state(), before) << e.name;
    if (!e.marks) {
      EXPECT_FALSE(modified()) << e.name;
    }
    // The whole text typed is quoted (the hour's ":00" and the move's second number too),
    // and what was expected is said.
    ASSERT_EQ(boxes.size(), 1u) << e.name;
    EXPECT_EQ(boxes[0].rfind("'", 0), 0u) << e.name << ": " << boxes[0];
    EXPECT_NE(boxes[0].find("abc"), std::string::npos) << e.name << ": " << boxes[0];
    EXPECT_TRUE(boxes[0].ends_with("' is not " + std::string(e.expected)))
        << e.name << ": " << boxes[0];
    saved();
    for (const std::string& err : app.takeErrors()) ADD_FAILURE() << e.name << ": " << err;
  }
  // Nothing typed is no error: the old value stays without a word.
  boxes.clear();
  editWall("height", "");
  EXPECT_TRUE(boxes.empty());
}

// A text of the wrong form is refused for what it lacks, and the box quotes a short text.
TEST_F(TypedEntries, RefusalsSayWhatIsExpectedAndQuoteAShortText) {
  const std::string pasted(10000, '7');
  struct Case {
    const char* name;
    std::function<void()> type;
    std::string said;
  };
  for (const Case& c :
       std::vector<Case>{{"one number for a move", [this] { editWall("move", "1"); },
                          "'1' is not a move: type two numbers, along x and along y (2 -1.5)."},
                         {"an hour without minutes",
                          [this] {
                            answerDialog("12");
                            run(item("heure"));
                          },
                          "'12' is not a time: type hours and minutes as hh:mm (14:30)."},
                         {"a hexadecimal view point x",
                          [this] {
                            answerField("0x10");
                            run(control("Xposition"));
                          },
                          "'0x10' is not a number."},
                         {"a pasted page",
                          [&] {
                            answerDialog("x" + pasted);
                            run(item("gsize"));
                          },
                          "'x" + pasted.substr(0, 39) + "...' is not a number."},
                         {"pasted lines",
                          [this] {
                            answerDialog("a\nb\tc");
                            run(item("gsize"));
                          },
                          "'a b c' is not a number."}}) {
    const std::vector<rt::Value> before = state();
    boxes.clear();
    c.type();
    EXPECT_EQ(state(), before) << c.name;
    EXPECT_EQ(boxes, std::vector<std::string>{c.said}) << c.name;
    saved();
    for (const std::string& err : app.takeErrors()) ADD_FAILURE() << c.name << ": " << err;
  }
}

// A main window that goes while one of its values is being typed (its close box waits for the
// field, but the program may delete it from elsewhere): the field goes with it and nothing
// more runs on the window.
TEST_F(TypedEntries, AWindowDeletedWhileAValueIsTypedRunsNothingMore) {
  hg::setappdata(fig, "SelectedObject", rt::Value(wall));
  hg::setappdata(wall, "mode", rt::Value("height"));
  app.whenWaiting([this] {
    hg::set(app.byTag("TempEditButton"), "String", "7");
    app.close(fig);
    EXPECT_TRUE(hg::ishandle(fig)) << "the close box waits for the field";
    hg::delete_object(fig);
  });
  run(control("indicateurM"));
  EXPECT_FALSE(hg::ishandle(fig));
  for (const std::string& err : app.takeErrors()) ADD_FAILURE() << err;
}

}  // namespace
