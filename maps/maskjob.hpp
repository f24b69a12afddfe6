// The exact sky mask: a job file for the mask tool in the private temporary folder, the tool
// started by absolute path with an argument vector while the windows stay responsive, its
// console lines printed, its result read back and checked. Both
// files are gone when the call returns, whatever happened.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/matrix.hpp"

namespace gn {

// What the tool returns: rows [chart x, chart y, distance], rows [three 1-based vertex
// numbers, 1-based source face].
struct ToolMask {
  std::vector<double> xyr;
  std::vector<std::int32_t> triangles;
};

// The text of the wait window while the tool works.
inline constexpr const char* kMaskWaiting = "Computing the sky mask. Please wait ...";

// The user stopped the tool from its wait window: nothing to draw; the caller says so.
struct MaskStopped {};

// The mask of the faces (1-based, into X, Y, Z) seen from P0, the tables read where they are
// kept; the option names the projection ("-ste", "-ortho" or "-equ"). A wait window is shown while
// the tool works, and its Stop button kills the tool. On failure, why, as the end of a
// sentence ("its result file is not a mask."): the caller names the mask and what the chart
// shows.
std::variant<ToolMask, MaskStopped, std::string> runmasktool(
    const std::vector<double>& P0, int precision, const std::string& option,
    std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
    rt::MatrixView faces);

// Reads and checks a result file of the tool for a job of nf faces: counts that match the
// file's size exactly, finite values, vertex numbers within the vertices read, source faces
// within 1..nf. Why, when it is not such a file.
std::variant<ToolMask, std::string> readmaskresult(const std::string& path, std::size_t nf);

// The same for a result of triangles subdivided with m points a side, read one subdivided
// triangle at a time and kept as it shows: one whose outline strays from its corners' straight
// triangle by at most `tol` on the chart (a thin or far triangle) becomes that one triangle.
// What is held is then in proportion to what is drawn. A result not made of such blocks (the
// tool's own, joined as it shows) is read whole as above.
std::variant<ToolMask, std::string> readmaskresult(const std::string& path, std::size_t nf, int m,
                                                   double tol);

}  // namespace gn
