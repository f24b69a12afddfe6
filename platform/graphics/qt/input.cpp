// Qt input as the model's input events.
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtinternal.hpp"

#include <exception>

namespace hgqt {

// Only these three flags are carried over; others, such as Meta or the keypad flag, are dropped.
hg::Modifiers modifiers_of(Qt::KeyboardModifiers m) {
  hg::Modifiers out;
  out.shift = m.testFlag(Qt::ShiftModifier);
  out.control = m.testFlag(Qt::ControlModifier);
  out.alt = m.testFlag(Qt::AltModifier);
  return out;
}

// Whatever is neither right nor middle counts as Left, so side buttons and Qt::NoButton do too.
hg::Button button_of(Qt::MouseButton b) {
  if (b == Qt::RightButton) return hg::Button::Right;
  if (b == Qt::MiddleButton) return hg::Button::Middle;
  return hg::Button::Left;
}

// The table is tried first, then the function keys, then the typed text; a key found in neither of
// the first two takes its character from `text`.
hg::KeyEvent key_event_of(int qt_key, Qt::KeyboardModifiers m, const QString& text) {
  struct Named {
    int qt;
    int character;
    const char* key;
  };
  // A match here overrides the text Qt delivers: Key_Enter gives 13 and "return" just as
  // Key_Return does. Keys listed with 0 are known by name alone.
  static const Named kKeys[] = {
      {Qt::Key_Left, 28, "leftarrow"},  {Qt::Key_Right, 29, "rightarrow"},
      {Qt::Key_Up, 30, "uparrow"},      {Qt::Key_Down, 31, "downarrow"},
      {Qt::Key_Escape, 27, "escape"},   {Qt::Key_Delete, 127, "delete"},
      {Qt::Key_Backspace, 8, "backspace"}, {Qt::Key_Return, 13, "return"},
      {Qt::Key_Enter, 13, "return"},    {Qt::Key_Tab, 9, "tab"},
      {Qt::Key_Backtab, 9, "tab"},      {Qt::Key_Space, 32, "space"},
      {Qt::Key_PageUp, 0, "pageup"},    {Qt::Key_PageDown, 0, "pagedown"},
      {Qt::Key_Home, 0, "home"},        {Qt::Key_End, 0, "end"},
      {Qt::Key_Insert, 0, "insert"},    {Qt::Key_Shift, 0, "shift"},
      {Qt::Key_Control, 0, "control"},  {Qt::Key_Alt, 0, "alt"},
      {Qt::Key_CapsLock, 0, "capslock"}, {Qt::Key_Pause, 0, "pause"},
      {Qt::Key_AltGr, 0, "altgr"},      {Qt::Key_Mode_switch, 0, "altgr"},
      {Qt::Key_Super_L, 0, "windows"},  {Qt::Key_Super_R, 0, "windows"},
      {Qt::Key_Meta, 0, "windows"},
  };
  hg::KeyEvent e;
  e.modifiers = modifiers_of(m);
  for (const Named& n : kKeys)
    if (n.qt == qt_key) {
      e.character = n.character;
      e.key = n.key;
      return e;
    }
  // Relies on Qt numbering F1 to F12 consecutively: Key_F5 - Key_F1 + 1 = 5 gives "f5". The text
  // is not looked at, so `character` keeps its default.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
    e.key = "f" + std::to_string(qt_key - Qt::Key_F1 + 1);
    return e;
  }
  if (!text.isEmpty()) e.character = text.at(0).unicode();
  // Letters and digits are named by their lower-case character whatever the modifiers
  // (control+a types code 1 but is the key "a").
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
    e.key = std::string(1, static_cast<char>('a' + (qt_key - Qt::Key_A)));
  else if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
    e.key = std::string(1, static_cast<char>('0' + (qt_key - Qt::Key_0)));
  else if (!text.isEmpty())
    e.key = utf8(text.left(1));
  return e;
}

// Qt does not support exceptions leaving a slot, so the menu slots run their model calls through
// here. Only std::exception and its descendants are caught; anything else still propagates.
void guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    hg::report_error(e.what());
  }
}

}  // namespace hgqt
