// Reading an STL model through the console tool stlconvert, with its default options.
#pragma once

#include <string>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct StlModel {
  rt::Matrix faces;     // nf x 3, 1-based vertex numbers; empty when the file was not read
  rt::Matrix vertices;  // nv x 3, in the file's own unit
  rt::Matrix normals;   // nf x 3
  double elapsed = 0;   // seconds the tool took, as it reports
};

// The tool works on a private copy of the file in the run's temporary folder, so that its
// triangle file never lands beside the user's model; copy and result are deleted afterwards.
// When the tool fails, "Unable to read STL model %s." is shown and the faces are empty.
StlModel stlconvert(const std::string& file);

}  // namespace gn
