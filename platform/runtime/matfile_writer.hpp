// The bytes of a level 5 MAT-file, made in memory in one pass: uncompressed, little-endian,
// every element in the form the MAT library writes it, so that a file never needs a seek back
// to fill in an element's size.
#pragma once

#include <string>

#include "platform/runtime/matfile.hpp"

namespace rt::matfile {

// The whole file holding `variables` in the order given: the 128-byte header (its text dated
// now), then one array element per variable. Raises Error, before anything is written, for a
// value the format cannot hold (nested deeper than 64 levels, an element of 4 GiB or more).
std::string level5_file(const Variables& variables);

}  // namespace rt::matfile
