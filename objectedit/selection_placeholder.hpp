// What the model file operations ask of object editing. Not built yet.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// Placeholder: will end the editing of the selected object of hfig; does nothing yet.
void unselectobject(hg::Handle hfig);

}  // namespace gn
