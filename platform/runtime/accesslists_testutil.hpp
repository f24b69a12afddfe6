// What the tests of saves and ACLs share: access control lists written and read as the extended
// attributes the system keeps them in (no library needed), a file made as `touch` makes one, and
// the umask set for a scope.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace rt::testing {

inline constexpr const char* kAccessAcl = "system.posix_acl_access";
inline constexpr const char* kDefaultAcl = "system.posix_acl_default";

// One entry of an ACL: its kind, its rights (4 read, 2 write, 1 execute) and, for a named user or
// group, its id.
struct AclEntry {
  enum Kind : std::uint16_t {
    kOwner = 0x01,
    kUser = 0x02,
    kOwningGroup = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOthers = 0x20,
  };
  Kind kind;
  std::uint16_t rights;
  std::uint32_t id = 0xffffffffu;  // none
};

// An ACL as the system keeps it in an extended attribute: version 2, then each entry (kind,
// rights, id), little-endian, in the order the system sorts them (by kind, then id).
inline std::string acl_value(std::initializer_list<AclEntry> entries) {
  std::string value;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.kind, 2);
    put(e.rights, 2);
    put(e.id, 4);
  }
  return value;
}

// Sets the extended attribute `name` of `path`; whether the file system took it.
inline bool set_attribute(const std::filesystem::path& path, const char* name,
                          const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// The extended attribute `name` of `path`; nullopt where it has none.
inline std::optional<std::string> attribute(const std::filesystem::path& path, const char* name) {
  char buf[1024];
  const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// The permission bits of `path` (set-id and sticky bits included); ~0 where it cannot be read.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~mode_t{0};
}

// Makes `path` as `touch` makes a new file (mode 0666 asked, the system giving the umask or the
// folder's default ACL); whether it did.
inline bool touch(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Sets the umask of the process while it lives.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

}  // namespace rt::testing
