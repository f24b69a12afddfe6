// The file a save dialog writes for the name the user confirmed in it: the extension the
// caller's filter asks for is applied there, once, so that the dialog asks before replacing
// the very file that will be written and its callers write that file as it is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/stddialogs.hpp"

namespace hg {

// The extensions a pattern text asks for, in order and in lower case: ".mat" for "*.mat" or
// "/data/*.MAT"; "*.stl;*.STL" asks for ".stl" once. Patterns such as "*", "*.*" or
// "*.tif*" ask for none.
std::vector<std::string> pattern_extensions(const std::string& patterns);

// `name` as it is when its extension (the text from its last dot) is one of `wanted`,
// letter case aside; else `name` with the first of `wanted` appended to the whole of it:
// with ".mat", "cut" gives "cut.mat", "cut.txt" gives "cut.txt.mat", "cut.MAT" stays.
// Nothing wanted: `name` as it is.
std::string with_extension(const std::string& name, const std::vector<std::string>& wanted);

// The file written for the path confirmed in a save dialog showing `filters`, with the
// filter row `chosen` picked in it: every extension of the filters is kept; any other name
// gets the extension of the row picked, or of the first row asking for one when the row
// picked asks for none (the dialog's "All files", which has no index in `filters`).
std::string file_to_write(const std::string& confirmed, const StdDialogs::Filters& filters,
                          std::size_t chosen = 0);

}  // namespace hg
