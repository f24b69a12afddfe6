#include "colormaps/colormaplibrary.hpp"

#include <cctype>
#include <cstdio>
#include <exception>

#include "config/dialoghooks.hpp"
#include "config/existence.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"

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

}  // namespace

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
    if (!db.is_struct() || !db.has_field("ColorMaps")) {
      console("No colormaps found in database %s.\n", file);
      return {};
    }
    return db.field("ColorMaps");
  } catch (const std::exception&) {
    console("Error reading database %s.\n", file);
    return {};
  }
}

int savecolormaps(const rt::Value& ColorMaps) {
  const std::string file = getpathtext("DBFile");
  if (!is_file(file)) return 1;
  const rt::Value db = load1(file);
  if (db.isempty()) return 1;
  // The towns live in the same file: without them the file is left alone.
  if (!db.is_struct() || !db.has_field("Towns") || !db.has_field("Version")) {
    show_errordialog(
        rt::sprintf("Color maps not saved: the database %s holds no towns or no version.", {file}));
    return 1;
  }
  try {
    rt::matfile::save(
        file,
        {{"ColorMaps", ColorMaps}, {"Towns", db.field("Towns")}, {"Version", db.field("Version")}});
  } catch (const std::exception& e) {
    show_errordialog(rt::sprintf(
        "Color maps not saved in database %s (%s). The database is unchanged.", {file, e.what()}));
    return 1;
  }
  return 0;
}

rt::Value setfield1(const rt::Value& C, const std::string& name, const rt::Value& va) {
  if (!valid_field_name(name))
    throw rt::RuntimeError(rt::sprintf("Invalid color map name '%s'.", {name}));
  rt::Value out = C.is_struct() ? C : rt::Value::structure();
  out.set_field(name, va);
  return out;
}

}  // namespace gn
