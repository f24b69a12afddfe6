// The frame every console tool shares: argument count and option matching, the start of a
// job run (start line, job existence, header counts, result file), the console lines and
// the closing "Return code" line.
//
// Typical use in a tool's main():
//   rt::sys::open_standard_descriptors();  // first: a closed console gets no file's number
//   gn::tools::Stopwatch clock;
//   const auto args = gn::tools::arguments(argc, argv);
//   if (!gn::tools::argument_count_ok(args)) return gn::tools::usage(kUsage);
//   gn::tools::match_options(args, kOptions, [&](std::size_t i) { ...set flag i... });
//   auto opened = gn::tools::open_job(args[0], kTool, [&](auto header) { ...print... });
//   if (auto* status = std::get_if<int>(&opened)) return gn::tools::finish(*status);
//   OpenJob& job = std::get<OpenJob>(opened);
//   ...read the body from job.reader (failure: return finish(read_errors())), compute,
//   write to job.result...
//   if (const int status = gn::tools::close_result(job.result)) return gn::tools::finish(status);
//   return gn::tools::finish(gn::tools::kExitOk);
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/common/le_file.hpp"

namespace gn::tools {

// Exit statuses of the tools.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;     // no argument or more than kMaxArguments
inline constexpr int kExitNotFound = 2;  // the job (or STL) file does not exist
inline constexpr int kExitHeader = 4;    // the header counts cannot be read
inline constexpr int kExitBody = 99;     // the body cannot be read or is inconsistent
inline constexpr int kExitWrite = 5;     // the result (or a debug file) cannot be written whole
inline constexpr int kExitNotStl = 10;   // stlconvert: the name holds neither ".stl" nor ".STL"

inline constexpr int kMaxArguments = 10;

inline constexpr std::string_view kInputNotFound = "Input file not found ...";
inline constexpr std::string_view kReadErrors = "read errors ...";
// The result file could not be created or written: the run must not end as a success. The
// line after it names the file and gives the system's reason.
inline constexpr std::string_view kWriteErrors = "write errors ...";

// ---- console -------------------------------------------------------------------------

// Writes one console line: a blank, the text, a newline (standard output, flushed).
void say(std::string_view text);
// Free-format line: the label, then each value after a blank ("%.15g": counts print as
// integers), then the suffix (" hours").
void say(std::string_view label, std::initializer_list<double> values,
         std::string_view suffix = {});
// Timing line: label, the whole seconds (truncated) right-aligned in 5 columns, the unit.
std::string timing_line(std::string_view label, double seconds, std::string_view unit);
// Writes " Return code N" and returns `status`, for `return finish(status);` in main.
int finish(int status);
// Writes the usage line and returns finish(kExitUsage).
int usage(std::string_view usage_line);
// Writes " read errors ..." and returns kExitBody (pass it to finish()).
int read_errors();
// Writes " write errors ..." and " cannot write <file>: <reason>", the system's text for
// `error` (an errno value: "No space left on device" for a full disk), and returns kExitWrite
// (pass it to finish()).
int write_errors(const std::filesystem::path& file, int error);
// Closes `out` (LeWriter::close), putting the file in place: kExitOk, or, when that fails,
// write_errors() for its file and reason.
int close_result(LeWriter& out);

// Wall-clock time since construction.
class Stopwatch {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// ---- command line --------------------------------------------------------------------

// The arguments after the program name.
std::vector<std::string> arguments(int argc, char** argv);
// At least one argument and at most kMaxArguments.
bool argument_count_ok(std::span<const std::string> args);
// An argument selects an option when it begins with the option text ("-stereo" selects
// "-ste").
bool selects_option(std::string_view argument, std::string_view option);
// Tests every argument from the second on against every option, in argument order, then
// option order, and calls on_option(index of the option) for each match. The first argument
// is always the job path. Later calls win, so "-equ -ste" leaves what "-ste" sets.
void match_options(std::span<const std::string> args, std::span<const std::string_view> options,
                   const std::function<void(std::size_t)>& on_option);

// The result file name: the job path followed by the extension, never cut.
std::filesystem::path result_path(std::string_view job_path, std::string_view extension);

// True unless the folder of `file` is known to have less than `bytes` free: a result that
// cannot fit is refused before it is started. When the free space cannot be had the
// answer is true (the writes themselves are still checked).
bool fits_beside(const std::filesystem::path& file, std::uint64_t bytes);

// ---- opening a job -------------------------------------------------------------------

// What a job-reading tool states about itself.
struct JobTool {
  std::string_view start_line;  // "Running sunmap.exe"; empty when the tool has none
  int header_counts = 0;        // int32 counts at the start of the job
  std::string_view extension;   // ".maps", ".masks", ".pcent"
};

struct OpenJob {
  JobReader reader;                  // positioned after the header
  std::vector<std::int32_t> header;  // the header counts
  std::filesystem::path result_path;
  LeWriter result;  // created; in place once close_result() succeeds, else never
};

// Frame steps from the start line to the creation of the result file: writes the start
// line, checks that the job exists (" Input file not found ...", kExitNotFound), reads the
// header counts (" read errors ...", kExitHeader, no result file), calls print_header with
// them (the tool writes its count and projection lines when asked to print), then creates
// the result file (write_errors(), kExitWrite). Returns the open job or the exit status. A run
// that ends before close_result() leaves no result file (LeWriter).
std::variant<OpenJob, int> open_job(
    const std::string& job_path, const JobTool& tool,
    const std::function<void(std::span<const std::int32_t>)>& print_header);

}  // namespace gn::tools
