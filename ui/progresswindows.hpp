// The two "Running ..." windows of long computations: one with a bar and a percentage, one
// with a message only. Each exists at most once and is found again by its tag; the caller
// deletes it when done. Whether the window stops what runs is given with each message: a
// window that offers it says so after its message, and then a click in it and its close
// request (close box, Alt+F4) both set its application data `Stop` to 1, also while the
// computation that shows it runs in a callback nothing may interrupt. A window that does not
// offer it ignores both.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Whether a wait window offers to stop what runs (its caller then reads `stopasked`).
enum class WaitStop { none, offered };

// What a window that offers to stop shows after its message.
inline constexpr const char* kStopHint = " (click here to stop)";

// The progress window (tag "WaitBar"): the message, the bar drawn to round(npour) and the
// label "<n>%". Its width is set from the first message.
hg::Handle waitbar1(const std::string& texte, double npour, WaitStop stop = WaitStop::none);

// The message window (tag "WaitBar2"), sized to each new message and centred on the screen.
hg::Handle waitbar2(const std::string& texte, WaitStop stop = WaitStop::none);
// The open wait window of that tag ("WaitBar" for waitbar1's, "WaitBar2"), NaN when none.
hg::Handle findwaitwindow(const char* tag);

// The message window for the length of a scope: opened with `texte`, closed when the scope
// ends, by return or by error; `say` shows another message in it.
class ScopedWaitWindow {
 public:
  explicit ScopedWaitWindow(const std::string& texte) : h_(waitbar2(texte)) {}
  ~ScopedWaitWindow();
  ScopedWaitWindow(const ScopedWaitWindow&) = delete;
  ScopedWaitWindow& operator=(const ScopedWaitWindow&) = delete;
  void say(const std::string& texte) { h_ = waitbar2(texte); }

 private:
  hg::Handle h_;
};

// True once the user asked the wait window `h` to stop: its `Stop` is 1, or it is gone. A
// window that never offered to stop is never asked.
bool stopasked(hg::Handle h);

}  // namespace gn
