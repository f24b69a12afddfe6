// The property editor and the panel openings editor are not built yet: these entry points
// exist so that their callers can route to them, and do nothing yet.
#pragma once

#include <cmath>
#include <string>

#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

void editselectedobject(const std::string& action);
void panelwindows(const std::string& action);
void setwindowposition(const std::string& action);

}  // namespace gn
