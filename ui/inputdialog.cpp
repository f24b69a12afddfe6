/*
 * Builds an input window from prompts and default texts, waits until it is answered and returns
 * the typed texts. Arguments are first brought into one form, then heights are added up in points,
 * controls are created, and the window is shown and moved into place. The callbacks and the
 * waiting function meet in the figure's UserData: a callback stores "OK" or "Cancel" there and
 * ends the wait, and the function then reads it. The place of the last dialog is kept in the
 * root's application data, so it outlasts each call.
 */
#include "ui/inputdialog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/anykey.hpp"
#include "ui/icons.hpp"
#include "ui/textwrap.hpp"

namespace gn {

namespace {

// Points.
constexpr double kOff = 5, kButtonW = 50, kButtonH = 20, kTextW = 300 - 2 * kOff;
// Wrapping width of a prompt, in characters, when its field gives no width of its own.
constexpr std::size_t kColumns = 80;
// Room for two buttons with a gap on each side: 2 * (50 + 5) + 5 = 115 points.
constexpr double kMinWidth = 175, kMinButtons = 2 * (kButtonW + kOff) + kOff;
constexpr const char* kCallingKey = "InputDialogCallingFigureHandle";
constexpr const char* kPlaceKey = "InputDialogPointerLocation";

// One edit box: its height in text lines and, when given, its width. Without a width the box takes
// kTextW.
struct Field {
  double lines = 1;
  std::optional<double> width;  // characters
};

struct Options {
  std::string interpreter = "none";
  std::string style = "modal";
  std::string resize = "off";
};

// A value that is neither a cell nor text still gives one prompt, an empty one, so the dialog
// keeps one field.
std::vector<std::string> prompts_of(const rt::Value& p) {
  if (p.is_cell()) return p.cellstr_items();
  return {p.is_char() ? p.str() : std::string()};
}

// The result has at least one element: "" gives one empty line, and "a\n" gives "a" followed by an
// empty line.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (std::size_t j; (j = s.find('\n', i)) != std::string::npos; i = j + 1)
    out.push_back(s.substr(i, j - i));
  out.push_back(s.substr(i));
  return out;
}

// The order of the shape tests decides the ambiguous case. With two prompts, the row [2 3] is read
// as 2 lines and width 3 for both, not as 2 and 3 lines; a column of two numbers gives line
// counts. A single number applies to every field, and text only prints a warning and leaves the
// defaults of one line and no width.
std::vector<Field> fields_of(const rt::Value& NumLines, std::size_t n) {
  if (NumLines.is_char()) {
    std::fprintf(stderr,
                 "Warning: Please see the INPUTDLG help for correct input syntax.\n"
                 "         OKCallback no longer supported.\n");
    return std::vector<Field>(n);
  }
  const std::size_t r = NumLines.rows(), c = NumLines.cols();
  std::vector<Field> f(n);
  if (NumLines.numel() == 1) {
    for (Field& x : f) x.lines = NumLines.scalar();
  } else if (r == 1 && c == 2) {
    for (Field& x : f) x = {NumLines[0], NumLines[1]};
  } else if ((r == 1 && c == n) || (c == 1 && r == n)) {
    for (std::size_t k = 0; k < n; ++k) f[k].lines = NumLines[k];
  } else if (r == n && c == 2) {
    for (std::size_t k = 0; k < n; ++k) f[k] = {NumLines.at(k, 0), NumLines.at(k, 1)};
  } else {
    throw rt::RuntimeError("NumLines size is incorrect.");
  }
  return f;
}

Options options_of(const rt::Value& Resize) {
  Options o;
  if (Resize.is_struct()) {
    // A missing field, or one that is not text, keeps the default already in out.
    auto text = [&](const char* name, std::string& out) {
      if (Resize.has_field(name) && Resize.field(name).is_char()) out = Resize.field(name).str();
    };
    text("Interpreter", o.interpreter);
    text("WindowStyle", o.style);
    text("Resize", o.resize);
  } else if (Resize.is_char()) {
    o.resize = Resize.str();
  }
  // Comes last so that a resizable window is normal even when the struct asks for another
  // WindowStyle.
  if (o.resize == "on") o.style = "normal";
  return o;
}

// Stores the answer before it ends the wait, because inputdialog reads UserData as soon as uiwait
// returns. The figure is the one whose callback is running; without one, nothing happens.
void answer(const char* what) {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  hg::set(fig, "UserData", what);
  hg::uiresume(fig);
}

// Centre of the new dialog: where the previous one opened when it was opened from the
// window whose callback runs now (or from none while one is recorded), else the pointer.
std::pair<double, double> place() {
  const rt::Value calling = hg::getappdata(hg::kRoot, kCallingKey);
  const hg::Handle now = hg::gcbf();
  const bool running = hg::ishandle(now);
  const rt::Value stored = hg::getappdata(hg::kRoot, kPlaceKey);
  // The recorded place is used only if a calling window is on record, no other window's callback
  // is running, and two coordinates are stored.
  const bool follow_pointer =
      calling.isempty() || (running && calling.scalar() != now) || stored.numel() < 2;
  const rt::Value c = follow_pointer ? hg::get(hg::kRoot, "PointerLocation") : stored;
  hg::setappdata(hg::kRoot, kPlaceKey, rt::Value::row({c[0], c[1]}));
  // Outside a callback the record is emptied, so the next dialog follows the pointer again.
  hg::setappdata(hg::kRoot, kCallingKey, running ? rt::Value(now) : rt::Value());
  return {c[0], c[1]};
}

}  // namespace

