// Commands of the STL window that are accepted and do nothing yet.
#include "stlimport/stltools.hpp"

namespace gn {

void StartPlaneCut(hg::Handle) {}
void StartCreateTriangles(hg::Handle) {}
void AddNewTriangles(hg::Handle) {}
void StartModelLighting(hg::Handle) {}
bool SetModelLightingMenu(hg::Handle, const std::string&) { return true; }
bool SetPlaneCutControl(hg::Handle, const std::string&, double) { return true; }
void InitSGS(hg::Handle) {}
void InitSA(hg::Handle) {}
void Keyboard(hg::Handle, const std::string&, const std::string&) {}
void KeyFunction(hg::Handle, const std::string&) {}

}  // namespace gn
