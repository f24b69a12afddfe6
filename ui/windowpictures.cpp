// Pictures of windows: which file and format, which picture, and the anti-aliased one.
#include "ui/windowpictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "config/parameters.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

// One set of hooks serves the whole program. Its members are tested before use, since they stay
// empty until set_picture_hooks fills them.
PictureHooks& hooks() {
  static PictureHooks h;
  return h;
}

// Value of a picture element (r, c, k) of an m x n x 3 array as 0..255.
struct PictureView {
  // Held by reference, so the picture must outlive the view.
  const rt::Value& v;
  std::size_t m, n;
  bool is_uint8;
  double at(std::size_t r, std::size_t c, std::size_t k) const {
    // Elements are stored column by column, one colour plane after another: with m = 2 and n = 3,
    // element (1, 2, 1) is at 1 + 2 * (2 + 3 * 1) = 11.
    const double x = v[r + m * (c + n * k)];
    // Other classes are taken as 0..1, and values outside that are clamped before scaling.
    return is_uint8 ? x : std::clamp(x, 0.0, 1.0) * 255.0;
  }
};

}  // namespace

// The extension is compared in lower case. An unlisted one is kept and ".png" added, so "plan.v2"
// becomes "plan.v2.png"; callers must go on with the returned name.
PictureFile picturefile(const std::string& file) {
  PictureFile p;
  p.file = file;
  const std::string ext = rt::lower(rt::fileparts(file).ext);
  if (ext == ".png") {
    p.format = "png";
  } else if (ext == ".bmp") {
    p.format = "bmp";
  } else if (ext == ".tif") {
    p.format = "tif";
    p.compression = "packbits";
  } else if (ext == ".jpg" || ext == ".jpeg") {
    p.format = "jpeg";
    p.quality = 100;
  } else {
    p.format = "png";
    p.file += ".png";
  }
  return p;
}

// Replaces the whole set: a member left empty in h makes the function that needs it throw.
void set_picture_hooks(PictureHooks h) {
  hooks() = std::move(h);
}

rt::Value getframe(hg::Handle fig) {
  if (!hooks().getframe) throw rt::RuntimeError("No picture of a window can be taken here.");
  return hooks().getframe(fig);
}

// Returns the name actually written, which may have gained an extension. A missing hook throws,
// whereas a failed write is reported with the outcome lines added and gives nullopt.
std::optional<std::string> writepicture(const rt::Value& picture, const std::string& file,
                                        const std::vector<std::string>& outcome) {
  if (!hooks().imwrite) throw rt::RuntimeError("No picture file can be written here.");
  const PictureFile target = picturefile(file);
  try {
    hooks().imwrite(picture, target);
  } catch (const std::exception& e) {
    std::vector<std::string> lines = {"Unable to save picture file " + target.file + ".", e.what()};
    lines.insert(lines.end(), outcome.begin(), outcome.end());
    picturefailure(lines);
    return std::nullopt;
  }
  return target.file;
}

// The message goes to stderr as one line, flushed before the dialog is opened.
void picturefailure(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  errordialog(rt::Value::cellstr(lines));
}

int param_checkantialiasing() {
  return 1;
}

