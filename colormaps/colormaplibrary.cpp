#include "colormaps/colormaplibrary.hpp"

#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>

#include "config/databasecheck.hpp"
#include "config/databasefile.hpp"
#include "config/dialoghooks.hpp"
#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

namespace {

void console(const char* format, const std::string& file) {
  rt::fprintf(stdout, format, {rt::Value(file)});
  std::fflush(stdout);
}

bool valid_field_name(const std::string& name) {
  if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The maps of `C` that are library maps; each other one named on the console.
rt::Value usablemaps(const rt::Value& C, const std::string& file) {
  rt::Value out = rt::Value::structure();
  for (const std::string& name : C.field_names()) {
    const std::string why = colormapproblem(C.field(name));
    if (why.empty())
      out.set_field(name, C.field(name));
    else
      rt::fprintf(stdout, "Colormap %s of database %s left out: %s.\n", {name, file, why});
  }
  std::fflush(stdout);
  return out;
}

void checkname(const std::string& name) {
  if (!valid_field_name(name))
    throw rt::RuntimeError(rt::sprintf("Invalid color map name '%s'.", {name}));
}

// 0 for a written library; else 1 after an error box saying why nothing was written.
int reported(const DatabaseSave& saved) {
  if (saved.status == DatabaseSave::Saved) return 0;
  std::string text =
      rt::sprintf("Color maps not saved in database %s (%s).", {saved.file, saved.error});
  if (saved.status != DatabaseSave::Missing) text += " The database is unchanged.";
  show_errordialog(text);
  return 1;
}

// The library the file holds, to change one map of: no record is an empty library; a record
// that is no single record of maps cannot be changed.
std::optional<rt::Value> storedlibrary(const rt::Value& stored) {
  if (stored.isempty()) return rt::Value::structure();
  if (!colormapsproblem(stored).empty()) return std::nullopt;
  return stored;
}

}  // namespace

std::string colormapproblem(const rt::Value& m) {
  if (!m.is_numeric() || m.is_complex() || m.ndims() != 2 || m.rows() != 3)
    return "it is no table of 3 rows of numbers";
  if (m.cols() < 2 || m.cols() > kMaxKeyColours)
    return "it has " + std::to_string(m.cols()) + " key colours, not 2 to " +
           std::to_string(kMaxKeyColours);
  for (const double v : m.to_doubles())
    if (!(v >= 0 && v <= 1)) return "a colour component is not within 0..1";
  return {};
}

rt::Value loadcolormaps() {
  std::string file;
  try {
    file = getpathtext("DBFile");
    if (!is_file(file)) {
      console("Database %s not found.\n", file);
      return {};
    }
    const rt::Value db = load1(file);
    if (db.isempty()) {
      console("Empty database %s.\n", file);
      return {};
    }
    if (!db.is_struct() || !db.has_field("ColorMaps") ||
        !colormapsproblem(db.field("ColorMaps")).empty()) {
      console("No colormaps found in database %s.\n", file);
      return {};
    }
    return usablemaps(db.field("ColorMaps"), file);
  } catch (const std::exception&) {
    console("Error reading database %s.\n", file);
    return {};
  }
}

int savecolormaps(const rt::Value& ColorMaps) {
  // Maps the read left out are the user's still: a save does not drop them.
  return reported(
      savedatabaserecord("ColorMaps", [&](const rt::Value& stored) -> std::optional<rt::Value> {
        rt::Value kept = ColorMaps;
        if (kept.is_struct() && stored.is_struct() && stored.numel() == 1)
          for (const std::string& name : stored.field_names())
            if (!kept.has_field(name) && !colormapproblem(stored.field(name)).empty())
              kept.set_field(name, stored.field(name));
        return kept;
      }));
}

int savecolormap(const std::string& name, const rt::Value& map) {
  checkname(name);
  return reported(
      savedatabaserecord("ColorMaps", [&](const rt::Value& stored) -> std::optional<rt::Value> {
        std::optional<rt::Value> library = storedlibrary(stored);
        if (library) library->set_field(name, map);
        return library;
      }));
}

int deletecolormap(const std::string& name) {
  return reported(
      savedatabaserecord("ColorMaps", [&](const rt::Value& stored) -> std::optional<rt::Value> {
        std::optional<rt::Value> library = storedlibrary(stored);
        if (library && library->has_field(name)) library->remove_field(name);
        return library;
      }));
}

namespace {

// The database read again and every record checked as for a save, then refused, nothing
// written; whether the file holds no colour-map record (the rest sound).
DatabaseSave refusedsave(bool& nomaps) {
  nomaps = false;
  return savedatabaserecord("ColorMaps", [&](const rt::Value& stored) -> std::optional<rt::Value> {
    nomaps = stored.isempty();
    return std::nullopt;
  });
}

}  // namespace

void colormapsunchanged() {
  // The box gives the reason the file holds now.
  bool nomaps = false;
  reported(refusedsave(nomaps));
}

bool firstcolormapsavable() {
  bool nomaps = false;
  const DatabaseSave saved = refusedsave(nomaps);
  if (nomaps) return true;
  reported(saved);
  return false;
}

bool validcolormapname(const std::string& name) {
  return valid_field_name(name);
}

rt::Value setfield1(const rt::Value& C, const std::string& name, const rt::Value& va) {
  checkname(name);
  rt::Value out = C.is_struct() ? C : rt::Value::structure();
  out.set_field(name, va);
  return out;
}

}  // namespace gn
