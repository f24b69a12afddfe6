#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// Reads a MAT-file whatever its extension into a record with one field per variable.
// Any failure gives [] and reports nothing: callers test for emptiness first.
rt::Value load1(const std::string& file);

}  // namespace gn
