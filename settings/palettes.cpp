/*
 * Runs a small dialog that shows two rows of 12 colours and edits them as n x 3 matrices held by
 * the main window. Opening it builds the buttons and menus, stores the main window's handle in the
 * dialog, then paints the buttons from the two matrices. Later events come through one callback
 * string and are told apart by the tag of the object that fired. An accepted change is written to
 * the main window first and the buttons are repainted from there, so the main window's matrices
 * stay the reference.
 */
#include "settings/palettes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <system_error>

#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colortables.hpp"
#include "colormaps/colourdialog.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/readfile.hpp"
#include "settings/settingsservices.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Width and height of the dialog. The 12 buttons run from 10 to 10 + 19 * 11 + 16 = 235, inside
// frames that end at 2 + 241 = 243.
constexpr double kW = 245, kH = 83;
// The largest text file of RGB values imported, far above any palette: a table of a million
// colours written as 0-255 integers takes 12 MB, 65,536 colours at full precision 4 MB. A
// larger file is refused from its size before it is opened (it would be held whole).
constexpr std::uint64_t kLargestPaletteFile = std::uint64_t(16) << 20;
// Shared by the buttons and the menu entries; setEC looks at the object that fired to know what to
// do.
constexpr const char* kSet = "gnomara('setEC')";
// Each name is both label and tag of a menu entry, and setEC looks the tag up here. A name added
// must also be one that standard() can resolve, or choosing it changes nothing.
const char* const kStandard[] = {"init",   "jet",    "hsv",    "hot",    "pink", "spring",
                                 "summer", "autumn", "winter", "copper", "cool", "gray"};

// The figure whose callback is running, or the current figure when there is none.
hg::Handle dialogof() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : hg::gcf();
}

// The buttons bearing `tag`, left to right (the order they were made).
std::vector<hg::Handle> row(hg::Handle dlg, const char* tag) {
  // The handles come newest first, hence the reversal: position k must match row k of a palette,
  // both to paint a button and to find which one was clicked.
  std::vector<hg::Handle> out = hg::handles_of(hg::guihandles(dlg).field(tag));
  std::reverse(out.begin(), out.end());
  return out;
}

// Repaints both rows from the main window. A button without a matching palette row keeps its
// colour, as does a whole row of buttons when the matrix has not 3 columns.
void UpdateButtonsEC(hg::Handle dlg) {
  const hg::Handle main = getappdata1(dlg, "gnomara").scalar();
  for (const char* key : {"ColorMapColors", "WindowsColors"}) {
    const rt::Matrix p = rt::Matrix::from_value(getappdata1(main, key));
    const std::vector<hg::Handle> buttons =
        row(dlg, std::string(key) == "ColorMapColors" ? "Ccolor" : "Wcolor");
    for (std::size_t k = 0; k < buttons.size() && k < p.rows && p.cols == 3; ++k)
      hg::set(buttons[k], "BackgroundColor", rt::Value::row({p(k, 0), p(k, 1), p(k, 2)}));
  }
}

// Row r takes row rows - 1 - r: of 12 rows, row 0 takes row 11 and row 11 takes row 0.
rt::Matrix reversed(const rt::Matrix& m) {
  rt::Matrix out(m.rows, m.cols);
  for (std::size_t r = 0; r < m.rows; ++r)
    for (std::size_t c = 0; c < m.cols; ++c) out(r, c) = m(m.rows - 1 - r, c);
  return out;
}

// The palette a standard entry names.
rt::Matrix standard(const std::string& name) {
  if (name == "init") return initialpalette();
  if (name == "hsv") return reversed(hg::hsv(12));
  // A name without a map gives an empty matrix, which setEC does not store.
  return hg::colormap_by_name(name, 12).value_or(rt::Matrix());
}

std::string directoryof(hg::Handle main) {
  // Anything but text counts as no folder.
  const rt::Value d = hg::getappdata(main, "Directory");
  return d.is_string() ? d.str() : std::string();
}

// The palette of a text file of RGB values; nothing when it cannot be read.
rt::Matrix importpalette(hg::Handle main) {
  const FileChoice c = uigetfile(rt::Value(rt::fullfile(directoryof(main), "*.txt")),
                                 "Select text file with RGB values");
  if (c.cancelled()) return {};
  rt::sys::FileInput in(rt::fullfile(c.folder.str(), c.name.str()), kLargestPaletteFile);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  // Fewer than two colours also give an empty matrix, so setEC treats such a text like a cancelled
  // choice.
  return palette12(readrgbtext(text.str()));
}

