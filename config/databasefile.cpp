/*
 * Replaces one record of the database file through a read, check and change handed to savelocked
 * as a single callback. The callback returns the full set of variables to write, or nullopt after
 * noting in the result why there is nothing to write. Standard exceptions thrown during the save
 * become a status too, so callers learn the outcome from the returned DatabaseSave.
 */
#include "config/databasefile.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/lockedsave.hpp"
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
  // What the file holds now, read and changed while no other save of it runs.
  const auto changed = [&]() -> std::optional<rt::matfile::Variables> {
    const auto refused = [&](DatabaseSave::Status status, std::string why) {
      out.status = status;
      out.error = std::move(why);
      return std::nullopt;
    };
    if (is_folder(out.file)) return refused(DatabaseSave::Missing, "it is a folder");
    if (!names_anything(out.file)) return refused(DatabaseSave::Missing, "it is missing");
    std::string why;
    const rt::Value db = load1(out.file, why);
    if (db.isempty())
      return refused(DatabaseSave::Empty, why.empty() ? "it holds nothing" : clause(why));
    // The record being replaced may be absent: `change` then gets []. A loaded value that is no
    // struct is refused here too, as at least two names differ from `record`, so the field reads
    // below have a struct.
    for (const char* name : kRecords)
      if (name != record && !(db.is_struct() && db.has_field(name)))
        return refused(DatabaseSave::Incomplete, "it holds no " + recordwords(name));
    rt::matfile::Variables vars;
    // Going through kRecords sets the order of the written variables and leaves out those of other
    // names.
    for (const char* name : kRecords) {
      if (name != record) {
        vars.emplace_back(name, db.field(name));
        continue;
      }
      const std::optional<rt::Value> value = change(db.field_or(name, rt::Value()));
      if (!value)
        return refused(DatabaseSave::Refused, "its " + recordwords(record) + " cannot be read");
      vars.emplace_back(name, *value);
    }
    return vars;
  };
  try {
    savelocked(out.file, changed);
  } catch (const std::exception& e) {
    out.status = DatabaseSave::Failed;
    out.error = e.what();
  }
  return out;
}

}  // namespace gn
