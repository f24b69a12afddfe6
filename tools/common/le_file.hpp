// Little-endian binary stream files of the console tools: job files are read as far as their
// counts need, every count checked against the bytes that remain before anything is sized
// from it; result files are written value after value with no header, markers or padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rt::sys {
class AtomicFile;
}

namespace gn::tools {

// Files are read and written through a stream buffer of this size (or of the whole file when
// it is smaller): the small reads and writes of one value table row by row then reach the
// system in few large calls.
inline constexpr std::size_t kStreamBuffer = std::size_t{1} << 20;

// A job file (or bytes in memory) with a read position. Every read either consumes exactly
// what was asked for or fails without consuming anything, so a lying count can never cause
// an out-of-bounds read or an allocation larger than the file. A file is read as the reads
// ask, never whole: what a run holds is what its counts need.
class JobReader {
 public:
  // The open file, or nullopt when it cannot be opened or its size cannot be had.
  static std::optional<JobReader> load(const std::filesystem::path& path);
  // Bytes in memory, as a fuzzer or a test holds them.
  JobReader(const std::uint8_t* data, std::size_t size)
      : JobReader(std::vector<std::byte>(reinterpret_cast<const std::byte*>(data),
                                         reinterpret_cast<const std::byte*>(data) + size)) {}
  explicit JobReader(std::vector<std::byte> bytes)
      : bytes_(std::move(bytes)), size_(bytes_.size()) {}

  // A table of `count` values of `width` bytes each.
  struct Table {
    std::uint64_t count;
    std::size_t width;
  };

  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - pos_; }
  // True when `count` values of `width` bytes each remain (no overflow for any count).
  bool has(std::uint64_t count, std::size_t width) const;
  // True when every table, in turn, and `trailing` bytes more remain (no overflow for any
  // counts). A job's tables are checked together before the first is sized: a file that holds
  // its first table but not the others is refused before that table is held in memory.
  bool holds(std::initializer_list<Table> tables, std::uint64_t trailing = 0) const;

  // Passes over the next n bytes; false (passing over nothing) when fewer remain.
  bool skip(std::uint64_t n);
  bool read_int32(std::int32_t& v);
  bool read_real8(double& v);
  // Reads `count` values into `out` (resized); false, leaving `out` empty, when the file is
  // too short. Negative counts are the caller's business: pass 0 for them.
  bool read_int32s(std::uint64_t count, std::vector<std::int32_t>& out);
  bool read_real8s(std::uint64_t count, std::vector<double>& out);

 private:
  // Closes the file, then frees its stream buffer (when the deleter goes).
  struct FileCloser {
    std::unique_ptr<char[]> buffer;
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Copies the next n bytes (n <= remaining()) to dst; false when the file fails.
  bool fetch(void* dst, std::size_t n);
  template <class T>
  bool read_many(std::uint64_t count, std::vector<T>& out);

  std::unique_ptr<std::FILE, FileCloser> file_;  // null for bytes in memory
  std::vector<std::byte> bytes_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

// A result file written as a little-endian stream, whole or not at all, through the
// platform's atomic save (rt::sys::AtomicFile, its rule for every file the project writes): the
// values go, through a stream buffer, to a temporary file of its own in the folder of the file,
// which a successful close() renames over the file. Until then any file of that name stays as it
// was, and a writer that fails or is destroyed before close() leaves nothing: a refused job or a
// full disk leaves no result, neither empty nor cut short; nor does a run killed meanwhile. A
// symbolic link is written through: the file it names is written and the link stays (a link
// whose file does not exist yet makes that file, in its folder). Only a regular file is
// replaced: a named pipe, a device node or a socket (after links) is refused as the writer is
// created, never opened, and so are a folder and a file marked read-only. Write failures are
// remembered, with the system's reason of the first; ok() tells whether everything reached the
// temporary.
class LeWriter {
 public:
  // nullopt, with the reason in errno, when `path` may not be replaced (EINVAL: no regular file,
  // which rt::sys::write_failure words "it is not a regular file"; EISDIR: a folder; EACCES:
  // marked read-only) or the temporary cannot be made.
  static std::optional<LeWriter> create(const std::filesystem::path& path);
  LeWriter(LeWriter&& other) noexcept;
  LeWriter& operator=(LeWriter&&) = delete;
  LeWriter(const LeWriter&) = delete;
  // Without a close() that succeeded: the temporary goes, the file stays as it was.
  ~LeWriter();

  // The file's name, as created.
  const std::filesystem::path& path() const { return path_; }

  void write_int32(std::int32_t v) { write_int32s({&v, 1}); }
  void write_real8(double v) { write_real8s({&v, 1}); }
  void write_int32s(std::span<const std::int32_t> v);
  void write_real8s(std::span<const double> v);
  // Writes v over the values written at byte `offset` (a header whose counts are known only
  // once the rest is written), then goes on at the end of the file.
  void overwrite_int32s(std::uint64_t offset, std::span<const std::int32_t> v);
  // Hands the rest to the temporary and, when everything reached it, renames it over the file;
  // returns ok(). When false, the temporary is gone, the file is as it was and errno holds the
  // reason of the first failure (a full disk: ENOSPC).
  bool close();
  bool ok() const { return ok_; }

 private:
  LeWriter(std::filesystem::path path, std::unique_ptr<rt::sys::AtomicFile> file);
  // Runs one step of writing, keeping the reason when it is the first that fails.
  template <class Step>
  void step(const Step& write);
  template <class T>
  void write_values(std::span<const T> v);
  // Hands the buffer to the temporary; false, with the reason in errno, when it is refused.
  bool flush();

  std::unique_ptr<rt::sys::AtomicFile> file_;  // null once closed
  std::vector<char> buffer_;                   // bytes not yet handed to the file
  bool ok_ = true;
  int error_ = 0;               // the system's reason of the first failure
  std::filesystem::path path_;  // as created
};

// Encoding helpers, usable by tests that build job files in memory.
void append_int32(std::vector<std::byte>& out, std::int32_t v);
void append_real8(std::vector<std::byte>& out, double v);

}  // namespace gn::tools
