// What the files of the "Select objects" window share: its record and the actions on the
// selected objects.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "selection/selectionlists.hpp"

namespace gn {

inline constexpr const char* kListSelectionCallback = "listselection('set')";

// The record's lists of the window and of its objects.
SelectionList readselection(hg::Handle fig);
void writeselection(hg::Handle fig, const SelectionList& list);
std::vector<hg::Handle> recordhandles(hg::Handle fig, const char* key);
hg::Handle selectioncontrol(hg::Handle fig, const char* tag);

// The actions on the selected objects by the tag of the pressed control; false for a tag
// that is none of them. `refresh` tells whether the window must be refreshed after it.
bool selectedobjectsaction(hg::Handle fig, const std::string& tag, bool& refresh);
// The colouring of the selected objects from the colour map picked for the window.
void ColormapLSE();

}  // namespace gn
