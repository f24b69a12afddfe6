// The STL window: reads one or several STL models, analyses them and shows the result in a
// window of its own. `stl` is its one entry and the target of every callback it installs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"
#include "stlimport/stlmodel.hpp"

namespace gn {

// No input: the user picks the files. A cell of paths: those files. An action word: that
// action on the current window. A path to an existing ".stl" file (any case): that file.
void stl();
void stl(const std::vector<rt::Value>& args);

// Registers "stl" with the callback router (two inputs at most).
void register_stl();

// Opening: by name with at most one input (a cell of paths), else the run-time error of a
// call with too many inputs.
void InitSTL(const std::vector<rt::Value>& args);
// The direct form: the files, or the file chooser when none are given.
void InitSTL(const std::optional<std::vector<std::string>>& files);

// The one redraw of the model from the window's record.
void UpdateModel(hg::Handle hfig);
// The nodal values of the distance colouring (`DistanceDC`, one per vertex) from `PointsDC`.
void UpdateDistanceColoring(hg::Handle hfig);
// The information line of the bottom frame.
void InfoSTL(hg::Handle hfig, const std::string& st);
// Main axes over the bottom frame after a size change.
void Resize(hg::Handle hfig);
// The axis inset turned with the main camera.
void UpdateAxisSystem(hg::Handle hfig);
// The camera fitted to the whole model.
void ResetAxes(hg::Handle hfig);

// Rotation and zoom steps of the keys: d = [dtheta dphi] degrees; a negative zoom d zooms in.
void RotateFuncK(std::array<double, 2> d, hg::Handle hfig);
void ZoomFuncK(double d, hg::Handle hfig);
// Appends the main camera to the saved views under the first free name view001..view999.
std::string SaveViewSTL(hg::Handle hfig);
// Applies the saved view `name`: 0, or 1 when there is none of that name.
int LoadViewSTL(hg::Handle hfig, const std::string& name);

// A picture of the window without its bottom frame: `file`, or the name asked for in the save
// dialog (empty `file`); the format follows the extension (".png" appended for another).
void PrintSTL(hg::Handle hfig, const std::string& file = {});

// The analysis tables into the window's record, with empty selections of the new group counts.
void storeanalysis(hg::Handle hfig, const StlAnalysis& a);

// "%s.stl - Triangle Mesh"
std::string stlwindowname(const std::string& model);

}  // namespace gn
