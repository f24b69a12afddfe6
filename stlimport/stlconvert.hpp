// Reading an STL model through the console tool stlconvert.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

struct StlModel {
  rt::Matrix faces;     // nf x 3, 1-based vertex numbers; empty when the file was not read
  rt::Matrix vertices;  // nv x 3, in the file's own unit
  rt::Matrix normals;   // nf x 3
  double elapsed = 0;   // seconds the tool took, as it reports
};

// The reading options of the interactive form, which equal the tool's own defaults.
struct StlConvertDefaults {
  double itoln = 1;        // 1 relative vertex tolerance, -1 absolute, 0 no merging
  double toln = 0.000001;  // vertex-merging tolerance
  double itola = 0;        // 1 relative area tolerance, -1 absolute, 0 no area test
  double tola = 0.000001;  // area tolerance
  double icn = 1;          // 1: the tool computes the face normals
};
StlConvertDefaults param_stlconvertdefaultparameters();

// The tool's option text built from option arguments, each holding one or more of the tags
// "/n", "/c", "/t<v>", "/T<v>", "/a<v>", "/A<v>" (arguments in order, tags in that order within
// one argument; a tolerance tag without a number adds nothing). Every piece starts with a
// blank and numbers carry six decimals: {"/t0.001"} gives " -t0.001000".
std::string stlconvertoptions(const std::vector<std::string>& args);
// The option text of the default record: " -t0.000001" with the shipped defaults.
std::string stlconvertoptions();

// The tool works on a private copy of the file in the run's temporary folder, so that its
// triangle file never lands beside the user's model; copy and result are deleted afterwards.
// The triangle file is taken only when its size is exactly what its counts announce. When
// the file cannot be read (the tool says so by its status, tools::input_unreadable, or its
// triangle file holds no triangle), "Unable to read STL model %s." is shown and the faces are
// empty; when the tool cannot run because the run's temporary folder cannot be made, or the
// copy cannot be written, the box says so after the file's name, naming the folder or file and
// the system's reason. A tool that fails for a reason that is not the file's (its triangle file
// cannot be written, it cannot be started, it was killed) gives "Unable to convert STL model
// %s: " and that reason (tools::failure_text: "... cannot write <file>: No space left on
// device."). `options` are option arguments as stlconvertoptions takes.
StlModel stlconvert(const std::string& file, const std::vector<std::string>& options = {});

// The form on its own: asks for an STL file ("Select STL file"), converts it with the default
// record's options and shows the model in blue in a window of its own. A cancelled dialog or
// a name whose extension is not ".stl" (any case) gives the empty model without a message.
StlModel stlconvert();

}  // namespace gn
