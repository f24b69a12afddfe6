// Background image import: a picture file read into a bottom-row-first RGB matrix, then scaled
// in a modal window where the user marks a reference line and types its real length. The
// window is driven by its own callbacks; the result goes to `done` when it closes.
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct ImageChoice {
  rt::Value picture;  // rows x columns x 3 uint8, row 1 the bottom row; [] when none accepted
  rt::Value scale;    // metres per pixel; [] until set
  std::string file;   // the file read; empty when the user chose none
};
using ImageDone = std::function<void(const ImageChoice&)>;

// The file is chosen in the open dialog, starting in the window's `ImageDirectory` (else the
// configured `ImagePath`); the chosen folder becomes `ImageDirectory` of the current figure.
void readimage(hg::Handle hfig, ImageDone done);
// The given file, without the dialog; `ImageDirectory` is neither read nor written.
void readimage(hg::Handle hfig, const std::string& file, ImageDone done);

// The picture matrix of a file: the file's rows upside down, grey copied into the three
// planes, indexed pixels looked up in their colour map. Throws rt::RuntimeError with the
// message to show when the file cannot be taken.
rt::Value picturematrix(const std::string& file);

}  // namespace gn
