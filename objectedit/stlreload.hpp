// Reading an STL model object's file again: the geometry follows the file, the placement
// (unit, translation, turn, altitude), name, colour and flags stay as the user set them.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// hfig: the main window; hs: the model's plan patch. When the stored file is missing the user
// is asked for it again; a file that cannot be read leaves the model as it was.
void updateobjectstlfromfile(hg::Handle hfig, hg::Handle hs);

}  // namespace gn