void setEC() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle dlg = dialogof();
  if (!hg::ishandle(obj) || !hg::ishandle(dlg)) return;
  // When the dialog itself fired, the event is read as a key press: Escape (27) closes it, other
  // keys do nothing, and the tags below are not looked at.
  if (obj == dlg) {
    const std::string ch = hg::get(dlg, "CurrentCharacter").str();
    if (!ch.empty() && ch[0] == 27) hg::delete_object(dlg);
    return;
  }
  const hg::Handle main = getappdata1(dlg, "gnomara").scalar();
  if (hg::type_of(obj) == "uicontrol") releasefocusuicontrol(obj);
  const std::string tag = hg::get_string(obj, "Tag");
  const rt::Matrix user = rt::Matrix::from_value(getappdata1(main, "ColorMapColors"));
  // Stays empty on the Windows colour path, so that the test at the end leaves the user palette
  // alone there.
  rt::Matrix next;
  if (tag == "CC") {
    // Spread to 12 colours when the dialog was opened. An entry whose map had an unusable shape
    // holds an empty matrix and changes nothing.
    next = rt::Matrix::from_value(hg::get(obj, "UserData"));
  } else if (tag == "flip") {
    next = reversed(user);
  } else if (std::find(std::begin(kStandard), std::end(kStandard), tag) != std::end(kStandard)) {
    next = standard(tag);
  } else if (tag == "Wcolor") {
    const std::vector<hg::Handle> buttons = row(dlg, "Wcolor");
    const auto it = std::find(buttons.begin(), buttons.end(), obj);
    rt::Matrix w = rt::Matrix::from_value(getappdata1(main, "WindowsColors"));
    // The place of the button is the row to change: the fifth button edits row 4. A button with no
    // row behind it is dropped before the chooser opens.
    const std::size_t k = static_cast<std::size_t>(it - buttons.begin());
    if (it == buttons.end() || k >= w.rows || w.cols != 3) return;
    const rt::Value chosen = hg::uisetcolor(hg::get(obj, "BackgroundColor"), "Select color");
    // Any answer but three numbers leaves the colours as they were.
    if (!chosen.is_numeric() || chosen.numel() != 3) return;
    for (std::size_t j = 0; j < 3; ++j) w(k, j) = chosen[j];
    // The whole matrix is written back with only row k replaced; setmainkey marks the model
    // modified only if that colour really differs.
    setmainkey(main, "WindowsColors", w.to_value());
  } else if (tag == "import") {
    next = importpalette(main);
    if (next.empty()) return;
  } else {
    return;
  }
  // A palette is always 12 colours: anything else leaves it as it is.
  if (!next.empty() && next.rows == 12 && next.cols == 3)
    setmainkey(main, "ColorMapColors", next.to_value());
  // A chooser may have been open in between, so the dialog is tested again before its buttons are
  // touched.
  if (hg::ishandle(dlg)) UpdateButtonsEC(dlg);
}

