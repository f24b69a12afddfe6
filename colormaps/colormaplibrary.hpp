// The colour-map library: the record `ColorMaps` of the user's database file, one field per
// map holding its key colours (3 x nP, rows red, green, blue, values 0..1).
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// The most key colours a library map may have: the 256 colours it is expanded into.
inline constexpr std::size_t kMaxKeyColours = 256;

// Why `m` is no library map ("" when it is one): a table of numbers of 3 rows (red, green,
// blue) and 2 to kMaxKeyColours columns, every value within 0..1.
std::string colormapproblem(const rt::Value& m);

// The library of the database file, or [] after a line on the console when the file is
// missing, loads empty, holds no `ColorMaps` record or cannot be read. A map that is no
// library map (colormapproblem) is left out after a line naming it; the others are kept.
// Never raises.
rt::Value loadcolormaps();

// Rewrites the database file with exactly `ColorMaps`, its `Towns` and its `Version` (as it
// holds them when saving), in that order, through an atomic save: 0 when written. The maps of
// the file that the read left out are kept after those of `ColorMaps`, unless it names them.
// 1 when nothing was written (the file is missing, cannot be read, lacks its towns or version,
// is marked read-only, or the write failed), after an error box naming the file and why; the
// file then keeps its former content.
int savecolormaps(const rt::Value& ColorMaps);

// Map `name` added to the library (last), or replacing the map of that name where it stands,
// over the library the database file holds when writing: its other maps (another program may
// have saved some meanwhile), its towns and its version stay as it then holds them. Returns
// and reports as savecolormaps; a `ColorMaps` the file holds that is no single record is not
// rewritten. A name validcolormapname refuses raises rt::RuntimeError and writes nothing.
int savecolormap(const std::string& name, const rt::Value& map);
// Map `name` removed from the library the file holds when writing, the same way; a map it no
// longer holds leaves the library as it is.
int deletecolormap(const std::string& name);

// The error box of a save or delete that cannot begin, the library having read as nothing:
// it names the database file and why, as the file is now (missing, unreadable, without its
// towns or version, or its colour maps unreadable), as savecolormaps words it. Writes nothing.
void colormapsunchanged();

// Whether a save may begin though loadcolormaps read no library: the database holds its towns
// and version and no colour-map record, into which a save writes the first map (savecolormap).
// Otherwise the box of colormapsunchanged says why, and false is returned. Writes nothing.
bool firstcolormapsavable();

// Whether `name` may name a library map: a letter, then letters, digits and underscores, at
// most 63 characters (a MAT-file field name).
bool validcolormapname(const std::string& name);

// `C` with the field `name` holding `va`: replaced in place when present, else added last.
// A name validcolormapname refuses raises rt::RuntimeError and changes nothing.
rt::Value setfield1(const rt::Value& C, const std::string& name, const rt::Value& va);

}  // namespace gn
