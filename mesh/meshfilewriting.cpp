/*
 * Writes files so that a failed or stopped write does not replace the target, and gives writers
 * their progress steps, number printing and face check. A writer's body returns false to give up,
 * and that result joins those of flushing and closing.
 */
#include "mesh/meshfilewriting.hpp"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"

namespace gn {

bool write_file_atomically(const std::filesystem::path& file,
                           const std::function<bool(std::FILE*)>& body) {
  return rt::sys::write_atomically(file, [&](const std::filesystem::path& temp) {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok;
    {
      const rt::CLocaleScope cLocale;  // numbers are written with a decimal point
      ok = body(f);
    }
    // The flush and the close stand first in their conditions, so they run even after body failed.
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
  });
}

// progress is kept by reference, so the caller's object must outlive this one.
ProgressSteps::ProgressSteps(std::size_t rows, const WriteProgress& progress)
    : rows_(rows), progress_(progress) {}

bool ProgressSteps::start() {
  if (progress_ && !stopped_) stopped_ = !progress_(0);
  return !stopped_;
}

bool ProgressSteps::row(std::size_t k) {
  if (!progress_ || stopped_ || rows_ == 0) return !stopped_;
  const double percent = 100.0 * static_cast<double>(k) / static_cast<double>(rows_);
  // With 1000 rows, row 10 gives 1.0 and is silent; row 11 reports 1.1 and raises the counter to
  // 2, so row 21 is next.
  if (percent > counter_) {
    counter_ += 1;
    stopped_ = !progress_(percent);
  }
  return !stopped_;
}

void append_number(std::string& out, const char* fmt, int width, double v) {
  char buf[64];
  if (std::isfinite(v)) {
    const int n = std::snprintf(buf, sizeof buf, fmt, v);
    out.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
    return;
  }
  const char* text = std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
  const int n = std::snprintf(buf, sizeof buf, "%*s", width, text);
  out.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

void check_faces(const rt::Matrix& tri, std::size_t nv, std::string_view what) {
  const bool shapeOk = tri.rows == 0 || tri.cols >= 3;
  bool ok = shapeOk;
  for (std::size_t c = 0; ok && c < 3 && tri.rows > 0; ++c)
    for (std::size_t f = 0; ok && f < tri.rows; ++f) {
      const double x = tri(f, c);
      // NaN fails the first comparison, so it is refused like 0 or a fraction.
      ok = x >= 1 && x <= static_cast<double>(nv) && x == std::floor(x);
    }
  if (!ok)
    throw rt::RuntimeError(std::string(what) + ": a face names a vertex that does not exist");
}

}  // namespace gn
