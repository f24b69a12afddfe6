#include "app/modelfile_placeholder_scene.hpp"

namespace gn {

// Each does nothing yet: the main window's controls and menus are not built.
void listoftowns(hg::Handle /*hfig*/) {}
void updatefigure(hg::Handle /*hfig*/) {}
void updatelatitudeville(hg::Handle /*hfig*/) {}
void updatepositionsolaire(hg::Handle /*hfig*/) {}
void updatesliders(hg::Handle /*hfig*/) {}
void updatebuttons(hg::Handle /*hfig*/) {}
void updatexyaxes(hg::Handle /*hfig*/) {}
void updateviewpoint(hg::Handle /*hfig*/) {}
void updateobjectsmenu(hg::Handle /*hfig*/) {}
void updateviewmenu(hg::Handle /*hfig*/) {}
void updategrid(hg::Handle /*hfig*/) {}

// The name as given until the title format of the main window exists.
std::string figurename(const std::string& name, hg::Handle /*hfig*/) {
  return name;
}

// Does nothing yet: the projection windows are not built.
void updateallwindows(hg::Handle /*hfig*/, const std::string& /*what*/) {}

}  // namespace gn
