// Samcef mesh bank writer: nodes with their coordinates and three-node elements, CR LF lines.
#pragma once

#include <filesystem>

#include "mesh/meshfilewriting.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// tri nf x 3, vertices nv x 3, written as they are. On a file that cannot be written: the
// console line "Unable to open file <file>." and status 1; an existing file is left as it was.
// While writing, a progress window ("Creating Samcef bank file <name>") whose Stop ends the
// write with status 1, the existing file kept, and a box says so; with `nowb`, no window.
MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const std::filesystem::path& file);
MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const std::filesystem::path& file, Nowb);
// The file asked for with the save dialog ("*.dat;*.samcef", "Select Samcef bank file"), the
// name kept as typed. Cancel: status 1, nothing written.
MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const SaveFileDialog& dialog);

}  // namespace gn
