// The check of a saved STL window record (the `propF` of a ".tri" model file) before any of it
// reaches the window.
#pragma once

#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// Why the record cannot make the window's model: the first key that is missing or does not
// have its form (tables that do not fit together, numbers out of range, a setting that is not
// a colour, a flag, a listed word...). Empty when every key the open restores fits.
std::string stlmodelunfit(const rt::Value& propF);

}  // namespace gn
