// The input API: what the Qt layer reports and what tests script. Each event updates the
// figure's and the root's state (SelectionType, CurrentPoint, CurrentObject, ...) and runs
// the callbacks it triggers, under the busy rules: while a callback runs that is not
// interruptible, an event whose object has BusyAction "cancel" is dropped and one with
// "queue" waits until that callback ends (pointer motion kept at its latest position only),
// except for a figure that takes its input while busy (take_input_while_busy).
#pragma once

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace hg {

enum class Button { Left, Middle, Right };

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct PointerEvent {
  PointerEvent() = default;
  PointerEvent(double x_, double y_, Button b = Button::Left, Modifiers m = {}, int n = 1)
      : x(x_), y(y_), button(b), modifiers(m), clicks(n) {}
  double x = 0;  // figure pixels from the bottom-left corner
  double y = 0;
  Button button = Button::Left;
  Modifiers modifiers;
  int clicks = 1;  // 2 for the second press of a double click
};

struct KeyEvent {
  int character = 0;  // CurrentCharacter code; 0 for keys without one (shift, f1, ...)
  std::string key;    // CurrentKey: "a", "return", "escape", "leftarrow", "f1", "pageup", ...
  Modifiers modifiers;
};

// The key event of a typed character: arrows 28..31, Escape 27, Return 13, Delete 127, ...
KeyEvent key_of_character(int character);

// Pointer events on a figure; the object under the pointer is found by hit testing.
void press(Handle fig, const PointerEvent& e);
void motion(Handle fig, double x, double y);
void release(Handle fig, const PointerEvent& e);
// A press aimed at a given object (tests): no hit test, the rest as press().
void press_on(Handle target, const PointerEvent& e);
// A key typed in a figure, or in a control that has the focus. A key typed in a control is
// the control's: its own KeyPressFcn runs when it has one; without one, the window's
// KeyPressFcn runs only for a key the control does not act on itself (control_uses_key), so
// that one key never has two effects. The program gives keys back to the window by taking
// the focus from the control.
void key(Handle target, const KeyEvent& e);
// Whether a key name (CurrentKey) is a modifier's: shift, control, alt, altgr, windows (the
// Super key) or capslock. Pressed alone, a modifier runs the KeyPressFcn as any key does.
bool is_modifier_key(const std::string& key);
// Whether a control acts on a key itself: an edit field on every key but Escape (the
// window's, to cancel); a slider on the arrows, page up/down, home and end; a list box or
// pop-up menu on those and space; a button, toggle, radio button or check box on space.
// Texts and frames take no keys.
bool control_uses_key(Handle control, const KeyEvent& e);
// A control used: push button pressed, toggle/radio/check box flipped, edit text entered,
// list or pop-up item chosen, slider moved. Sets the value first, then runs Callback.
void activate(Handle control);
void activate_with_text(Handle edit, std::string_view text);
// `press` is the pointer press that made the choice: the figure's SelectionType keeps its kind
// while Callback runs (selection_type: "open" for a double click, "extend" for a shift or
// middle press, "alt" for a control press). A choice made with keys passes none: "normal".
// A slider (Max > Min) takes the value held within Min..Max.
void activate_with_value(Handle control, double value, const PointerEvent& press = {});
// Several items chosen in a list box that allows it (Max - Min > 1): Value is their row of
// 1-based numbers ([] for none).
void activate_with_values(Handle list, const std::vector<double>& items,
                          const PointerEvent& press = {});
// A menu item or a tool chosen (uitoggletool flips State).
void choose(Handle item);
void request_close(Handle fig);
void resize(Handle fig, double width, double height);
// A window resized from outside (the user, the window manager) with its drawing area now at
// `area` (pixels, from the bottom left of the screen): the corner it moved to comes with it.
void resize(Handle fig, const std::array<double, 4>& area);

// While a visible figure whose WindowStyle is "modal" is shown, the input above for any other
// figure is ignored, as the toolkit ignores it (resizes excepted); the modal figure nearest
// the front (newest, or last brought forward) is the one that takes input, with the figures
// opened from it (opened_from_modal).
bool blocked_by_modal(Handle fig);
// The visible modal figure nearest the front; kRoot when none is shown.
Handle modal_in_front();
// The modal figure whose callback, or the callback of a figure opened from it, made figure `fig`
// while that modal figure was in front: the dialog whose button opened it (a curve window opened
// from a properties dialog, and the colour map editor that curve window opens). That dialog does
// not block it, and its window keeps it usable (the toolkit's window is a child window of the
// dialog's); a modal figure shown later blocks it as it blocks any other. kRoot when none did.
Handle opened_from_modal(Handle fig);
// The modal figure in front when a callback of that figure, or of a figure opened from it, runs:
// the opener of a figure made now.
Handle opening_modal();

// Lets the input of figure `fig` run as it comes while a callback runs, as if nothing ran,
// whatever that callback's Interruptible and the figure's BusyAction say: the window through
// which the user stops a long computation must be heard by the computation that shows it,
// at its next drawnow. Only that figure's input; a modal figure in front still blocks it.
void take_input_while_busy(Handle fig);

// Runs the callback property `prop` of h with gcbo/gcbf set; an error raised inside is
// reported (hg::report_error) and ends only that callback.
void run_callback(Handle h, std::string_view prop);

// Raised by a step of a callback that waited for the user while the window it works on was
// closed: run_callback ends that callback there without a word, so that nothing more of it
// runs on the closed window.
class WindowClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "The window was closed."; }
};

// The SelectionType word of a press: "normal", "extend", "alt" or "open".
std::string selection_type(const PointerEvent& e);

// The pick line of an axes for a figure pixel point: 2x3, front point then back point.
rt::Value pick_line(Handle ax, double fx, double fy);

// Figure pixels (first two entries) of a data point of an axes.
std::array<double, 4> data_to_pixels(Handle ax, double x, double y, double z = 0);

// True while some callback is running (and not waiting in waitfor/uiwait).
bool callback_running();

}  // namespace hg
