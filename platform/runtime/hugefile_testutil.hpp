// A file of a given size that costs no disk (past the bytes given for its start it is a hole),
// for the tests of readers that must refuse a file from its size, before they open it. A
// reader that opened it anyway could read it for minutes: a watch on the file cuts it down to
// nothing the moment it is opened, so that any reader comes to its end at once; it remembers
// that the file was opened, and the test fails on that.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/runtime/sys.hpp"

namespace rt::testing {

class HugeFile {
 public:
  HugeFile(std::filesystem::path path, std::uint64_t size, std::string_view start = {})
      : path_(std::move(path)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::write(fd, start.data(), start.size()) == ssize_t(start.size()) &&
                      ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0) ::close(fd);
    watch_ = ::inotify_init1(IN_CLOEXEC);
    if (!made || watch_ < 0 || ::inotify_add_watch(watch_, path_.c_str(), IN_OPEN) < 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
      close_all();
      throw std::runtime_error("cannot make the file " + path_.string());
    }
    watcher_ = std::thread([this] { watch(); });
  }
  ~HugeFile() {
    (void)!::write(stop_[1], "", 1);
    watcher_.join();
    close_all();
  }
  HugeFile(const HugeFile&) = delete;
  HugeFile& operator=(const HugeFile&) = delete;

  // A size beyond the memory this program may use, and at least 64 GiB.
  static std::uint64_t beyond_memory() {
    return std::max(std::uint64_t(64) << 30, rt::sys::memory_limit() + (std::uint64_t(1) << 30));
  }

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Whether some reader opened the file (and found it cut down to nothing).
  bool opened() const { return opened_; }

 private:
  void watch() {
    alignas(inotify_event) char events[4096];
    for (;;) {
      pollfd fds[2] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      const ssize_t got = ::read(watch_, events, sizeof events);
      bool open = false;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        open = open || (e->mask & IN_OPEN);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
      if (!open) continue;  // the watch ended: the file is gone
      // Marked before the cut, which ends the reader.
      opened_ = true;
      (void)!::truncate(path_.c_str(), 0);
    }
  }

  void close_all() {
    for (const int fd : {watch_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  std::filesystem::path path_;
  int watch_ = -1;
  int stop_[2] = {-1, -1};
  std::thread watcher_;
  std::atomic<bool> opened_{false};
};

}  // namespace rt::testing
