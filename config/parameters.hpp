// The configuration record handed out cleaned: environment references (%NAME%) in its
// folder texts expanded and vanished working folders replaced by a folder of the user's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn {

// The record `param` of the configuration file, cleaned. [] after the error box when the
// file does not exist; rt::RuntimeError when the file holds no readable record.
rt::Value getparameters();
// One field of the cleaned record; '' when the record has no such field, [] when the file
// does not exist.
rt::Value getparameters(std::string_view parameter);

// The process environment as (name, value) rows in the order the process holds it; a
// value containing "=" is split at the first "=" only.
using EnvList = std::vector<std::pair<std::string, std::string>>;
EnvList listofenvironmentvariables();

// Every "%NAME%" of a row's name replaced by its value, row after row (exact, case
// sensitive). Without a list the environment is read, and only when `st` holds a "%".
std::string expandvariable(const std::string& st);
std::string expandvariable(const std::string& st, const EnvList& evars);

// A text file as a cell table: one row per line with a non-empty piece between the
// delimiters (trailing white space of a line dropped), short rows padded with []. [] when
// the file cannot be opened or yields no piece.
rt::Value textread1(const std::string& file, const std::string& delimiter);

// The user's home folder and the Documents and Desktop folders in it: the desktop's user
// folders when both exist, else the first pair of the known folder names that both exist
// (empty texts when none does).
struct UserFolders {
  std::string Ruser, Rdoc, Rdesk;
};
UserFolders getwindowsuserfolders();

}  // namespace gn
