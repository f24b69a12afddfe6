// What a model file's content becomes in a main window: the window's keys (each checked
// against the default record of a new main window) and the object records, older forms
// converted. The reading into a window itself is app/modelopen.hpp.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"
#include "scene/windowkeys.hpp"

namespace gn {

// The 25 keys of a file's propF that are never restored (handles of the writing window, the
// reading window's own state, older forms converted on reading).
const std::vector<std::string>& excludedmodelkeys();

// What a model's content becomes in the window, worked out before the window is touched.
struct ModelRestore {
  rt::Value keys;                  // the window keys to set, in order
  std::vector<rt::Value> records;  // the object records to recreate, in order
};
// Raises rt::RuntimeError when the content is no model (propF no record, propOBJ neither []
// nor a list of records). Prints the console lines of the conversions and replaced keys.
ModelRestore modelrestore(const rt::Value& model, const rt::Value& defaults);

// A record without the handle numbers of the program that wrote it: its 3D and frame handles
// emptied, its ties marked to be made again by name (none of them names a live object).
rt::Value withoutstoredhandles(rt::Value rec);

// prop with every key of the default record that it lacks added, in the default's order.
rt::Value updatefigureproperties(const rt::Value& prop, const rt::Value& defaults);
// The same against the default record the main window provides.
rt::Value updatefigureproperties(const rt::Value& prop);

}  // namespace gn
