// What a main window key read from a model file may hold: the kind and size of its default,
// or the shape its own description gives it, and the range of values the program itself can
// give it. A key that does not fit is replaced by its default; one beyond its range by a
// rounding only is taken as the range's end.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.hpp"

namespace gn {

// True when a restored value can stand for the default `def`: same kind of value (numbers,
// texts, lists, records), the same size for a small fixed-size number array, the same
// columns for a larger one, the default's fields for a record. An empty [] default takes
// anything.
bool fitsdefault(const rt::Value& v, const rt::Value& def);

// How the reader treats a window key of a model file.
enum class KeyFit {
  Fits,     // restored as stored
  Misfit,   // replaced by its default, with the console line that says so
  Derived,  // computed again from the rest of the model: its default, without a line
};

// The key `name` of a model file holding v, whose default in a new window is def. A key
// whose default is an empty [] takes only an empty value unless its shape is described. A
// value beyond an end of its key's range by a rounding only (1e-9 of the range's width) fits
// as that end: v is given that end.
KeyFit windowkeyfit(std::string_view name, rt::Value& v, const rt::Value& def);

// Why the key `name`, holding v that fits it, is more than the program takes, so that the
// model file is refused; "" when it is not. Only a skyline has such a bound: its points once
// densified (kSkylineMaxPoints).
std::string windowkeyexcess(std::string_view name, const rt::Value& v);

}  // namespace gn
