// The town editor is not built yet: its entry point gives no town yet.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The name of the town chosen in the editor, empty when none.
std::string towns(std::optional<hg::Handle> caller = std::nullopt);

}  // namespace gn
