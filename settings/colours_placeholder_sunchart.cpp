#include "settings/colours_placeholder_sunchart.hpp"

namespace gn {

// Nothing to recolour until the colour settings exist.
void changebackgroundcolor(hg::Handle, const rt::Value&) {}

}  // namespace gn
