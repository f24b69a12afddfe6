// The MAT library's own reading of a level 5 file, for tests that hold the program's reader
// to it: every file the program reads must give the same values as the library gives.
#pragma once

#include <matio.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matfile_level5.hpp"

namespace gn_test {
namespace libread {

using rt::class_element_size;
using rt::ClassId;
using rt::Dims;
using rt::utf8_to_utf16;
using rt::Value;
using rt::matfile::Error;

constexpr int kMaxDepth = 64;

[[noreturn]] inline void fail(const std::filesystem::path& file, const std::string& what) {
  throw Error("MAT-file " + file.string() + ": " + what);
}

struct ClassMap {
  ClassId ours;
  matio_classes cls;
};

inline const ClassMap* by_matio(matio_classes c) {
  static constexpr ClassMap kNumeric[] = {
      {ClassId::Double, MAT_C_DOUBLE}, {ClassId::Single, MAT_C_SINGLE},
      {ClassId::Int8, MAT_C_INT8},     {ClassId::UInt8, MAT_C_UINT8},
      {ClassId::Int16, MAT_C_INT16},   {ClassId::UInt16, MAT_C_UINT16},
      {ClassId::Int32, MAT_C_INT32},   {ClassId::UInt32, MAT_C_UINT32},
      {ClassId::Int64, MAT_C_INT64},   {ClassId::UInt64, MAT_C_UINT64}};
  for (const auto& m : kNumeric)
    if (m.cls == c) return &m;
  return nullptr;
}

inline Value to_value(const std::filesystem::path& file, const matvar_t* v, int depth);

// An array of a kind the program holds nowhere (sparse, complex other than double): the
// program leaves its variable out, and so does this reading.
struct Unheld {};

inline Dims dims_of(const matvar_t* v) {
  Dims d;
  for (int i = 0; i < v->rank && v->dims; ++i) d.push_back(v->dims[i]);
  if (d.empty()) d = {0, 0};
  if (d.size() == 1) d.push_back(1);
  return d;
}

// Number of elements of the value built from a variable (the product of dims_of(), so the
// two always agree), or max() on overflow.
inline std::uint64_t element_count(const matvar_t* v) {
  std::uint64_t n = 1;
  for (const std::size_t d : dims_of(v)) {
    if (d != 0 && n > std::numeric_limits<std::uint64_t>::max() / d)
      return std::numeric_limits<std::uint64_t>::max();
    n *= d;
  }
  return n;
}

// The library's data of a variable holds at least `n` items of `size` bytes.
inline void require_data(const std::filesystem::path& file, const matvar_t* v, std::uint64_t n,
                         std::uint64_t size) {
  if (n == 0) return;
  if (!v->data || size == 0 || n > v->nbytes / size) fail(file, "data shorter than its dimensions");
}

inline Value numeric_value(const std::filesystem::path& file, const matvar_t* v) {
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
          case MAT_T_UINT8:
          case MAT_T_INT8:
            if (i == 0) require_data(file, v, n, 1);
            x = static_cast<const std::uint8_t*>(v->data)[i];
            break;
          case MAT_T_DOUBLE:
            if (i == 0) require_data(file, v, n, sizeof(double));
            x = static_cast<const double*>(v->data)[i];
            break;
          default:
            fail(file, "unsupported logical storage");
        }
        p[i] = x != 0;
      }
    }
    return out;
  }
  if (v->isComplex && m->ours != ClassId::Double) throw Unheld{};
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

inline Value char_value(const std::filesystem::path& file, const matvar_t* v) {
  const Dims dims = dims_of(v);
  const std::size_t n = static_cast<std::size_t>(element_count(v));
  if (n == 0) return Value::chars(dims, u"");
  if (!v->data) fail(file, "missing text");
  std::u16string text;
  switch (v->data_type) {
    case MAT_T_UINT16:
    case MAT_T_UTF16:
    case MAT_T_INT16:
      require_data(file, v, n, 2);
      text.assign(static_cast<const char16_t*>(v->data), n);
      break;
    case MAT_T_UINT8:
    case MAT_T_INT8: {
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
    default:
      fail(file, "unsupported text encoding");
  }
  return Value::chars(dims, text);
}

inline Value to_value(const std::filesystem::path& file, const matvar_t* v, int depth) {
  if (!v) fail(file, "missing element");
  if (depth > kMaxDepth) fail(file, "nesting too deep");
  const std::size_t n = static_cast<std::size_t>(element_count(v));
  switch (v->class_type) {
    case MAT_C_EMPTY:
      return Value::zeros(dims_of(v));
    case MAT_C_CHAR:
      return char_value(file, v);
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
    case MAT_C_SPARSE:
      throw Unheld{};
    default:
      if (by_matio(v->class_type)) return numeric_value(file, v);
      fail(file, "unsupported class " + std::to_string(static_cast<int>(v->class_type)));
  }
}

// What the library said of the last file it read: empty when it did not complain.
inline std::string& complaint() {
  static std::string said;
  return said;
}

inline void note_complaint(int /*level*/, char* message) {
  complaint() = message ? message : "?";
}

// The file read by the library, for a file whose structure the program's check accepts
// (the library trusts the sizes a file claims). The library may give up on a part of it and
// say so (complaint()), reading on.
inline Value load(const std::filesystem::path& file) {
  Mat_LogInitFunc("gnomara-test", note_complaint);
  complaint().clear();
  struct Closer {
    void operator()(mat_t* m) const { Mat_Close(m); }
  };
  struct Freer {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
  };
  std::unique_ptr<mat_t, Closer> mat(Mat_Open(file.c_str(), MAT_ACC_RDONLY));
  if (!mat || Mat_GetVersion(mat.get()) != MAT_FT_MAT5) fail(file, "not a level 5 MAT-file");
  Value out = Value::structure();
  while (true) {
    std::unique_ptr<matvar_t, Freer> var(Mat_VarReadNext(mat.get()));
    if (!var) break;
    try {
      out.set_field(var->name ? var->name : "", to_value(file, var.get(), 0));
    } catch (const Unheld&) {
    }
  }
  return out;
}

}  // namespace libread
}  // namespace gn_test
