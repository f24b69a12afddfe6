// The layouts of the object property dialog, one per kind of object. Each builder creates the
// hidden modal window (tag "EditSelectedObject") and its controls with their tags, and
// returns it; the values are left to the refresh, the quick menus and the showing to the
// dialog's opening. Every control that reacts calls "gnomara('SetESO')".
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

hg::Handle InitESO1(hg::Handle hfig, hg::Handle ho);   // STL models
hg::Handle InitESO11(hg::Handle hfig, hg::Handle ho);  // prisms
hg::Handle InitESO12(hg::Handle hfig, hg::Handle ho);  // horizontal panels
hg::Handle InitESO13(hg::Handle hfig, hg::Handle ho);  // vertical panels
hg::Handle InitESO2(hg::Handle hfig);                  // horizontal and vertical meshes
hg::Handle InitESO22(hg::Handle hfig);                 // surface meshes
hg::Handle InitESO3(hg::Handle hfig);                  // images
hg::Handle InitESO4(hg::Handle hfig, hg::Handle ho);   // solar panels

// A slider range read from data, never empty: an upper end at or below the lower one gives
// the range [lo, lo + 1]. Returns {min, max}.
struct SliderRange {
  double min = 0, max = 1;
};
SliderRange sliderrange(double lo, double hi);

// The scroll bar of an STL model's region lines, when the window could not show them all:
// the lines are moved up by the bar's value and those outside the faces frame are hidden.
void scrollselectionlines(hg::Handle dlg, double value);

}  // namespace gn
