// File systems users keep shared files on, mounted through FUSE by a test in a folder of its own:
// bindfs over a folder, exFAT (exfat-fuse) and NTFS (ntfs-3g) on an image file the test makes,
// mounted through a loop device. They differ from a local file system where the save lock and
// the saves stand: bindfs and ntfs-3g give each name of a file a node of its own, so that a lock
// taken through one name keeps out no one who opens the file by another; exfat-fuse has neither
// hard links nor a rename that replaces nothing, nor nameless files.
#pragma once

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace rt::testing {

// The file systems a FuseMount mounts, by the names the tests give them.
inline const std::vector<std::string>& fuse_file_systems() {
  static const std::vector<std::string> names{"bindfs", "exfat", "ntfs"};
  return names;
}

// One of fuse_file_systems, mounted at dir() while this lives, then unmounted, however the test
// ends. Mounting needs /dev/fuse, and for an image file the super-user: where the system refuses,
// mounted() is false and why() says why. A program of the mounting that is missing, or an image
// that cannot be made, throws rt::RuntimeError: scripts/deps.sh installs them.
class FuseMount {
 public:
  explicit FuseMount(std::string_view kind) : root_(fresh_dir()), dir_(root_ / "mounted") {
    std::filesystem::create_directory(dir_);
    if (!std::filesystem::exists("/dev/fuse"))
      why_ = "no /dev/fuse: this system mounts no FUSE file system";
    else if (kind == "bindfs")
      mount_folder();
    else if (::geteuid() != 0)
      why_ = "only the super-user mounts an image file through a loop device";
    else
      mount_image(kind == "exfat");
  }
  ~FuseMount() {
    // Lazily: a file some process of the test still holds open cannot keep the mount.
    try {
      if (mounted_) (void)said({"/usr/bin/fusermount3", {"-u", "-z", dir_.string()}});
    } catch (const rt::RuntimeError&) {
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  struct Run {
    std::string exe;
    std::vector<std::string> args;
  };

  // Runs `run`: empty when it ended well, else what it said (its status when it said nothing).
  // Throws rt::RuntimeError when it cannot be started.
  static std::string said(const Run& run) {
    rt::sys::Child child(run.exe, run.args);
    const int status = child.wait();
    if (status == 0) return {};
    std::string text = child.output();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text.empty() ? run.exe + " ended with status " + std::to_string(status) : text;
  }

  void mount(const Run& run, std::string_view kind) {
    why_ = said(run);
    mounted_ = why_.empty();
    if (!mounted_) why_ = "the system refused to mount " + std::string(kind) + ": " + why_;
  }

  // bindfs over a folder of its own.
  void mount_folder() {
    const std::filesystem::path under = root_ / "under";
    std::filesystem::create_directory(under);
    mount({"/usr/bin/bindfs", {under.string(), dir_.string()}}, "bindfs");
  }

  // An empty exFAT or NTFS file system in an image file of its own, through a loop device.
  void mount_image(bool exfat) {
    const std::filesystem::path image = root_ / "disk.img";
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, 32u << 20);  // sparse
    const std::string made =
        said(exfat ? Run{"/usr/sbin/mkfs.exfat", {image.string()}}
                   : Run{"/usr/sbin/mkntfs", {"-q", "-F", "-f", image.string()}});
    if (!made.empty()) throw rt::RuntimeError("cannot make the file system: " + made);
    const char* type = exfat ? "exfat-fuse" : "ntfs-3g";
    mount({"/usr/bin/mount", {"-t", type, "-o", "loop", image.string(), dir_.string()}}, type);
  }

  std::filesystem::path root_, dir_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace rt::testing