// Each output pixel blends the four source pixels around its centre, weighted by distance. The
// test is written as !(factor > 0) so that NaN is refused too.
rt::Value reducepicture(const rt::Value& picture, double factor) {
  const rt::Dims& d = picture.dims();
  if (d.size() != 3 || d[2] != 3 || !(factor > 0))
    throw rt::RuntimeError("A true-colour picture and a positive factor are expected.");
  const std::size_t m = d[0], n = d[1];
  // Rounded to the nearest size but never below one pixel: 5 rows at factor 2 give 2.5, hence 3.
  const std::size_t mo =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(m / factor)));
  const std::size_t no =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(n / factor)));
  const PictureView in{picture, m, n, picture.class_id() == rt::ClassId::UInt8};
  // Source coordinate of an output pixel centre, clamped to the picture.
  const auto source = [factor](std::size_t i, std::size_t size) {
    // At factor 2, output pixel 0 falls at 0.5, midway between source pixels 0 and 1. With 5
    // source rows, output row 2 would fall at 4.5 and is clamped to 4.
    const double x = (static_cast<double>(i) + 0.5) * factor - 0.5;
    return std::clamp(x, 0.0, static_cast<double>(size - 1));
  };
  std::vector<std::uint8_t> out(mo * no * 3);
  for (std::size_t c = 0; c < no; ++c) {
    const double x = source(c, n);
    // On the last column c1 equals c0, which keeps the read inside the picture; the rows do the
    // same.
    const std::size_t c0 = static_cast<std::size_t>(x), c1 = std::min(c0 + 1, n - 1);
    const double fx = x - static_cast<double>(c0);
    for (std::size_t r = 0; r < mo; ++r) {
      const double y = source(r, m);
      const std::size_t r0 = static_cast<std::size_t>(y), r1 = std::min(r0 + 1, m - 1);
      const double fy = y - static_cast<double>(r0);
      for (std::size_t k = 0; k < 3; ++k) {
        const double top = in.at(r0, c0, k) * (1 - fx) + in.at(r0, c1, k) * fx;
        const double bottom = in.at(r1, c0, k) * (1 - fx) + in.at(r1, c1, k) * fx;
        out[r + mo * (c + no * k)] = static_cast<std::uint8_t>(
            std::lround(std::clamp(top * (1 - fy) + bottom * fy, 0.0, 255.0)));
      }
    }
  }
  return rt::Value::typed(rt::ClassId::UInt8, {mo, no, 3}, out);
}

// The same factor goes to the drawing and the reduction, so a picture drawn that many times larger
// comes back to its original size.
rt::Value antialiasing(hg::Handle hfig, double factor) {
  if (param_checkantialiasing() == 0) return getframe(hfig);
  if (!hooks().render) throw rt::RuntimeError("No picture of a window can be drawn here.");
  return reducepicture(hooks().render(hfig, factor), factor);
}

void gnomaraprint() {
  gnomaraprint(hg::gcf());
}

void gnomaraprint(hg::Handle hfig, const std::string& file_in) {
  std::string file = file_in;
  std::string reper;
  {
    // Starting folder for the file chooser, unless a remembered one replaces it below.
    const rt::Value app = getparameters("ApplicationPath");
    if (app.is_char()) reper = app.str();
  }
  // hhel is the window that holds the remembered folder: the one named by handleGnomara, or hfig
  // itself when that entry is absent or empty.
  hg::Handle hhel = hfig;
  if (hg::get_string(hfig, "Tag") != "Gnomara" && hg::isappdata(hfig, "handleGnomara")) {
    const rt::Value h = hg::getappdata(hfig, "handleGnomara");
    hhel = h.isempty() ? hfig : h.scalar();
  }
  // The stored handle may belong to a window already deleted, so it is tested before its data is
  // touched.
  const bool main_known = hg::ishandle(hhel);
  if (main_known && hg::isappdata(hfig, "Directory")) {
    const rt::Value dir = hg::getappdata(hhel, "Directory");
    if (dir.is_char()) reper = dir.str();
  }
  if (file.empty()) {
    const FileChoice c =
        uiputfile(rt::Value("*.png;*.jpg;*.jpeg;*.bmp;*.tif"), "Print window", reper);
    // Cancelling ends the call before anything is remembered or written.
    if (c.cancelled()) return;
    file = (std::filesystem::path(c.folder.str()) / c.name.str()).string();
    if (main_known) hg::setappdata(hhel, "Directory", c.folder);
  }
  hg::drawnow();
  hg::pause(0.3);
  // A window made without the key (a copy of an older record) prints as shown.
  const rt::Value aa = hg::getappdata(hfig, "AntiAliasing");
  // A missing, empty or non-numeric value counts as 0. Only factors above 1 use the anti-aliased
  // path, so 1 gives the plain frame.
  const double iaa = aa.is_numeric() && !aa.isempty() ? aa.scalar() : 0;
  const rt::Value M = iaa > 1 ? antialiasing(hfig, iaa) : getframe(hfig);
  // The result can be ignored because writepicture reports a failed write itself.
  writepicture(M, file);
}

}  // namespace gn
