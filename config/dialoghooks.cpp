/*
 * Keeps one process-wide set of callbacks and forwards each dialog request to the matching one.
 * The setters store a callback, and the show, run and ask functions look it up at the time of the
 * call, so a later setter call takes effect at once.
 */
#include "config/dialoghooks.hpp"

#include <cstdio>
#include <utility>

namespace gn {

namespace {

struct Hooks {
  MessageHook error, info;
  FolderHook folder;
  QuestionHook question;
};

Hooks& hooks() {
  // Created on first use, so a setter also works during the start-up of other static objects.
  static Hooks h;
  return h;
}

}  // namespace

void set_errordialog_hook(MessageHook hook) {
  // Replaces the previous hook; passing an empty function brings back the fallback.
  hooks().error = std::move(hook);
}
void set_infodialog_hook(MessageHook hook) {
  hooks().info = std::move(hook);
}
void set_uigetfolder_hook(FolderHook hook) {
  hooks().folder = std::move(hook);
}

void set_questiondialog_hook(QuestionHook hook) {
  hooks().question = std::move(hook);
}

void show_errordialog(const std::string& message) {
  if (hooks().error)
    hooks().error(message);
  else
    std::fprintf(stderr, "Error: %s\n", message.c_str());
}

void show_infodialog(const std::string& message) {
  if (hooks().info)
    hooks().info(message);
  else
    std::fprintf(stderr, "Info: %s\n", message.c_str());
}

std::string run_uigetfolder(const std::string& title, const std::string& initial_path) {
  // Callers cannot tell a missing hook from a cancelled chooser, as both give an empty string.
  return hooks().folder ? hooks().folder(title, initial_path) : std::string();
}

std::string ask_questiondialog(const std::string& question, const std::string& title,
                               const std::vector<std::string>& buttons, const std::string& dflt) {
  return hooks().question ? hooks().question(question, title, buttons, dflt) : std::string();
}

}  // namespace gn
