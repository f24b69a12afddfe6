// Whether a path names an existing folder or file; an empty path names nothing and errors
// of the file system count as "no".
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace gn {

inline bool is_folder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

inline bool is_file(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// Whether anything (a file, a folder, a pipe, ...) is there, a symbolic link followed.
inline bool names_anything(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::exists(p, ec);
}

}  // namespace gn
