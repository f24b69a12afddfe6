/*
 * Connects the program's hooks for messages, file and folder choice, pictures and icons to the
 * toolkit. Installing only registers callbacks; they capture nothing, so captions and the icon
 * folder are looked up at each call.
 */
#include "app/toolkithooks.hpp"

#include "config/dialoghooks.hpp"
#include "config/paths.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/windowpictures.hpp"

namespace gn {

void install_toolkit_hooks() {
  install_message_hooks();
  set_file_dialog_hooks(platform_file_dialogs());
  set_uigetfolder_hook([](const std::string& title, const std::string& start) {
    const rt::Value folder = hg::uigetfolder(title, start);
    // A result that is not text becomes an empty string, so callers test for empty.
    return folder.is_char() ? folder.str() : std::string();
  });
  install_picture_hooks();
  // Code 101 asks for a window's icon from a file; the stock icons 1..6 are pictures of our
  // own icon folder.
  set_icon_module([](int code, const std::string& caption, const std::string& file) {
    // There is no return here, so code 101 also reaches the stock lookup; a name found there would
    // replace the icon just set.
    if (code == 101) hgqt::set_window_icon(figure_by_caption(caption), file);
    const std::string stock = stock_icon_file(code);
    if (!stock.empty())
      hgqt::set_window_icon(figure_by_caption(caption),
                            rt::fullfile(getpathtext("IconDir"), stock));
  });
}

void install_picture_hooks() {
  // The callbacks are matched by position: grab, draw at a factor, write.
  set_picture_hooks(
      {[](hg::Handle fig) { return hgqt::getframe(fig); },
       [](hg::Handle fig, double factor) { return hgqt::render_figure(fig, factor); },
       [](const rt::Value& picture, const PictureFile& target) {
         // An empty compression is passed on as "none", while the quality goes through as given.
         hgqt::imwrite(picture, target.file, target.format,
                       {target.compression.empty() ? "none" : target.compression, target.quality});
       }});
}

}  // namespace gn
