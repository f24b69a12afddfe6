// Carrying the user's settings, towns and colour maps over from the newest older version's
// files into the running version's files, through numbered upgrade steps.
#pragma once

#include <string>

namespace gn {

// Imports the newest older configuration file and/or database file found in the per-user
// folder (each on its own; a failure of one does not stop the other) and tells the user
// how it went. 0, or 999 when GNOMARA is unset.
int updateconfiggnomara(bool import_config = true, bool import_db = true);

// Full path of the newest older configuration / database file directly in the per-user
// folder, empty when there is none.
std::string lastconfigfile();
std::string lastdbfile();

// Imports an older file into the running version's file. 0 when imported (or nothing to
// do), 1 when it could not be read or the import failed (the running version's file then
// keeps what it held).
int updatefileconfig(const std::string& ConfigFile0);
int updatefiledb(const std::string& DBFile0);
// The same, telling also whether the running version's file was written: a file of the
// running version without its colour maps or towns counts as imported but writes nothing. A
// database the program's readers would refuse (databaseproblem, config/databasecheck) fails
// the import, `refused` (when given) saying why, and the running version's file is kept.
int updatefiledb(const std::string& DBFile0, bool& written, std::string* refused = nullptr);

}  // namespace gn
