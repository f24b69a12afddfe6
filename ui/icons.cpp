/*
 * Turns a window or caption plus an icon choice into one call of the installed icon module, and
 * reads the picture library from its file. The seticon overloads that take a window first work out
 * its caption, because the module knows windows by caption alone. A choice becomes a stock code 1
 * to 6, or 101 with a file path. The module is one shared function object, so it has to be set
 * before the first icon that should show. Library problems end in an error box and an empty value.
 */
#include "ui/icons.hpp"

#include <cstdio>
#include <filesystem>

#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

// The function-local static is built on first use, so the module can be set even while other
// globals are still being initialised.
IconModule& module() {
  static IconModule m;
  return m;
}

void call_module(int code, const std::string& caption, const std::string& file = {}) {
  if (module()) module()(code, caption, file);
}

// Gives the position in the list plus one, ignoring case: "Hand" gives 2. Zero means the text is
// no stock name, and seticon then takes it as a file path.
int stock_code(const std::string& name) {
  const std::string l = rt::lower(name);
  const char* const names[] = {"application", "hand",     "question",
                               "exclamation", "asterisk", "winlogo"};
  for (int i = 0; i < 6; ++i)
    if (l == names[i]) return i + 1;
  return 0;
}

}  // namespace

// Code 3 reads files[2]. The range test comes first, so 0 or 7 never index the array.
std::string stock_icon_file(int code) {
  const char* const files[] = {"stock_application.ico", "stock_hand.ico",
                               "stock_question.ico",    "stock_exclamation.ico",
                               "stock_asterisk.ico",    "stock_logo.ico"};
  return code >= 1 && code <= 6 ? files[code - 1] : "";
}

void set_icon_module(IconModule m) {
  module() = std::move(m);
}

std::string wgetname(hg::Handle h) {
  const std::string name = hg::get_string(h, "Name");
  if (hg::get_string(h, "NumberTitle") != "on") return name;
  const rt::Value number(h);
  if (name.empty()) return rt::sprintf("Figure No. %d", {number});
  return rt::sprintf("Figure No. %d: %s", {number, rt::Value(name)});
}

// Compares the full caption, number included, and stops at the first match, so of two figures with
// the same caption only one is found.
hg::Handle figure_by_caption(std::string_view caption) {
  for (hg::Handle f : hg::allchild(hg::kRoot))
    if (hg::type_of(f) == "figure" && wgetname(f) == caption) return f;
  return NAN;
}

// A window without a caption cannot be found by the icon module.
bool warn_without_caption(const std::string& caption) {
  // A caption made only of NUL characters counts as empty too.
  if (caption.find_first_not_of('\0') != std::string::npos) return false;
  std::fprintf(stderr, "Warning: Window specification insufficient\n");
  return true;
}

void seticon(const std::string& caption, const std::string& useicon) {
  if (warn_without_caption(caption)) return;
  const int code = stock_code(useicon);
  if (code)
    call_module(code, caption);
  else
    call_module(101, caption, useicon);
}

void seticon(hg::Handle window, const std::string& useicon) {
  seticon(wgetname(window), useicon);
}

void seticon(hg::Handle window, int useicon) {
  // The range is tested before the caption, so a bad number raises even for a window without a
  // caption.
  if (useicon < 1 || useicon > 6) throw rt::RuntimeError("Icon number out of range");
  const std::string caption = wgetname(window);
  if (warn_without_caption(caption)) return;
  call_module(useicon, caption);
}

void seticonfile(hg::Handle window, std::string_view name) {
  const std::string dir = getpathtext("IconDir");
  if (dir.empty()) return;
  const std::string file = rt::fullfile(dir, std::string(name));
  std::error_code ec;
  // With the error_code form, a path that cannot be examined reads as no file instead of throwing,
  // and the icon is left as it is.
  if (std::filesystem::is_regular_file(file, ec)) seticon(window, file);
}

rt::Value loadiconlibrary() {
  const std::string file = getpathtext("IconFile");
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
    errordialog(rt::Value(rt::sprintf(" Icon Library (%s) is missing.", {rt::Value(file)})));
    return {};
  }
  // A damaged library is reported as a missing one.
  rt::Value vars;
  // A load error leaves vars at its default value, which the test below then rejects, so an
  // unreadable file and a file without S end in the same message.
  try {
    vars = rt::matfile::load(file);
  } catch (const rt::matfile::Error&) {
  }
  if (!vars.is_struct() || !vars.has_field("S")) {
    errordialog(rt::Value(rt::sprintf(" Icon Library (%s) is missing.", {rt::Value(file)})));
    return {};
  }
  return vars.field("S");
}

// The toolkit renders every window with the one OpenGL format it chooses; there is no list
// of formats to pick from.
std::string getwindowsvisual() {
  return "00";
}

rt::Value getwindowsvisual_table() {
  rt::Value t = rt::Value::cell(1, 2);
  t.set_cell(0, rt::Value("00"));
  t.set_cell(1, rt::Value("default OpenGL format"));
  return t;
}

}  // namespace gn
