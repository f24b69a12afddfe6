#include "platform/graphics/qt/quitsignals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QtCore/QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/runtime/sys.hpp"

namespace hgqt {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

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
// ends it, end_run never returns here, and the first ending runs to its end with its own signal.
[[noreturn]] void end_by(int sig) {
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

// Answers the signals of the pipe `numbers` on a thread of its own until `stop` is written.
void answer_until_stopped(int numbers, int stop) {
  pollfd fds[2] = {{numbers, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    fds[0].revents = fds[1].revents = 0;
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) answer(numbers);
  }
}

}  // namespace

struct QuitOnSignals::Impl {
  int pipe[2] = {-1, -1};
  std::array<struct sigaction, kSignals.size()> previous{};
  std::array<bool, kSignals.size()> caught{};
  std::unique_ptr<QSocketNotifier> notifier;
  int stop = -1;  // written to end the thread that answers before the loop
  std::thread before_loop;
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
    if (impl_->stop >= 0)
      impl_->before_loop = std::thread(answer_until_stopped, impl_->pipe[0], impl_->stop);
  } catch (const std::system_error&) {
  }
  if (!impl_->before_loop.joinable())
    std::perror("The program cannot answer the signals that end it before its windows show");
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
  if (!impl_->before_loop.joinable()) return;
  const std::uint64_t one = 1;
  if (::write(impl_->stop, &one, sizeof one) == sizeof one)
    impl_->before_loop.join();
  else
    impl_->before_loop.detach();  // it ends on the closed descriptors
}

QuitOnSignals::~QuitOnSignals() {
  answer_in_loop();
  if (impl_->stop >= 0) ::close(impl_->stop);
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (impl_->caught[i]) ::sigaction(kSignals[i], &impl_->previous[i], nullptr);
  impl_->notifier.reset();
  g_write_end = -1;
  for (const int fd : impl_->pipe)
    if (fd >= 0) ::close(fd);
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
