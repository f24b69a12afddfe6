/*
 * Lays out text over an OK button in a fixed-size figure and shows it as an error, information or
 * help box. One shared builder returns the figure hidden; the entry points then change its style
 * or tag, give it an icon and a place, and only then make it visible. The button and the key
 * handler both end in the same deletion of the figure, and that deletion is what lets a blocking
 * box return from its wait. Last come the hooks through which the configuration code reaches these
 * boxes.
 */
#include "ui/messageboxes.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "config/dialoghooks.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "ui/anykey.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/questiondialog.hpp"
#include "ui/textwrap.hpp"

namespace gn {

namespace {

enum class Symbol { None, Error };

constexpr double kMargin = 10;  // pixels around the text and the button
constexpr double kSymbol = 32;  // side of the error symbol
constexpr double kButtonW = 60, kButtonH = 22;
constexpr std::size_t kColumns = 75;  // long lines are wrapped here

// Takes three shapes of text: a cell gives its items, a character matrix of several rows gives one
// line per row, and a single row gives itself. A value that is neither cell nor text gives one
// empty line, not an empty list.
std::vector<std::string> lines_of(const rt::Value& st) {
  if (st.is_cell()) return st.cellstr_items();
  if (st.is_char() && st.rows() > 1) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < st.rows(); ++r) rows.push_back(st.row_str(r));
    return rows;
  }
  return {st.is_char() ? st.str() : std::string()};
}

WrappedText wrapped(const rt::Value& st) {
  hg::Font font;
  // The same 8 points as the FontSize in make_box, so that the measured size fits the text drawn
  // there.
  font.points = 8;
  return textwrap(lines_of(st), kColumns, font);
}

void close_current_box() {
  // The handle is checked first because the callback's figure may no longer exist.
  const hg::Handle f = hg::gcbf();
  if (hg::ishandle(f)) hg::delete_object(f);
}

void start_editing() {
  const hg::Handle t = hg::gcbo();
  if (hg::ishandle(t)) hg::set(t, "Editing", "on");
}

// A red disc with a white cross, drawn in its own axes.
void draw_error_symbol(hg::Handle fig, double y) {
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                       {"Position", rt::Value::row({kMargin, y, kSymbol, kSymbol})},
                                       {"Visible", "off"},
                                       {"XLim", rt::Value::row({-1, 1})},
                                       {"YLim", rt::Value::row({-1, 1})},
                                       {"HitTest", "off"}});
  std::vector<double> xs, ys;
  for (int i = 0; i < 32; ++i) {
    // 32 points on a circle of radius 0.95, just inside the axes' limits of -1 to 1; i = 8 gives a
    // quarter turn and the point (0, 0.95). The patch closes the outline itself.
    const double a = 2 * 3.14159265358979 * i / 32;
    xs.push_back(0.95 * std::cos(a)), ys.push_back(0.95 * std::sin(a));
  }
  hg::patch(ax, {{"XData", rt::Value::column(xs)},
                 {"YData", rt::Value::column(ys)},
                 {"FaceColor", rt::Value::row({0.8, 0.1, 0.1})},
                 {"EdgeColor", "none"}});
  hg::line(ax, {{"XData", rt::Value::row({-0.45, 0.45})},
                {"YData", rt::Value::row({-0.45, 0.45})},
                {"Color", "w"},
                {"LineWidth", 3}});
  hg::line(ax, {{"XData", rt::Value::row({-0.45, 0.45})},
                {"YData", rt::Value::row({0.45, -0.45})},
                {"Color", "w"},
                {"LineWidth", 3}});
}

