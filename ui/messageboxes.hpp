// The program's error, information and help boxes: any key closes them, they carry the
// program's icons and open at fixed places of the screen.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// `st` is a text or a cell list of lines.
// A modal error box; returns once it is closed.
void errordialog(const rt::Value& st, const std::string& tit = "Error");

// A modal information box that blocks until closed; with `inormal` an ordinary window that
// does not block. `ifixedsys` shows the message in the font "fixedsys".
void infodialog();                     // shows nothing
void infodialog(const rt::Value& st);  // title "Info"
void infodialog(const rt::Value& st, const std::string& titre, bool inormal = false,
                bool ifixedsys = false);

// A non-modal help window, one per title: a second call with the title of an open one
// brings that window to the front and keeps its old text.
void helpdialog(const rt::Value& st, const std::string& titre);

// The lines a message box shows for `st` (a text or a cell list of lines): each line wrapped
// at the box's width of 75 columns, a longer word cut.
std::vector<std::string> messageboxlines(const rt::Value& st);

// Routes the configuration code's messages and questions to these boxes.
void install_message_hooks();

}  // namespace gn
