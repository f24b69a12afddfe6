// Until the program's own windows exist, a program opens this window instead.
#pragma once

#include <string>
#include <vector>

namespace gn {

// A small window titled after the program, saying that its main window is not built yet,
// with a Close button. Arguments are shown so that a start with a file can be checked.
void placeholder_window(const std::string& program, const std::vector<std::string>& args);

// The entry of both programs: the toolkit's hooks, the configuration check (which creates
// or upgrades the per-user files), then the program's window.
void start_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace gn
