// Linked into every program of the sanitizer lane (cmake/sanitize.cmake).
//
// With GCC, a program built with -fsanitize=address,undefined loads two run-times, each with
// its own report file. UndefinedBehaviorSanitizer opens its file through a call that the
// AddressSanitizer run-time, loaded first, answers: its `log_path` is never applied and its
// reports go to the standard error, which a test may read, hide or close. This gives the
// UndefinedBehaviorSanitizer run-time its own `log_path`, before any code of the program runs.
//
// A report may also be lost where it was sent (a full file system leaves its file empty, a test
// may send it to a standard error it closed), and the status the program ends with may be one
// its starter expects. So when a run-time ends the program on a report, the program also makes
// the empty file `<GN_SANITIZER_ENDED>.<pid>`: naming a file takes no free block, and the lane
// (scripts/sanitizerlane.sh) fails on every such file whatever became of the report.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The value of `log_path` in a run-time's option text ("a=1:log_path=/x/y b=2"), or "".
std::string log_path_of(const char* options) {
  if (options == nullptr) return {};
  const std::string text(options), key = "log_path=", separators = ": ,\t\n";
  std::string path;
  for (std::size_t at = text.find_first_not_of(separators); at != std::string::npos;) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    if (text.compare(at, key.size(), key) == 0)
      path = text.substr(at + key.size(), end - at - key.size());
    at = text.find_first_not_of(separators, end);
  }
  return path;  // the last one given holds, as for the run-times
}

// `<GN_SANITIZER_ENDED>.`, read once at start: the death callback must not allocate, and a child
// of fork keeps it.
char ended_prefix[4096];
std::size_t ended_prefix_size = 0;

// Makes the record of this process's ending on a report. Called by a run-time that is ending
// the program: only calls that allocate nothing and take no lock.
void record_the_ending() {
  char path[sizeof ended_prefix + 24];
  std::memcpy(path, ended_prefix, ended_prefix_size);
  char digits[24];
  int n = 0;
  for (unsigned long pid = static_cast<unsigned long>(::getpid()); n == 0 || pid > 0; pid /= 10)
    digits[n++] = static_cast<char>('0' + pid % 10);
  std::size_t at = ended_prefix_size;
  while (n > 0) path[at++] = digits[--n];
  path[at] = '\0';
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) ::close(fd);
}

using SetPath = void (*)(const char*);
using SetDeathCallback = void (*)(void (*)());

// Gives `runtime` (a handle, or RTLD_DEFAULT for the first run-time loaded) the record's callback.
// Returns the function it used, so that one run-time is not given it twice.
SetDeathCallback record_endings_of(void* runtime, SetDeathCallback skip) {
  auto set = reinterpret_cast<SetDeathCallback>(::dlsym(runtime, "__sanitizer_set_death_callback"));
  if (set != nullptr && set != skip) set(record_the_ending);
  return set;
}

__attribute__((constructor(101))) void send_reports_and_endings_where_the_lane_reads_them() {
  const char* ended = std::getenv("GN_SANITIZER_ENDED");
  const std::size_t size = ended == nullptr ? 0 : std::strlen(ended);
  SetDeathCallback first = nullptr;
  if (size > 0 && size + 1 < sizeof ended_prefix) {
    std::memcpy(ended_prefix, ended, size);
    ended_prefix[size] = '.';
    ended_prefix_size = size + 1;
    first = record_endings_of(RTLD_DEFAULT, nullptr);
  }
  // The handle stays open: the run-time is the program's for its whole life.
  void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (ubsan == nullptr) return;  // one run-time only: it already follows its options
  if (ended_prefix_size > 0) record_endings_of(ubsan, first);
  const std::string path = log_path_of(std::getenv("UBSAN_OPTIONS"));
  if (path.empty()) return;
  if (auto set = reinterpret_cast<SetPath>(::dlsym(ubsan, "__sanitizer_set_report_path")))
    set(path.c_str());
}

}  // namespace
