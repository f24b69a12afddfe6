// The settings of the kind of map the main window computes: the period editor for sun maps,
// the size of the sky grid for the factor maps.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Opens the period editor when `hfig` shows sun maps ("stereography"); otherwise asks the
// sky grid size. A new size is stored clamped to 20..500, forgets the computed maps and
// point values and marks the model modified.
void setmapcomputationoptions(hg::Handle hfig);

// The grid size of a typed answer, 20..500; nothing when the answer holds no number or
// repeats the current size `g0`.
std::optional<double> gridsizeanswer(const std::string& answer, double g0);

}  // namespace gn