// The box itself: message lines over an OK button, the symbol on the left. Hidden on return.
hg::Handle make_box(const rt::Value& st, const std::string& title, bool modal, Symbol symbol) {
  const auto bg = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({bg[0], bg[1], bg[2]});
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Name", title},
                                     {"NumberTitle", "off"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Resize", "off"},
                                     {"Units", "pixels"},
                                     {"Color", colour},
                                     {"WindowStyle", modal ? "modal" : "normal"}});
  const WrappedText text = wrapped(st);
  const double ppi = hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
  // The measured size is in points, 72 to the inch: 144 points at 96 pixels per inch become 192
  // pixels.
  const double tw = text.width * ppi / 72, th = text.height * ppi / 72;
  // The text starts at 10, or with the symbol at 10 + 32 + 10 = 52.
  const double left = kMargin + (symbol == Symbol::Error ? kSymbol + kMargin : 0);
  // A one-line error still needs the symbol's 32 pixels.
  const double body = std::max(th, symbol == Symbol::Error ? kSymbol : 0.0);
  // At least 60 + 2 * 10 = 80, so that a short text still leaves the button its margins.
  const double width = std::max(left + tw + kMargin, kButtonW + 2 * kMargin);
  // From the bottom: margin, button, margin, body, margin. A text 20 pixels high gives 72, or 84
  // with the symbol.
  const double height = kMargin + kButtonH + kMargin + body + kMargin;
  hg::set(fig, "Position", rt::Value::row({1, 1, width, height}));
  const double text_bottom = 2 * kMargin + kButtonH;
  // The limits equal the size in pixels, so the text below is placed in pixels of the box.
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                       {"Position", rt::Value::row({1, 1, width, height})},
                                       {"Visible", "off"},
                                       {"XLim", rt::Value::row({0, width})},
                                       {"YLim", rt::Value::row({0, height})},
                                       {"HandleVisibility", "off"}});
  hg::text(ax, {{"Position", rt::Value::row({left, text_bottom + body, 0})},
                {"String", rt::Value::cellstr(text.lines)},
                {"Interpreter", "none"},
                {"FontName", "arial"},
                {"FontSize", 8},
                {"HorizontalAlignment", "left"},
                {"VerticalAlignment", "top"},
                {"Tag", "MessageBox"},
                {"HandleVisibility", "off"}});
  // Made after the text's axes, which covers the whole box, so that it lies over it.
  if (symbol == Symbol::Error) draw_error_symbol(fig, text_bottom + body - kSymbol);
  hg::uicontrol(
      fig, {{"Style", "pushbutton"},
            {"String", "OK"},
            {"Units", "pixels"},
            {"Position", rt::Value::row({(width - kButtonW) / 2, kMargin, kButtonW, kButtonH})},
            {"Callback", hg::Callback(close_current_box, "delete(gcbf)")},
            {"Tag", "OKButton"}});
  hg::set(fig, "KeyPressFcn", onanykey(close_current_box, "delete(gcf)"));
  hg::movegui(fig, "center");  // where a new box appears before it is placed
  return fig;
}

}  // namespace

std::vector<std::string> messageboxlines(const rt::Value& st) {
  return wrapped(st).lines;
}

void errordialog(const rt::Value& st, const std::string& tit) {
  const hg::Handle box = make_box(st, tit, true, Symbol::Error);
  seticonfile(box, "error.ico");
  hg::movegui(box, "onscreen");
  hg::set(box, "Visible", "on");
  hg::waitfor(box);
}

void infodialog() {}

void infodialog(const rt::Value& st) {
  infodialog(st, "Info");
}

void infodialog(const rt::Value& st, const std::string& titre, bool inormal, bool ifixedsys) {
  const hg::Handle box = make_box(st, titre, true, Symbol::None);
  // Done while the box is still hidden, so it never appears as a modal one.
  if (inormal) hg::set(box, {{"WindowStyle", "normal"}, {"Tag", ""}});
  seticonfile(box, "info.ico");
  // The text's handle is hidden, so it takes findall, which also lists hidden objects, to reach
  // it.
  for (hg::Handle t : hg::findall(box, {{"Tag", rt::Value("MessageBox")}})) {
    if (ifixedsys) hg::set(t, "FontName", "fixedsys");
    hg::set(t, "ButtonDownFcn", hg::Callback(start_editing, "set(gcbo,'editing','on')"));
  }
  hg::movegui(box, "onscreen");
  hg::set(box, "Visible", "on");
  if (!inormal) hg::waitfor(box);
}

void helpdialog(const rt::Value& st, const std::string& titre) {
  // Both the name and the tag must match, so another kind of window with the same title is left
  // alone.
  for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
    if (hg::get_string(f, "Name") == titre && hg::get_string(f, "Tag") == "HelpDialog") {
      hg::figure(f);  // made current and brought to the front
      return;
    }
  const hg::Handle box = make_box(st, titre, false, Symbol::None);
  // This tag is what the search above looks for on the next call.
  hg::set(box, "Tag", "HelpDialog");
  seticonfile(box, "help.ico");
  hg::movegui(box, "northeast");
  hg::set(box, "Visible", "on");
}

void install_message_hooks() {
  // The hooks pass a plain message, so the default titles "Error" and "Info" apply, and the caller
  // waits until the box is closed.
  set_errordialog_hook([](const std::string& m) { errordialog(rt::Value(m)); });
  set_infodialog_hook([](const std::string& m) { infodialog(rt::Value(m)); });
  set_questiondialog_hook([](const std::string& question, const std::string& title,
                             const std::vector<std::string>& buttons, const std::string& dflt) {
    return questiondialog(rt::Value(question), title, buttons, dflt);
  });
}

}  // namespace gn
