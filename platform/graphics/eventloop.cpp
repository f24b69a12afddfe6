/*
 * Runs the program's waits as nested loops over whichever event loop is installed, falling back to
 * a static headless one. Each wait takes a snapshot or sets a status, then hands wait_until a
 * condition that the loop tests again as actions run. Conditions look figures and objects up by
 * handle each time, so a deletion during the wait ends it instead of leaving a dangling reference.
 * Drawing holds are counted on the figure object itself.
 */
#include "platform/graphics/eventloop.hpp"

#include <cmath>

#include "platform/graphics/internal.hpp"
#include "platform/graphics/observer.hpp"

namespace hg {

void HeadlessLoop::process_events() {
  while (!posted_.empty()) {
    // The action leaves the queue before it runs, so one that posts more or waits in turn does not
    // meet itself again; whatever it posts is delivered by this same loop.
    auto action = std::move(posted_.front());
    posted_.pop_front();
    action();
  }
}

void HeadlessLoop::run_until(const std::function<bool()>& done, std::string_view what) {
  while (!done()) {
    // Posted actions go first, and waiting ones only once none are posted. One action runs per
    // test of done(), so those left when it holds stay queued.
    std::deque<std::function<void()>>& q = !posted_.empty() ? posted_ : waiting_;
    if (q.empty())
      throw WouldBlock("would block: " + std::string(what) + " with no user action queued");
    auto action = std::move(q.front());
    q.pop_front();
    action();
  }
}

void HeadlessLoop::sleep(double seconds) {
  slept_ += seconds;
  process_events();
}

namespace detail {

WaitingScope::WaitingScope() {
  auto& f = frames();
  if (!f.empty()) {
    index_ = f.size() - 1;
    // The earlier flag is kept so that an inner wait ending in the same frame does not clear the
    // outer wait's mark.
    was_ = f[index_].waiting;
    f[index_].waiting = true;
  }
  flush_held_events();
}

WaitingScope::~WaitingScope() {
  auto& f = frames();
  if (index_ < f.size()) f[index_].waiting = was_;
}

}  // namespace detail

namespace {

EventLoop*& installed_loop() {
  static EventLoop* loop = nullptr;
  return loop;
}

void wait_until(const std::function<bool()>& done, std::string_view what) {
  detail::WaitingScope scope;
  event_loop().run_until(done, what);
}

std::string describe(Handle h) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", h);
  return buf;
}

}  // namespace

EventLoop& event_loop() {
  static HeadlessLoop headless;
  EventLoop* l = installed_loop();
  return l ? *l : headless;
}

void set_event_loop(EventLoop* loop) {
  installed_loop() = loop;
}

void drawnow() {
  event_loop().process_events();
}

namespace {
Object* held_figure(Handle fig) {
  Object* o = world().find(fig);
  return o && o->type() == Type::Figure && !o->deleting ? o : nullptr;
}
}  // namespace

DrawingHold::DrawingHold(Handle fig) : fig_(fig) {
  if (Object* o = held_figure(fig)) ++o->drawing_holds;
}

DrawingHold::~DrawingHold() {
  Object* o = held_figure(fig_);
  // Only the last hold goes on to tell the observers: with two holds, the first to end takes the
  // count from 2 to 1 and returns here.
  if (!o || o->drawing_holds == 0 || --o->drawing_holds > 0) return;
  for (Observer* ob : world().observers) ob->drawing_resumed(fig_);
}

bool drawing_held(Handle fig) {
  const Object* o = held_figure(fig);
  return o && o->drawing_holds > 0;
}

void pause(double seconds) {
  event_loop().sleep(seconds);
}

void pause() {
  const long keys = detail::key_serial();
  wait_until([keys] { return detail::key_serial() != keys; }, "pause");
}

void waitfor(Handle h) {
  if (!ishandle(h)) return;
  wait_until([h] { return !ishandle(h); }, "waitfor(" + describe(h) + ")");
}

void waitfor(Handle h, std::string_view prop) {
  if (!ishandle(h)) return;
  // The wait compares with this starting value, so setting the property to an equal value does not
  // end it.
  const rt::Value start = get(h, prop);
  const std::string name(prop);
  wait_until([h, name, start] { return !ishandle(h) || get(h, name) != start; },
             "waitfor(" + describe(h) + ", '" + name + "')");
}

void waitfor(Handle h, std::string_view prop, const rt::Value& value) {
  if (!ishandle(h)) return;
  const std::string name(prop);
  wait_until([h, name, value] { return !ishandle(h) || get(h, name) == value; },
             "waitfor(" + describe(h) + ", '" + name + "', value)");
}

void uiwait(Handle fig) {
  if (!ishandle(fig)) return;
  Object& f = world().at(fig);
  if (f.type() != Type::Figure) return;
  // Stored before the wait begins, since the condition would otherwise hold at once; uiresume ends
  // the wait by changing it.
  detail::store(f, "WaitStatus", rt::Value("waiting"));
  wait_until([fig] { return !ishandle(fig) || get(fig, "WaitStatus").str() != "waiting"; },
             "uiwait(" + describe(fig) + ")");
}

void uiwait() {
  uiwait(gcf());
}

void uiresume(Handle fig) {
  if (!ishandle(fig)) return;
  Object& f = world().at(fig);
  if (f.type() == Type::Figure && detail::string_of(f, "WaitStatus") == "waiting")
    detail::store(f, "WaitStatus", rt::Value("inactive"));
}

void uiresume() {
  const Handle f = std::isnan(gcbf()) ? gcf() : gcbf();
  uiresume(f);
}

int waitforbuttonpress() {
  const Handle fig = gcf();
  const long keys = detail::key_serial(), presses = detail::press_serial();
  wait_until(
      [=] {
        return !ishandle(fig) || detail::key_serial() != keys || detail::press_serial() != presses;
      },
      "waitforbuttonpress");
  if (!ishandle(fig)) throw rt::RuntimeError("waitforbuttonpress: the window was closed.");
  // A key wins when both counters moved before the condition was tested.
  return detail::key_serial() != keys ? 1 : 0;
}

}  // namespace hg
