// Dialog windows made of stacked, titled groups of controls and bottom bars of buttons.
// Every layout is measured first (controls created, measured and deleted) and then built.
// All sizes are pixels from the window's bottom left corner; the window's default control
// units must be pixels.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct FrameSize {
  double Ltot = 0;
  double Htot = 0;
};

struct GroupHandles {
  hg::Handle hfr = 0;   // the frame
  hg::Handle htit = 0;  // the title on the frame's upper edge
  rt::Value hbut;       // handles in the grid's shape, NaN where no control was made
};

struct BarHandles {
  hg::Handle hfr = 0;
  rt::Value hbut;
};

// Styles and Strings are cell arrays of the grid's shape (rows from the top). A style is
// empty (no control), "merge" (the control on the left spans this column), a control style,
// "listbox<height>", or a style with the marker "\2" (a text that may spill into an empty
// cell on its right). A "slider" string is its width; a "pushbutton" string "WxH" fixes the
// button's size and hides its text.
FrameSize measurebuttongroup(hg::Handle hfig, const std::string& titlef, const rt::Value& Styles,
                             const rt::Value& Strings);
// alignb: 0 centres the grid in the frame, < 0 against the left side, > 0 the right side.
GroupHandles buildbuttongroup(hg::Handle hfig, double y0, double Htot, const std::string& titlef,
                              const rt::Value& Styles, const rt::Value& Strings, double alignb);
GroupHandles buildgroupframe(hg::Handle hfig, double y0, double Htot, const std::string& titlef);
rt::Value buildgroupbuttons(hg::Handle hfig, double y0, double Htot, const rt::Value& Styles,
                            const rt::Value& Strings, double alignb);

// A bar of equal buttons at the bottom of the window; `texts` is a cell array of the bar's
// shape, each text also the button's tag.
FrameSize measurebuttonbar(hg::Handle hfig, const rt::Value& texts);
BarHandles buildbuttonbar(hg::Handle hfig, const rt::Value& texts);

// The whole family by action code, results as a list: -1 the two spacings; 0 (and any code
// not listed) measure a group; 1 build a group; 2 its frame and title; 3 its controls;
// 10/11 the database bar, 20/21 the run bar, 30/31 a one-button bar, 40/41 a bottom bar
// (even: measure, odd: build). Missing arguments raise rt::RuntimeError.
std::vector<rt::Value> createbuttonframe(int iaction, const std::vector<rt::Value>& args = {});

}  // namespace gn
