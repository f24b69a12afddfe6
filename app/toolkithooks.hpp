// The subsystems reach the toolkit (file and folder choosers, window pictures, window icons,
// message boxes) through hooks; the programs install the Qt ones before their first window.
#pragma once

namespace gn {

void install_toolkit_hooks();

}  // namespace gn
