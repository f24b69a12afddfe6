// A named pipe that no program writes into, for the tests of readers that must refuse it
// without waiting on it. A reader that opens it anyway would wait for ever: a watchdog keeps
// the test from hanging. After a grace period it opens the pipe for writing now and then,
// without waiting itself (a write open of a pipe nobody reads fails at once), which lets a
// waiting open go on; it remembers that it had to, and the test fails on that.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace rt::testing {

class UnwrittenFifo {
 public:
  explicit UnwrittenFifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0644) != 0)
      throw std::runtime_error("cannot make the named pipe " + path_.string());
    watchdog_ = std::thread([this] { watch(); });
  }
  ~UnwrittenFifo() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  UnwrittenFifo(const UnwrittenFifo&) = delete;
  UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Whether a reader opened the pipe and waited in it until the watchdog let it go.
  bool waited_on() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waited_on_;
  }

 private:
  void watch() {
    using namespace std::chrono_literals;
    const auto grace = std::chrono::steady_clock::now() + 2s;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, 100ms, [this] { return stop_; })) {
      if (std::chrono::steady_clock::now() < grace) continue;
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;  // nobody reads it
      ::close(fd);           // the reader goes on and reads the end of the pipe
      waited_on_ = true;
    }
  }

  std::filesystem::path path_;
  std::thread watchdog_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool waited_on_ = false;
};

}  // namespace rt::testing
