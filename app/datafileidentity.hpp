// Which version of its model file a main window last read or wrote, so that a save over that file
// can tell whether another program has saved there since (gnomarasave asks before replacing it).
// Kept in the window's key `DataFileIdentity`, a record owned here: `File`, the path as the window
// names it; `Device`, `Inode` and `Size` (uint64) and `Modified` (int64, [seconds nanoseconds]),
// the file's identity there. Set when a model is opened and at every save, removed by a new model;
// a window without it (a model never saved) has nothing to compare. Never written into a model
// file: it describes one version of one file of this computer.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/fileidentity.hpp"

namespace gn {

inline constexpr const char* kDataFileIdentity = "DataFileIdentity";

// Remembers that hfig read or wrote `file` as `identity`.
void rememberdatafile(hg::Handle hfig, const std::string& file,
                      const rt::sys::FileIdentity& identity);
// Forgets it: the window's model has no file.
void forgetdatafile(hg::Handle hfig);
// What hfig remembers of `file` (the same path, however it is written: a relative name, a
// symbolic link); nullopt when it remembers no version of that file.
std::optional<rt::sys::FileIdentity> remembereddatafile(hg::Handle hfig, const std::string& file);

}  // namespace gn
