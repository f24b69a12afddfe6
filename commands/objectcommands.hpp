// Objects of the scene from the tool bar, the defaults of new objects, the choices of the
// objects menu, the edit mode of the selected object and the typed measure of its edit.
#pragma once

#include <optional>

#include "commands/commandcontext.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

void addobjectcommands(CommandTable& t);

// The typed measure of the current edit of the selected object, read on the read-out hb.
void EditIndicateurM(hg::Handle hfig, hg::Handle hb);

// The two rows of a wall's outline after a typed length L: L >= 0 keeps the end that the
// segment's fixed order puts first, L < 0 the other one; rows keep their order. Nothing
// when |L| is below 0.001.
std::optional<rt::Matrix> resizedsegment(const rt::Matrix& polygone, double L);

}  // namespace gn
