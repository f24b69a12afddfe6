// The town editor: the modal window "Town Database" in which the user browses, filters,
// creates, edits and deletes the towns of the database file and chooses one of them.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Opens the editor beside `caller` (centred on the pointer without one), waits until it has
// closed and returns the chosen town's name, empty when none was chosen. Raises
// rt::RuntimeError, building no window, when the database or the icon library cannot be read.
std::string towns(std::optional<hg::Handle> caller = std::nullopt);

// The callback actions of the editor's window: "set" (a control, menu item or key) and
// "stop" (a close request). Any other action does nothing.
void towns(const std::string& action);

// Stores an edit buffer into a town table (rows of 8 cells): appends a new town or rewrites
// the row named `name`. Empty, after an error box, when a new town's name is empty, "New"
// or already in the table.
rt::Value SaveTownTOW(const rt::Value& D, bool isnew, const std::string& name,
                      const rt::Value& tags, const rt::Value& latitude, const rt::Value& altitude);

// Tags joined by blanks.
std::string Cell2StringTOW(const rt::Value& tags);

// Registers "towns" with the callback router (done by the functions above as well).
void register_towns();

}  // namespace gn
