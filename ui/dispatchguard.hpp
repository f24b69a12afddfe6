// The guard every window dispatcher runs first: while a temporary edit field is open in the
// window, the dispatcher does nothing but let Escape cancel that field.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// True when `fig` holds a temporary edit field among its children: the caller must then
// return without handling its action. Escape as the current character cancels the field
// (the current character becomes a blank, the edit is not applied). For a key handler that
// only ignores keys while a field exists, the result says the same.
bool tempedit_guard(hg::Handle fig);

}  // namespace gn
