// The fixture of headless window tests: a fresh object model, the headless event loop, the
// fake text measure, scripted dialogs and toolkit services, a private HOME, callback errors
// collected, the callback router as it was before the test, and helpers that drive the
// input API the way a user would.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/scripted_services.hpp"
#include "platform/graphics/textmeasure.hpp"

namespace hg {

class HeadlessApp {
 public:
  HeadlessApp();
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  HeadlessLoop& loop() { return loop_; }
  // Runs when the program waits for the user (uiwait, waitfor, waitforbuttonpress).
  void whenWaiting(std::function<void()> action) { loop_.when_waiting(std::move(action)); }
  // Runs at the next drawnow, pause or wait.
  void post(std::function<void()> action) { loop_.post(std::move(action)); }

  // A click: on a control, a press and its activation (a toggle flips; a list's action runs
  // on the rows it shows chosen, with SelectionType of the press); on a menu item or tool, the
  // choice; on anything else, a press and a release over it.
  void click(Handle h, Button b = Button::Left, Modifiers m = {});
  void doubleClick(Handle h);
  // Double click on the item of a list box or pop-up menu whose text is `item`.
  void doubleClick(Handle list, std::string_view item);
  // Chooses the item whose text is `item` in a list box or pop-up menu.
  void select(Handle list, std::string_view item);
  // Chooses several items at once in a list box that allows it.
  void select(Handle list, const std::vector<std::string>& items);

  // A press at a data point of an axes; hit testing decides what is pressed, as for a user.
  void pressAt(Handle ax, double x, double y, double z = 0, Button b = Button::Left,
               Modifiers m = {});
  void releaseAt(Handle ax, double x, double y, double z = 0, Button b = Button::Left);
  void clickAt(Handle ax, double x, double y, double z = 0, Button b = Button::Left,
               Modifiers m = {});
  // A drag through data points of an axes: a press at the first point (hit tested), a motion
  // to each later point, a release at the last.
  void drag(Handle ax, const std::vector<std::array<double, 3>>& path, Button b = Button::Left,
            Modifiers m = {});
  // The same through figure pixels.
  void dragPixels(Handle fig, const std::vector<std::array<double, 2>>& path,
                  Button b = Button::Left, Modifiers m = {});
  void key(Handle target, int character);
  void key(Handle target, const KeyEvent& e) { hg::key(target, e); }
  // Types a text into an edit control and confirms it (its Callback runs).
  void typeInto(Handle edit, std::string_view text);
  void close(Handle fig) { request_close(fig); }

  // The first object with this tag in tree order (newest figure first, children newest
  // first), hidden ones included; raises when there is none.
  Handle byTag(std::string_view tag) const;

  // Errors raised inside callbacks so far. A test that expects some takes them, which
  // clears the list for what follows.
  const std::vector<std::string>& errors() const { return errors_; }
  std::vector<std::string> takeErrors() { return std::exchange(errors_, {}); }

  // The dialogs' answers and the picture files a test scripts.
  ScriptedServices& services() { return services_; }
  const std::filesystem::path& home() const { return home_; }

 private:
  DispatcherScope dispatchers_;
  HeadlessLoop loop_;
  ScriptedServices services_;
  FakeTextMeasure measure_;
  std::vector<std::string> errors_;
  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
  std::vector<std::string> unset_env_;
};

}  // namespace hg
