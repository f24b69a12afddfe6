// Where the program's files are, and which version it is. Nothing here keeps state: every
// call reads the environment again.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.hpp"

namespace gn {

// The whole path table (a struct of thirteen texts), or [] when GNOMARA is unset or empty.
rt::Value getpath();
// One entry of the path table by its exact key; [] for an unknown key or without GNOMARA.
rt::Value getpath(std::string_view key);
// The text of an entry, empty when getpath(key) gives [].
std::string getpathtext(std::string_view key);

struct ConfigDirs {
  std::string reperu;  // the per-user folder
  std::string repera;  // the all-users folder
};
ConfigDirs getconfigdir();

// An environment variable; empty when unset.
std::string getenvm(const std::string& nom);

struct VersionInfo {
  double version_number;
  std::string version_date;
};
VersionInfo getversion();

// Display text of a version number: 2601 -> "2.6-01".
std::string stversion(double n);

// 1 when the extra keys of the main and 3D windows are enabled (GNOMARA_SPECIAL_KEYS).
int specialkeys();

}  // namespace gn
