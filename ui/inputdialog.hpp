// A modal window asking for one or several typed values: one prompt and one edit box per
// value, "OK" and "Cancel". The answer is the list of typed texts on OK, {} otherwise.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// Prompt: a text or a cell list of n prompts. NumLines: a number, [lines width], a row or a
// column of n numbers, or n rows [lines width]; any other shape raises "NumLines size is
// incorrect.". DefAns: a cell list of n texts ("Default Answer must be a cell array in
// INPUTDLG." otherwise). Resize: "off", "on" (a normal resizable window) or a struct with
// Interpreter, WindowStyle and Resize. Returns an n x 1 cell list on OK, an empty cell list
// on Cancel, a key press on the window or the close box.
// Placement: dialogs opened one after the other from the same window open where the first
// one did (root application data InputDialogCallingFigureHandle / ...PointerLocation).
rt::Value inputdialog(const rt::Value& Prompt, const std::string& Title = " ",
                      const rt::Value& NumLines = rt::Value(1.0),
                      const std::optional<rt::Value>& DefAns = std::nullopt,
                      const rt::Value& Resize = rt::Value("off"));

// A key character typed by the user ("Keyboard" dialog); the whole answer, "" when cancelled.
std::string entercharacter();

}  // namespace gn
