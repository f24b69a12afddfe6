// The STL window's commands and tools as they call each other: the tool-bar handler and
// the tool framework start and stop the interactive tools, and the keys and dialogs reach
// back into the framework and the model edits.
#pragma once

#include <functional>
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

// --- face selection (stlselection.cpp) ------------------------------------------------------
// The faces (1-based, ascending) the edits act on: the flagged domains or clusters of the
// running selection tool; without a tool, the domain under the pointer (domain colouring),
// the marked triangle, or every face.
std::vector<double> ListSelectionSTL(hg::Handle hfig);
// Hides the domains of `isel` (the current selection when empty), or shows them again.
void HideSelectionSTL(hg::Handle hfig, const std::vector<double>& isel = {});
void StartSelectDomain(hg::Handle hfig);
void StartSelectCluster(hg::Handle hfig);
// The information line of a selection tool with nothing picked yet: how to select.
void InfoSelectionTool(hg::Handle hfig, bool domains);
// A double click on the model of the current window while a selection tool runs; `stype0`
// is the selection type of its first click ("normal", "extend", "alt").
void SelectDomain(const std::string& stype0);
// A flag (0 not selected, 1 selected, 2 marked) after a double click of first click `stype0`.
double selectionflag(double flag, const std::string& stype0);
void SelectCluster(const std::string& stype0);
// The model redraw of a running selection tool: unselected faces in the face colour, the
// marked ones outlined. False when no selection tool runs.
bool UpdateSelectionDisplay(hg::Handle hfig);

// --- normals and triangle properties (stlnormals.cpp) ---------------------------------------
// Key "n": toggles the drawn normals; `redraw` draws them anew whatever is shown.
void DisplayNormals(hg::Handle hfig, bool redraw = false);
// A plain double click without a tool: marks the triangle under the pointer.
void ShowTriProperties();
// The information line of a marked triangle: its number, vertex numbers, stored normal and
// area (normal and area to two decimals).
std::string trianglemessage(double face, const std::vector<double>& nodes,
                            const std::vector<double>& normal, double area);

// --- model edits (stledits.cpp) --------------------------------------------------------------
// With a face list (even empty: the current selection) the deletion asks nothing.
void DeleteSelectionSTL(hg::Handle hfig, const std::vector<double>& isel);
void FlipNormalsSTL(hg::Handle hfig, const std::vector<double>& isel = {});
void ComputeNormalsSTL(hg::Handle hfig, const std::vector<double>& isel = {});
void FlipTriangleDefinition(hg::Handle hfig, const std::vector<double>& isel = {});
void UnionDomains(hg::Handle hfig, const std::vector<double>& isel = {});
void ExportSTL(hg::Handle hfig, const std::vector<double>& isel = {});

// --- model file, cut export and hand-over (stlfile.cpp, stlhandover.cpp) --------------------
// The keys a saved model gives back to the window, in the order they are restored.
const std::vector<std::string>& stlmodelfilekeys();
// Saves the window as "<name>.tri" in its folder (asks before replacing a file).
void SaveSTL(hg::Handle hfig);
// Reads a saved model into the window: `file`, or the one chosen in the open dialog.
void OpenSTL(hg::Handle hfig, const std::string& file = {});
// Writes the last plane cut's section ("New_Cut.mat" proposed).
void ExportCutSTL(hg::Handle hfig);
// The "Update Gnomara" dialog, then the chosen objects created in the calling main window.
void Import2Gnomara(hg::Handle hstl);
// The dialog's controls and close box ("stl('set2')").
void SetSTL2(hg::Handle hfig);
// One scene object from the whole model (empty `id`) or from the domains `id`.
void ImportModel(hg::Handle hstl, const std::vector<double>& id = {});
// What the hand-over asks of the main window, installed by the program when it opens the
// window; a missing member does nothing.
struct StlHandOverServices {
  std::function<void(hg::Handle hfig)> updateobjectsmenu;
};
void set_stl_handover_services(StlHandOverServices services);

}  // namespace gn
