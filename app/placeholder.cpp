/*
 * Brings a program from its start to a small window with a Close button. The toolkit hooks are
 * installed before the configuration check, and the window opens only if that check returns 0;
 * otherwise the start ends without a window.
 */
#include "app/placeholder.hpp"

#include <cstdio>

#include "app/toolkithooks.hpp"
#include "config/startupcheck.hpp"

#include "platform/graphics/graphics.hpp"

namespace gn {

void placeholder_window(const std::string& program, const std::vector<std::string>& args) {
  const hg::Handle fig = hg::figure({{"Name", program}, {"NumberTitle", "off"}, {"MenuBar", "none"},
                                     {"ToolBar", "none"}, {"Resize", "off"},
                                     {"Position", rt::Value::row({200, 300, 420, 130})}});
  hg::movegui(fig, "center");
  std::string text = "The " + program + " main window is not built yet.";
  // Only the first argument is shown, with " ..." if there are more: for a and b the line reads
  // "Arguments: a ...".
  if (!args.empty()) text += "\nArguments: " + args.front() + (args.size() > 1 ? " ..." : "");
  hg::uicontrol(fig, {{"Style", "text"}, {"String", text}, {"FontSize", 10},
                      {"HorizontalAlignment", "left"},
                      {"Position", rt::Value::row({20, 50, 380, 60})}});
  // The callback copies fig, because it runs after this function has returned.
  hg::uicontrol(fig, {{"Style", "pushbutton"}, {"String", "Close"},
                      {"Position", rt::Value::row({320, 15, 80, 26})},
                      {"Callback", hg::Callback([fig] { hg::delete_object(fig); }, "close")}});
}

void start_program(const std::string& program, const std::vector<std::string>& args) {
  install_toolkit_hooks();
  const int status = checkgnomara();
  // Status 999 is reported on stderr here, and no window is opened.
  if (status == 999) {
    std::fprintf(stderr, "GNOMARA is not set: point it at the installation folder (run.sh does).\n");
    return;
  }
  if (status != 0) return;  // the check has told the user what went wrong
  placeholder_window(program, args);
}

}  // namespace gn
