// The one widget style of the program's windows.
#pragma once

namespace hgqt {

// Installs the program's style on the running application: Fusion, so that controls are
// drawn in the colours the program sets, with check and radio marks that take no more room
// than one line of the control's text, as the layouts of the dialogs allow for them.
void install_program_style();

}  // namespace hgqt
