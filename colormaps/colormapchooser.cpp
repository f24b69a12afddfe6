/*
 * Shows the colour maps of the library as a column of picture buttons and puts the clicked one on
 * a target window. Each button carries its full map in its application data, and the figure holds
 * the target and the button handles. A click returns through the callback string and the
 * dispatcher to setSCM, which marks the button and hands its map to apply; how the map gets there
 * depends on the target's Tag. The opening call blocks until the chooser is closed, and several
 * maps can be tried in the meantime.
 */
#include "colormaps/colormapchooser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colortables.hpp"
#include "colormaps/colourdialog.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Button width, button height and gap in pixels. A button is 256 wide, so a map expanded to 256
// colours takes one pixel per colour.
constexpr double kLc = 256, kHc = 16, kEspa = 2;
constexpr const char* kCallback = "selectcmap('set')";

// The button picture: kHc rows, column j the map's colour j, low end on the left.
rt::Value face_of(const rt::Matrix& map) {
  const std::size_t rows = static_cast<std::size_t>(kHc), cols = map.rows;
  std::vector<double> v(rows * cols * 3);
  // Fills the array in column-major order, rows fastest and the colour channel slowest: with 16
  // rows, row 1 of column 2 in channel 0 is element 1 + 16 * 2 = 33.
  for (std::size_t ch = 0; ch < 3; ++ch)
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r < rows; ++r) v[r + rows * (c + cols * ch)] = map(c, ch);
  return rt::Value::array({rows, cols, 3}, v);
}

rt::Matrix transposed(const rt::Matrix& m) {
  rt::Matrix t(m.cols, m.rows);
  for (std::size_t r = 0; r < m.rows; ++r)
    for (std::size_t c = 0; c < m.cols; ++c) t(c, r) = m(r, c);
  return t;
}

// Where the chooser opens: left of the window asked from, its top level with that window's
// top and toolbars.
void place(hg::Handle fig, hg::Handle from, double Lfig, double Hfig) {
  const hg::Rect pos = hg::pixel_position(from);
  double toolbars = 0;
  for (const hg::Handle c : hg::allchild(from))
    if (hg::type_of(c) == "uitoolbar") ++toolbars;
  // A window at (700, 300) of 400 by 300 with one toolbar and a chooser of 260 by 182 gives x =
  // 433 and y = 450, so the chooser's top is at 632.
  hg::set(
      fig, "Position",
      rt::Value::row({pos[0] - 7 - Lfig, pos[1] + pos[3] - Hfig + 1 + 31 * toolbars, Lfig, Hfig}));
  hg::movegui(fig, "onscreen");
}

void apply(hg::Handle target, const rt::Value& map) {
  const std::string tag = hg::get_string(target, "Tag");
  // Stored for every kind of window, before the branches; the dispatcher calls for the list
  // windows pass no map along.
  hg::setappdata(target, "ColorMap", map);
  // The list and import windows recolour their objects through their own dispatchers.
  if (tag == "STL") {
    hg::set(target, "Colormap", map);
    hg::setappdata(hg::kRoot, "temp", map);
    if (hg::has_dispatcher("stl")) hg::call("stl", {rt::Value("load_colormap"), rt::Value(target)});
  } else if (tag == "VisuMulti") {
    if (hg::has_dispatcher("visumulti")) hg::call("visumulti", {rt::Value("cmap")});
  } else if (tag == "ListSelection") {
    if (hg::has_dispatcher("listselection")) hg::call("listselection", {rt::Value("cmap")});
  } else {
    hg::set(target, "Colormap", map);
    // NaN means the window has no bar, and none is made here. With a bar, its redraw comes last
    // because it may replace the colormap just set by one with fewer colours.
    if (!std::isnan(colorbarframe(target))) gnomaracolorbar(target);
    if (tag == "Gnomara") hg::setappdata(target, "SaveStatus", rt::Value(0.0));
  }
}

