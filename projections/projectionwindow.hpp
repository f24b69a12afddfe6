// What the projection windows share: the link to their main window, their names, the
// separator line of their key lists, and the figure, axes and record of the windows that are
// turned and zoomed like the 3D windows.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// True when h names a live object.
bool islive(const rt::Value& h);
// The main window of a projection window (its `handleGnomara`), NaN when it is gone.
hg::Handle projectionmain(hg::Handle hfig);
// Registers the dispatcher `name` of a projection window: no argument opens the window of the
// current figure, a main window's handle opens that one's, a text is a callback action.
void registerprojection(const std::string& name, void (*open)(hg::Handle),
                        void (*action)(const std::string&));
// 57 hyphens and a blank.
const std::string& keyseparator();

// The main window's name with the kind of view in parentheses before each "  -  ".
std::string projectionname(hg::Handle hhel, const std::string& kind);

// The figure of a snapshot window turned with the 3D navigation: named after the main window
// (`kind`), coloured with its `BackGroundColor`, w x h pixels, centred, with the program icon;
// presses run `buttondown`, keys "sphereprojection('keyboard')". fixedsize: not resizable.
hg::Handle navigationfigure(hg::Handle hhel, const std::string& kind, const std::string& tag,
                            double w, double h, const std::string& buttondown, bool fixedsize);
// The axes of a projection window (`axes3D` for the navigated ones) filling the window,
// hidden, without ticks, square data aspect.
hg::Handle projectionaxes(hg::Handle fig, const std::string& tag);
// The keys the 3D navigation reads, copied from main window hhel onto fig (axes ax): the
// main window, its sensitivity, camera mode "normal", the axes, the folder, the renderer,
// no running function, the pointer shapes; with sunangles also `thetaS` and `phiS`.
void navigationrecord(hg::Handle fig, hg::Handle hhel, hg::Handle ax, const std::string& renderer,
                      bool sunangles);

}  // namespace gn
