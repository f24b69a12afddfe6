#include "config/load1.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/runtime/matfile.hpp"

namespace gn {

rt::Value load1(const std::string& file) {
  std::string why;
  return load1(file, why);
}

rt::Value load1(const std::string& file, std::string& why) {
  rt::sys::FileIdentity read;
  return load1(file, why, read);
}

rt::Value load1(const std::string& file, std::string& why, rt::sys::FileIdentity& read) {
  why.clear();
  try {
    return rt::matfile::load(file, read);
  } catch (const std::exception& e) {
    if (::access(file.c_str(), F_OK) != 0) {
      why = "it is missing, damaged or no MAT-file.";
    } else if (::access(file.c_str(), R_OK) != 0) {
      why = "permission denied: it may not be read.";
    } else if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) {
      // The reader refused it without opening it.
      why = "it is not a regular file: a folder, a named pipe, a device or a socket is not read.";
    } else {
      // The reader names the file first; the caller names it already.
      const std::string prefix = "MAT-file " + file + ": ";
      std::string reason = e.what();
      if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
      const auto* refusal = dynamic_cast<const rt::matfile::Error*>(&e);
      // Only a damaged file is called damaged: a sound one is refused for what it is.
      if (refusal && refusal->kind() != rt::matfile::Error::Kind::Damaged)
        why = reason + ".";
      else
        why = "it is damaged or no MAT-file (" + reason + ").";
    }
    return rt::Value();
  }
}

}  // namespace gn
