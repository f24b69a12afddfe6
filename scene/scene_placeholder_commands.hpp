// Model resets and the mesh and solar-panel objects are not built yet: these entry points
// let the main window's commands call them, and do nothing yet.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Will ask to save a modified model, remove every object and give the window the untitled
// model; does nothing yet.
void reinit(hg::Handle hfig);
// Will close the dependent windows of the main window ("not": the main window stays);
// there are none yet, so it does nothing.
void deleteallwindows(hg::Handle hfig, const std::string& mode);
// Will create a solar panel, a horizontal or a vertical measuring mesh from a drawn outline;
// do nothing yet.
void createsolarpanel(hg::Handle hfig, const rt::Value& segment);
void createhorizontalmesh(hg::Handle hfig, const rt::Value& polygon);
void createverticalmesh(hg::Handle hfig, const rt::Value& segment);

}  // namespace gn
