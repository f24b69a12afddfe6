// What every 3D patch of a scene object gets after it is drawn: the axes fitted to their
// content, and the lighting strengths of the window's illumination model.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Sets the x and y limits of `ax`, and its z limits when the content has depth, to the
// bounds of the data of all its children (images with their half-pixel margins); equal
// bounds are widened by 1 on each side, every range then grows by 1 % about its centre.
// Only finite limits are applied: empty axes keep theirs.
void axistight(hg::Handle ax);

// The lighting strengths of the illumination model of window hfig (its key
// `IlluminationModele3D`) given to patch h. A model name the program does not know sets
// nothing.
void illuminationmodele3d(hg::Handle hfig, hg::Handle h);
// Stores `material` as the window's illumination model and gives it to every real object
// of the window's 3D axes (panels, prisms, STL models, solar panels) and to the solid-shadow
// patches of its `handles` record.
void illuminationmodele3d(hg::Handle hfig, const std::string& material);
// The next model after the window's own (standard, dull, shiny, metal, then standard again),
// said on the console (" 3D model illumination: <name>"), stored and given to its objects. A
// stored name it does not know changes nothing.
void illuminationmodele3d(hg::Handle hfig);

}  // namespace gn
