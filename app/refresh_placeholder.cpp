/*
 * Gives each refresh an empty body that ignores its arguments, so calls to them link and return
 * without any effect.
 */
#include "app/refresh_placeholder.hpp"

namespace gn {

void updatebuttons(hg::Handle) {}
void updatepositionsolaire(hg::Handle) {}
void updateviewpoint(hg::Handle) {}
void updatelatitudeville(hg::Handle) {}
void listoftowns(hg::Handle) {}
void updategrid(hg::Handle) {}
void updatexyaxes(hg::Handle) {}
void updateobjectsmenu(hg::Handle) {}
void updateviewmenu(hg::Handle) {}
void updateallwindows(hg::Handle, const std::string&) {}

}  // namespace gn
