// Reading a model file into a main window: version check and upgrade first, then the window's
// keys restored (each checked against the default record of a new main window), older forms
// converted, every object recreated by its kind under NoUpdates and every view refreshed once.
// A file that cannot be read changes nothing in the window.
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

// Opens a model chosen in the open dialog (folder: `Directory`, else the application path).
// 0 when read; 1 when nothing was read (cancelled, other extension, refused or unreadable
// file; a box says why except for a cancel or another extension).
double gnomaraopen(hg::Handle hfig);
// Opens file without a dialog and whatever its extension.
double gnomaraopen(hg::Handle hfig, const std::string& file);

// prop with every key of the default record that it lacks added, in the default's order.
rt::Value updatefigureproperties(const rt::Value& prop, const rt::Value& defaults);
// The same against the default record the main window provides.
rt::Value updatefigureproperties(const rt::Value& prop);

}  // namespace gn
