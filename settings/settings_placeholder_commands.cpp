/*
 * Defines setcolor as returning an empty value and updatecamera as empty.
 */
#include "settings/settings_placeholder_commands.hpp"

namespace gn {

rt::Value setcolor(hg::Handle) {
  return {};
}
void updatecamera(hg::Handle, const std::string&) {}

}  // namespace gn
