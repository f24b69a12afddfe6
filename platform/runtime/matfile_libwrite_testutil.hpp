// The MAT library's own writing of a level 5 file, for tests that hold the program's writer to
// it: the same variables must give the same bytes after the header's text.
#pragma once

#include <matio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/matfile.hpp"

namespace gn_test {
namespace libwrite {

using rt::ClassId;
using rt::Value;
using rt::matfile::Error;

// Pairs a numeric class of the program with the two codes Mat_VarCreate wants for it: the array
// class and the type its elements are stored in.
struct ClassMap {
  ClassId ours;
  matio_classes cls;
  matio_types type;
};

// Searches a static table, so the pointer returned stays valid. Gives null for a class without a
// row, Logical among them, which is why to_matvar() deals with logicals before it asks here.
inline const ClassMap* by_ours(ClassId c) {
  static constexpr ClassMap kNumeric[] = {
      {ClassId::Double, MAT_C_DOUBLE, MAT_T_DOUBLE}, {ClassId::Single, MAT_C_SINGLE, MAT_T_SINGLE},
      {ClassId::Int8, MAT_C_INT8, MAT_T_INT8},       {ClassId::UInt8, MAT_C_UINT8, MAT_T_UINT8},
      {ClassId::Int16, MAT_C_INT16, MAT_T_INT16},    {ClassId::UInt16, MAT_C_UINT16, MAT_T_UINT16},
      {ClassId::Int32, MAT_C_INT32, MAT_T_INT32},    {ClassId::UInt32, MAT_C_UINT32, MAT_T_UINT32},
      {ClassId::Int64, MAT_C_INT64, MAT_T_INT64},    {ClassId::UInt64, MAT_C_UINT64, MAT_T_UINT64},
  };
  for (const auto& m : kNumeric)
    if (m.ours == c) return &m;
  return nullptr;
}

struct VarFreer {
  void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using VarPtr = std::unique_ptr<matvar_t, VarFreer>;

// Turns the library's null result into an Error ending in `what`; otherwise hands the pointer
// through, still owned by the caller.
inline matvar_t* checked(matvar_t* v, const char* what) {
  if (!v) throw Error(std::string("the library cannot store ") + what);
  return v;
}

// Declared ahead because container_matvar() and to_matvar() call each other for nested values.
inline matvar_t* to_matvar(const char* name, const Value& v);

inline matvar_t* container_matvar(const char* name, const Value& v) {
  std::vector<std::size_t> dims = v.dims();
  const std::size_t n = v.numel();
  if (v.is_cell()) {
    // An empty cell still gets one slot, so items.data() is a real address. Slots start null, so
    // if element 2 of 5 throws, the cleanup frees elements 0 and 1 and passes over the rest.
    std::vector<matvar_t*> items(n ? n : 1, nullptr);
    try {
      for (std::size_t i = 0; i < n; ++i) items[i] = to_matvar(nullptr, v.cell_at(i));
    } catch (...) {
      for (auto* p : items) Mat_VarFree(p);
      throw;
    }
    // The library copies the array of element pointers and owns the elements from here on.
    matvar_t* out = Mat_VarCreate(name, MAT_C_CELL, MAT_T_CELL, static_cast<int>(dims.size()),
                                  dims.data(), items.data(), 0);
    // Without a cell array nobody has taken the elements over, so they are freed here before
    // checked() throws.
    if (!out)
      for (auto* p : items) Mat_VarFree(p);
    return checked(out, "a cell array");
  }
  const auto& fields = v.field_names();
  std::vector<const char*> fieldNames;
  for (const auto& f : fields) fieldNames.push_back(f.c_str());
  fieldNames.push_back(nullptr);  // the list ends with a null name
  // Held by a VarPtr while the fields are built: if a nested to_matvar() throws, the struct goes
  // along with the fields already set in it.
  VarPtr out(checked(
      Mat_VarCreateStruct2(name, static_cast<int>(dims.size()), dims.data(), fieldNames.data()),
      "a struct"));
  // Goes element by element, all fields of one before the next: with 2 elements and fields a, b
  // the order is a(0), b(0), a(1), b(1). The struct owns each field once it is set.
  for (std::size_t e = 0; e < n; ++e)
    for (std::size_t f = 0; f < fields.size(); ++f)
      Mat_VarSetStructFieldByIndex(out.get(), f, e,
                                   to_matvar(fields[f].c_str(), v.field(fields[f], e)));
  return out.release();
}

// Texts as UTF-16 code units, logicals as uint8 with the logical flag, as the program stored
// them through the library.
inline matvar_t* to_matvar(const char* name, const Value& v) {
  std::vector<std::size_t> dims = v.dims();
  const int rank = static_cast<int>(dims.size());
  // Gives empty arrays a data pointer that is not null; with no elements, nothing is read through
  // it.
  static const double dummy = 0;
  void* none = const_cast<double*>(&dummy);
  if (v.is_cell() || v.is_struct()) return container_matvar(name, v);
  if (v.is_char()) {
    const std::u16string& text = v.chars();
    return checked(Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, rank, dims.data(),
                                 text.empty() ? none : const_cast<char16_t*>(text.data()), 0),
                   "text");
  }
  if (v.is_logical()) {
    void* p = v.isempty() ? none : const_cast<std::uint8_t*>(v.typed_data<std::uint8_t>());
    return checked(
        Mat_VarCreate(name, MAT_C_UINT8, MAT_T_UINT8, rank, dims.data(), p, MAT_F_LOGICAL),
        "a logical array");
  }
  const ClassMap* m = by_ours(v.class_id());
  if (!m) throw Error(std::string("the library cannot store a ") + v.class_name());
  // The library takes real and imaginary parts as two separate arrays. It copies them during the
  // call, as no flag tells it not to, so the local vectors may end with this block.
  if (v.is_complex()) {
    std::vector<double> re = v.to_doubles(), im = v.imag_doubles();
    mat_complex_split_t z{re.data(), im.data()};
    return checked(Mat_VarCreate(name, m->cls, m->type, rank, dims.data(), &z, MAT_F_COMPLEX),
                   "a complex array");
  }
  void* p = v.isempty() ? none : const_cast<void*>(v.raw_data());
  return checked(Mat_VarCreate(name, m->cls, m->type, rank, dims.data(), p, 0), "an array");
}

// The variables written to `file` by the library, uncompressed.
inline void save(const std::filesystem::path& file, const rt::matfile::Variables& variables) {
  struct Closer {
    void operator()(mat_t* m) const { Mat_Close(m); }
  };
  // With a null header text the library writes its own.
  std::unique_ptr<mat_t, Closer> mat(Mat_CreateVer(file.c_str(), nullptr, MAT_FT_MAT5));
  if (!mat) throw Error("the library cannot create " + file.string());
  // Each variable is converted, written and freed before the next. A failure throws and leaves the
  // file on disk with what was written so far.
  for (const auto& [name, value] : variables) {
    VarPtr var(to_matvar(name.c_str(), value));
    if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0)
      throw Error("the library cannot write " + name);
  }
}

}  // namespace libwrite
}  // namespace gn_test
