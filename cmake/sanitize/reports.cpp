// Linked into every program of the sanitizer lane (cmake/sanitize.cmake).
//
// With GCC, a program built with -fsanitize=address,undefined loads two run-times, each with
// its own report file. UndefinedBehaviorSanitizer opens its file through a call that the
// AddressSanitizer run-time, loaded first, answers: its `log_path` is never applied and its
// reports go to the standard error, which a test may read, hide or close. This gives the
// UndefinedBehaviorSanitizer run-time its own `log_path`, before any code of the program runs.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The value of `log_path` in a run-time's option text ("a=1:log_path=/x/y b=2"), or "".
std::string log_path_of(const char* options) {
  if (options == nullptr) return {};
  const std::string text(options), key = "log_path=", separators = ": ,\t\n";
  std::string path;
  for (std::size_t at = text.find_first_not_of(separators); at != std::string::npos;) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    if (text.compare(at, key.size(), key) == 0) path = text.substr(at + key.size(), end - at - key.size());
    at = text.find_first_not_of(separators, end);
  }
  return path;  // the last one given holds, as for the run-times
}

__attribute__((constructor(101))) void send_ubsan_reports_to_their_file() {
  const std::string path = log_path_of(std::getenv("UBSAN_OPTIONS"));
  if (path.empty()) return;
  void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (ubsan == nullptr) return;  // one run-time only: it already follows its options
  using SetPath = void (*)(const char*);
  if (auto set = reinterpret_cast<SetPath>(::dlsym(ubsan, "__sanitizer_set_report_path")))
    set(path.c_str());
  // The handle stays open: the run-time is the program's for its whole life.
}

}  // namespace
