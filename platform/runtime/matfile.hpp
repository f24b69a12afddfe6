// MAT-files: the program's configuration, database, model and icon files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/value.hpp"

namespace rt::matfile {

// Any failure to read or write a MAT-file, and what kind of refusal it is.
class Error : public RuntimeError {
 public:
  enum class Kind {
    Damaged,      // a damaged file or no MAT-file, one that could not be read, a failed save
    Unsupported,  // a sound MAT-file of a form that is not read (MAT 7.3)
    TooLarge,     // a sound file holding more than the memory this program may use
    Replaced,     // a save told what it replaces found another program's file there instead
  };
  explicit Error(const std::string& what, Kind kind = Kind::Damaged)
      : RuntimeError(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

using Variables = std::vector<std::pair<std::string, Value>>;

// Reads every variable of the file into a 1x1 struct, one field per variable, in file order.
// Accepts level 5 files, compressed or not, of either byte order. Sizes and nesting depth are
// bounded: a malformed file raises Error, it never crashes nor allocates what it does not hold.
// A file that holds more than fits in the memory this program may use is refused as TooLarge,
// before its values are made or when an allocation fails, naming that memory.
Value load(const std::filesystem::path& file);
// The same, with the identity of the file read (as it was when it was opened) in `read`.
Value load(const std::filesystem::path& file, sys::FileIdentity& read);

// Writes the variables in the order given as an uncompressed little-endian level 5 file.
// The file is written beside the target under a temporary name and renamed over it, so a
// failure leaves any previous file as it was. A file marked read-only is not replaced
// (rt::sys::AtomicFile refuses it). Raises Error on failure, its text rt::sys::write_failure's.
// Returns the identity of the file written (rt::sys::AtomicFile::identity).
sys::FileIdentity save(const std::filesystem::path& file, const Variables& variables);
// The same, replacing only the file `standing` names (nullopt: only where no file stands), as the
// caller found it: where another program has put something else there meanwhile, nothing is
// written and Error of kind Replaced says so ("the file <file> was replaced by another program
// meanwhile"). The last look and the rename hold the file's save lock (AtomicFile::replace_only),
// so that of two such saves of one file the second always fails so; where the lock cannot be
// had, nothing is written and the Error gives the lock's reason (rt::sys::SaveLock::why).
sys::FileIdentity save(const std::filesystem::path& file, const Variables& variables,
                       const std::optional<sys::FileIdentity>& standing);

// The variables of a struct (each field one variable, in field order), for save().
Variables variables_of(const Value& record);

}  // namespace rt::matfile
