// The gate every window opening passes first: the per-user folder and the running version's
// configuration and database files exist and are sound, or are created (and the settings of
// an older version imported), or the user agrees to replace a damaged file with defaults.
#pragma once

#include <string>
#include <vector>

namespace gn {

// 0: go on; 1: stopped (a creation failed and was reported, or the user refused to replace
// a damaged file); 999: GNOMARA is unset or empty (nothing examined, nothing shown).
int checkgnomara();

// Creates the parts asked for with the built-in defaults: 1 the per-user folder, 2 the
// configuration file, 3 the database file. 0 done, 1 failed (the error box has been
// shown), 999 GNOMARA unset.
int createconfiggnomara(const std::vector<int>& action = {1, 2, 3});

// Makes the folder `parent` (with its missing parents), or the folder `enfant` in it. 0 when
// it exists or was made; 1 when it could not be made, or when `enfant` is no plain name.
int makedir(const std::string& parent);
int makedir(const std::string& parent, const std::string& enfant);

}  // namespace gn
