/*
 * Carries a console tool from its arguments to its closing line. open_job() hands back either an
 * open job or an exit status, and close_result() completes the result file. Failure helpers print
 * their reason and return a status without ending the run, so the caller still has to pass that
 * status to finish(); usage() does this itself.
 */
#include "tools/common/tool_frame.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/runtime/sys.hpp"

namespace gn::tools {

void say(std::string_view text) {
  std::fputc(' ', stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void say(std::string_view label, std::initializer_list<double> values, std::string_view suffix) {
  std::string line(label);
  char buf[40];
  for (double v : values) {
    std::snprintf(buf, sizeof buf, " %.15g", v);
    line += buf;
  }
  line += suffix;
  say(line);
}

std::string timing_line(std::string_view label, double seconds, std::string_view unit) {
  // "%5.0f" alone would round to nearest: 3.9 has to print as 3, not 4.
  const double whole = std::trunc(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.0f", whole);
  return std::string(label) + buf + std::string(unit);
}

int finish(int status) {
  say("Return code " + std::to_string(status));
  return status;
}

int usage(std::string_view usage_line) {
  say(usage_line);
  return finish(kExitUsage);
}

int read_errors() {
  say(kReadErrors);
  return kExitBody;
}

// The error comes in as a value because the console output below may change errno.
int write_errors(const std::filesystem::path& file, int error) {
  say(kWriteErrors);
  say(rt::sys::write_failure(file, error));
  return kExitWrite;
}

int close_result(LeWriter& out) {
  return out.close() ? kExitOk : write_errors(out.path(), errno);
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  // A null entry becomes an empty argument, since a string cannot be built from a null pointer.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

bool argument_count_ok(std::span<const std::string> args) {
  return !args.empty() && args.size() <= static_cast<std::size_t>(kMaxArguments);
}

bool selects_option(std::string_view argument, std::string_view option) {
  // An empty option would be a prefix of every argument.
  return !option.empty() && argument.starts_with(option);
}

void match_options(std::span<const std::string> args, std::span<const std::string_view> options,
                   const std::function<void(std::size_t)>& on_option) {
  // No match ends the search, so an argument that begins with two of the options calls on_option
  // for both.
  for (std::size_t a = 1; a < args.size(); ++a)
    for (std::size_t o = 0; o < options.size(); ++o)
      if (selects_option(args[a], options[o])) on_option(o);
}

std::filesystem::path result_path(std::string_view job_path, std::string_view extension) {
  std::string name(job_path);
  // Appending keeps any extension the job has: "a.job" with ".maps" gives "a.job.maps".
  name += extension;
  return std::filesystem::path(name);
}

bool fits_beside(const std::filesystem::path& file, std::uint64_t bytes) {
  std::error_code ec;
  std::filesystem::path folder = file.parent_path();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  const std::filesystem::space_info info = std::filesystem::space(folder, ec);
  return ec || info.available >= bytes;
}

std::variant<OpenJob, int> open_job(
    const std::string& job_path, const JobTool& tool,
    const std::function<void(std::span<const std::int32_t>)>& print_header) {
  if (!tool.start_line.empty()) say(tool.start_line);
  std::error_code ec;
  const std::filesystem::path path(job_path);
  // With an error code, a failed lookup makes exists() return false instead of throwing, so it is
  // reported as not found.
  if (job_path.empty() || !std::filesystem::exists(path, ec) ||
      std::filesystem::is_directory(path, ec)) {
    say(kInputNotFound);
    return kExitNotFound;
  }
  auto reader = JobReader::load(path);
  std::vector<std::int32_t> header;
  if (!reader || !reader->read_int32s(static_cast<std::uint64_t>(tool.header_counts), header)) {
    say(kReadErrors);
    return kExitHeader;
  }
  if (print_header) print_header(header);
  auto out_path = result_path(job_path, tool.extension);
  auto result = LeWriter::create(out_path);
  // errno must still be what create() left, so no call may come between.
  if (!result) return write_errors(out_path, errno);
  return OpenJob{std::move(*reader), std::move(header), std::move(out_path), std::move(*result)};
}

}  // namespace gn::tools
