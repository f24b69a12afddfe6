// The colour-map library: the record `ColorMaps` of the user's database file, one field per
// map holding its key colours (3 x nP, rows red, green, blue, values 0..1).
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// The library of the database file, or [] after a line on the console when the file is
// missing, loads empty, holds no `ColorMaps` or cannot be read. Never raises.
rt::Value loadcolormaps();

// Rewrites the database file with exactly `ColorMaps`, its `Towns` and its `Version`, in
// that order, through an atomic save: 0 when written. 1 when nothing was written: the file is
// missing or loads empty (silently), or it lacks its towns or version, or the write failed
// (both after an error box naming the file; the file then keeps its former content).
int savecolormaps(const rt::Value& ColorMaps);

// `C` with the field `name` holding `va`: replaced in place when present, else added last.
// A name that cannot be a field name (a letter, then letters, digits and underscores, at
// most 63 characters) raises rt::RuntimeError and changes nothing.
rt::Value setfield1(const rt::Value& C, const std::string& name, const rt::Value& va);

}  // namespace gn
