// The signals that end a program from outside: SIGTERM (logout, shutdown, kill), SIGHUP (its
// terminal closed) and SIGINT (Ctrl-C).
#pragma once

#include <memory>

namespace hgqt {

// While one lives, each of those signals ends the program as a quit without questions does,
// from the event loop: the tools still running are stopped and the run folder is removed
// (rt::sys::end_run); then the program ends by the signal, as the signal's default action
// ends it. The handler itself only writes the signal's number into a pipe that the event loop
// watches, and gives the signal back its default action: a second one ends a program whose
// loop does not come round at once. A signal ignored when the program started (nohup) stays
// ignored. A QCoreApplication must exist.
class QuitOnSignals {
 public:
  QuitOnSignals();
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace hgqt
