// The built-in contents of a new configuration file and a new database file.
#pragma once

#include "platform/runtime/value.hpp"

namespace gn {

// The default configuration record: ApplicationPath, ImagePath, StlPath, Video.
rt::Value param_configparameters();

struct DatabaseDefaults {
  rt::Value record;     // fields ColorMaps and Towns
  rt::Value ColorMaps;  // one 3xN key-colour array per map
  rt::Value Towns;      // 24x8 cell table
};
DatabaseDefaults param_databaseparameters();

}  // namespace gn
