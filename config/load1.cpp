#include "config/load1.hpp"

#include "platform/runtime/matfile.hpp"

namespace gn {

rt::Value load1(const std::string& file) {
  try {
    return rt::matfile::load(file);
  } catch (const std::exception&) {
    return rt::Value();
  }
}

}  // namespace gn