void initEC() {
  // Read before the dialog is made, since a new figure can become the current one.
  const hg::Handle main = hg::gcf();
  const std::array<double, 3> c = param_windowsbackgroundcolor();
  const hg::Handle dlg = colourdialog("Colors", "EditColors", kW, kH, kSet, "cancel");
  hg::set(dlg, "CloseRequestFcn", "gnomara('endEC')");
  // The labels are a little darker than the background: a channel of 0.8 becomes 0.7.
  const rt::Value labelcolour = rt::Value::row({c[0] - 0.1, c[1] - 0.1, c[2] - 0.1});
  hg::uicontrol(dlg, {{"Style", "frame"}, {"Position", rt::Value::row({2, 33, 241, 48})}});
  // These buttons have no callback and only show the user palette, unlike the Windows colour
  // buttons below.
  for (int k = 0; k < 12; ++k)
    hg::uicontrol(dlg, {{"Style", "pushbutton"},
                        {"Tag", "Ccolor"},
                        {"Position", rt::Value::row({10.0 + 19 * k, 59, 16, 16})},
                        {"BackgroundColor", "w"},
                        {"TooltipString", "Colormap color"}});
  // Starts disabled and is enabled below only when the database holds at least one map.
  const hg::Handle load =
      hg::uicontrol(dlg, {{"Style", "text"},
                          {"Tag", "ccolormap"},
                          {"String", "Load"},
                          {"HorizontalAlignment", "center"},
                          {"Enable", "off"},
                          {"BackgroundColor", labelcolour},
                          {"Position", rt::Value::row({10, 38, 54, 16})},
                          {"TooltipString", "Load a colormap database (right-clic for menu)"}});
  const hg::Handle stdlabel =
      hg::uicontrol(dlg, {{"Style", "text"},
                          {"Tag", "standard"},
                          {"String", "Standard"},
                          {"HorizontalAlignment", "center"},
                          {"BackgroundColor", labelcolour},
                          {"Position", rt::Value::row({67, 38, 54, 16})},
                          {"TooltipString", "Standard colormaps (right-clic for menu)"}});
  hg::uicontrol(dlg, {{"Style", "pushbutton"},
                      {"Tag", "import"},
                      {"String", "Import"},
                      {"HorizontalAlignment", "center"},
                      {"Position", rt::Value::row({124, 37, 54, 18})},
                      {"TooltipString", "Import a colormap from a text file with RGB values"},
                      {"Callback", kSet}});
  hg::uicontrol(dlg, {{"Style", "pushbutton"},
                      {"Tag", "flip"},
                      {"String", "Flip"},
                      {"HorizontalAlignment", "center"},
                      {"Position", rt::Value::row({181, 37, 54, 18})},
                      {"TooltipString", "Flip colormap"},
                      {"Callback", kSet}});
  hg::uicontrol(dlg, {{"Style", "frame"}, {"Position", rt::Value::row({2, 3, 241, 28})}});
  for (int k = 0; k < 12; ++k)
    hg::uicontrol(dlg, {{"Style", "pushbutton"},
                        {"Tag", "Wcolor"},
                        {"Position", rt::Value::row({10.0 + 19 * k, 9, 16, 16})},
                        {"BackgroundColor", "w"},
                        {"TooltipString", "Windows color"},
                        {"Callback", kSet}});

  const rt::Value maps = loadcolormaps();
  if (maps.is_struct() && !maps.field_names().empty()) {
    hg::set(load, "Enable", "on");
    const hg::Handle menu = hg::uicontextmenu(dlg);
    for (const std::string& name : maps.field_names()) {
      const rt::Value field = maps.field(name);
      // A field that is not numeric becomes an empty matrix, so its entry is still listed but
      // carries no palette.
      const rt::Matrix keys = field.is_numeric() ? rt::Matrix::from_value(field) : rt::Matrix();
      // Key colours are the columns of a 3 x n map; any other shape gives no palette.
      rt::Matrix rows(keys.rows == 3 ? keys.cols : 0, 3);
      // Turns columns into rows: a 3 x 5 map becomes 5 x 3, the layout palette12 takes.
      for (std::size_t i = 0; i < rows.rows; ++i)
        for (std::size_t j = 0; j < 3; ++j) rows(i, j) = keys(j, i);
      hg::uimenu(menu, {{"Label", name},
                        {"Tag", "CC"},
                        {"UserData", palette12(rows).to_value()},
                        {"Callback", kSet}});
    }
    hg::set(load, "UIContextMenu", menu);
  }
  const hg::Handle stdmenu = hg::uicontextmenu(dlg);
  for (const char* name : kStandard)
    hg::uimenu(stdmenu, {{"Label", name}, {"Tag", name}, {"Callback", kSet}});
  hg::set(stdlabel, "UIContextMenu", stdmenu);

  // Must come before UpdateButtonsEC, which finds the main window through this key.
  hg::setappdata(dlg, "gnomara", rt::Value(main));
  UpdateButtonsEC(dlg);
  seticonfile(dlg, "selectcolor.ico");
  hg::movegui(dlg, "northwest");
  // Shown last, once its colours, icon and place are set.
  hg::set(dlg, "Visible", "on");
}

}  // namespace

rt::Matrix palette12(const rt::Matrix& keys) {
  if (keys.rows < 2 || keys.cols != 3) return {};
  // Returned without interpolation, so a finished palette keeps its exact values.
  if (keys.rows == 12) return keys;
  return colormapinterpolation(keys, 12);
}

rt::Matrix readrgbtext(const std::string& text) {
  std::vector<double> v;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p == end) break;
    // Read in the C locale whatever the program's locale: a decimal point, never a comma.
    double x = 0;
    const std::from_chars_result r = std::from_chars(p, end, x);
    // Stops at text that is no number, at a number too large for a double, and at inf or nan,
    // which from_chars accepts. A comma ends the reading too: "1,2" yields only 1.
    if (r.ec != std::errc() || !std::isfinite(x)) break;
    v.push_back(x);
    p = r.ptr;
  }
  while (v.size() % 3) v.push_back(0);
  // One value above 1 rescales the whole text: "-10 300 128" becomes about -0.04, 1.18 and 0.502,
  // then 0, 1 and 0.502 once clamped. With nothing above 1, the values are taken as they stand.
  const bool bytes = std::any_of(v.begin(), v.end(), [](double x) { return x > 1; });
  rt::Matrix m(v.size() / 3, 3);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double x = bytes ? v[i] / 255 : v[i];
    // i / 3 is the colour and i % 3 the channel: value 5 goes to row 1, column 2.
    m(i / 3, i % 3) = std::clamp(x, 0.0, 1.0);
  }
  return m;
}

rt::Matrix initialpalette() {
  // The indices count from 0. Leaving out the four darkest rows of the ramp keeps 12, the only
  // size setEC stores.
  return hg::copper(16).rows_of({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

void editcolors(const std::string& action) {
  if (action.empty())
    initEC();
  else if (action == "set")
    setEC();
  else if (action == "end") {
    const hg::Handle dlg = dialogof();
    if (hg::ishandle(dlg)) hg::delete_object(dlg);
  }
}

}  // namespace gn
