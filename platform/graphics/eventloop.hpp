// Waiting: drawnow, pause, waitfor, uiwait/uiresume and waitforbuttonpress run a nested
// loop through an EventLoop. The Qt layer's loop pumps Qt events; the headless loop runs the
// actions a test queued and reports "would block" when it must wait with nothing queued.
#pragma once

#include <deque>
#include <functional>
#include <string_view>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Delivers the events that are pending (drawnow).
  virtual void process_events() = 0;
  // Runs the loop until done() holds; `what` names the wait for messages.
  virtual void run_until(const std::function<bool()>& done, std::string_view what) = 0;
  // Delivers events for `seconds`.
  virtual void sleep(double seconds) = 0;
};

// Raised by the headless loop when the program would wait for the user with nothing queued.
class WouldBlock : public rt::RuntimeError {
 public:
  using rt::RuntimeError::RuntimeError;
};

class HeadlessLoop : public EventLoop {
 public:
  // Delivered at the next drawnow, pause or wait.
  void post(std::function<void()> action) { posted_.push_back(std::move(action)); }
  // Delivered only when the program waits (waitfor, uiwait, waitforbuttonpress, pause()).
  void when_waiting(std::function<void()> action) { waiting_.push_back(std::move(action)); }
  std::size_t pending() const { return posted_.size() + waiting_.size(); }
  double slept() const { return slept_; }  // seconds pause() asked for; nothing sleeps

  void process_events() override;
  void run_until(const std::function<bool()>& done, std::string_view what) override;
  void sleep(double seconds) override;

 private:
  std::deque<std::function<void()>> posted_;
  std::deque<std::function<void()>> waiting_;
  double slept_ = 0;
};

// The loop in use; a HeadlessLoop of its own until one is installed.
EventLoop& event_loop();
void set_event_loop(EventLoop* loop);  // nullptr: back to the built-in headless loop

void drawnow();

// While one lives, the views of a figure do not draw, drawnow and a window uncovered
// included: a long operation that changes thousands of objects draws them once, when the
// last hold of the figure ends. Holds nest; a figure deleted meanwhile is no error.
class DrawingHold {
 public:
  explicit DrawingHold(Handle fig);
  ~DrawingHold();
  DrawingHold(const DrawingHold&) = delete;
  DrawingHold& operator=(const DrawingHold&) = delete;

 private:
  Handle fig_;
};
// True while a DrawingHold of the figure lives.
bool drawing_held(Handle fig);
void pause(double seconds);
void pause();                                   // until a key is pressed
void waitfor(Handle h);                         // until h is deleted
void waitfor(Handle h, std::string_view prop);  // until the property changes (or h goes)
void waitfor(Handle h, std::string_view prop, const rt::Value& value);  // until it equals value
void uiwait(Handle fig);
void uiwait();  // the current figure
void uiresume(Handle fig);
void uiresume();
int waitforbuttonpress();  // 0 after a pointer press, 1 after a key, in the current figure

}  // namespace hg
