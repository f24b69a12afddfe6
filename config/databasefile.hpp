// Writing one record of the user's database file, which holds exactly `ColorMaps`, `Towns`
// and `Version`, in that order. Several windows, of this program or of another one sharing
// the per-user folder, may each change a record: a save reads the file again and writes
// over what it then holds, so that what the others wrote since is kept; the read and the write
// of one save keep every other save of the file out (savelocked).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.hpp"

namespace gn {

struct DatabaseSave {
  enum Status {
    Saved,
    Missing,     // no database file: nothing, or a folder, at its name
    Empty,       // the file loads empty (damaged, or no MAT-file)
    Incomplete,  // it lacks one of the other records, which could not be kept
    Refused,     // the change refused the record the file holds
    Failed,      // the write failed, or another program's save held the file too long; the
                 // file keeps its former content
  };
  Status status = Saved;
  std::string file;   // the database file
  // Why nothing was written, for every status but Saved, to go between brackets after the
  // file's name: "it is missing", "it is a folder", the reason of an unreadable file
  // ("permission denied: it may not be read", "it is damaged or no MAT-file (...)"), "it holds
  // no towns", "its towns cannot be read", the failed write's ("the file <file> is read-only",
  // "cannot write <file>: No space left on device"), "the file <file> is being saved by another
  // program".
  std::string error;
};

// What a save makes of the record the file holds now ([] when it holds none); nullopt
// refuses it, and nothing is written then.
using RecordChange = std::function<std::optional<rt::Value>(const rt::Value& stored)>;

// Reads the database file again and rewrites it atomically with `record` ("ColorMaps" or
// "Towns") replaced by `change` of the one the file holds now, and the other records as the
// file holds them. Shows nothing: each caller says what it saves, and why it did not.
DatabaseSave savedatabaserecord(std::string_view record, const RecordChange& change);

}  // namespace gn
