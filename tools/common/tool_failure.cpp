/*
 * Turns a finished run's exit status and captured console text into a verdict on its input and one
 * sentence for the user.
 */
#include "tools/common/tool_failure.hpp"

#include "tools/common/tool_frame.hpp"

namespace gn::tools {

bool input_unreadable(int status) {
  return status == kExitHeader || status == kExitBody;
}

std::string failure_reason(std::string_view console) {
  constexpr std::string_view kClosing = " Return code ";
  std::string_view previous;
  std::string_view reason;
  while (!console.empty()) {
    const std::size_t end = console.find('\n');
    const std::string_view line = console.substr(0, end);
    // A last line without a newline is consumed whole; npos + 1 would wrap to 0 and the loop would
    // never end.
    console.remove_prefix(end == std::string_view::npos ? console.size() : end + 1);
    // A later closing line replaces the reason, and one on the very first line leaves it empty.
    if (line.starts_with(kClosing)) reason = previous;
    previous = line;
  }
  if (reason.starts_with(' ')) reason.remove_prefix(1);
  if (reason.ends_with(" ...")) reason.remove_suffix(4);
  return std::string(reason);
}

std::string failure_text(std::string_view tool, int status, std::string_view console) {
  const std::string reason = failure_reason(console);
  return "the tool " + std::string(tool) + " ended with status " + std::to_string(status) +
         (reason.empty() ? "" : ": " + reason) + ".";
}

}  // namespace gn::tools
