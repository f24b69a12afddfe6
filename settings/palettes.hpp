// The "Colors" dialog: the two rows of predefined colours the colour chooser and the object
// property dialogs offer, the user palette `ColorMapColors` and the Windows colours
// `WindowsColors` (12 colours each, keys of the main window). The user palette is replaced
// as a whole (a database map, a standard map, a text file of RGB values, the initial
// palette) or reversed; each Windows colour is chosen one by one.
#pragma once

#include <string>

#include "platform/runtime/matrix.hpp"

namespace gn {

// "" opens the dialog on the current window (the main window) and returns once it is shown.
// "set": an event of the dialog; "end": closes it. Any other action does nothing.
void editcolors(const std::string& action);

// Key colours (n x 3, one per row) spread to the 12 colours of a palette: taken as they are
// when there are 12, else interpolated linearly from the first to the last. Nothing (an
// empty matrix) for fewer than two colours.
rt::Matrix palette12(const rt::Matrix& keys);

// The colours of a text of numbers read three by three (red, green, blue; a last incomplete
// triple completed with zeros) up to the first text that is not a number; divided by 255
// when any is above 1, then clamped to 0..1.
rt::Matrix readrgbtext(const std::string& text);

// The initial user palette: rows 5 to 16 of `copper` of 16 colours.
rt::Matrix initialpalette();

}  // namespace gn
