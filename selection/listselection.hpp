// The "Select objects" window: the objects of one main window listed by name, a selection
// built with two lists, arrow buttons, kind toggles and a name filter, a 3D preview of the
// selection, and actions applied to all selected objects at once. The window is modal: the
// call that opens it returns when it is closed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// What the window asks of the main window and of the object editing. The defaults refresh
// the cut mesh, masks and shadows of the main window and edit objects through the object
// editing; the program installs the rest (objects menu, multiple copy) at start-up.
struct SelectionServices {
  std::function<void(hg::Handle hfig, const std::string& mode)> updatemesh0;
  std::function<void(hg::Handle hfig, const std::string& mode)> updatemasks;
  std::function<void(hg::Handle hfig, const std::string& mode)> updateshadows;
  // All three forced, in the order the updates give them (the cut first).
  std::function<void(hg::Handle hfig)> updatescene;
  std::function<void(hg::Handle hfig)> updateobjectsmenu;
  std::function<void(hg::Handle hfig)> unselectobject;
  // Deletes the live objects of the list without asking, then refreshes the main window
  // once; may delete objects tied to them too.
  std::function<void(const std::vector<hg::Handle>& objects, hg::Handle hfig)> deleteobjects;
  // Frames the plan of the main window on these plan patches, its marks following.
  std::function<void(hg::Handle hfig, const std::vector<hg::Handle>& patches)> focusplan;
  // Opens the multiple copy window on these plan patches.
  std::function<void(const rt::Value& hsel, hg::Handle hfig)> mcopy;
  // Selects the object of plan patch hs of main window hfig for editing.
  std::function<void(hg::Handle hs, hg::Handle hfig)> setmodeobject;
  // One edit operation ("move", "lift", "rotate", ...) on the selected object hs of hfig.
  std::function<void(hg::Handle hs, const std::string& mode, const rt::Value& value,
                     hg::Handle hfig)>
      updateselectedobject;
};
// Missing members keep their defaults.
void set_selection_services(SelectionServices services);
const SelectionServices& selection_services();

// Opens the window on every object of the current main window.
void listselection();
// A column of plan patches of the current main window: opens the window on them. A text:
// "StartRZM" (preview navigation), "set" (controls and keys), "unselect" (a press on a
// preview copy), "cmap" (a picked colour map); any other text does nothing.
void listselection(const rt::Value& arg);

// Registers the window's dispatcher "listselection" with the callback router.
void register_listselection();

// Refreshes the lists, toggles, preview and action controls of the window.
void UpdateLSE(hg::Handle fig);
// Renames the one object highlighted in the available list.
void ChangeNameLSE(hg::Handle fig);

// Changes the name of object ho of main window hfig: its record and plan patch, and, for a
// measuring mesh tied to a real object, the carrier's list of mesh names, so that the tie is
// made again by name when the model is read back. Empty when accepted, else why not.
std::string renameobject(hg::Handle hfig, hg::Handle ho, const std::string& name);

}  // namespace gn
