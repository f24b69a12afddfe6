// What the separate plan and sky-chart windows share: the window a callback acts on, the
// model name and folder, the hidden figure, the toolbar, the toolbar command and the close
// request.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The window whose callback runs; outside a callback, the current figure.
hg::Handle callbackwindow();

// The model's name (with ".gnomara") and folder from its file: "untitled.gnomara" and the
// application path when there is no file.
struct ModelPlace {
  std::string name, folder;
};
ModelPlace modelplace(const rt::Value& file);

// A separate view window, hidden, tagged `tag`, named `name`, in colour `colour`.
hg::Handle createseparatefigure(const std::string& tag, const std::string& name,
                                const rt::Value& colour);

// The toolbar "MainToolBar" with the tools "print" and "help" calling dispatcher(...'Set')
// and dispatcher('Help'); stored as `handleMainToolBar`.
void createviewtoolbar(hg::Handle hfig, const std::string& dispatcher, const std::string& help);

// The toolbar command of the calling object: "print" prints the window; another tag says
// on the console that it is unknown.
void setviewfunction(hg::Handle hfig);

// The close request: the window leaves the list `listkey` of its main window; without a main
// window the open key list `helptitle` goes too; then the window closes.
void closeviewwindow(hg::Handle hfig, const std::string& listkey, const std::string& helptitle);

}  // namespace gn
