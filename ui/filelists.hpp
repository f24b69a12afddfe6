// Small file utilities: the files of a folder with an extension, wildcard name filters,
// and copying a file into a folder.
#pragma once

#include <string>
#include <vector>

namespace gn {

// The files (not folders) of a folder whose names end with the extension (letter case
// ignored; ".*" is any file), as full paths in name order. The folder and the extension
// come in either order; a single argument is the folder when it names one, else the
// extension (in the current folder). Empty when the folder does not exist, nothing
// matches, or more than two arguments are given.
std::vector<std::string> filelist(const std::vector<std::string>& args = {});

// One flag per name: equal to `sfilt` when it holds no "*"; otherwise, with the stars
// removed, the name contains (two stars), ends with (one leading star) or begins with
// (one star elsewhere) the rest. More than two stars, an empty rest or an empty name never
// match. Letter case counts.
std::vector<bool> filternames(const std::vector<std::string>& names, const std::string& sfilt);

// Copies `file` into the existing folder `dest`, replacing a file of that name there.
// 0 when copied; 1 when `dest` is not an existing folder or the copy failed.
int copyfile1(const std::string& file, const std::string& dest);

}  // namespace gn
