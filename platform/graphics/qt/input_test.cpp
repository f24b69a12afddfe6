// Qt keys and texts as the model's key events and lines (no display).
#include <gtest/gtest.h>

#include "platform/graphics/qt/qtinternal.hpp"

namespace {

// Each row passes one key press through key_event_of and checks the character, the name and two of
// the modifiers; alt is not checked.
TEST(QtKeyTranslation, ModifiedKeysKeepTheirNames) {
  struct Case {
    int qt;
    Qt::KeyboardModifiers mods;
    const char* text;
    int character;
    const char* key;
    bool shift, control;
  };
  // The rows cover the separate ways to a name: Key_A and Key_5 by their key codes, Key_Enter and
  // the keys without a character by the table, Key_Question by its text.
  const Case cases[] = {
      {Qt::Key_A, Qt::ControlModifier, "\x01", 1, "a", false, true},
      {Qt::Key_A, Qt::ShiftModifier, "A", 'A', "a", true, false},
      {Qt::Key_5, Qt::NoModifier, "5", '5', "5", false, false},
      {Qt::Key_Enter, Qt::NoModifier, "\r", 13, "return", false, false},
      {Qt::Key_PageDown, Qt::NoModifier, "", 0, "pagedown", false, false},
      {Qt::Key_Shift, Qt::ShiftModifier, "", 0, "shift", true, false},
      {Qt::Key_AltGr, Qt::NoModifier, "", 0, "altgr", false, false},
      {Qt::Key_Super_L, Qt::NoModifier, "", 0, "windows", false, false},
      {Qt::Key_Meta, Qt::NoModifier, "", 0, "windows", false, false},
      {Qt::Key_Question, Qt::ShiftModifier, "?", '?', "?", true, false},
  };
  for (const Case& c : cases) {
    const hg::KeyEvent e = hgqt::key_event_of(c.qt, c.mods, QString::fromUtf8(c.text));
    // The key name in the message tells which row failed.
    EXPECT_EQ(e.character, c.character) << c.key;
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.modifiers.shift, c.shift) << c.key;
    EXPECT_EQ(e.modifiers.control, c.control) << c.key;
  }
}

TEST(QtStringLines, ListsComeFromCellsRowsOrBars) {
  using rt::Value;
  using Lines = std::vector<std::string>;
  // With true a bar separates lines, and one at the end leaves a last empty line: two bars, three
  // lines.
  EXPECT_EQ(hgqt::lines_of(Value("a|bc|"), true), (Lines{"a", "bc", ""}));
  // With false the bar is ordinary text.
  EXPECT_EQ(hgqt::lines_of(Value("a|bc"), false), (Lines{"a|bc"}));
  EXPECT_EQ(hgqt::lines_of(Value::char_rows({"one", "three"}), true), (Lines{"one", "three"}));
  EXPECT_EQ(hgqt::lines_of(Value::cellstr({"x", "y z"}), true), (Lines{"x", "y z"}));
  // An empty string gives no lines at all, not one empty line.
  EXPECT_EQ(hgqt::lines_of(Value::empty_string(), true), Lines{});
}

}  // namespace
