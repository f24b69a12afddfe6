// The program's own ways of moving records and single values in and out of the
// application data of graphics objects and of structures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The value stored under `name` on `h`. Unlike hg::getappdata there is no default: a
// missing key, an object without application data or a dead handle raise rt::RuntimeError.
rt::Value getappdata1(hg::Handle h, std::string_view name);

// The number stored under `name` on `h` (getappdata1's errors, and the value's own when it
// is not one number).
double appnumber(hg::Handle h, std::string_view name);

// The object a window's `handles` record names under `field` (getappdata1's and getfield1's
// errors).
hg::Handle handleof(hg::Handle fig, std::string_view field);

// Every field of the record `prop`, in its field order, stored as a key of `h` (replacing
// what the key held). Anything that is not a struct stores nothing.
void setappdata2(hg::Handle h, const rt::Value& prop);

// The keys of `list` that `h0` holds, copied in the order of `list` to `h1`. Dead handles
// and an empty source store do nothing; names the source does not hold are skipped.
void copyappdata(hg::Handle h0, hg::Handle h1, const std::vector<std::string>& list);

// The field `name` of the struct `C`; rt::RuntimeError when `C` has no such field.
const rt::Value& getfield1(const rt::Value& C, std::string_view name);

}  // namespace gn
