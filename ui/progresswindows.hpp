// The two "Running ..." windows of long computations: one with a bar and a percentage, one
// with a message only. Each exists at most once and is found again by its tag; the caller
// deletes it when done. A click in the window (and the progress window's close box) sets
// the application data `Stop` of the window to 1, also while the computation that shows it
// runs in a callback nothing may interrupt.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The progress window (tag "WaitBar"): the message, the bar drawn to round(npour) and the
// label "<n>%". Its width is set from the first message.
hg::Handle waitbar1(const std::string& texte, double npour);

// The message window (tag "WaitBar2"), sized to each new message and centred on the screen.
hg::Handle waitbar2(const std::string& texte);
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

// True once the user asked the wait window `h` to stop: its `Stop` is 1, or it was closed.
bool stopasked(hg::Handle h);

}  // namespace gn
