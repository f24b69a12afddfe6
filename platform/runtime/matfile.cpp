#include "platform/runtime/matfile.hpp"

#include "platform/runtime/matfile_level5.hpp"
#include "platform/runtime/sys.hpp"

#include <matio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace rt::matfile {

namespace {

constexpr int kMaxDepth = 64;

// matio reports problems through a log function that aborts on errors by default; ours
// drops them: a write that fell short is found by reading the file back.
void quiet_log(int /*level*/, char* /*message*/) {}

void install_log() {
  static std::once_flag once;
  std::call_once(once, [] { Mat_LogInitFunc("gnomara", quiet_log); });
}

struct MatCloser {
  void operator()(mat_t* m) const { Mat_Close(m); }
};
struct VarFreer {
  void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using MatPtr = std::unique_ptr<mat_t, MatCloser>;
using VarPtr = std::unique_ptr<matvar_t, VarFreer>;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what) {
  throw Error("MAT-file " + file.string() + ": " + what);
}

struct ClassMap {
  ClassId ours;
  matio_classes cls;
  matio_types type;
};

constexpr ClassMap kNumeric[] = {
    {ClassId::Double, MAT_C_DOUBLE, MAT_T_DOUBLE}, {ClassId::Single, MAT_C_SINGLE, MAT_T_SINGLE},
    {ClassId::Int8, MAT_C_INT8, MAT_T_INT8},       {ClassId::UInt8, MAT_C_UINT8, MAT_T_UINT8},
    {ClassId::Int16, MAT_C_INT16, MAT_T_INT16},    {ClassId::UInt16, MAT_C_UINT16, MAT_T_UINT16},
    {ClassId::Int32, MAT_C_INT32, MAT_T_INT32},    {ClassId::UInt32, MAT_C_UINT32, MAT_T_UINT32},
    {ClassId::Int64, MAT_C_INT64, MAT_T_INT64},    {ClassId::UInt64, MAT_C_UINT64, MAT_T_UINT64},
};

const ClassMap* by_ours(ClassId c) {
  for (const auto& m : kNumeric)
    if (m.ours == c) return &m;
  return nullptr;
}

// The whole content of a file. With `outline`, the file's top-level structure is checked
// first, so that a damaged file is refused before its content is read into memory.
std::vector<unsigned char> read_bytes(const std::filesystem::path& file, bool outline) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);  // a folder has none
  std::ifstream in(file, std::ios::binary);
  if (ec || !in) fail(file, "cannot be read");
  if (outline) {
    const std::string problem = check_level5_outline(in, static_cast<std::uint64_t>(size));
    if (!problem.empty()) fail(file, problem);
    in.clear();
    in.seekg(0);
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    fail(file, "cannot be read");
  return bytes;
}

Value load_checked(const std::filesystem::path& file) {
  Value out;
  const Level5Check read = read_level5(read_bytes(file, true), out);
  if (!read.problem.empty()) fail(file, read.problem);
  for (const std::string& line : read.left_out)
    std::cerr << "MAT-file " << file.string() << ": " << line << '\n';
  return out;
}

}  // namespace

Value load(const std::filesystem::path& file) {
  // Whatever goes wrong while reading, the caller gets the one error this function promises.
  try {
    return load_checked(file);
  } catch (const Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    fail(file, "too large to be read");
  } catch (const std::exception& e) {
    fail(file, e.what());
  }
}

// --- writing -------------------------------------------------------------------------------------

