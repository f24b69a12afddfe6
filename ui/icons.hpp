// Window icons in title bars, the icon library of button pictures, and the display visual.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The toolkit bridge that puts an icon in the title bar of the top-level window whose
// caption is `caption`: code 1..6 a stock icon (application, hand, question, exclamation,
// asterisk, logo), 101 the picture of the file `file`. The program installs it at start-up;
// without one, icons are not shown and nothing is reported.
using IconModule =
    std::function<void(int code, const std::string& caption, const std::string& file)>;
void set_icon_module(IconModule module);

// The icon file (in the icon folder) that pictures stock icon `code` 1..6: application,
// hand, question, exclamation, asterisk and the program's logo; empty for other codes.
std::string stock_icon_file(int code);

// The caption of a window: "Figure No. %d: %s" (or "Figure No. %d" without a name) when it
// shows its number, else its name.
std::string wgetname(hg::Handle h);

// The open figure whose caption is `caption`; NaN when none (for icon modules).
hg::Handle figure_by_caption(std::string_view caption);

// Puts an icon in a window's title bar: a stock name ("application", "hand", "question",
// "exclamation", "asterisk", "winlogo", any case) or an icon file path. An empty caption
// only prints a warning.
void seticon(hg::Handle window, const std::string& useicon);
void seticon(const std::string& caption, const std::string& useicon);
// A stock icon by number 1..6; others raise "Icon number out of range".
void seticon(hg::Handle window, int useicon);

// The icon file `name` of the icon folder on the window, when that file exists.
void seticonfile(hg::Handle window, std::string_view name);

// The picture struct S of the icon library; [] (after the error box " Icon Library (%s) is
// missing.") when the file does not exist.
rt::Value loadiconlibrary();

// The two-digit number of the pixel format in use; with the table form, every format a
// window can take as rows {number, description}.
std::string getwindowsvisual();
rt::Value getwindowsvisual_table();

}  // namespace gn
