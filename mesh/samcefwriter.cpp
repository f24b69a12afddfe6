/*
 * Writes a triangle mesh as a Samcef bank text file, with or without a progress window. The three
 * public forms end in one writer: the dialog form obtains a path and calls the windowed form,
 * which wraps the writer and passes it a progress callback. Text gathers in a buffer that is
 * written out in large pieces, and a failure or a stop leaves the writing callback by returning
 * false.
 */
#include "mesh/samcefwriter.hpp"

#include <cmath>
#include <string>

#include "mesh/writerprogresswindow.hpp"
#include "platform/runtime/errors.hpp"

namespace gn {

namespace {

// Nodes, then elements: progress counts the lines of both tables.
MeshFileStatus write_samcef(const rt::Matrix& tri, const rt::Matrix& vertices,
                            const std::filesystem::path& file, const WriteProgress& progress) {
  // Checked before the file is touched, since three columns are read from each row. An empty table
  // passes whatever its width.
  if (vertices.rows > 0 && vertices.cols < 3)
    throw rt::RuntimeError("Samcef bank: the vertices need three coordinates");
  ProgressSteps steps(vertices.rows + tri.rows, progress);
  const bool ok = write_file_atomically(file, [&](std::FILE* f) {
    if (!steps.start()) return false;
    std::string buf = ".NOEUDS\r\n";
    // Reports a short write as failure and empties the buffer either way, so the text can go on
    // growing from nothing.
    auto flush = [&] {
      const bool w = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
      buf.clear();
      return w;
    };
    for (std::size_t k = 0; k < vertices.rows; ++k) {
      if (!steps.row(k + 1)) return false;
      buf += "I ";
      append_number(buf, "%.0f", 0, double(k + 1));
      buf += " X ";
      append_number(buf, "%15.6e", 15, vertices(k, 0));
      buf += ' ';
      append_number(buf, "%15.6e", 15, vertices(k, 1));
      buf += ' ';
      append_number(buf, "%15.6f", 15, vertices(k, 2));
      buf += " AT 1\r\n";
      // Writing out past 1 MiB keeps memory bounded on large meshes without a file call for every
      // line.
      if (buf.size() > (1u << 20) && !flush()) return false;
    }
    buf += ".MAILLES\r\n";
    for (std::size_t k = 0; k < tri.rows; ++k) {
      // Element lines continue the count after the vertices: with 4 vertices, the first element is
      // step 5.
      if (!steps.row(vertices.rows + k + 1)) return false;
      buf += "I ";
      append_number(buf, "%.0f", 0, double(k + 1));
      buf += " AT 1 0 N";
      for (std::size_t c = 0; c < 3 && c < tri.cols; ++c) {
        buf += ' ';
        // %i of a whole number prints it as an integer; anything else as %e (the platform's rule)
        const double n = tri(k, c);
        // A node number 3 prints as "3", while 2.5 prints as "2.500000e+00". NaN fails the
        // comparison and also takes the exponent form.
        append_number(buf, n == std::floor(n) && std::fabs(n) < 1e15 ? "%.0f" : "%e", 0, n);
      }
      buf += "\r\n";
      if (buf.size() > (1u << 20) && !flush()) return false;
    }
    buf += "RETURN\r\n";
    return flush();
  });
  // Must come before the test of ok: a stop also makes the callback return false, and would
  // otherwise be reported as a file that cannot be opened.
  if (steps.stopped()) return {1, {}};
  if (!ok) {
    MeshFileStatus s{1, "Unable to open file " + file.string() + "."};
    std::printf("%s\n", s.message.c_str());
    return s;
  }
  return {0, {}};
}

}  // namespace

MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const std::filesystem::path& file) {
  const ShownWrite shown{"Creating Samcef bank file " + file.filename().string(),
                         "Samcef bank file stopped", "The Samcef bank file " + file.string()};
  return write_with_window(shown, file, [&](const WriteProgress& progress) {
    return write_samcef(tri, vertices, file, progress);
  });
}

MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const std::filesystem::path& file, Nowb) {
  // The empty progress callback stands in for the window.
  return write_samcef(tri, vertices, file, {});
}

MeshFileStatus mesh_writesamcefbanquetri3d(const rt::Matrix& tri, const rt::Matrix& vertices,
                                           const SaveFileDialog& dialog) {
  const auto file = dialog("*.dat;*.samcef", "Select Samcef bank file");
  // A cancelled dialog returns status 1 with an empty message, which tells it apart from a failed
  // write.
  if (!file) return {1, {}};
  return mesh_writesamcefbanquetri3d(tri, vertices, *file);
}

}  // namespace gn
