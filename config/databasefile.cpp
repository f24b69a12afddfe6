#include "config/databasefile.hpp"

#include <array>
#include <exception>
#include <string>

#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/matfile.hpp"

namespace gn {

namespace {

constexpr std::array<const char*, 3> kRecords{"ColorMaps", "Towns", "Version"};

// A record as a message names it.
std::string recordwords(std::string_view record) {
  if (record == "ColorMaps") return "color maps";
  if (record == "Towns") return "towns";
  return "version";
}

// A reason that ends a sentence, as one that goes between brackets.
std::string clause(std::string why) {
  if (why.ends_with('.')) why.pop_back();
  return why;
}

}  // namespace

DatabaseSave savedatabaserecord(std::string_view record, const RecordChange& change) {
  DatabaseSave out;
  out.file = getpathtext("DBFile");
  if (!is_file(out.file)) {
    out.status = DatabaseSave::Missing;
    out.error = "it is missing";
    return out;
  }
  std::string why;
  const rt::Value db = load1(out.file, why);
  if (db.isempty()) {
    out.status = DatabaseSave::Empty;
    out.error = why.empty() ? "it holds nothing" : clause(why);
    return out;
  }
  for (const char* name : kRecords)
    if (name != record && !(db.is_struct() && db.has_field(name))) {
      out.status = DatabaseSave::Incomplete;
      out.error = "it holds no " + recordwords(name);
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
      out.error = "its " + recordwords(record) + " cannot be read";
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
