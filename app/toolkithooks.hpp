// The subsystems reach the toolkit (file and folder choosers, window pictures, window icons,
// message boxes) through hooks; the programs install the Qt ones before their first window.
#pragma once

namespace gn {

void install_toolkit_hooks();
// The window pictures' part of them alone (getframe, the drawing at a factor, picture files).
void install_picture_hooks();

}  // namespace gn
