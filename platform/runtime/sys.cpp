// The environment, the standard descriptors and the plain file operations of rt::sys, and
// the helpers its other parts share (sys_detail.hpp). Run folders, atomic saves, the save
// lock, the memory room and started programs each have a file of their own.
#include "platform/runtime/sys.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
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

std::optional<fs::path> proc_name(int fd) {
  fs::path name = fs::path("/proc/self/fd") / std::to_string(fd);
  struct stat named {};
  struct stat open {};
  if (::stat(name.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return std::nullopt;
  if (named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
    errno = ENOENT;  // something else mounted there
    return std::nullopt;
  }
  return name;
}

std::string fresh_name(const std::function<bool(const std::string&)>& make) {
  static std::atomic<unsigned> made{0};
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = ".gnomara-save-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

namespace {

// The names of the extended attributes of the file open as `fd`, each ended by a zero byte.
std::string attribute_names(int fd) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) return names.substr(0, static_cast<std::size_t>(got));
    if (errno != ERANGE) return {};  // ERANGE: one was added meanwhile
  }
}

// The value of the extended attribute `name` of the file open as `fd`; nullopt where it has none.
std::optional<std::string> attribute(int fd, const char* name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) return value.substr(0, static_cast<std::size_t>(got));
    if (errno != ERANGE) return std::nullopt;
  }
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

}  // namespace

void copy_attributes(int from, int to) {
  const int reason = errno;
  const std::string names = attribute_names(from);
  bool has_acl = false;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    has_acl = has_acl || std::strcmp(name, kAccessAcl) == 0;
    if (const std::optional<std::string> value = attribute(from, name))
      (void)::fsetxattr(to, name, value->data(), value->size(), 0);
  }
  if (!has_acl) (void)::fremovexattr(to, kAccessAcl);
  errno = reason;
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
