#include "app/refresh_placeholder_sunchart.hpp"

namespace gn {

// Nothing to rewrite until the main window's controls exist.
void updatelatitudeville(hg::Handle) {}
void updatebuttons(hg::Handle) {}

}  // namespace gn
