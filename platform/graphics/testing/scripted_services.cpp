/*
 * Answers dialogs and toolkit requests from what a test has laid down. Dialogs consume their
 * queues from the front through one shared helper, so answers must be queued in the order the
 * dialogs will open; file and save dialogs share a queue. Pictures, their details and the renderer
 * data are looked up without being used up, and raise a runtime error when absent.
 */
#include "platform/graphics/testing/scripted_services.hpp"

#include <filesystem>
#include <system_error>

#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

template <class T>
T next(std::deque<T>& queue, std::vector<std::string>& titles, const std::string& title,
       const char* kind) {
  // Noted before the check, so a dialog that finds no answer still shows up in `titles`.
  titles.push_back(title);
  if (queue.empty())
    throw WouldBlock(std::string("would block: the ") + kind + " dialog \"" + title +
                     "\" with no answer scripted");
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace

std::vector<std::string> ScriptedServices::open_files(const Filters&, const std::string& title,
                                                      const std::string& start, bool many) {
  starts.push_back(start);
  std::vector<std::string> chosen = next(files, titles, title, "file");
  // A dialog for one file keeps the first of a longer answer: {a, b} becomes {a}.
  if (!many && chosen.size() > 1) chosen.resize(1);
  return chosen;
}

std::optional<SaveChoice> ScriptedServices::save_file(const Filters&, const std::string& title,
                                                      const std::string& start,
                                                      const SaveName& name_of) {
  starts.push_back(start);
  const std::vector<std::string> chosen = next(files, titles, title, "file");
  if (chosen.empty()) return std::nullopt;
  // Index 0 is the first filter row; further paths in the answer are ignored.
  SaveChoice choice{name_of(chosen.front(), 0), std::nullopt};
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as not existing instead of
  // throwing.
  if (std::filesystem::exists(choice.file, ec)) {
    // Taken before `while_asking` runs, so a change made there leaves the earlier identity in the
    // answer.
    choice.standing = rt::sys::file_identity(choice.file);
    replace_asked.push_back(choice.file);
    if (while_asking) while_asking(choice.file);
  }
  return choice;
}

std::optional<std::array<double, 3>> ScriptedServices::color(const std::array<double, 3>&,
                                                             const std::string& title) {
  return next(colors, titles, title, "colour");
}

std::optional<Font> ScriptedServices::font(const Font&, const std::string& title) {
  return next(fonts, titles, title, "font");
}

std::optional<std::string> ScriptedServices::folder(const std::string& title, const std::string&) {
  return next(folders, titles, title, "folder");
}

Picture ScriptedServices::read_picture(const std::string& file) {
  const auto it = pictures.find(file);
  if (it == pictures.end()) throw rt::RuntimeError("Unable to read file \"" + file + "\".");
  return it->second;
}

rt::Value ScriptedServices::picture_info(const std::string& file) {
  const auto it = infos.find(file);
  if (it == infos.end()) throw rt::RuntimeError("Unable to read file \"" + file + "\".");
  return it->second;
}

rt::Value ScriptedServices::renderer_info() {
  if (renderer.isempty()) throw rt::RuntimeError("No OpenGL context can be made.");
  return renderer;
}

}  // namespace hg
