// What a tool's run tells the program that started it: whether its exit status says that the
// input could not be read, and the reason the tool gave on its console. The tools end every
// run with the line " Return code <status>" (finish()); a run that fails writes its reason on
// the line before (read_errors(), write_errors()).
#pragma once

#include <string>
#include <string_view>

namespace gn::tools {

// Whether a tool that ended with `status` could not read its input, the job or STL file it was
// given (kExitHeader, kExitBody). Any other failure (a result that cannot be written, a run
// that was killed) is not the input's.
bool input_unreadable(int status);

// The reason a failed run gave: the console's last line before its closing "Return code" line,
// without the leading blank and a closing " ..."; empty when there is no such line (a run that
// was killed).
std::string failure_reason(std::string_view console);

// What a failed run of `tool` tells the user: "the tool <tool> ended with status <status>:
// <reason>." ("the tool <tool> ended with status <status>." when it gave none).
std::string failure_text(std::string_view tool, int status, std::string_view console);

}  // namespace gn::tools
