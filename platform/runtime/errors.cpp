/*
 * Builds the text of the too-many-arguments error and throws it as a RuntimeError, with the
 * wording kept apart from the throw so it can be had alone.
 */
#include "platform/runtime/errors.hpp"

namespace rt {

std::string too_many_arguments_message(std::string_view function, int declared, ArgKind kind,
                                       int line, int column) {
  // The name fills both the File field and the sentence about the function.
  const std::string f(function);
  return "Run-time Error: File: " + f + " Line: " + std::to_string(line) +
         " Column: " + std::to_string(column) + " The function \"" + f +
         "\" was called with more than the declared number of " +
         (kind == ArgKind::Inputs ? "inputs" : "outputs") + " (" + std::to_string(declared) +
         ").";
}

void throw_too_many_arguments(std::string_view function, int declared, ArgKind kind, int line,
                              int column) {
  throw RuntimeError(too_many_arguments_message(function, declared, kind, line, column));
}

}  // namespace rt
