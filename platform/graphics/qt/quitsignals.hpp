// The signals that end a program from outside: SIGTERM (logout, shutdown, kill), SIGHUP (its
// terminal closed) and SIGINT (Ctrl-C); and SIGPIPE, which a console that went away must not
// turn into an end of the program.
#pragma once

#include <signal.h>

#include <chrono>
#include <memory>

namespace hgqt {

// While one lives, each of those signals ends the program as a quit without questions does: the
// tools still running are stopped, the run folder is removed and the console flushed, waiting for
// it at most two seconds (rt::sys::end_run); then the program ends by the signal, as the signal's
// default action ends it. The handler itself only writes the signal's number into a pipe; for
// SIGTERM and SIGINT it gives the signal back its default action, so that a second one ends a
// program that does not answer at once. A second SIGHUP (a closed terminal sends two) never does.
// Once the program answers, it ends once: the first ending runs to its end, with its signal's
// status, and no later signal, of whichever kind and whoever reads it, starts another or cuts it
// short. A save under way as it answers runs to its end first (rt::sys::SaveUnderWay), and no save
// begins after. Until answer_in_loop, a thread of its own answers at once, whatever the program
// does meanwhile: the entry reads the model given on the command line before any window shows,
// with no loop running, and a large one takes long. From then on the event loop answers, between
// events, in whatever loop runs; a signal the loop leaves unanswered for the loop's grace (one
// second, set_loop_grace) is answered by that thread: the main thread computes (a chart, a count,
// the masks of a large site) and its loop would answer only once it is done. A signal ignored when
// the program started (nohup) stays ignored. A QCoreApplication must exist.
class QuitOnSignals {
 public:
  QuitOnSignals();
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

  // Leaves the signals to the event loop, for a program about to run it; the thread answers only
  // those the loop leaves unanswered for its grace.
  void answer_in_loop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How long the event loop has to answer a signal before QuitOnSignals' thread answers it: one
// second unless set otherwise (a test program whose loop must be the one to answer lengthens it).
void set_loop_grace(std::chrono::milliseconds grace);

// While one lives, a write to a pipe or socket whose reader has gone (standard output or error
// piped into a `head` or a `tee` that has ended) fails with EPIPE instead of ending the program
// by SIGPIPE: the console's lines are lost (the stream keeps its failed state, stdio its error
// flag) and the program goes on. SIGPIPE is caught by a handler that does nothing rather than
// ignored: an exec gives a caught signal its default action back, while an ignored one would
// stay ignored in every program started from here (the tools, xdg-open, what Qt starts), which
// expect the usual SIGPIPE of a command-line program. A SIGPIPE ignored when the program
// started stays ignored.
class KeepOnWhenConsoleGone {
 public:
  KeepOnWhenConsoleGone();
  ~KeepOnWhenConsoleGone();
  KeepOnWhenConsoleGone(const KeepOnWhenConsoleGone&) = delete;
  KeepOnWhenConsoleGone& operator=(const KeepOnWhenConsoleGone&) = delete;

 private:
  struct sigaction previous_{};  // the action replaced
  bool caught_ = false;
};

}  // namespace hgqt