void setSCM() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(obj) || !hg::ishandle(fig)) return;
  // Keys arrive with the figure as the calling object: Esc closes it, the others are ignored.
  if (obj == fig) {
    if (hg::get(fig, "CurrentCharacter").str() == "\x1b") hg::delete_object(fig);
    return;
  }
  const hg::Handle target = getappdata1(fig, "gnomara").scalar();
  const rt::Value handles = getappdata1(fig, "handles");
  // Hiding and showing a button is a usual way to take the keyboard focus off it, so that keys
  // reach the figure again.
  hg::set(obj, "Visible", "off");
  hg::set(obj, "Visible", "on");
  if (hg::get_string(obj, "Tag") != "cmap") return;
  // All buttons are reset before the clicked one is marked, so no more than one stays bold.
  for (const hg::Handle b : hg::handles_of(getfield1(handles, "cmap")))
    hg::set(b, {{"FontWeight", "normal"}, {"ForegroundColor", "k"}});
  hg::set(obj, {{"FontWeight", "bold"}, {"ForegroundColor", "w"}});
  apply(target, getappdata1(obj, "cmap"));
}

}  // namespace

void register_selectcmap() {
  if (!hg::has_dispatcher("selectcmap"))
    hg::register_dispatcher("selectcmap", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.empty())
        selectcmap();
      else if (args[0].is_char())
        selectcmap(args[0].str());
      else if (hg::ishandle(args[0]))
        selectcmap(args[0].scalar());
      return {};
    });
}

void selectcmap(hg::Handle h) {
  register_selectcmap();
  const rt::Value library = loadcolormaps();
  // Ends before any window is made. A library that is a structure without fields is a different
  // case: it gets past this line and opens a chooser without buttons.
  if (library.isempty()) return;
  std::vector<std::string> names =
      library.is_struct() ? library.field_names() : std::vector<std::string>{};
  std::sort(names.begin(), names.end());  // character codes: upper case first
  const std::size_t nbc = names.size();
  if (nbc == 1) {
    rt::fprintf(stdout, "Only one color map available.\n");
    std::fflush(stdout);
    return;
  }
  const double Lfig = kLc + 2 * kEspa;
  // One gap more than there are buttons: 10 maps need 10 * 16 + 11 * 2 = 182, no maps just 2.
  const double Hfig = static_cast<double>(nbc) * kHc + static_cast<double>(nbc + 1) * kEspa;
  const hg::Handle fig =
      colourdialog("Select color map", "SelectColorMap", Lfig, Hfig, kCallback, "cancel");
  for (std::size_t i = 0; i < nbc; ++i) {
    // Counts down from the top: with 10 maps the first button sits at 182 - 18 = 164 and the last
    // at 2.
    const double y = Hfig - static_cast<double>(i + 1) * (kHc + kEspa);
    // The library keeps one key colour per column, while the expansion wants one per row, hence
    // the transposing.
    const rt::Matrix map =
        continuouscolormap(transposed(rt::Matrix::from_value(library.field(names[i]))));
    const hg::Handle b = hg::uicontrol(fig, {{"Style", "pushbutton"},
                                             {"Units", "pixels"},
                                             {"Position", rt::Value::row({kEspa, y, kLc, kHc})},
                                             {"Tag", "cmap"},
                                             {"String", names[i]},
                                             {"HorizontalAlignment", "center"},
                                             {"ForegroundColor", "k"},
                                             {"CData", face_of(map)},
                                             {"Callback", kCallback}});
    hg::setappdata(b, "cmap", map.to_value());
  }
  rt::Value handles = hg::guihandles(fig);
  // Buttons share one tag and so one field of handles. Without buttons the field is missing and is
  // added empty, so that it can be looked up in any case.
  if (!handles.has_field("cmap")) handles.set_field("cmap", rt::Value());
  hg::setappdata(fig, "handles", handles);
  hg::setappdata(fig, "gnomara", rt::Value(h));
  seticonfile(fig, "colorbar.ico");
  // The window whose callback is running may differ from the target. It decides the place, and h
  // steps in when no callback is running.
  const hg::Handle from = hg::gcbf();
  place(fig, hg::ishandle(from) ? from : h, Lfig, Hfig);
  hg::set(fig, "Visible", "on");
  hg::waitfor(fig);
}

void selectcmap() {
  const hg::Handle from = hg::gcbf();
  if (hg::ishandle(from)) selectcmap(from);
}

void selectcmap(const std::string& action) {
  register_selectcmap();
  if (action == "set") setSCM();
}

}  // namespace gn
