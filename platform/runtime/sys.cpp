// The environment, the standard descriptors and the plain file operations of rt::sys, and
// the helpers its other parts share (sys_detail.hpp). Run folders, atomic saves, the save
// lock, the memory room and started programs each have a file of their own.
#include "platform/runtime/sys.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

std::optional<std::string> getenv_opt(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string getenv(const std::string& name, std::string_view fallback) {
  return getenv_opt(name).value_or(std::string(fallback));
}

void setenv(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
    throw RuntimeError("setenv: invalid variable name \"" + name + "\"");
  if (::setenv(name.c_str(), value.c_str(), 1) != 0)
    throw RuntimeError("setenv: cannot set " + name + ": " + std::strerror(errno));
}

void unsetenv(const std::string& name) {
  ::unsetenv(name.c_str());
}

void open_standard_descriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open: open gives the lowest free number, this one. Not close-on-exec:
    // the programs we start get it as theirs.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null > fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

bool delete_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || !fs::exists(st)) return false;
  if (fs::is_directory(st))
    throw RuntimeError("Cannot delete " + file.string() + ": it is a folder");
  const bool removed = fs::remove(file, ec);
  if (ec) throw RuntimeError("Cannot delete " + file.string() + ": " + ec.message());
  return removed;
}

void make_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw RuntimeError("Cannot create the folder " + dir.string() + ": " +
                       (ec ? ec.message() : std::string("a file of that name exists")));
}

void bell() {
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

namespace detail {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// Writes all of data at fd's position; false on any error or short write.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;  // no byte taken and no reason given
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool flush_output_within(std::chrono::milliseconds bound) {
  struct Flush {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
  };
  // Shared: a flush that waits on outlives this call.
  const auto flush = std::make_shared<Flush>();
  try {
    std::thread([flush] {
      std::fflush(nullptr);
      const std::lock_guard<std::mutex> hold(flush->lock);
      flush->done = true;
      flush->ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // a flush here could wait for ever
  }
  std::unique_lock<std::mutex> hold(flush->lock);
  return flush->ended.wait_for(hold, bound, [&] { return flush->done; });
}

void give_owner(int fd, const struct stat& of) {
  if (::fchown(fd, of.st_uid, of.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), of.st_gid);
}

std::optional<fs::path> linked_file(const fs::path& file) {
  fs::path p = file;
  for (int hops = 0; hops < 40; ++hops) {  // the system's own bound on a chain of links
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return p;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return std::nullopt;
}

}  // namespace detail

}  // namespace rt::sys
