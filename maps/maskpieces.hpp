// The exact mask tool turns each face into its own piece of the mask, whatever the other
// faces are. A mask patch keeps, beside what it shows, the pieces it was drawn from and the
// faces they belong to, so that a later exact mask for the same view sends the tool only the
// faces it has not turned yet: selecting an object, releasing a drag of it and putting it back
// into the scene then run the tool on that object's faces alone, and an unchanged scene not
// at all. A mask made of kept pieces is the one a single run over all the faces returns.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "maps/maskjob.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The corners of each face (1-based into X, Y, Z), nine coordinates a face: all the tool sees
// of it besides the view; written over the storage of `into`.
std::vector<double> facecorners(std::span<const double> X, std::span<const double> Y,
                                std::span<const double> Z, rt::MatrixView faces,
                                std::vector<double> into = {});

// An exact mask as a patch keeps it, in its application data: the tool's result (vertex rows
// [x y r], triangle rows [three vertices, source face]) for the faces with these corners, seen
// with `view` (what else the tool is given: view point, precision, projection).
struct KeptMask {
  rt::Value view, corners, xyr, triangles;
};

// Keeps the mask with the patch that shows it, in place of what it kept before; its tables
// become the kept values without a copy (the triangles, of another class, are copied).
void keepmask(hg::Handle patch, const rt::Value& view, std::vector<double> corners,
              ToolMask mask);

// The storage the patch's mask before the one it keeps was made in (the corners, the vertex
// rows, the triangle rows), handed over to make the next one in: a mask of a whole scene
// made again at each edit then writes over pages it has, instead of taking as many fresh from
// the system, which clears each. The patch holds it from one mask to the next.
struct MaskStorage {
  std::vector<double> corners;
  ToolMask mask;
};
MaskStorage takestorage(hg::Handle patch);
// What the patches keep for this view.
std::vector<KeptMask> keptmasks(const std::vector<hg::Handle>& patches, const rt::Value& view);

using MaskRun = std::variant<ToolMask, MaskStopped, std::string>;

// The tool's mask of the faces with these corners, as one run over all of them returns it:
// the piece of a face found among the kept masks is taken from there; the others (their
// 0-based numbers, in order) go to `run`, which is not called when there is none. The faces
// are paired in order with those of the first kept mask (the patch's own, which an object
// leaving or joining the scene changes in a few places), so what is looked up by corners, and
// what costs more than a copy, follows the faces that changed.
// The mask put together is written over the storage of `into`.
MaskRun piecedmask(const std::vector<KeptMask>& known, const std::vector<double>& corners,
                   const std::function<MaskRun(const std::vector<std::size_t>& faces)>& run,
                   ToolMask into = {});

}  // namespace gn
