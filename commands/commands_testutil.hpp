// Test support for the commands: a main window whose model counts as saved, menu items
// that carry a command's tag, and a run of one command that tells whether the button
// refresh follows it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/app_testutil.hpp"
#include "app/mainwindow.hpp"
#include "commands/setfunction.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn::testing {

struct CommandsTest : MainWindowTest {
  hg::Handle fig = NAN;

  void SetUp() override {
    MainWindowTest::SetUp();
    fig = createmainwindow();
    add_plan_markers();
    saved();
  }

  // The view point marker of the plan and the shadow patches, which the plan view and the
  // shadow computation give the window: the commands move the one and restyle the others.
  void add_plan_markers() const {
    rt::Value handles = hg::getappdata(fig, "handles");
    const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
    for (const char* tag : {"shadows2D", "shadows3D", "Solidshadows3D", "Sshadows2D", "Sshadows3D",
                            "SSolidshadows3D"})
      if (!handles.has_field(tag)) handles.set_field(tag, rt::Value(hg::patch(ax, {{"Tag", tag}})));
    if (!handles.has_field("viewpoint"))
      handles.set_field(
          "viewpoint", rt::Value(hg::line(ax, {{"XData", 0}, {"YData", 0}, {"Tag", "viewpoint"}})));
    hg::setappdata(fig, "handles", handles);
  }

  void saved() const { hg::setappdata(fig, "SaveStatus", rt::Value(1)); }
  bool modified() const { return hg::getappdata(fig, "SaveStatus").scalar() == 0; }
  rt::Value key(const char* name) const { return hg::getappdata(fig, name); }

  // The window's control of this tag (the newest one when several share it).
  hg::Handle control(const char* tag) const { return hg::getappdata(fig, "handles").field(tag)[0]; }
  // A menu item of the window whose choice runs the command of `tag`.
  hg::Handle item(const std::string& tag, const std::string& label = "item") const {
    const hg::Handle menu = hg::uimenu(fig, {{"Label", "Test"}});
    return hg::uimenu(menu, {{"Label", label}, {"Tag", tag}, {"Callback", "gnomara('Set')"}});
  }
  // Chooses h with its command run alone; true when the button refresh follows. Read-outs
  // (enabled text controls) run it on a right press, the others on their activation.
  bool run(hg::Handle h) {
    bool refresh = false;
    const bool readout = hg::type_of(h) == "uicontrol" && hg::get_string(h, "Style") == "text";
    hg::set(h, readout ? "ButtonDownFcn" : "Callback",
            hg::Callback([&] { refresh = carryoutcommand(fig); }, "command"));
    app.click(h, readout ? hg::Button::Right : hg::Button::Left);
    return refresh;
  }
  // Types `text` into the temporary edit field once the command waits for it.
  void answerField(const std::string& text) {
    app.whenWaiting([this, text] { app.typeInto(app.byTag("TempEditButton"), text); });
  }
  // Answers the input dialog with `text` once the command waits for it.
  void answerDialog(const std::string& text) {
    app.whenWaiting([this, text] {
      hg::set(app.byTag("Edit1"), "String", text);
      app.click(app.byTag("OK"));
    });
  }
};

// Chooses the day `day` of `month` ("Jun") in the calendar once a command opens it.
inline void answerCalendar(hg::HeadlessApp& app, const char* month, const char* day) {
  app.whenWaiting([&app, month, day] {
    const hg::Handle cal = app.byTag("SetDate");
    const auto button = [&](const char* tag, const char* text) {
      for (hg::Handle h : hg::findall(cal, {{"Tag", rt::Value(tag)}}))
        if (hg::get_string(h, "String") == text) return h;
      return hg::Handle(-1);
    };
    app.click(button("month", month));
    app.click(button("day", day));
    for (hg::Handle h : hg::findall(cal, {{"TooltipString", rt::Value("Validate current date")}}))
      app.click(h);
  });
}

}  // namespace gn::testing
