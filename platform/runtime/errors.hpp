// The run-time error raised by the program's functions and the callback router.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ArgKind { Inputs, Outputs };

// "Run-time Error: File: <function> Line: <line> Column: <column> The function \"<function>\"
// was called with more than the declared number of inputs (<declared>)."
std::string too_many_arguments_message(std::string_view function, int declared,
                                       ArgKind kind = ArgKind::Inputs, int line = 1,
                                       int column = 1);

[[noreturn]] void throw_too_many_arguments(std::string_view function, int declared,
                                           ArgKind kind = ArgKind::Inputs, int line = 1,
                                           int column = 1);

}  // namespace rt
