// Saved views: named cameras of the 3D axes and named plan limits, kept in a window's
// `SavedViews` (rows {name, camera position, target, view angle, up vector, plan x limits,
// plan y limits}); the dialog and the silent saves that append them, and their application.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// What saving and applying views make the main window do: rebuild its view menu, and redraw
// its plan axes and grid after new plan limits. The program hands them down; without them
// nothing more happens.
struct SavedViewServices {
  std::function<void(hg::Handle)> updateviewmenu;
  std::function<void(hg::Handle)> updateplanaxes;
};
void set_savedview_services(SavedViewServices s);

// The first name "View%04i" (from View0001) that no row of S holds; never a name S holds.
std::string NewNameSCV(const rt::Value& S);
// True when no row of S holds exactly `name`.
bool CheckSCV(const std::string& name, const rt::Value& S);

// Appends the view of window cfig ("view2D": plan limits, "view3D": camera, "both") under
// `name` to the SavedViews of hhel and says so on the console; a main window's view menu
// is rebuilt.
void SaveAuto(hg::Handle hhel, const std::string& type, const std::string& name, hg::Handle cfig);

// The dialog "Save current view" of the current main window: a kind and a proposed free name;
// Enter or the space bar saves, a name already present is replaced by the proposed one,
// Escape and the close box save nothing.
void savecustomview();
// The silent save of window cfig's view into hhel under the next free name.
void savecustomview(hg::Handle hhel, const std::string& type, hg::Handle cfig);

// Applies the saved view `name` (or row `row`, from 1) of hhel's SavedViews to window hfig:
// its plan part when ivue holds 2, its camera part when ivue holds 3. Unknown names, rows out
// of range and empty parts change nothing. Defaults: hfig the current window, ivue {2, 3},
// hhel = hfig.
void applyview(const std::string& name);
void applyview(const std::string& name, hg::Handle hfig);
void applyview(const std::string& name, hg::Handle hfig, int ivue, hg::Handle hhel);
void applyview(const std::string& name, hg::Handle hfig, const std::vector<int>& ivue,
               hg::Handle hhel);
void applyview(int row, hg::Handle hfig, const std::vector<int>& ivue, hg::Handle hhel);

}  // namespace gn
