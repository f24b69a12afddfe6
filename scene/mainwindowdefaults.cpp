/*
 * Holds one function for the whole process that yields the default window record; installing
 * another replaces it, and asking before one is installed raises an error.
 */
#include "scene/mainwindowdefaults.hpp"

#include <utility>

#include "platform/runtime/errors.hpp"

namespace gn {
namespace {
MainWindowDefaults& source() {
  static MainWindowDefaults s;
  return s;
}
}  // namespace

void set_mainwindow_defaults(MainWindowDefaults s) {
  source() = std::move(s);
}

rt::Value mainwindowdefaults() {
  if (!source()) throw rt::RuntimeError("the default record of a main window is not available");
  return source()();
}

}  // namespace gn
