// The STL window's commands and tools as they call each other: the tool-bar handler and
// the tool framework start and stop the interactive tools, and the keys and dialogs reach
// back into the framework and the model edits.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"

namespace gn {

// --- tool-bar handler and tool framework (stlcommands.cpp) --------------------------------
// The handler of "stl('set')": acts on the callback object's tag.
void SetSTL(hg::Handle hfig);
// Starts the tool `staf` ("plane_cut", "create_triangle", "model_lighting", "select_domain",
// "select_cluster") after stopping none.
void StartFunction(hg::Handle hfig, const std::string& staf);
// Ends the running tool, if any, and redraws.
void StopFunction(hg::Handle hfig);
// Deletes the selected triangles (domains or clusters of the running selection tool).
void DeleteSelectionSTL(hg::Handle hfig);

// --- interactive tools, keys and dialogs ----------------------------------------------------
void StartPlaneCut(hg::Handle hfig);
void StartCreateTriangles(hg::Handle hfig);
// Adds the triangles drawn with the creation tool to the model (run when the tool stops).
void AddNewTriangles(hg::Handle hfig);
void StartModelLighting(hg::Handle hfig);
// A menu entry of the lighting tool (tags "updateML" … "localML"), or a plane-cut control
// (tags "plane_cut_slider" … "plane_cut_width2", `value` the slider's value). False when a
// dialog was cancelled or refused: the handler then skips its redraw.
bool SetModelLightingMenu(hg::Handle hfig, const std::string& tag);
bool SetPlaneCutControl(hg::Handle hfig, const std::string& tag, double value);
// The graphic settings dialog and the automatic selection dialog; each returns when closed.
void InitSGS(hg::Handle hstl);
void InitSA(hg::Handle hstl);
// A typed character `cc` (zero or one character) or a key name `ck` such as "f1".
void Keyboard(hg::Handle hfig, const std::string& cc, const std::string& ck);
void KeyFunction(hg::Handle hfig, const std::string& ck);

// Deletes the given triangles (1-based) without asking: the automatic selection's "delete"
// and "keep".
void DeleteSelectionSTL(hg::Handle hfig, const std::vector<double>& isel);

}  // namespace gn