// Shape errors in NumLines and DefAns are raised before a figure exists. From the figure's
// creation on, the error paths delete it before they leave.
rt::Value inputdialog(const rt::Value& Prompt, const std::string& Title, const rt::Value& NumLines,
                      const std::optional<rt::Value>& DefAns, const rt::Value& Resize) {
  const std::vector<std::string> prompts = prompts_of(Prompt);
  const std::size_t n = prompts.size();
  const Options opt = options_of(Resize);
  const std::vector<Field> fields = fields_of(NumLines, n);
  rt::Value defaults = rt::Value::cell(n, 1);
  for (std::size_t k = 0; k < n; ++k) defaults.set_cell(k, rt::Value::empty_string());
  if (DefAns) {
    if (!DefAns->is_cell())
      throw rt::RuntimeError("Default Answer must be a cell array in INPUTDLG.");
    defaults = *DefAns;
  }

  const rt::Value colour = hg::get(hg::kRoot, "DefaultUIControlBackgroundColor");
  // Sum of red, green and blue: a grey of 0.3 gives 0.9 and white text, a grey of 0.9 gives 2.7
  // and black text.
  const double darkness = std::abs(colour[0]) + std::abs(colour[1]) + std::abs(colour[2]);
  const rt::Value fg = darkness < 1 ? rt::Value::row({1, 1, 1}) : rt::Value::row({0, 0, 0});
  const double font_size = hg::get_double(hg::kRoot, "FactoryUIControlFontSize");
  hg::Font font;
  font.name = hg::get_string(hg::kRoot, "FactoryUIControlFontName");
  font.points = font_size;

  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Units", "points"},
                                     {"Name", Title},
                                     {"Tag", Title},
                                     {"NumberTitle", "off"},
                                     {"MenuBar", "none"},
                                     {"IntegerHandle", "off"},
                                     {"Color", colour},
                                     {"Pointer", "arrow"},
                                     {"NextPlot", "add"},
                                     {"WindowStyle", opt.style},
                                     {"Resize", opt.resize},
                                     {"UserData", rt::Value()},
                                     {"HandleVisibility", "on"}});
  // The empty list stands for every outcome but OK; it is replaced only after "OK" has been read
  // from UserData.
  rt::Value result = rt::Value::cell(0, 0);
  try {
    // A list shorter than the prompts raises here as well, while surplus defaults are ignored.
    for (std::size_t k = 0; k < n; ++k)
      if (k >= defaults.numel() || !defaults.cell_at(k).is_char())
        throw rt::RuntimeError("Default answers must be strings in INPUTDLG.");

    std::vector<WrappedText> wrapped;
    for (std::size_t k = 0; k < n; ++k) {
      // At least one column, so a width of 0 or less cannot become a huge number in the conversion
      // to an unsigned type.
      const std::size_t cols =
          fields[k].width ? static_cast<std::size_t>(std::max(1.0, *fields[k].width)) : kColumns;
      wrapped.push_back(textwrap(lines_of(prompts[k]), cols, font));
    }
    // Height of one text line, taken from the first prompt and used for every edit box.
    const double T = n ? wrapped[0].height / static_cast<double>(wrapped[0].lines.size()) : 0;
    std::vector<double> Q(n), E(n), q(n), e(n);
    // Gaps and button row first, then each prompt and box. For one prompt of one line with T = 10:
    // 3 * 5 + 20 = 35, plus Q = 10 and E = 10 + 4, makes 59.
    double H = static_cast<double>(n + 2) * kOff + kButtonH;
    for (std::size_t k = 0; k < n; ++k) {
      Q[k] = wrapped[k].height;
      E[k] = T * fields[k].lines + (fields[k].lines == 1 ? 4 : 0);
      H += Q[k] + E[k];
    }
    // Works down from the top edge, since positions count from the bottom. With H = 59 the prompt
    // starts at 59 - 5 - 10 = 44 and the box at 44 - 14 = 30, which leaves 5 points above the
    // buttons that end at 25.
    for (std::size_t k = 0; k < n; ++k) {
      q[k] = (k == 0 ? H - kOff : e[k - 1] - kOff) - Q[k];
      e[k] = q[k] - E[k];
    }

    const hg::Handle ax = hg::axes(
        fig,
        {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}, {"Visible", "off"}});
    double width = std::max(kMinWidth, kTextW + 2 * kOff);
    double widest = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string tag = std::to_string(k + 1);
      hg::text(ax, {{"Units", "points"},
                    {"Position", rt::Value::row({kOff, q[k], 0})},
                    {"HorizontalAlignment", "left"},
                    {"VerticalAlignment", "bottom"},
                    {"String", rt::Value::cellstr(wrapped[k].lines)},
                    {"Color", fg},
                    {"FontSize", font_size},
                    {"Interpreter", opt.interpreter},
                    {"Tag", "Prompt" + tag}});
      const hg::Handle edit =
          hg::uicontrol(fig, {{"Style", "edit"},
                              {"Units", "points"},
                              {"Position", rt::Value::row({kOff, e[k], kTextW, E[k]})},
                              {"Max", fields[k].lines},
                              {"String", defaults.cell_at(k)},
                              {"BackgroundColor", "w"},
                              {"ForegroundColor", fg},
                              {"FontSize", font_size},
                              {"HorizontalAlignment", "left"},
                              {"Tag", "Edit" + tag}});
      if (fields[k].width) {
        // The box is filled with that many "x" to measure its width in the real font, then gets
        // its default text back together with the new position.
        hg::set(edit, "String", std::string(static_cast<std::size_t>(*fields[k].width), 'x'));
        const double W = hg::get(edit, "Extent")[2];
        hg::set(edit, {{"Position", rt::Value::row({kOff, e[k], W, E[k]})},
                       {"String", defaults.cell_at(k)}});
        widest = std::max(widest, W + 2 * kOff);
      }
    }
    const bool width_column = std::any_of(fields.begin(), fields.end(),
                                          [](const Field& f) { return f.width.has_value(); });
    // A given width replaces the standard 300 points, even by less. Boxes of 48 points make 58,
    // which the next line raises to 115 so that both buttons fit.
    if (width_column) width = widest;
    width = std::max(width, kMinButtons);
    // The corner (1, 1) is provisional; the window is centred once its size in pixels is known.
    hg::set(fig, {{"Position", rt::Value::row({1, 1, width, H})},
                  {"KeyPressFcn", onanykey([] { answer("Cancel"); },
                                               "set(gcbf,'UserData','Cancel');uiresume")}});
    // Buttons are placed from the right edge: at width 300, Cancel starts at 245 and OK at 190.
    hg::uicontrol(
        fig, {{"Style", "pushbutton"},
              {"Units", "points"},
              {"Position", rt::Value::row({width - kButtonW - kOff, kOff, kButtonW, kButtonH})},
              {"String", "Cancel"},
              {"Tag", "Cancel"},
              {"BackgroundColor", colour},
              {"ForegroundColor", fg},
              {"FontSize", font_size},
              {"Callback",
               hg::Callback([] { answer("Cancel"); }, "set(gcbf,'UserData','Cancel');uiresume")}});
    hg::uicontrol(
        fig,
        {{"Style", "pushbutton"},
         {"Units", "points"},
         {"Position", rt::Value::row({width - 2 * (kButtonW + kOff), kOff, kButtonW, kButtonH})},
         {"String", "OK"},
         {"Tag", "OK"},
         {"BackgroundColor", colour},
         {"ForegroundColor", fg},
         {"FontSize", font_size},
         {"Callback", hg::Callback([] { answer("OK"); }, "set(gcbf,'UserData','OK');uiresume")}});
    // Ready for typing from the moment it shows: the first field takes the keys.
    const std::vector<hg::Handle> first = hg::findall(fig, {{"Tag", rt::Value("Edit1")}});
    if (!first.empty()) hg::give_focus(first.front());
    hg::set(fig, "Visible", "on");
    hg::drawnow();
    // Only now, with the layout in points finished, do the parts switch to normalized units, so
    // that they scale with the window. The handles are then visible to callbacks only.
    for (hg::Handle h : hg::findall(fig)) {
      if (hg::type_of(h) != "axes" || h == ax) hg::set(h, "Units", "normalized");
      hg::set(h, "HandleVisibility", "callback");
    }

    const auto [cx, cy] = place();
    // Switched before Position is read, so that the size is in pixels when half of it is taken off
    // the centre: centre (400, 300) and size 200 by 100 give the corner (300, 250).
    hg::set(fig, "Units", "pixels");
    const rt::Value pos = hg::get(fig, "Position");
    hg::set(fig, "Position", rt::Value::row({cx - pos[2] / 2, cy - pos[3] / 2, pos[2], pos[3]}));
    hg::movegui(fig, "onscreen");
    seticonfile(fig, "question.ico");
  } catch (...) {
    // The figure may already be gone, because events run while it is drawn.
    if (hg::ishandle(fig)) hg::delete_object(fig);
    throw;
  }

  try {
    // Shown, the dialog may already have been answered while it was laid out and placed
    // (those steps draw, and draw the events waiting): such an answer stands.
    if (hg::get(fig, "UserData").isempty()) hg::uiwait(fig);
  } catch (const hg::WouldBlock&) {
    // WouldBlock is passed on to the caller, while the RuntimeError handler below treats a failed
    // wait as a cancel.
    if (hg::ishandle(fig)) hg::delete_object(fig);
    throw;
  } catch (const rt::RuntimeError&) {
    if (hg::ishandle(fig)) hg::delete_object(fig);
    return result;
  }
  // A window closed without an answer leaves a dead handle, which must not be asked for its
  // UserData.
  if (!hg::ishandle(fig)) return result;
  const rt::Value ud = hg::get(fig, "UserData");
  if (ud.is_char() && ud.str() == "OK") {
    result = rt::Value::cell(n, 1);
    // The texts are read from the boxes by tag, which works only while the figure exists; hence
    // the deletion after this loop.
    for (std::size_t k = 0; k < n; ++k) {
      const std::vector<hg::Handle> e =
          hg::findall(fig, {{"Tag", rt::Value("Edit" + std::to_string(k + 1))}});
      if (!e.empty()) result.set_cell(k, hg::get(e.front(), "String"));
    }
  }
  hg::delete_object(fig);
  return result;
}

std::string entercharacter() {
  rt::Value defaults = rt::Value::cell(1, 1);
  defaults.set_cell(0, rt::Value::empty_string());
  const rt::Value a =
      inputdialog(rt::Value::cellstr({"Enter character:"}), "Keyboard", rt::Value(1.0), defaults);
  // Cancel gives a list without cells, so cell_at(0) must not be reached. OK on an empty box also
  // ends in "", and the caller cannot tell the two apart.
  if (a.isempty()) return {};
  return a.cell_at(0).str();
}

}  // namespace gn
