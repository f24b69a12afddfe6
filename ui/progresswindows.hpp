// The two "Running ..." windows of long computations: one with a bar and a percentage, one
// with a message only. Each exists at most once and is found again by its tag; the caller
// deletes it when done. A click in the window (and the progress window's close box) sets
// the application data `Stop` of the window to 1.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The progress window (tag "WaitBar"): the message, the bar drawn to round(npour) and the
// label "<n>%". Its width is set from the first message.
hg::Handle waitbar1(const std::string& texte, double npour);

// The message window (tag "WaitBar2"), sized to each new message and centred on the screen.
hg::Handle waitbar2(const std::string& texte);

// True once the user asked the wait window `h` to stop: its `Stop` is 1, or it was closed.
bool stopasked(hg::Handle h);

}  // namespace gn