namespace {

matvar_t* to_matvar(const char* name, const Value& v, int depth);

std::vector<std::size_t> dims_for(const Value& v) { return v.dims(); }

matvar_t* checked(matvar_t* v, const char* what) {
  if (!v) throw Error(std::string("cannot store ") + what);
  return v;
}

matvar_t* container_matvar(const char* name, const Value& v, int depth) {
  std::vector<std::size_t> dims = dims_for(v);
  const std::size_t n = v.numel();
  if (v.is_cell()) {
    std::vector<matvar_t*> items(n ? n : 1, nullptr);
    try {
      for (std::size_t i = 0; i < n; ++i) items[i] = to_matvar(nullptr, v.cell_at(i), depth + 1);
    } catch (...) {
      for (auto* p : items) Mat_VarFree(p);
      throw;
    }
    // matio copies the array of element pointers and owns the elements from here on.
    matvar_t* out = Mat_VarCreate(name, MAT_C_CELL, MAT_T_CELL, static_cast<int>(dims.size()),
                                  dims.data(), items.data(), 0);
    if (!out)
      for (auto* p : items) Mat_VarFree(p);
    return checked(out, "a cell array");
  }
  const auto& fields = v.field_names();
  std::vector<const char*> fieldNames;
  for (const auto& f : fields) fieldNames.push_back(f.c_str());
  fieldNames.push_back(nullptr);  // the list ends with a null name
  matvar_t* out = checked(Mat_VarCreateStruct2(name, static_cast<int>(dims.size()), dims.data(),
                                               fieldNames.data()),
                          "a struct");
  VarPtr guard(out);
  for (std::size_t e = 0; e < n; ++e)
    for (std::size_t f = 0; f < fields.size(); ++f) {
      matvar_t* item = to_matvar(fields[f].c_str(), v.field(fields[f], e), depth + 1);
      Mat_VarSetStructFieldByIndex(out, f, e, item);
    }
  return guard.release();
}

matvar_t* to_matvar(const char* name, const Value& v, int depth) {
  if (depth > kMaxDepth) throw Error("values nested deeper than " + std::to_string(kMaxDepth));
  std::vector<std::size_t> dims = dims_for(v);
  const int rank = static_cast<int>(dims.size());
  static const double dummy = 0;
  if (v.is_cell() || v.is_struct()) return container_matvar(name, v, depth);
  if (v.is_char()) {
    const std::u16string& text = v.chars();
    return checked(Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, rank, dims.data(),
                                 text.empty() ? static_cast<void*>(const_cast<double*>(&dummy))
                                              : static_cast<void*>(const_cast<char16_t*>(text.data())),
                                 0),
                   "text");
  }
  if (v.is_logical()) {
    const void* p = v.isempty() ? static_cast<const void*>(&dummy) : v.typed_data<std::uint8_t>();
    return checked(Mat_VarCreate(name, MAT_C_UINT8, MAT_T_UINT8, rank, dims.data(),
                                 const_cast<void*>(p), MAT_F_LOGICAL),
                   "a logical array");
  }
  const ClassMap* m = by_ours(v.class_id());
  if (!m) throw Error(std::string("cannot store a ") + v.class_name());
  if (v.is_complex()) {
    std::vector<double> re = v.to_doubles(), im = v.imag_doubles();
    mat_complex_split_t z{re.empty() ? const_cast<double*>(&dummy) : re.data(),
                          im.empty() ? const_cast<double*>(&dummy) : im.data()};
    return checked(Mat_VarCreate(name, m->cls, m->type, rank, dims.data(), &z, MAT_F_COMPLEX),
                   "a complex array");
  }
  const void* p = v.isempty() ? static_cast<const void*>(&dummy) : v.raw_data();
  return checked(Mat_VarCreate(name, m->cls, m->type, rank, dims.data(), const_cast<void*>(p), 0),
                 "an array");
}

}  // namespace

void save(const std::filesystem::path& file, const Variables& variables) {
  install_log();
  errno = 0;
  const bool written = sys::write_atomically(file, [&](const std::filesystem::path& temp) {
    MatPtr mat(Mat_CreateVer(temp.c_str(), nullptr, MAT_FT_MAT5));
    if (!mat) return false;
    for (const auto& [name, value] : variables) {
      VarPtr var(to_matvar(name.c_str(), value, 0));
      if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0)
        throw Error("cannot write variable " + name + " to " + file.string());
    }
    if (Mat_Close(mat.release()) != 0) return false;
    // The MAT library does not report a write that fell short: what it wrote must read back
    // as a whole file of as many variables.
    const Level5Check check = check_level5(read_bytes(temp, false));
    return check.problem.empty() && check.variables == variables.size();
  });
  if (!written)
    throw Error("cannot write " + file.string() + ": " +
                (errno ? std::strerror(errno) : "the file was not written whole"));
}

Variables variables_of(const Value& record) {
  Variables out;
  for (const auto& f : record.field_names()) out.emplace_back(f, record.field(f));
  return out;
}

}  // namespace rt::matfile
