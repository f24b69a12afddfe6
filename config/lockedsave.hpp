// Saves of the per-user files, the configuration file and the database file. Several programs
// may share the per-user folder, and each save reads the file, changes it and writes it whole:
// every save of those files goes through here, so that none is lost to a save another program
// makes at the same moment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/matfile.hpp"

namespace gn {

// What a save writes, made from what the file holds as the save runs; nullopt writes nothing.
using SavedContent = std::function<std::optional<rt::matfile::Variables>()>;

// Writes `file` with the variables `content` gives: `content` (which reads the file as far as
// it needs) and the write run while every other save of `file`, by this program or another,
// waits (rt::sys::SaveLock). Returns whether it wrote. When the lock cannot be had (another
// program's save did not end in time) nothing is read or written and rt::RuntimeError is raised
// with the reason; a failed write raises rt::matfile::Error, the file keeping its content.
bool savelocked(const std::string& file, const SavedContent& content);

}  // namespace gn
