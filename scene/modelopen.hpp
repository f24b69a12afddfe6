// What a model file's content becomes in a main window: the window's keys (each checked
// against the default record of a new main window) and the object records, older forms
// converted. The reading into a window itself is app/modelopen.hpp.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The 25 keys of a file's propF that are never restored (handles of the writing window, the
// reading window's own state, older forms converted on reading).
const std::vector<std::string>& excludedmodelkeys();

// True when a restored value can stand for the default `def`: same kind of value (numbers,
// texts, lists, records), the same size for a small fixed-size number array, the same
// columns for a larger one, the default's fields for a record. An empty [] default takes
// anything.
bool fitsdefault(const rt::Value& v, const rt::Value& def);

// What a model's content becomes in the window, worked out before the window is touched.
struct ModelRestore {
  rt::Value keys;                  // the window keys to set, in order
  std::vector<rt::Value> records;  // the object records to recreate, in order
};
// Raises rt::RuntimeError when the content is no model (propF no record, propOBJ neither []
// nor a list of records). Prints the console lines of the conversions and replaced keys.
ModelRestore modelrestore(const rt::Value& model, const rt::Value& defaults);

// prop with every key of the default record that it lacks added, in the default's order.
rt::Value updatefigureproperties(const rt::Value& prop, const rt::Value& defaults);
// The same against the default record the main window provides.
rt::Value updatefigureproperties(const rt::Value& prop);

}  // namespace gn
