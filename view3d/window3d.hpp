// The separate 3D view window: the entry of the gnomara3d program, the window's dispatcher
// "gnomara3d" and its close action, and the building of a window from the current main
// window or from a model file.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Without an argument: a 3D window of the current main window, or (no main window current) of
// a model chosen in the open dialog. With a model path (a ".gnomara3d" path standing for the
// ".gnomara" model of the same name beside it): a 3D window of that model. Any other text is
// an action of the current 3D window ("StartRZM", "Set", "Title", "UpdateFigure",
// "EditObject", "Keyboard", "Help", "Close"), matched exactly; other words do nothing. A model
// that cannot be upgraded, read or drawn gets an error box and no window.
void gnomara3d(const std::vector<rt::Value>& args);
void gnomara3d();  // from the editor: a 3D window of the current main window

// The entry of the gnomara3d program with its command-line arguments.
void gnomara3d_program(const std::vector<std::string>& args);

// Registers gnomara3d with the callback router under its name (one input at most).
void register_gnomara3d();

// Builds a 3D window: without a file from the current main window, else from the model file
// (`model`, when given, is its content already read). A failure after the window is made
// deletes it, unregisters it from its main window and closes the progress window before the
// error goes on.
void Init3D();
void Init3D(const std::string& file, const rt::Value& model = {});

// Closes the current 3D window: unregistered from its main window; a window of a model file
// takes the key list of 3D windows with it.
void Close3D();

// The toolbar of a 3D window (print, colour map, help), stored as handleMainToolBar.
void createTB3D(hg::Handle hfig);

// "site.gnomara" -> "site.gnomara (3D View)  -  GNOMARA 2.6-01".
std::string figurename3d(const std::string& name);

}  // namespace gn
