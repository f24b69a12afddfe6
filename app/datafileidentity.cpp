/*
 * Stores the identity of a window's model file as a struct in the window's app data and turns it
 * back into a FileIdentity on request. The answer is given when the stored path and the path asked
 * about lead to the same place. Comparing that identity with the file's present one is left to the
 * caller.
 */
#include "app/datafileidentity.hpp"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value_data.hpp"

namespace gn {
namespace {

namespace fs = std::filesystem;

// Kept as 64-bit integers because a double is exact only up to 2^53, and a device or inode number
// may be larger.
rt::Value uint64(std::uint64_t v) {
  return rt::Value::typed(rt::ClassId::UInt64, {1, 1}, std::vector<std::uint64_t>{v});
}

// The field must hold uint64 data, as the function above writes it.
std::uint64_t uint64of(const rt::Value& r, const char* field) {
  return r.field(field).typed_data<std::uint64_t>()[0];
}

// The file a path names, for comparing two paths: its links followed where they exist.
fs::path placeof(const std::string& file) {
  std::error_code ec;
  // Links are followed in the part of the path that exists and the rest is tidied as text, so a
  // file that is not there yet can be compared too. On an error the absolute path is tidied as
  // text instead.
  fs::path p = fs::weakly_canonical(file, ec);
  return ec ? fs::absolute(file, ec).lexically_normal() : p;
}

}  // namespace

void rememberdatafile(hg::Handle hfig, const std::string& file,
                      const rt::sys::FileIdentity& identity) {
  rt::Value r = rt::Value::structure();
  r.set_field("File", rt::Value(file));
  r.set_field("Device", uint64(identity.device));
  r.set_field("Inode", uint64(identity.inode));
  r.set_field("Size", uint64(identity.size));
  r.set_field("Modified",
              rt::Value::typed(rt::ClassId::Int64, {1, 2},
                               std::vector<std::int64_t>{identity.modified_seconds,
                                                         identity.modified_nanoseconds}));
  hg::setappdata(hfig, kDataFileIdentity, r);
}

void forgetdatafile(hg::Handle hfig) {
  // The key is missing in a window whose model has no file, hence the test before removing it.
  if (hg::isappdata(hfig, kDataFileIdentity)) hg::rmappdata(hfig, kDataFileIdentity);
}

std::optional<rt::sys::FileIdentity> remembereddatafile(hg::Handle hfig, const std::string& file) {
  if (!hg::isappdata(hfig, kDataFileIdentity)) return std::nullopt;
  const rt::Value r = hg::getappdata(hfig, kDataFileIdentity);
  // Both paths are resolved at the time of the question, so a relative name depends on the current
  // folder at that moment.
  if (placeof(r.field("File").str()) != placeof(file)) return std::nullopt;
  const std::int64_t* t = r.field("Modified").typed_data<std::int64_t>();
  return rt::sys::FileIdentity{.device = uint64of(r, "Device"),
                               .inode = uint64of(r, "Inode"),
                               .size = uint64of(r, "Size"),
                               .modified_seconds = t[0],
                               .modified_nanoseconds = t[1]};
}

}  // namespace gn
