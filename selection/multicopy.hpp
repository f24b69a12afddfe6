// The multiple copy of scene objects: the copy settings, the one copy step shared by the
// preview and by the objects, the copy toolbar and the "Multiple Copy" window.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "objectedit/objectcopy.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The copy settings `operation`: n copies, each moved by (dx, dy, dz) and then turned by
// alpha degrees (counterclockwise from above) about the vertical through (xrot, yrot).
struct CopyOperation {
  double nbcopy = 1;
  double translation = 1;
  double dx = 10, dy = 10, dz = 0;
  double rotation = 0;
  double alpha = 90;
  double xrot = 0, yrot = 0;
};

// The record of a window's `operation` (missing fields keep the defaults above), and back.
CopyOperation copyoperation(const rt::Value& record);
rt::Value copyrecord(const CopyOperation& op);

// A typed copy setting: the first number of the text, limited to the setting's range
// (nbcopy also rounded, halves away from zero). False, and nothing changed, for a tag that
// is no typed setting or a text that holds no finite number.
bool copyentry(CopyOperation& op, const std::string& tag, const std::string& text);

// One copy step on the point (x, y, z): the move first, then the turn.
std::array<double, 3> copystep(const CopyOperation& op, std::array<double, 3> p);

// Moves and turns the objects of these plan patches (nbcopy 0), or adds nbcopy copies of
// each, made by creating the object and applying the step with the edit operations. The
// refreshes of the main window run once, at the end; `NoUpdates` and the wait window are
// put back whatever happens. Returns the plan patches of the new objects.
std::vector<hg::Handle> applycopies(hg::Handle hfig, const std::vector<hg::Handle>& objects,
                                    const CopyOperation& op);

// The copies the settings would make, drawn in preview axes `ax` from the preview copies
// `hobj`, with the rotation-centre ball and the axis tripod.
void drawcopypreview(hg::Handle ax, const std::vector<hg::Handle>& hobj, const CopyOperation& op);

// The copy toolbar of a window, built with the toolbar settings of main window hfig; the
// controls carry `callback`.
void copytoolbar(hg::Handle fig, hg::Handle hfig, const std::string& callback);
// The copy toolbar shows `operation` of window fig.
void showcopysettings(hg::Handle fig);
// A copy toolbar control of window fig was used: the setting changed and the preview
// redrawn. False for a tag that is none of them.
bool copysettingaction(hg::Handle fig, const std::string& tag);
// The "G" key: the rotation point of the main window becomes the rotation centre.
void rotationcentrefrommain(hg::Handle fig);

// The "Multiple Copy" window on these plan patches of main window hfig. With one text:
// "StartRZM", "Set", "Keyboard" of the current window; anything else does nothing.
void mcopy(const rt::Value& hsel, hg::Handle hfig);
void mcopy(const rt::Value& action);
void register_mcopy();

}  // namespace gn
