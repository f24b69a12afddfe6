// Test support for the dialogs: an installation folder of our own (GNOMARA) with the icon
// files a test asks for, a text measure with exact sizes for chosen texts, and the icon
// module calls recorded.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"

namespace gn::testing {

// A private installation folder: GNOMARA points at it while the object lives.
class Installation {
 public:
  Installation() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gn_dlg_XXXXXX").string();
    root_ = ::mkdtemp(tmpl.data());
    std::filesystem::create_directories(icons());
    env_.set("GNOMARA", root_.string());
  }
  ~Installation() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path icons() const { return root_ / "icons"; }
  // An icon file (content irrelevant to the program).
  void addIcon(const std::string& name) const { std::ofstream(icons() / name) << "icon"; }
  // The question picture: a 4x4 picture whose corners take the window colour (index 256).
  void addDialogIcons() const {
    rt::Value data = rt::Value::zeros({4, 4});
    for (std::size_t i = 0; i < 16; ++i) data.set(i, (i % 5 == 0) ? 256 : 1);
    rt::Value map = rt::Value::zeros({256, 3});
    rt::matfile::save(icons() / "dialogicons.mat",
                      {{"questIconData", data}, {"questIconMap", map}});
  }

 private:
  std::filesystem::path root_;
  EnvGuard env_;
};

// Exact pixel sizes for chosen texts, the fake measure for every other.
class TableMeasure : public hg::TextMeasure {
 public:
  TableMeasure() { hg::set_text_measure(this); }
  ~TableMeasure() override { hg::set_text_measure(nullptr); }
  void add(const std::string& text, double w, double h) { sizes_[text] = {w, h}; }
  hg::TextSize measure(std::string_view line, const hg::Font& font) override {
    const auto it = sizes_.find(std::string(line));
    if (it != sizes_.end()) return it->second;
    return fake_.measure(line, font);
  }

 private:
  std::map<std::string, hg::TextSize> sizes_;
  hg::FakeTextMeasure fake_;
};

// Lines joined by blanks: how the tests read a message box's wrapped lines.
inline std::string joinedlines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}
// The text of a message box (its String), as the tests read it.
inline std::string boxtext(hg::Handle box) {
  return joinedlines(rt::Value(hg::get(box, "String")).cellstr_items());
}
// A message box as its reader finds it: its title, its text (lines joined by blanks) and
// whether it carries the error sign (the red disc) or none, as an information box does.
struct SeenBox {
  std::string title, text;
  bool error = false;
};
// `text`: the box's text object (tag "MessageBox").
inline SeenBox seenbox(hg::Handle text) {
  const hg::Handle box = hg::ancestor_figure(text);
  return {hg::get_string(box, "Name"), boxtext(text),
          !hg::findall(box, {{"Type", rt::Value("patch")}}).empty()};
}
// When the program next waits, on a message box: reads it into `seen` and presses its OK.
inline void readnextbox(hg::HeadlessApp& app, std::vector<SeenBox>& seen) {
  app.whenWaiting([&app, &seen] {
    seen.push_back(seenbox(app.byTag("MessageBox")));
    app.click(app.byTag("OKButton"));
  });
}

// A message as the tests read it from the box that shows it: wrapped as the box wraps it.
inline std::string asboxed(const std::string& message) {
  return joinedlines(gn::messageboxlines(rt::Value(message)));
}

// Records what the windows ask of the icon module.
struct IconCalls {
  std::vector<std::tuple<int, std::string, std::string>> calls;
  IconCalls() {
    gn::set_icon_module([this](int code, const std::string& caption, const std::string& file) {
      calls.emplace_back(code, caption, file);
    });
  }
  ~IconCalls() { gn::set_icon_module({}); }
};

}  // namespace gn::testing
