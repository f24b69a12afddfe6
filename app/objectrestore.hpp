// Recreating an object from its stored record (model files): the one place that maps an
// object kind to the creation function of that kind.
#pragma once

#include <functional>
#include <string_view>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

using RecordCreator = std::function<void(hg::Handle hfig, const rt::Value& record)>;

// The creation function of stored records of `kind`; an empty function for a kind that is
// no object kind (such records are skipped).
RecordCreator recordcreator(std::string_view kind);

// Recreates the object of `record` (already converted from older forms) in hfig; a record
// without a known kind is skipped.
void restoreobject(hg::Handle hfig, const rt::Value& record);

}  // namespace gn
