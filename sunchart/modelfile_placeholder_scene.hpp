// What the model file reader asks of the sun chart after a model is read. Not built yet:
// each does nothing for now.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Placeholders: will redraw the sun paths, the sun angles, the date and hour texts, the
// compass (`mode` "update") and the chart's projection; each does nothing yet.
void generatets(hg::Handle hfig);
void updateanglessolaires(hg::Handle hfig);
void updatedateheure(hg::Handle hfig);
void compassm(hg::Handle hfig, const std::string& mode);
void changeprojection(hg::Handle hfig, const rt::Value& type);

}  // namespace gn
