#pragma once

#include <string>

#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Reads a MAT-file whatever its extension into a record with one field per variable.
// Any failure gives [] and reports nothing: callers test for emptiness first.
rt::Value load1(const std::string& file);
// The same, with why it failed in `why` (empty when read), a sentence for an error box about
// the file: "it is missing, damaged or no MAT-file.", "permission denied: it may not be
// read.", "it is not a regular file: a folder, a named pipe, a device or a socket is not read.",
// "it is damaged or no MAT-file (<the reader's reason>)." for a damaged file or one
// that is no MAT-file, and for a sound file the reader does not read (a MAT 7.3 file) or one
// that holds more than the memory this program may use, the reader's own reason.
rt::Value load1(const std::string& file, std::string& why);
// The same, with the identity of the file read in `read` when it was read.
rt::Value load1(const std::string& file, std::string& why, rt::sys::FileIdentity& read);

}  // namespace gn
