// The toolkit as a test scripts it: standard dialogs that give queued answers and picture
// files and adapter data that a test lays down, so that window tests run without a display.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/stddialogs.hpp"
#include "platform/graphics/toolkit.hpp"

namespace hg {

// Each dialog takes the next answer queued for its kind (nullopt, or no file, is the user's
// cancel). A dialog with nothing queued raises WouldBlock, as a wait with nothing to do does.
// A save dialog's answer is the path as the user confirmed it, with the first filter row
// picked; the dialog gives the file to write made of it, and when that file exists it asks
// to replace it (noted in `replace_asked`) and the user answers yes: the file it answers as
// standing there is the one it looked at as it asked.
class ScriptedServices : public StdDialogs, public Toolkit {
 public:
  std::deque<std::vector<std::string>> files;  // open (one or many) and save dialogs
  std::deque<std::optional<std::array<double, 3>>> colors;
  std::deque<std::optional<Font>> fonts;
  std::deque<std::optional<std::string>> folders;
  std::vector<std::string> titles;         // every dialog's title, in the order they were shown
  std::vector<std::string> starts;         // the start folder or file of every file dialog
  std::vector<std::string> replace_asked;  // the files save dialogs asked to replace
  // Run while a save dialog's question before replacing a file is up, once the dialog has looked
  // at that file (another program may save it meanwhile); none: nothing happens meanwhile.
  std::function<void(const std::string& file)> while_asking;

  std::map<std::string, Picture> pictures;  // by file name; others cannot be read
  std::map<std::string, rt::Value> infos;   // imfinfo by file name
  rt::Value renderer;                       // opengl('data'); [] raises
  std::optional<std::array<double, 4>> area;  // the screen's work area; none: all of it

  std::vector<std::string> open_files(const Filters& filters, const std::string& title,
                                      const std::string& start, bool many) override;
  std::optional<SaveChoice> save_file(const Filters& filters, const std::string& title,
                                      const std::string& start, const SaveName& name_of) override;
  std::optional<std::array<double, 3>> color(const std::array<double, 3>& start,
                                             const std::string& title) override;
  std::optional<Font> font(const Font& start, const std::string& title) override;
  std::optional<std::string> folder(const std::string& title, const std::string& start) override;

  Picture read_picture(const std::string& file) override;
  rt::Value picture_info(const std::string& file) override;
  rt::Value renderer_info() override;
  std::optional<std::array<double, 4>> work_area() override { return area; }
};

}  // namespace hg
