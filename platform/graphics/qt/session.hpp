// The Qt realization of the graphics model. While a Session lives, every figure, control,
// menu and tool bar of the model is a Qt window or widget kept in step with it through the
// model's observer; Qt input goes back through the model's input API, so callbacks run as
// they do in headless tests. The Qt event loop and Qt font metrics are installed as the
// model's EventLoop and TextMeasure. A QApplication must exist.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

class QWidget;
class QAction;
class QMenu;

namespace hgqt {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The top-level window of a figure; nullptr when h is no realized figure.
  QWidget* window(hg::Handle fig) const;
  // The drawing area of a figure, the widget of a control, the placeholder of an axes, the
  // tool bar of a uitoolbar, the menu of a uicontextmenu; nullptr when none.
  QWidget* widget(hg::Handle h) const;
  // The action of a menu item or a tool; nullptr when none. An item of a submenu of a
  // context menu is made when its menu first shows, or here.
  QAction* action(hg::Handle h) const;
  // The menu a uimenu opens (it has items), or a uicontextmenu's menu; nullptr when none.
  // A submenu of a context menu gets its items when it first shows, or here.
  QMenu* menu(hg::Handle h) const;

  // When on, the application quits once the model holds no figure any more.
  void quit_when_no_figures(bool on);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The session in use, nullptr when none.
Session* current_session();

// Puts the picture of an icon file (.ico, .png, ...) in a figure's title bar. False when
// there is no realized figure h or the file cannot be read; the window keeps its icon then.
bool set_window_icon(hg::Handle fig, const std::string& file);

// The program entry: removes the run folders that ended programs left (rt::sys::
// remove_ended_runs), creates the QApplication and the session, calls `entry` with the
// command-line arguments (the program name left out), then runs the event loop while a
// figure exists. Returns the program's exit status. SIGTERM, SIGHUP and SIGINT end the
// program with what it started and its run folder (QuitOnSignals), at once while the entry runs
// before the loop (reading the model given, say), from the loop once it runs, and within a second
// or so while the loop is busy (a computation in the main thread); a console that can no longer
// be written loses its lines and ends nothing (KeepOnWhenConsoleGone).
using Entry = std::function<void(const std::vector<std::string>&)>;
int run_program(int argc, char** argv, const Entry& entry);

}  // namespace hgqt
