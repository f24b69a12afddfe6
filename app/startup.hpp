// Opening and closing the editor's main window, its title, and the program's entry.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "ui/controlsizing.hpp"

namespace gn {

// Opens a main window: the configuration check, the window built hidden, its title and
// first state, the model read when `infile` is given, then shown at the top left of the
// screen. A model that cannot be read leaves the window shown and untitled.
void init(const std::string& infile = {});

// Makes a new main window's record the one that model files are checked against (the
// editor's windows and the 3D windows of model files read them so).
void install_mainwindow_defaults();

// The title of a main window: the model file's name, "  -  GNOMARA " and the version text.
std::string figurename(const std::string& name, hg::Handle hfig = NAN);

// The close request of a main window (NaN: the current window); asks to save a modified
// model that holds objects. The window stays open when the user cancels, or when the save
// is cancelled or fails.
void gnomaraclose(hg::Handle hfig = NAN);

// Refreshes the open isochronal and perspective windows of a main window; with
// `titleonly`, only their titles follow the main window's title.
void updateallwindows(hg::Handle hfig, bool titleonly = false);

// True for the path of an existing file whose extension is ".gnomara" in any case.
bool ismodelfile(const std::string& path);

// The entry of the gnomara program. Its command line holds at most one model file: no
// argument opens a new model; anything but an existing model file opens a new model and
// tells the user why the argument was not used.
void gnomara_program(const std::vector<std::string>& args);

}  // namespace gn
