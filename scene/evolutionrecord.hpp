// The energy evolution record (`eevol`) of a measuring mesh or solar panel, as the map
// computation writes it and the energy evolution window reads it.
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// What keeps e from being an evolution record the window can draw and export, or "" when it
// is one (or empty: no evolution). A record is a single structure whose x1, x2 (hours), y1,
// y2 (days), ijour, iheure, nbg1 and nbg2 are finite numbers, icut a month 1..12, alpha a
// latitude, nbg1 (time steps) and nbg2 (days) whole numbers from 1, and V and E finite
// tables of nbg2 rows and nbg1 columns.
std::string evolutionrecordproblem(const rt::Value& e);

}  // namespace gn
