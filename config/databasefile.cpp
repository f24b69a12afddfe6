#include "config/databasefile.hpp"

#include <array>
#include <exception>

#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/matfile.hpp"

namespace gn {

namespace {

constexpr std::array<const char*, 3> kRecords{"ColorMaps", "Towns", "Version"};

}  // namespace

DatabaseSave savedatabaserecord(std::string_view record, const RecordChange& change) {
  DatabaseSave out;
  out.file = getpathtext("DBFile");
  if (!is_file(out.file)) {
    out.status = DatabaseSave::Missing;
    return out;
  }
  const rt::Value db = load1(out.file);
  if (db.isempty()) {
    out.status = DatabaseSave::Empty;
    return out;
  }
  for (const char* name : kRecords)
    if (name != record && !(db.is_struct() && db.has_field(name))) {
      out.status = DatabaseSave::Incomplete;
      return out;
    }
  rt::matfile::Variables vars;
  for (const char* name : kRecords) {
    if (name != record) {
      vars.emplace_back(name, db.field(name));
      continue;
    }
    const std::optional<rt::Value> changed = change(db.field_or(name, rt::Value()));
    if (!changed) {
      out.status = DatabaseSave::Refused;
      return out;
    }
    vars.emplace_back(name, *changed);
  }
  try {
    rt::matfile::save(out.file, vars);
  } catch (const std::exception& e) {
    out.status = DatabaseSave::Failed;
    out.error = e.what();
  }
  return out;
}

}  // namespace gn
