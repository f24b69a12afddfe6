#include "platform/runtime/matfile.hpp"

#include "platform/runtime/matfile_check.hpp"
#include "platform/runtime/sys.hpp"

#include <matio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace rt::matfile {

namespace {

constexpr int kMaxDepth = 64;

// matio reports problems through a log function that aborts on errors by default; ours
// only keeps the last message so that a bad file becomes an exception.
thread_local std::string g_last_message;

void quiet_log(int /*level*/, char* message) { g_last_message = message ? message : ""; }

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

const ClassMap* by_matio(matio_classes c) {
  for (const auto& m : kNumeric)
    if (m.cls == c) return &m;
  return nullptr;
}

const ClassMap* by_ours(ClassId c) {
  for (const auto& m : kNumeric)
    if (m.ours == c) return &m;
  return nullptr;
}

// --- reading -----------------------------------------------------------------------------------

Value to_value(const std::filesystem::path& file, const matvar_t* v, int depth);

Dims dims_of(const matvar_t* v) {
  Dims d;
  for (int i = 0; i < v->rank && v->dims; ++i) d.push_back(v->dims[i]);
  if (d.empty()) d = {0, 0};
  if (d.size() == 1) d.push_back(1);
  return d;
}

// Number of elements of the value built from a variable (the product of dims_of(), so the
// two always agree), or max() on overflow.
std::uint64_t element_count(const matvar_t* v) {
  std::uint64_t n = 1;
  for (const std::size_t d : dims_of(v)) {
    if (d != 0 && n > std::numeric_limits<std::uint64_t>::max() / d)
      return std::numeric_limits<std::uint64_t>::max();
    n *= d;
  }
  return n;
}

// The library's data of a variable holds at least `n` items of `size` bytes.
void require_data(const std::filesystem::path& file, const matvar_t* v, std::uint64_t n,
                  std::uint64_t size) {
  if (n == 0) return;
  if (!v->data || size == 0 || n > v->nbytes / size) fail(file, "data shorter than its dimensions");
}

Value numeric_value(const std::filesystem::path& file, const matvar_t* v) {
  const Dims dims = dims_of(v);
  const ClassMap* m = by_matio(v->class_type);
  const std::size_t n = static_cast<std::size_t>(element_count(v));
  if (v->isLogical) {
    Value out = Value::zeros(dims, ClassId::Logical);
    if (n && v->data) {
      auto* p = out.mutable_typed_data<std::uint8_t>();
      for (std::size_t i = 0; i < n; ++i) {
        double x = 0;
        switch (v->data_type) {
          case MAT_T_UINT8: case MAT_T_INT8:
            if (i == 0) require_data(file, v, n, 1);
            x = static_cast<const std::uint8_t*>(v->data)[i];
            break;
          case MAT_T_DOUBLE:
            if (i == 0) require_data(file, v, n, sizeof(double));
            x = static_cast<const double*>(v->data)[i];
            break;
          default: fail(file, "unsupported logical storage");
        }
        p[i] = x != 0;
      }
    }
    return out;
  }
  if (v->isComplex && m->ours != ClassId::Double)
    fail(file, std::string("complex ") + rt::class_name(m->ours) + " values are not supported");
  Value out = Value::zeros(dims, m->ours);
  if (n == 0) return out;
  if (!v->data) fail(file, "missing data");
  if (v->data_size != static_cast<int>(class_element_size(m->ours)))
    fail(file, "unexpected element size");
  require_data(file, v, n, class_element_size(m->ours));
  if (v->isComplex) {
    const auto* z = static_cast<const mat_complex_split_t*>(v->data);
    if (!z->Re || !z->Im) fail(file, "missing complex data");
    std::memcpy(out.mutable_data(), z->Re, n * sizeof(double));
    std::memcpy(out.mutable_imag(), z->Im, n * sizeof(double));
  } else if (m->ours == ClassId::Double) {
    std::memcpy(out.mutable_data(), v->data, n * sizeof(double));
  } else {
    std::memcpy(out.mutable_raw_data(), v->data, n * class_element_size(m->ours));
  }
  return out;
}

Value char_value(const std::filesystem::path& file, const matvar_t* v) {
  const Dims dims = dims_of(v);
  const std::size_t n = static_cast<std::size_t>(element_count(v));
  if (n == 0) return Value::chars(dims, u"");
  if (!v->data) fail(file, "missing text");
  std::u16string text;
  switch (v->data_type) {
    case MAT_T_UINT16: case MAT_T_UTF16: case MAT_T_INT16:
      require_data(file, v, n, 2);
      text.assign(static_cast<const char16_t*>(v->data), n);
      break;
    case MAT_T_UINT8: case MAT_T_INT8: {
      require_data(file, v, n, 1);
      const auto* p = static_cast<const unsigned char*>(v->data);
      for (std::size_t i = 0; i < n; ++i) text.push_back(p[i]);
      break;
    }
    case MAT_T_UTF8: {
      const std::size_t bytes = v->nbytes;
      text = utf8_to_utf16(std::string_view(static_cast<const char*>(v->data), bytes));
      text.resize(n, u' ');
      break;
    }
    default: fail(file, "unsupported text encoding");
  }
  return Value::chars(dims, text);
}

Value to_value(const std::filesystem::path& file, const matvar_t* v, int depth) {
  if (!v) fail(file, "missing element");
  if (depth > kMaxDepth) fail(file, "nesting too deep");
  const std::size_t n = static_cast<std::size_t>(element_count(v));
  switch (v->class_type) {
    case MAT_C_EMPTY: return Value::zeros(dims_of(v));
    case MAT_C_CHAR: return char_value(file, v);
    case MAT_C_CELL: {
      Value out = Value::cell(dims_of(v));
      auto** items = static_cast<matvar_t**>(v->data);
      if (items) require_data(file, v, n, sizeof(matvar_t*));
      for (std::size_t i = 0; i < n; ++i)
        out.set_cell(i, items && items[i] ? to_value(file, items[i], depth + 1) : Value());
      return out;
    }
    case MAT_C_STRUCT: {
      const unsigned nf = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v));
      char* const* names = Mat_VarGetStructFieldnames(v);
      std::vector<std::string> fields;
      for (unsigned f = 0; f < nf; ++f) fields.emplace_back(names && names[f] ? names[f] : "");
      Value out = Value::struct_array(dims_of(v), fields);
      auto** items = static_cast<matvar_t**>(v->data);
      if (items && nf) require_data(file, v, n * nf, sizeof(matvar_t*));
      for (std::size_t e = 0; e < n; ++e)
        for (unsigned f = 0; f < nf; ++f) {
          const matvar_t* item = items ? items[e * nf + f] : nullptr;
          out.set_field(fields[f], item ? to_value(file, item, depth + 1) : Value(), e);
        }
      return out;
    }
    default:
      if (by_matio(v->class_type)) return numeric_value(file, v);
      fail(file, "unsupported class " + std::to_string(static_cast<int>(v->class_type)));
  }
}

}  // namespace

