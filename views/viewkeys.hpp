// Keys of the separate plan and sky-chart windows. Printable keys act on the window's record
// and drawing; "/" asks for a character a keyboard lacks; "?" lists the keys.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The key of the window's current character and key name, or the one given.
void keyboardfunction2d(hg::Handle hfig);
void keyboardfunction2d(const std::string& cc, const std::string& ck, hg::Handle hfig);
// The sky-chart window's keys; other windows: nothing.
void keyboardfunction1d(hg::Handle hfig);
void keyboardfunction1d(const std::string& cc, const std::string& ck, hg::Handle hfig);

// The font size after "f" (smaller) or "F" (greater) of a text of size s: s snapped to the
// nearest of 8 9 10 11 12 14 16 18 20 22 24 (the smaller when two are as near), then one step.
double fontsizestep(double s, bool greater);

// The limit angle typed for the sharp edges: whole degrees from 1 to 90; nothing when the
// text holds no number.
bool sharpedgeangle(const std::string& typed, double& alpha);

}  // namespace gn
