// The reads of a file by one process held, each until the test lets it go, for the tests of a
// program that must answer while it reads: the read waits in the system as a read of a slow
// disk would, for as long as the test likes. For a folder, its listings are held so (readdir).
// It goes through the permission events of the system's file notification (fanotify), which
// only the super-user may ask for. Reads by other processes go on; what is held when it ends is
// let go.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>

namespace rt::testing {

class HeldReads {
 public:
  explicit HeldReads(const std::filesystem::path& file)
      : fd_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK,
                            O_RDONLY | O_LARGEFILE | O_CLOEXEC)) {
    const std::uint64_t reads =
        FAN_ACCESS_PERM | (std::filesystem::is_directory(file) ? FAN_ONDIR : 0);
    if (fd_ >= 0 && ::fanotify_mark(fd_, FAN_MARK_ADD, reads, AT_FDCWD, file.c_str())) stop();
  }
  ~HeldReads() {
    let_go();
    stop();
  }
  HeldReads(const HeldReads&) = delete;
  HeldReads& operator=(const HeldReads&) = delete;
  // Whether reads are held: false where the system does not let this process hold them.
  bool holds() const { return fd_ >= 0; }

  // Waits, for at most `seconds`, until `pid` reads the file, and holds that read; whether it
  // came. The reads of `pid` that come after it wait unanswered until stop().
  bool hold_read_of(int pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (held_ < 0 && fd_ >= 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      alignas(fanotify_event_metadata) char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      auto left = static_cast<std::size_t>(n);
      for (auto* e = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(e, left);
           e = FAN_EVENT_NEXT(e, left)) {
        if (e->pid == pid && held_ < 0)
          held_ = e->fd;
        else
          answer(e->fd);
      }
    }
    return held_ >= 0;
  }

  // Lets the read held go on.
  void let_go() {
    if (held_ >= 0) answer(std::exchange(held_, -1));
  }

  // Lets every read go on, those waiting and those to come.
  void stop() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  void answer(int event) {
    const fanotify_response allow{event, FAN_ALLOW};
    if (fd_ >= 0) {
      [[maybe_unused]] const ssize_t w = ::write(fd_, &allow, sizeof allow);
    }
    ::close(event);
  }

  int fd_;
  int held_ = -1;  // the event of the read held
};

}  // namespace rt::testing
