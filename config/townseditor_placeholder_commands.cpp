/*
 * Supplies a towns that ignores its argument and returns an empty text.
 */
#include "config/townseditor_placeholder_commands.hpp"

namespace gn {

std::string towns(std::optional<hg::Handle>) {
  return {};
}

}  // namespace gn
