/*
 * Returns an empty value for the colour and changes no window.
 */
#include "colormaps/colormaps_placeholder_commands.hpp"

namespace gn {

rt::Value selectcolor() {
  return {};
}
void ccolormap() {}

}  // namespace gn
