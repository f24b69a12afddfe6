// Deleting and copying files, opening a file with the desktop, choosing a folder, the
// console bell. No shell is involved: files go through std::filesystem.
#pragma once

#include <string>

namespace gn {

// Deletes one file, or every file of a folder whose name matches a pattern with "*"
// (wildcards in the file name only). 0 when all were deleted; 1 when nothing was
// attempted (no such file, a folder, no match, a file name made of nothing but wildcards
// and dots such as "*" or "*.*") or a deletion failed.
int delete1(const std::string& file);

// Copies file1 onto file2, replacing it whole or not at all (rt::sys::copy_file): a file2
// marked read-only is refused. 0 when copied; 1 when file1 is no existing file or the copy
// failed, `why` then saying why a copy failed ("the file <file2> is read-only", "cannot write
// <file2>: No space left on device"; empty when none was attempted).
int copyfile2(const std::string& file1, const std::string& file2);
int copyfile2(const std::string& file1, const std::string& file2, std::string& why);

// Opens a file with the desktop's default application; failures are silent.
void openfile(const std::string& file);

// The folder chooser: title "Select a folder" when empty, starting in the current folder
// when none is given. rt::RuntimeError when the starting folder does not exist; empty
// when the user cancels.
std::string uigetfolder(const std::string& title = "", const std::string& initial_path = "");

// A beep on the console.
void cbeep();

}  // namespace gn
