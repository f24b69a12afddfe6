#include "platform/graphics/qt/quitsignals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QtCore/QSocketNotifier>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/runtime/sys.hpp"

namespace hgqt {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// How long the event loop has to answer a signal before the thread answers it itself.
std::atomic<std::chrono::milliseconds::rep> g_loop_grace{1000};

int g_write_end = -1;  // the pipe's end the handler writes to

// Async-signal-safe: one byte into a pipe that never blocks.
void on_signal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t written = ::write(g_write_end, &byte, 1);
  errno = saved;
}

// Nothing: a write to a pipe without a reader then fails with EPIPE, and the writer goes on.
void on_broken_pipe(int) {}

// How the start catches `sig`. SIGTERM and SIGINT get their default action back as one comes
// (SA_RESETHAND), so that a second one, a user's asking again, ends a program that does not
// answer the first. SIGHUP stays caught: a closed terminal sends it twice microseconds apart
// (the shell passes its own on, the kernel hangs the terminal up), and the second is nobody's
// request to hurry: it would end the program before it answers, its run folder left.
int start_flags(int sig) {
  return sig == SIGHUP ? SA_RESTART : SA_RESTART | SA_RESETHAND;
}

// Catches again each of the signals the start caught, now without SA_RESETHAND: once the program
// answers, no signal may cut its ending short. An ignored one stays ignored.
void keep_caught() {
  for (const int sig : kSignals) {
    struct sigaction now{};
    if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

// Ends the program by `sig` once what it started is stopped, its run folder removed and its
// console flushed (end_run). The program ends once: when the other reader of the signals already
// ends it, take_the_end never returns here, and the first ending runs to its end with its own
// signal. The end is taken before the signals are caught again: a save under way on another
// thread runs to its end meanwhile, and a second SIGTERM or SIGINT, a user asking again, still
// ends at once a program that waits for it.
[[noreturn]] void end_by(int sig) {
  rt::sys::take_the_end();
  keep_caught();
  rt::sys::end_run();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // not reached: the default action of these signals ends the process
}

// Ends the program by the signal whose number the pipe `numbers` holds, when it holds one (the
// event loop may have taken it).
void answer(int numbers) {
  unsigned char sig = 0;
  if (::read(numbers, &sig, 1) == 1) end_by(sig);
}

// Whether `stop` is written within `wait`.
bool stopped_within(int stop, std::chrono::milliseconds wait) {
  using std::chrono::milliseconds;
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const milliseconds left =
        std::chrono::ceil<milliseconds>(end - std::chrono::steady_clock::now());
    pollfd fd{stop, POLLIN, 0};
    const int n = ::poll(&fd, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
    if (n > 0) return true;
    if ((n < 0 && errno != EINTR) || (n == 0 && left.count() <= 0)) return false;
  }
}

// Answers the signals of the pipe `numbers` on a thread of its own until `stop` is written: at
// once until `in_loop`; from then on the event loop answers, between events, and a signal it
// leaves unread for the grace is answered here: the main thread computes (a chart, a count, the
// masks of a large site) and would answer only once it is done.
void answer_until_stopped(int numbers, int stop, const std::atomic<bool>& in_loop) {
  pollfd fds[2] = {{numbers, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    fds[0].revents = fds[1].revents = 0;
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    if (in_loop && stopped_within(stop, std::chrono::milliseconds(g_loop_grace.load()))) return;
    answer(numbers);  // nothing, when the loop took it meanwhile
  }
}

}  // namespace

struct QuitOnSignals::Impl {
  int pipe[2] = {-1, -1};
  std::array<struct sigaction, kSignals.size()> previous{};
  std::array<bool, kSignals.size()> caught{};
  std::unique_ptr<QSocketNotifier> notifier;
  int stop = -1;  // written to end the thread that answers
  std::atomic<bool> in_loop{false};
  std::thread answerer;
};

QuitOnSignals::QuitOnSignals() : impl_(std::make_unique<Impl>()) {
  if (::pipe2(impl_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("The program cannot watch for the signals that end it");
    return;
  }
  g_write_end = impl_->pipe[1];
  impl_->notifier = std::make_unique<QSocketNotifier>(impl_->pipe[0], QSocketNotifier::Read);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated,
                   [fd = impl_->pipe[0]] { answer(fd); });
  impl_->stop = ::eventfd(0, EFD_CLOEXEC);
  try {
    if (impl_->stop >= 0) {
      impl_->answerer =
          std::thread(answer_until_stopped, impl_->pipe[0], impl_->stop, std::cref(impl_->in_loop));
      ::pthread_setname_np(impl_->answerer.native_handle(), "quit signals");
    }
  } catch (const std::system_error&) {
  }
  if (!impl_->answerer.joinable())
    std::perror("The program cannot answer the signals that end it while it is busy");
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction now{};
    if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sa.sa_flags = start_flags(kSignals[i]);
    ::sigemptyset(&sa.sa_mask);
    impl_->caught[i] = ::sigaction(kSignals[i], &sa, &impl_->previous[i]) == 0;
  }
}

void QuitOnSignals::answer_in_loop() {
  impl_->in_loop = true;
}

QuitOnSignals::~QuitOnSignals() {
  if (impl_->answerer.joinable()) {
    const std::uint64_t one = 1;
    if (::write(impl_->stop, &one, sizeof one) == sizeof one)
      impl_->answerer.join();
    else
      impl_->answerer.detach();  // it ends on the closed descriptors
  }
  if (impl_->stop >= 0) ::close(impl_->stop);
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (impl_->caught[i]) ::sigaction(kSignals[i], &impl_->previous[i], nullptr);
  impl_->notifier.reset();
  g_write_end = -1;
  for (const int fd : impl_->pipe)
    if (fd >= 0) ::close(fd);
}

void set_loop_grace(std::chrono::milliseconds grace) {
  g_loop_grace = grace.count();
}

KeepOnWhenConsoleGone::KeepOnWhenConsoleGone() {
  struct sigaction now{};
  if (::sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction sa{};
  sa.sa_handler = on_broken_pipe;
  sa.sa_flags = SA_RESTART;
  ::sigemptyset(&sa.sa_mask);
  caught_ = ::sigaction(SIGPIPE, &sa, &previous_) == 0;
}

KeepOnWhenConsoleGone::~KeepOnWhenConsoleGone() {
  if (caught_) ::sigaction(SIGPIPE, &previous_, nullptr);
}

}  // namespace hgqt
