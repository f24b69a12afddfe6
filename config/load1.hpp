#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// Reads a MAT-file whatever its extension into a record with one field per variable.
// Any failure gives [] and reports nothing: callers test for emptiness first.
rt::Value load1(const std::string& file);
// The same, with why it failed in `why` (empty when read): "missing", "permission denied", or
// the reader's reason for a damaged file or one that is no MAT-file.
rt::Value load1(const std::string& file, std::string& why);

}  // namespace gn
