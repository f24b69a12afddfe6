// The interactive drawing and editing of objects is not built yet: these entry points let
// the main window's commands call them. Each does nothing yet; the drawings and the
// picture reading report that the user gave nothing.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Ends the selection of the window.
void unselectobject(hg::Handle hfig);
// A polygon or a segment drawn in the plan, one row per point; [] when abandoned.
rt::Value createpolygon();
rt::Value createsegment();
// A picture read from a file: its pixels, scale and file; nothing chosen yet.
struct ImageChoice {
  rt::Value picture;
  double scale = 1;
  std::string file;  // empty when the user gave none
};
ImageChoice readimage(hg::Handle hfig);
// Prism to panels, and deletion; a negative window handle asks the user first.
void convertprism(hg::Handle hs, hg::Handle hfig);
void deleteobject(hg::Handle hs, hg::Handle hfig);
void interactivemultiselection();
// One edit of the selected object ("move", "drawresize", "rotate", "lift", "height").
void updateselectedobject(hg::Handle hs, const std::string& mode, const rt::Value& value,
                          hg::Handle hfig);
// Enters the edit mode of the selected object.
void initmodifyobject(hg::Handle hfig);
void initmodifyobject();
// Adds a value to the recently used heights ("height") or elevations ("elevation").
void addtousedvalues(hg::Handle hfig, const std::string& list, double value);

}  // namespace gn
