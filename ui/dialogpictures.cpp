/*
 * Loads a named indexed picture with its colour map and shows it in a hidden-frame axes of a
 * dialog window. Reading and checking finish before the axes is made, so a failure leaves the
 * window untouched. The map is then adapted to the window's background and installed on the window
 * itself.
 */
#include "ui/dialogpictures.hpp"

#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"

namespace gn {

namespace {

struct Picture {
  rt::Value data, map;
};

// Picture `name` of the installed file, when it can be read and drawn: indices in a matrix,
// a colour map of at least 256 colours of 3 components.
std::optional<Picture> readpicture(const std::string& name) {
  rt::Value vars;
  try {
    vars = rt::matfile::load(rt::fullfile(getpathtext("IconDir"), "dialogicons.mat"));
  } catch (const rt::matfile::Error&) {
    return std::nullopt;
  }
  const std::string data = name + "IconData", map = name + "IconMap";
  if (!vars.is_struct() || !vars.has_field(data) || !vars.has_field(map)) return std::nullopt;
  Picture p{vars.field(data), vars.field(map)};
  // The 256 row minimum matters later: showdialogpicture overwrites row 256 of the map in all
  // three columns.
  if (!p.data.is_numeric() || p.data.isempty() || p.data.dims().size() != 2 ||
      !p.map.is_numeric() || p.map.dims().size() != 2 || p.map.rows() < 256 || p.map.cols() != 3)
    return std::nullopt;
  return p;
}

}  // namespace

std::optional<hg::Handle> showdialogpicture(hg::Handle fig, const std::string& name,
                                            const rt::Value& position, const std::string& tag) {
  const std::optional<Picture> p = readpicture(name);
  if (!p) return std::nullopt;
  const double w = static_cast<double>(p->data.cols()), h = static_cast<double>(p->data.rows());
  // Pixel centres lie at 1..w and 1..h, so limits half a unit further out show the edge pixels
  // whole: 0.5 to 4.5 for four columns. The reversed y axis puts the first row on top.
  const hg::Handle ax = hg::axes(fig, {{"Units", "points"},
                                       {"Position", position},
                                       {"NextPlot", "replace"},
                                       {"Visible", "off"},
                                       {"YDir", "reverse"},
                                       {"XLim", rt::Value::row({0.5, w + 0.5})},
                                       {"YLim", rt::Value::row({0.5, h + 0.5})},
                                       {"Tag", tag}});
  hg::set(fig, "NextPlot", "add");
  rt::Value map = p->map;
  const rt::Value colour = hg::get(fig, "Color");
  // Row 256 has offset 255 in each column; with 256 rows these are elements 255, 511 and 767.
  // Pixels with index 256 then blend into the window.
  for (std::size_t c = 0; c < 3; ++c) map.set(255 + c * map.rows(), colour[c]);
  hg::image(ax, {{"CData", p->data},
                 {"CDataMapping", "direct"},
                 {"XData", rt::Value::row({1, w})},
                 {"YData", rt::Value::row({1, h})}});
  hg::set(fig, "Colormap", map);
  return ax;
}

}  // namespace gn
