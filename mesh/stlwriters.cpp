/*
 * Writes a triangle mesh as an ASCII or a binary STL file. The public overloads differ in where
 * the path and the progress callback come from: the dialog overload asks for a path and calls the
 * path overload, which wraps the writer in a progress window, while the Nowb one passes an empty
 * callback. Both writers check their tables first, then format facets into a string inside the
 * callback of write_file_atomically and empty it in chunks. A false from that callback means
 * either a stop or a failed write, and the two are told apart afterwards.
 */
#include "mesh/stlwriters.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "mesh/trianglegeometry.hpp"
#include "mesh/writerprogresswindow.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

namespace {

// Size beyond which the buffer goes to the file. It is tested after a whole facet, so the buffer
// can exceed it by one facet.
constexpr std::size_t kChunk = 1 << 20;

// Runs before the file is opened, so a mismatch throws with the target untouched. It also
// guarantees what the writers index without checks: three coordinates per vertex, and one normal
// of at least three columns per face.
rt::Matrix normals_for(const rt::Matrix& tri, const rt::Matrix& vertices,
                       const rt::Matrix& fnormals) {
  check_faces(tri, vertices.rows, "STL file");
  if (vertices.rows > 0 && vertices.cols < 3)
    throw rt::RuntimeError("STL file: the vertices need three coordinates");
  if (fnormals.empty()) return mesh_normaltri3d(tri, vertices).NOR;
  if (fnormals.rows != tri.rows || fnormals.cols < 3)
    throw rt::RuntimeError("STL file: the normals do not match the faces");
  return fnormals;
}

std::string solid_name(const std::filesystem::path& file) {
  return file.stem().string();
}

MeshFileStatus failed(const std::filesystem::path& file) {
  MeshFileStatus s{1, "Unable to create file " + file.string() + "."};
  std::printf("%s\n", s.message.c_str());
  return s;
}

std::optional<std::filesystem::path> ask_stl_file(const SaveFileDialog& dialog) {
  return dialog("*.stl", "Select STL output");
}

void put_f32(std::string& out, double v) {
  // Shifting the bits out lowest byte first gives little-endian output whatever the host's byte
  // order: 1.0 is 0x3F800000 and is written as 00 00 80 3F.
  const float f = static_cast<float>(v);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

// A short write gives false, which ends the export. The buffer is emptied either way, so its
// content cannot be written again.
bool flush(std::string& buf, std::FILE* f) {
  const bool ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
  buf.clear();
  return ok;
}

}  // namespace

unsigned stl_colour_word(double red, double green, double blue) {
  auto five = [](double c) {
    return static_cast<unsigned>(std::clamp(rt::round(31 * c), 0.0, 31.0));
  };
  // The multipliers place red at bit 11, green at bit 6 and blue at bit 1. For (0.1, 0.2, 0.3) the
  // parts round to 3, 6 and 9, giving 6144 + 384 + 18 + 1 = 6547. The clamp keeps a part outside
  // 0..1 from spilling into its neighbour's bits.
  return five(red) * 2048 + five(green) * 64 + five(blue) * 2 + 1;
}

namespace {

MeshFileStatus write_ascii_stl(const rt::Matrix& tri, const rt::Matrix& vertices,
                               const rt::Matrix& fnormals, const std::filesystem::path& file,
                               const WriteProgress& progress) {
  const rt::Matrix nor = normals_for(tri, vertices, fnormals);
  const std::string solid = solid_name(file);
  ProgressSteps steps(tri.rows, progress);
  const bool ok = write_file_atomically(file, [&](std::FILE* f) {
    if (!steps.start()) return false;
    std::string buf = "solid " + solid + " \n";
    for (std::size_t k = 0; k < tri.rows; ++k) {
      // Rows are reported counting from 1; a false ends the callback before this facet is added.
      if (!steps.row(k + 1)) return false;
      buf += "  facet normal ";
      for (std::size_t c = 0; c < 3; ++c) {
        append_number(buf, "%f", 0, nor(k, c));
        buf += ' ';
      }
      buf += "\n    outer loop \n";
      for (std::size_t j = 0; j < 3; ++j) {
        // Face entries count vertices from 1, the matrix rows from 0.
        const std::size_t v = static_cast<std::size_t>(tri(k, j)) - 1;
        buf += "      vertex ";
        for (std::size_t c = 0; c < 3; ++c) {
          append_number(buf, "%f", 0, vertices(v, c));
          buf += ' ';
        }
        buf += '\n';
      }
      buf += "    endloop \n  endfacet \n";
      if (buf.size() > kChunk && !flush(buf, f)) return false;
    }
    buf += "endsolid " + solid + " \n";
    // Writes what is left below the chunk size; a mesh of few faces reaches the file only here.
    return flush(buf, f);
  });
  // Tested before ok, so that a stop returns status 1 with an empty message and does not print the
  // line that failed prints.
  if (steps.stopped()) return {1, {}};
  if (!ok) return failed(file);
  return {0, {}};
}

MeshFileStatus write_binary_stl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                const std::filesystem::path& file,
                                const WriteProgress& progress) {
  const rt::Matrix nor = normals_for(tri, vertices, fnormals);
  if (!fcolors.empty() && (fcolors.rows != tri.rows || fcolors.cols < 3))
    throw rt::RuntimeError("STL file: the colours do not match the faces");
  // Keeps the face count within the 32-bit field, so the cast below loses nothing.
  if (tri.rows > 0x7FFFFFFF) throw rt::RuntimeError("STL file: too many faces");
  // The header must be exactly 80 bytes, or the count and all facets after it would shift: a
  // longer name is cut, a shorter one padded with spaces.
  std::string header = solid_name(file).substr(0, 80);
  header.resize(80, ' ');
  ProgressSteps steps(tri.rows, progress);
  const bool ok = write_file_atomically(file, [&](std::FILE* f) {
    if (!steps.start()) return false;
    std::string buf = header;
    const auto nf = static_cast<std::uint32_t>(tri.rows);
    for (int b = 0; b < 4; ++b) buf.push_back(static_cast<char>((nf >> (8 * b)) & 0xFF));
    for (std::size_t k = 0; k < tri.rows; ++k) {
      if (!steps.row(k + 1)) return false;
      // Each facet takes 50 bytes: three floats of normal, nine of corners, and the two-byte
      // attribute word.
      for (std::size_t c = 0; c < 3; ++c) put_f32(buf, nor(k, c));
      for (std::size_t j = 0; j < 3; ++j) {
        const std::size_t v = static_cast<std::size_t>(tri(k, j)) - 1;
        for (std::size_t c = 0; c < 3; ++c) put_f32(buf, vertices(v, c));
      }
      const unsigned word =
          fcolors.empty() ? 0 : stl_colour_word(fcolors(k, 0), fcolors(k, 1), fcolors(k, 2));
      // Low byte first, like the floats and the face count.
      buf.push_back(static_cast<char>(word & 0xFF));
      buf.push_back(static_cast<char>((word >> 8) & 0xFF));
      if (buf.size() > kChunk && !flush(buf, f)) return false;
    }
    return flush(buf, f);
  });
  if (steps.stopped()) return {1, {}};
  if (!ok) return failed(file);
  return {0, {}};
}

// The progress window's message names the solid being written.
ShownWrite stl_window(const std::filesystem::path& file) {
  return {"Creating STL file for solid " + solid_name(file), "STL file stopped",
          "The STL file " + file.string()};
}

}  // namespace

MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const std::filesystem::path& file) {
  return write_with_window(stl_window(file), file, [&](const WriteProgress& progress) {
    return write_ascii_stl(tri, vertices, fnormals, file, progress);
  });
}

MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const std::filesystem::path& file,
                              Nowb) {
  return write_ascii_stl(tri, vertices, fnormals, file, {});
}

MeshFileStatus mesh_createstl(const rt::Matrix& tri, const rt::Matrix& vertices,
                              const rt::Matrix& fnormals, const SaveFileDialog& dialog) {
  const auto file = ask_stl_file(dialog);
  // An empty path means the dialog was cancelled; the empty message sets this apart from a file
  // that could not be created.
  if (!file) return {1, {}};
  return mesh_createstl(tri, vertices, fnormals, *file);
}

MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const std::filesystem::path& file) {
  return write_with_window(stl_window(file), file, [&](const WriteProgress& progress) {
    return write_binary_stl(tri, vertices, fnormals, fcolors, file, progress);
  });
}

MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const std::filesystem::path& file, Nowb) {
  return write_binary_stl(tri, vertices, fnormals, fcolors, file, {});
}

MeshFileStatus mesh_createbinarystl(const rt::Matrix& tri, const rt::Matrix& vertices,
                                    const rt::Matrix& fnormals, const rt::Matrix& fcolors,
                                    const SaveFileDialog& dialog) {
  const auto file = ask_stl_file(dialog);
  if (!file) return {1, {}};
  return mesh_createbinarystl(tri, vertices, fnormals, fcolors, *file);
}

}  // namespace gn
