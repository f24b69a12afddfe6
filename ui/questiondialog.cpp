/*
 * Builds a question box hidden, sizes it from its measured button texts and wrapped question,
 * shows it modal at the mouse pointer and blocks until it is answered. The waiting call and the
 * callbacks share nothing but the figure: `UserData` 1 means Return or Space took the default, the
 * `ButtonPressed` data holds the clicked button, and a deleted figure means no answer. A callback
 * therefore stores its result on the figure and then resumes it. The figure is deleted only once
 * the answer has been read from it.
 */
#include "ui/questiondialog.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/format.hpp"
#include "ui/dialogpictures.hpp"
#include "ui/icons.hpp"
#include "ui/textwrap.hpp"

namespace gn {

namespace {

// Points.
constexpr double kOff = 7, kIconW = 36, kIconH = 37, kMinButton = 40, kButtonMargin = 8,
                 kButtonH = 20, kStartW = 190, kStartH = 50;
constexpr std::size_t kColumns = 75;
constexpr const char* kKeyAction = "#FigKeyPressFcn";
constexpr const char* kNoMatch = "Default string does not match any button string name.";

// Whether Return/Space may answer belongs to each dialog: a dialog opened from inside
// another one must not change what the outer one accepts.
constexpr const char* kDefaultValid = "DefaultValid";
// Unset until a button is clicked; an empty value after the wait means no button was.
constexpr const char* kPressed = "ButtonPressed";

// A matrix gives one line per row, without the blanks that pad it. A value that is neither cell
// nor text gives one empty line. A cell list may have no lines at all, so the first line is taken
// only after a check.
std::vector<std::string> lines_of(const rt::Value& q) {
  if (q.is_cell()) return q.cellstr_items();
  if (q.is_char() && q.rows() > 1) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < q.rows(); ++r) rows.push_back(rt::deblank(q.row_str(r)));
    return rows;
  }
  return {q.is_char() ? q.str() : std::string()};
}

// A point is 1/72 inch: at 96 pixels per inch a pixel is 0.75 points.
double points_per_pixel() {
  return 72.0 / hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
}

hg::Font button_font() {
  hg::Font f;
  f.name = hg::get_string(hg::kRoot, "FactoryUIControlFontName");
  f.points = hg::get_double(hg::kRoot, "FactoryUIControlFontSize");
  return f;
}

void warn_no_match() {
  std::fprintf(stderr, "Warning: %s\n", kNoMatch);
}

// Takes the root's current figure rather than the callback's, so it also serves a call that comes
// in through the question text.
void key_action() {
  const hg::Handle fig = hg::get_double(hg::kRoot, "CurrentFigure");
  if (!hg::ishandle(fig)) return;
  const rt::Value ch = hg::get(fig, "CurrentCharacter");
  if (!ch.is_char() || ch.isempty()) return;
  const char16_t c = ch.chars()[0];
  // Return is 13 and Space 32; other keys leave the dialog waiting.
  if (c != 13 && c != 32) return;
  // Without this check a key could return a default that no button shows.
  const rt::Value valid = hg::getappdata(fig, kDefaultValid);
  if (valid.isempty() || valid.scalar() == 0) {
    warn_no_match();
    return;
  }
  hg::set(fig, "UserData", 1);
  hg::uiresume(fig);
}

// Keeps the button's handle, not its text, so the figure must live until the waiting call has read
// the text.
void button_pressed() {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  hg::setappdata(fig, kPressed, rt::Value(hg::gcbo()));
  hg::uiresume(fig);
}

// Provisional lower-left corner, in points: centred on the calling window, or high in the
// middle of the screen outside callbacks.
std::pair<double, double> start_corner() {
  const double k = points_per_pixel();
  const hg::Handle caller = hg::gcbf();
  if (!hg::ishandle(caller)) {
    const rt::Value s = hg::get(hg::kRoot, "ScreenSize");
    return {(s[2] * k - kStartW) / 2, 2.0 / 3.0 * (s[3] * k - kStartH)};
  }
  // Pixel positions count from 1, hence the 1 taken off before scaling. At 96 pixels per inch a
  // caller at left 101, 400 wide, gives 75 + 150 - 95 = 130 points.
  const hg::Rect r = hg::pixel_position(caller);
  return {(r[0] - 1) * k + r[2] * k / 2 - kStartW / 2, (r[1] - 1) * k + r[3] * k / 2 - kStartH / 2};
}

}  // namespace

