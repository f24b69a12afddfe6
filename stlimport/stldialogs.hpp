// What the STL window's two modal dialogs share: the window, its control defaults and its
// place beside the STL window.
#pragma once

#include <string>

#include "platform/graphics/graphics.hpp"

namespace gn {

// A hidden modal dialog of that title and tag, calling `callback` on its keys, with the icon
// file `icon` when it exists.
hg::Handle stldialog(const std::string& title, const std::string& tag, const std::string& callback,
                     const std::string& icon);
// Puts the dialog's lower left corner at the right of the STL window, its top 32 pixels above
// the window's top, moves it onto the screen and shows it.
void showbeside(hg::Handle hdlg, hg::Handle hstl);
// Hides and shows a control again: it gives up the keyboard focus to the dialog.
void refocus(hg::Handle control);

}  // namespace gn
