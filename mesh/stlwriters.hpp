// STL writers: ASCII, and binary with an optional colour per face in the attribute word.
// Both write through a temporary file renamed over the target, so a failure leaves an existing
// file as it was. While writing they show a progress window ("Creating STL file for solid
// <name>") whose Stop ends the write with status 1, the existing file kept, and a box says so
// (see writerprogresswindow); with `nowb` they show none.
#pragma once

#include <filesystem>
#include <string>

#include "mesh/meshfilewriting.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// tri nf x 3, vertices nv x 3, fnormals nf x 3 or empty (computed from the faces). The solid
// name is the file's base name. On a file that cannot be written: the console line
// "Unable to create file <file>." and status 1. Throws rt::RuntimeError for tables that do not
// match (nothing is written).
MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const std::filesystem::path& file);
MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const std::filesystem::path& file,
                              Nowb);
// The file the save dialog gives ("*.stl", "Select STL output"; its ".stl" is made there),
// written as it is. Cancel: status 1, nothing written.
MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const SaveFileDialog& dialog);

// fcolors nf x 3 (0..1) or empty (attribute word 0).
MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const std::filesystem::path& file);
MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const std::filesystem::path& file, Nowb);
MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const SaveFileDialog& dialog);

// The attribute word of a face colour: 5 bits each of red, green, blue, lowest bit 1.
unsigned stl_colour_word(double red, double green, double blue);

}  // namespace gn