std::string questiondialog(const rt::Value& Question, const std::string& Title,
                           const std::vector<std::string>& ButtonList, const std::string& Default,
                           const std::string& Interpreter) {
  const std::vector<std::string> Buttons =
      ButtonList.empty() ? std::vector<std::string>{"Yes", "No", "Cancel"} : ButtonList;
  const std::vector<std::string> lines = lines_of(Question);
  if (!lines.empty() && lines[0] == kKeyAction) {
    key_action();
    return {};
  }
  // Texts after the third get no button, and a default equal to one of them counts as no match.
  const std::size_t n = std::clamp<std::size_t>(Buttons.size(), 1, 3);
  const auto [x0, y0] = start_corner();
  const hg::Handle fig =
      hg::figure({{"Visible", "off"},
                  {"Units", "points"},
                  {"Position", rt::Value::row({x0, y0, kStartW, kStartH})},
                  {"Pointer", "arrow"},
                  {"UserData", 0},
                  {"IntegerHandle", "off"},
                  {"NumberTitle", "off"},
                  {"MenuBar", "none"},
                  {"WindowStyle", "normal"},
                  {"HandleVisibility", "callback"},
                  {"KeyPressFcn", hg::Callback(key_action, "questiondialog('#FigKeyPressFcn')")},
                  {"Name", Title},
                  {"Tag", Title}});
  try {
    const hg::Font font = button_font();
    const double k = points_per_pixel();
    // All buttons share the width of the widest text plus its margin, at least 40 points: 48
    // pixels at 96 per inch make 36 + 8 = 44.
    double bw = kMinButton;
    for (std::size_t i = 0; i < n; ++i)
      bw = std::max(bw, hg::text_measure().measure(Buttons[i], font).width * k + kButtonMargin);

    // First estimate, which sets the least message width. Two 40 point buttons need 43 + 2 * 54 =
    // 151, so the 190 minimum holds and the message gets 190 - 86 = 104.
    const double msg_left0 = kOff + kIconW;
    const double win_w0 = std::max(kStartW, msg_left0 + static_cast<double>(n) * (bw + 2 * kOff));
    const double msg_w0 = win_w0 - 2 * msg_left0;

    std::vector<hg::Handle> buttons;
    bool valid = false;
    for (std::size_t i = 0; i < n; ++i) {
      const bool is_default = Buttons[i] == Default;
      valid = valid || is_default;
      // The left edge stays 0 here, because it depends on the window width, known only after the
      // text is wrapped.
      buttons.push_back(
          hg::uicontrol(fig, {{"Style", "pushbutton"},
                              {"Units", "points"},
                              {"Position", rt::Value::row({0, kOff, bw, kButtonH})},
                              {"Callback", hg::Callback(button_pressed, "uiresume(gcf)")},
                              {"HorizontalAlignment", "center"},
                              {"FontName", font.name},
                              {"FontSize", font.points},
                              {"FontWeight", is_default ? "bold" : "normal"},
                              {"String", Buttons[i]},
                              {"Tag", "Btn" + std::to_string(i + 1)}}));
    }
    hg::setappdata(fig, kDefaultValid, rt::Value(valid ? 1.0 : 0.0));
    if (!valid) warn_no_match();

    // The wrapping measures in bold, while the text object below is given only the font's name and
    // size.
    hg::Font bold = font;
    bold.weight = "bold";
    const WrappedText wrapped = textwrap(lines, kColumns, bold);

    const double msg_w = std::max(msg_w0, wrapped.width + 2);
    const double msg_h = wrapped.height + 2;
    const double msg_left = kOff + kIconW + kOff;
    const double nb = static_cast<double>(n);
    // The wider of the button row and the message row wins. With two 40 point buttons and a 104
    // point message that is max(101, 50 + 104 + 7) = 161.
    const double win_w = std::max(nb * (bw + kOff) + kOff, msg_left + msg_w + kOff);
    const double base = kOff + kButtonH + kOff;
    double msg_bottom, icon_bottom, win_h;
    // The taller of picture and message sets the height and the other is centred beside it. A 12
    // point message next to the 37 point picture starts at 34 + 12.5 = 46.5, in a window 34 + 37 +
    // 7 = 78 high.
    if (kIconH > msg_h) {
      icon_bottom = base;
      msg_bottom = base + (kIconH - msg_h) / 2;
      win_h = base + kIconH + kOff;
    } else {
      msg_bottom = base;
      icon_bottom = base + (msg_h - kIconH) / 2;
      win_h = base + msg_h + kOff;
    }
    // The row is centred with 7 points between buttons: in a width of 161, two of 40 points start
    // at 37 and 84.
    std::vector<double> lefts;
    if (n == 1) {
      lefts = {(win_w - bw) / 2};
    } else if (n == 2) {
      lefts = {(win_w - kOff) / 2 - bw, (win_w + kOff) / 2};
    } else {
      const double m = (win_w - bw) / 2;
      lefts = {m - kOff - bw, m, m + bw + kOff};
    }
    hg::set(fig, "Position", rt::Value::row({x0, y0, win_w, win_h}));
    for (std::size_t i = 0; i < n; ++i)
      hg::set(buttons[i], "Position", rt::Value::row({lefts[i], kOff, bw, kButtonH}));

    // Text needs axes as its parent. These cover the whole window, so positions in points count
    // from the window's own corner.
    const hg::Handle text_axes = hg::axes(
        fig,
        {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}, {"Visible", "off"}});
    hg::text(text_axes, {{"Units", "points"},
                         {"Position", rt::Value::row({msg_left, msg_bottom, 0})},
                         {"HorizontalAlignment", "left"},
                         {"VerticalAlignment", "bottom"},
                         {"FontName", font.name},
                         {"FontSize", font.points},
                         {"String", rt::Value::cellstr(wrapped.lines)},
                         {"Interpreter", Interpreter},
                         {"Tag", "Question"}});
    showdialogpicture(fig, "quest", rt::Value::row({kOff, icon_bottom, kIconW, kIconH}),
                      "IconAxes");

    for (hg::Handle h : hg::findall(fig)) hg::set(h, "HandleVisibility", "callback");
    hg::set(fig, {{"WindowStyle", "modal"}, {"Visible", "on"}, {"Name", Title}, {"Resize", "off"}});
    hg::drawnow();

    const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
    // The size is read after the change to pixels, the unit the pointer is taken in. This centring
    // on the pointer replaces the starting corner, and movegui then pulls back a window that would
    // hang over the screen's edge.
    hg::set(fig, "Units", "pixels");
    const rt::Value pos = hg::get(fig, "Position");
    hg::set(fig, "Position",
            rt::Value::row({p[0] - pos[2] / 2, p[1] - pos[3] / 2, pos[2], pos[3]}));
    hg::movegui(fig, "onscreen");
    seticonfile(fig, "question.ico");
  } catch (...) {
    // A failure before the wait must not leave a half-built window behind.
    if (hg::ishandle(fig)) hg::delete_object(fig);
    throw;
  }

  // Returns after a resume from a callback, or when the figure is gone, in which case there is
  // nothing left to read.
  hg::uiwait(fig);
  if (!hg::ishandle(fig)) return {};
  std::string answer;
  const rt::Value ud = hg::get(fig, "UserData");
  // A key answer is looked at before a button; key_action has already made sure that the default
  // is one of the buttons.
  if (ud.is_numeric() && !ud.isempty() && ud.scalar() == 1) {
    answer = Default;
  } else {
    const rt::Value pressed = hg::getappdata(fig, kPressed);
    if (!pressed.isempty() && hg::ishandle(pressed))
      answer = hg::get_string(pressed.scalar(), "String");
  }
  hg::delete_object(fig);
  return answer;
}

}  // namespace gn