namespace {

Value load_checked(const std::filesystem::path& file);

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

namespace {

Value load_checked(const std::filesystem::path& file) {
  install_log();
  std::vector<unsigned char> bytes = read_bytes(file, true);
  // The MAT library trusts the sizes a file claims; check the structure first.
  const Level5Check check = check_level5(bytes);
  if (!check.problem.empty()) fail(file, check.problem);
  const std::size_t count = check.variables;

  // A file with overstated sizes is read from a mended copy in our private folder.
  std::filesystem::path source = file;
  std::filesystem::path mended;
  if (!check.size_fixes.empty()) {
    for (const auto& [at, size] : check.size_fixes) {
      const bool swap = bytes[126] == 'M';
      for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<unsigned char>(size >> (8 * (swap ? 3 - k : k)));
    }
    mended = sys::temp_name("mat", ".mat");
    std::ofstream(mended, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    source = mended;
  }
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      if (!p.empty()) std::filesystem::remove(p, ec);
    }
  } removeMended{mended};

  MatPtr mat(Mat_Open(source.c_str(), MAT_ACC_RDONLY));
  if (!mat || Mat_GetVersion(mat.get()) != MAT_FT_MAT5) fail(file, "not a level 5 MAT-file");
  Value out = Value::structure();
  for (std::size_t i = 0; i < count; ++i) {
    g_last_message.clear();
    VarPtr var(Mat_VarReadNext(mat.get()));
    if (!var) fail(file, "unreadable variable" + (g_last_message.empty() ? "" : ": " + g_last_message));
    out.set_field(var->name ? var->name : "", to_value(file, var.get(), 0));
  }
  return out;
}

}  // namespace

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
