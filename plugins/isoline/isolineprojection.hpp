// The computation of the isochronal projection plug-in: the triangles of a scene seen from
// a view point, clipped to the band of the sun's declinations (-23.5 to +23.5 degrees) and
// mapped to (solar hour, day, 1 - distance). Plain arrays in and out, as the host passes
// them, so that it runs and is tested without the host.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace gn {

// The inputs as the host holds them: column-major arrays it owns.
struct IsolineInput {
  std::array<double, 3> P0{};     // view point
  double latitude = 0;            // degrees, north positive
  double northAngle = 0;          // degrees
  double n = 2;                   // capacity factor, truncated toward zero
  const double* faces = nullptr;  // nf x faceCols, 1-based vertex numbers
  std::size_t nf = 0;
  std::size_t faceCols = 3;
  const double* X = nullptr;  // nv values
  const double* Y = nullptr;  // at least nv values (ny given)
  const double* Z = nullptr;  // at least nv values (nz given)
  std::size_t nv = 0, ny = 0, nz = 0;
};

// Inputs that would make the computation read or write out of bounds.
class IsolineError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Rows of the outputs: output 1 (triangles, counts in its last row) and output 3 (source
// faces) have `rows1`, output 2 (points) has `rows2`; all three columns but output 3.
struct IsolineShape {
  std::size_t rows1 = 0;
  std::size_t rows2 = 0;
};

// Checks the inputs (n whole and at least 1, face table of three columns, vertex numbers
// within 1..nv, Y and Z at least nv long) and returns the output sizes. Throws IsolineError.
IsolineShape isolineshape(const IsolineInput& in);

// Fills the zero-initialised outputs (rows1 x 3, rows2 x 3, rows1 x 1, column-major). When
// `trace` is not empty, the distance and the direction of every result point are appended
// to that text file, which is opened and closed within the call (a file that cannot be
// opened only loses the trace). Throws IsolineError on bad inputs, and when n leaves too
// few rows for the clipped triangles.
void isolineprojection(const IsolineInput& in, double* out1, double* out2, double* out3,
                       const std::filesystem::path& trace = {});

// The same, into arrays of its own.
struct IsolineOutputs {
  IsolineShape shape;
  std::vector<double> out1, out2, out3;  // column-major
};
IsolineOutputs isolineprojection(const IsolineInput& in, const std::filesystem::path& trace = {});

}  // namespace gn
