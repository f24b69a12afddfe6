// Pictures of windows and picture files: getframe (a figure's own pixels), print (the figure
// drawn again at a resolution, written to a file) and imwrite (files are read through the
// toolkit services, platform/graphics/toolkit.hpp). TIFF files are written
// through libtiff, which can compress them with PackBits; the other formats through Qt.
#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

class QImage;
class QWidget;

namespace hgqt {

// The picture of a figure as drawn: uint8, rows x columns x 3. Raises rt::RuntimeError when
// the figure has no window.
rt::Value getframe(hg::Handle fig);

// The figure drawn again at `factor` times its window's size (the axes at that resolution, not
// enlarged): uint8 rows x columns x 3. Raises rt::RuntimeError when the figure has no window.
rt::Value render_figure(hg::Handle fig, double factor);

// Prints a figure to a picture file: `device` "-dpng", "-dbmp", "-dtiff" (PackBits) or
// "-djpeg" (quality 100, or "-djpegNN"); the picture has dpi / ScreenPixelsPerInch times
// the window's size. Raises rt::RuntimeError for an unknown device or a failed write (see
// imwrite).
void print_figure(hg::Handle fig, const std::string& file, std::string_view device, double dpi);

struct ImageWriteOptions {
  std::string compression = "none";  // TIFF: "packbits" or "none"
  int quality = 75;                  // JPEG, 0..100
};
// Writes a picture (m x n x 3 true colour, double 0..1 or uint8; or m x n grey) as "png",
// "bmp", "tif"/"tiff" or "jpg"/"jpeg". Raises rt::RuntimeError on failure; a file that cannot
// be written keeps its old content, and the error says "cannot write <file>: <the system's
// reason>" ("Permission denied", "No space left on device", ...).
void imwrite(const rt::Value& picture, const std::string& file, std::string_view format,
             const ImageWriteOptions& options = {});

// --- for the Qt layer ---
// The drawing area of a figure (the session's, else its axes views' parent); nullptr when none.
QWidget* figure_area(hg::Handle fig);
// A widget and its children drawn into a picture at `scale` times their size; the axes views
// are drawn again at that scale, not enlarged.
QImage render_area(QWidget* area, double scale);
rt::Value picture_value(const QImage& image);
// Writes an RGB picture as TIFF with the given libtiff compression; false on failure.
bool write_tiff(const QImage& image, const std::string& file, bool packbits);

}  // namespace hgqt
