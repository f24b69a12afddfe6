// MAT-files: the program's configuration, database, model and icon files.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/value.hpp"

namespace rt::matfile {

// Any failure to read or write a MAT-file.
class Error : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

using Variables = std::vector<std::pair<std::string, Value>>;

// Reads every variable of the file into a 1x1 struct, one field per variable, in file order.
// Accepts level 5 files, compressed or not, of either byte order. Sizes and nesting depth are
// bounded: a malformed file raises Error, it never crashes nor allocates what it does not hold.
Value load(const std::filesystem::path& file);

// Writes the variables in the order given as an uncompressed little-endian level 5 file.
// The file is written beside the target under a temporary name and renamed over it, so a
// failure leaves any previous file as it was. Raises Error on failure.
void save(const std::filesystem::path& file, const Variables& variables);

// The variables of a struct (each field one variable, in field order), for save().
Variables variables_of(const Value& record);

}  // namespace rt::matfile
