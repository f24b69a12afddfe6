// The message boxes, the question box and the folder chooser are built on this folder (they
// need the path table), so this folder reaches them through hooks that the program installs
// at start-up. Without a hook a message goes to standard error, a question is answered as
// if its box were closed ("") and the folder chooser gives nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gn {

// A modal box showing `message`; returns when the user has closed it.
using MessageHook = std::function<void(const std::string& message)>;
// The folder chooser: title and starting folder; the chosen folder, empty when cancelled.
using FolderHook =
    std::function<std::string(const std::string& title, const std::string& initial_path)>;
// The modal question: text, title, button texts and default button; the button chosen.
using QuestionHook =
    std::function<std::string(const std::string& question, const std::string& title,
                              const std::vector<std::string>& buttons, const std::string& dflt)>;

void set_errordialog_hook(MessageHook hook);  // the error box, default title
void set_infodialog_hook(MessageHook hook);   // the information box, title "Info"
void set_uigetfolder_hook(FolderHook hook);
void set_questiondialog_hook(QuestionHook hook);

// What the configuration code calls.
void show_errordialog(const std::string& message);
void show_infodialog(const std::string& message);
std::string run_uigetfolder(const std::string& title, const std::string& initial_path);
std::string ask_questiondialog(const std::string& question, const std::string& title,
                               const std::vector<std::string>& buttons, const std::string& dflt);

}  // namespace gn
