#include "config/load1.hpp"

#include <unistd.h>

#include "platform/runtime/matfile.hpp"

namespace gn {

rt::Value load1(const std::string& file) {
  std::string why;
  return load1(file, why);
}

rt::Value load1(const std::string& file, std::string& why) {
  why.clear();
  try {
    return rt::matfile::load(file);
  } catch (const std::exception& e) {
    if (::access(file.c_str(), F_OK) != 0) {
      why = "missing";
    } else if (::access(file.c_str(), R_OK) != 0) {
      why = "permission denied";
    } else {
      // The reader names the file first; the caller names it already.
      const std::string prefix = "MAT-file " + file + ": ";
      why = e.what();
      if (why.starts_with(prefix)) why.erase(0, prefix.size());
    }
    return rt::Value();
  }
}

}  // namespace gn
