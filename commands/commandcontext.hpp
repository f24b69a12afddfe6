// What every command of the main window's controls works with: the window, its table of
// controls, the selection, the control that fired and its value; and the rules the
// commands share (the modified mark, typed values on a read-out).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
// typedvalue, the value typed over a control, is shared with the map windows.
#include "ui/tempedit.hpp"

namespace gn {

struct CommandContext {
  hg::Handle hfig = 0;  // the main window
  rt::Value handles;    // its controls by tag
  hg::Handle hs = NAN;  // plan patch of the selected object, NaN when none
  hg::Handle h3D = NAN;
  hg::Handle hb = NAN;  // the control, menu item or tool that fired
  std::string ta;       // its tag
  rt::Value va;         // its value when it is a control, else []
};

// What follows a command: the refresh of the window's buttons, or nothing.
enum class After { Refresh, Return };

using Command = std::function<After(const CommandContext&)>;
using CommandTable = std::unordered_map<std::string, Command>;

// SaveStatus 0: the model differs from its file.
void markmodified(hg::Handle hfig);

// A typed number is read with rt::firstfinite (numbers, lists, plain arithmetic, finite only).
// The leading number of a text ("12 points" -> 12); nothing when it is not finite ("nan").
std::optional<double> leadingnumber(const std::string& text);

// The label of a menu item.
std::string labelof(hg::Handle h);

// Runs `work` with the window's pointer showing "watch", then "arrow".
void withwatch(hg::Handle hfig, const std::function<void()>& work);

}  // namespace gn
