// What the mesh file writers share: the save dialog they ask a file from, their status, the
// atomic write through a temporary file beside the target, and numbers printed as the
// platform prints them (NaN, Inf).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/matrix.hpp"

namespace gn {

// The platform's save dialog (pattern, title) started in the current working folder: the file
// to write as the dialog gives it (the pattern's extension applied, asked about before it
// replaces a file), or nothing when the user cancels.
using SaveFileDialog = std::function<std::optional<std::filesystem::path>(std::string_view pattern,
                                                                          std::string_view title)>;

// status: 1 until the file is complete, 0 after. message: the console line of a failure
// (without its line feed), empty on success and on a cancelled dialog.
struct MeshFileStatus {
  int status = 1;
  std::string message;
};

// What a writer tells about its progress: the percentage of its rows written. Returning
// false asks the writer to stop; it then leaves an existing file as it was.
using WriteProgress = std::function<bool(double percent)>;

// The input "nowb" of the writers: no progress window, and so no Stop button.
struct Nowb {};
inline constexpr Nowb nowb{};

// Tells a writer's progress as its rows go: at the start (0 %) and then each time 100 k / n
// of row k exceeds a counter that starts at 1 and grows by one at each report, so about
// once per percent for long tables and at every row of a table under 100 rows.
class ProgressSteps {
 public:
  ProgressSteps(std::size_t rows, const WriteProgress& progress);
  // False once the progress asked to stop.
  bool start();
  bool row(std::size_t k);  // k: 1-based row just reached
  bool stopped() const { return stopped_; }

 private:
  std::size_t rows_;
  const WriteProgress& progress_;
  double counter_ = 1;
  bool stopped_ = false;
};

// Writes file through a temporary file in its folder, renamed over it once body returned
// true and everything reached the disk; otherwise the temporary file is removed and an
// existing file keeps its content. Returns whether the file was written.
bool write_file_atomically(const std::filesystem::path& file,
                           const std::function<bool(std::FILE*)>& body);

// Appends v printed with the printf conversion fmt (one conversion, e.g. "%f", "%15.6e");
// NaN and infinities print as NaN, Inf, -Inf in the conversion's field width.
void append_number(std::string& out, const char* fmt, int width, double v);

// Throws rt::RuntimeError unless every face names vertices 1..nv.
void check_faces(const rt::Matrix& tri, std::size_t nv, std::string_view what);

}  // namespace gn
