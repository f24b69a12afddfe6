// Saving the model of a main window to its model file (".gnomara"), its title and every
// window that shows its name following.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Saves the model of hfig to file, or to a file chosen in the save dialog when file is empty.
// Over the file the window last read or wrote (app/datafileidentity), another program's save
// made there since is replaced only after a question ("File <file> was changed by another
// program since it was opened or last saved here."); so is, at a name chosen in the dialog, a
// file another program put there since the dialog found what stood there (nothing, or the file
// the user agreed to replace): "... since it was chosen in the save dialog.". A file that is gone
// is written.
// Returns 1 when written, 0 when the dialog was cancelled, that question answered No or closed,
// or the file could not be written (an error box says why); with 0 the old file, `Directory`,
// `DataFile`, `SaveStatus` and the title stay as they were.
double gnomarasave(hg::Handle hfig, const std::string& file);

// What the close box of a save question does: it never loses the changes.
enum class CloseBox { Cancels, Saves };

// Asks `question` (title `title`; buttons Yes, No, Cancel; default Yes) before the model of
// hfig is replaced or closed, and saves it to its `DataFile` on "Yes". True when the caller
// may go on: "No", or the model saved. "Cancel" and a save that did not happen stop it; the
// question's close box cancels, or saves like "Yes" where `closebox` says so.
bool savebefore(hg::Handle hfig, const std::string& question, const std::string& title,
                CloseBox closebox = CloseBox::Cancels);

}  // namespace gn
