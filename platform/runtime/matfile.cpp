#include "platform/runtime/matfile.hpp"

#include "platform/runtime/matfile_level5.hpp"
#include "platform/runtime/matfile_writer.hpp"
#include "platform/runtime/readfile.hpp"
#include "platform/runtime/sys.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <system_error>

namespace rt::matfile {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what,
                       Error::Kind kind = Error::Kind::Damaged) {
  throw Error("MAT-file " + file.string() + ": " + what, kind);
}

// The whole content of a file. It is read into memory whole: a file larger than what is free
// of `memory` is refused from its size, before it is opened; then its top-level structure is
// checked, so that a damaged file is refused before its content is read.
std::vector<unsigned char> read_bytes(const std::filesystem::path& file,
                                      const sys::MemoryRoom& memory, sys::FileIdentity& identity) {
  // Only a regular file is opened: a named pipe, a device or a folder is refused at once.
  sys::FileInput in(file, memory.free);
  if (in.too_large()) fail(file, too_large(memory), Error::Kind::TooLarge);
  if (!in.is_open()) fail(file, "cannot be read: " + in.why());
  identity = in.identity();
  const std::uint64_t size = in.size();
  const Refusal outline = check_level5_outline(in, size);
  if (!outline.problem.empty()) fail(file, outline.problem, outline.kind);
  in.clear();
  in.seekg(0);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    fail(file, "cannot be read");
  return bytes;
}

// The file's bytes are held while its values are made: the values may take what they leave.
Value load_checked(const std::filesystem::path& file, const sys::MemoryRoom& memory,
                   sys::FileIdentity& identity) {
  Value out;
  const std::vector<unsigned char> bytes = read_bytes(file, memory, identity);
  const Level5Check read = read_level5(bytes, out, memory);
  if (!read.problem.empty()) fail(file, read.problem, read.kind);
  for (const std::string& line : read.left_out)
    std::cerr << "MAT-file " << file.string() << ": " << line << '\n';
  return out;
}

}  // namespace

Value load(const std::filesystem::path& file) {
  sys::FileIdentity read;
  return load(file, read);
}

Value load(const std::filesystem::path& file, sys::FileIdentity& read) {
  // The memory the read may take, measured before anything is read.
  const sys::MemoryRoom memory = sys::memory_room();
  // Whatever goes wrong while reading, the caller gets the one error this function promises.
  try {
    return load_checked(file, memory, read);
  } catch (const Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    // An allocation that fails within the read's bounds (memory taken meanwhile, what the
    // allocator itself takes) is the same refusal as the bounds make.
    fail(file, too_large(memory), Error::Kind::TooLarge);
  } catch (const std::exception& e) {
    fail(file, e.what());
  }
}

// --- writing -------------------------------------------------------------------------------------

namespace {

sys::FileIdentity save_checked(const std::filesystem::path& file, const Variables& variables,
                               const std::optional<sys::FileIdentity>* standing) {
  // Measured first: a value that cannot be stored leaves the file untouched.
  const Level5Writer writer(variables);
  errno = 0;
  sys::AtomicFile out(file);
  if (standing) out.replace_only(*standing);
  if (writer.write([&](std::string_view piece) { return out.write(piece); }) && out.commit())
    return *out.identity();
  if (out.replaced_meanwhile())
    throw Error("the file " + file.string() + " was replaced by another program meanwhile",
                Error::Kind::Replaced);
  if (!out.lock_refusal().empty()) throw Error(out.lock_refusal());
  throw Error(sys::write_failure(file, errno));
}

}  // namespace

sys::FileIdentity save(const std::filesystem::path& file, const Variables& variables) {
  return save_checked(file, variables, nullptr);
}

sys::FileIdentity save(const std::filesystem::path& file, const Variables& variables,
                       const std::optional<sys::FileIdentity>& standing) {
  return save_checked(file, variables, &standing);
}

Variables variables_of(const Value& record) {
  Variables out;
  for (const auto& f : record.field_names()) out.emplace_back(f, record.field(f));
  return out;
}

}  // namespace rt::matfile
