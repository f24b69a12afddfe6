// The property record of a new main window, which the model file reader checks restored keys
// against. The main window provides it; the model file code only asks for it.
#pragma once

#include <functional>

#include "platform/runtime/value.hpp"

namespace gn {

// Installed by the main window: returns the whole application data of a new main window.
using MainWindowDefaults = std::function<rt::Value()>;
void set_mainwindow_defaults(MainWindowDefaults source);

// The default record; rt::RuntimeError when no main window has provided it.
rt::Value mainwindowdefaults();

}  // namespace gn
