// Registering the model files with the desktop for the current user, so that a double click
// opens a ".gnomara" file in the main program and a ".gnomara3d" file in a 3D window.
#pragma once

#include <string>

namespace gn {

// Writes the shared-mime-info package "mime/packages/gnomara.xml" and the desktop entries
// "applications/gnomara.desktop" and "applications/gnomara3d.desktop" under the user's data
// folder (XDG_DATA_HOME, else ~/.local/share), then refreshes the MIME and desktop databases
// with update-mime-database and update-desktop-database when they are installed. A failure
// shows "Unable to associate .gnomara files ..." or "Unable to associate .gnomara3d files
// ..." and stops there; what was written before stays.
void SetGnomaraAssocREGEDIT();

// The user's data folder as described above; empty when neither variable gives an absolute
// folder.
std::string user_data_folder();

}  // namespace gn
