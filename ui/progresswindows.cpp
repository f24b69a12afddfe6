/*
 * Keeps one figure per kind of wait window and reuses it from call to call. Each call looks the
 * figure up by tag, builds it when there is none or else renews its offer to stop, then writes the
 * new message and redraws. The objects to update are found through the "handles" structure stored
 * in the figure's application data. Clicks travel the other way: they only set "Stop" there, and
 * the running computation has to poll it with stopasked.
 */
#include "ui/progresswindows.hpp"

#include <algorithm>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/modalwindow.hpp"

namespace gn {

namespace {

constexpr double kMinWidth = 200, kHeight = 50, kWidthFactor = 1.3;

void request_stop() {
  const hg::Handle fig = hg::gcbf();
  if (hg::ishandle(fig)) hg::setappdata(fig, "Stop", rt::Value(1.0));
}

// A click and a close request do the same: both ask to stop where the window offers it, and
// neither does anything where it does not (a close request does not close a wait window:
// its caller deletes it).
void offerstop(hg::Handle fig, WaitStop stop) {
  // The empty callback replaces whatever was set before, so a reused window whose new message
  // offers no stop no longer reacts to clicks.
  const hg::Callback ask = stop == WaitStop::offered
                               ? hg::Callback(request_stop, "setappdata(gcf,'Stop',1)")
                               : hg::Callback();
  hg::set(fig, {{"WindowButtonDownFcn", ask}, {"CloseRequestFcn", ask}});
}

// The message as the window shows it: one that offers to stop says so.
std::string shown(const std::string& texte, WaitStop stop) {
  return stop == WaitStop::offered ? texte + kStopHint : texte;
}

// The computation that shows the window runs in a callback that is not interruptible: the
// window takes its clicks all the same, or a click asking to stop would be dropped. Its offer
// is set before it is first drawn: a click at that drawnow counts.
hg::Handle make_window(const char* tag, WaitStop stop) {
  const auto bg = param_windowsbackgroundcolor();
  const hg::Handle fig =
      modalwindow(" Running ...", tag, kMinWidth, kHeight, rt::Value::row({bg[0], bg[1], bg[2]}),
                  {{"IntegerHandle", "off"}, {"Pointer", "watch"}, {"Renderer", "zbuffer"}});
  offerstop(fig, stop);
  hg::take_input_while_busy(fig);
  return fig;
}

// Both axes run from 0 to 100 whatever the window's size, so a percentage serves directly as an x
// coordinate and (50, 50) is the centre.
hg::Handle drawing_area(hg::Handle fig, const rt::Value& position) {
  return hg::axes(fig, {{"Units", "normalized"},
                        {"Position", position},
                        {"Visible", "off"},
                        {"XLim", rt::Value::row({0, 100})},
                        {"YLim", rt::Value::row({0, 100})},
                        {"HitTest", "off"}});
}

hg::Handle centred_text(hg::Handle ax, const char* tag) {
  return hg::text(ax, {{"Position", rt::Value::row({50, 50, 0})},
                       {"HorizontalAlignment", "center"},
                       {"VerticalAlignment", "middle"},
                       {"FontName", "arial"},
                       {"FontSize", 10},
                       {"Color", "k"},
                       {"Interpreter", "none"},
                       {"String", ""},
                       {"Tag", tag}});
}

// The width a message needs, measured on a temporary text control of the window.
double message_width(hg::Handle fig, const std::string& texte) {
  const hg::Handle t = hg::uicontrol(fig, {{"Style", "text"},
                                           {"Units", "normalized"},
                                           {"Position", rt::Value::row({0, 0.4, 1, 0.5})},
                                           {"HorizontalAlignment", "center"},
                                           {"FontSize", 10},
                                           {"String", texte}});
  const double L = sizeofuicontrol(t).L;
  hg::delete_object(t);
  // The measured length gets 30 percent more, with a floor of 200: a length of 100 gives 200, one
  // of 200 gives 260.
  return std::max(kMinWidth, kWidthFactor * L);
}

// Starts as a flat shape at x = -100, left of the visible range, so nothing shows until waitbar1
// sets the real XData.
hg::Handle bar_part(hg::Handle ax, const rt::Value& colour, const char* tag) {
  return hg::patch(ax, {{"XData", rt::Value::column({-100, -100, -100, -100})},
                        {"YData", rt::Value::column({0, 0, 100, 100})},
                        {"FaceColor", colour},
                        {"EdgeColor", "none"},
                        {"HitTest", "off"},
                        {"Tag", tag}});
}

hg::Handle create_wb(const std::string& texte, WaitStop stop) {
  const hg::Handle fig = make_window("WaitBar", stop);
  const hg::Handle bar = drawing_area(fig, rt::Value::row({0, 0, 1, 0.4}));
  const hg::Handle msg = drawing_area(fig, rt::Value::row({0, 0.4, 1, 0.6}));
  bar_part(bar, rt::Value::row({237.0 / 255, 172.0 / 255, 56.0 / 255}), "barre1");
  bar_part(bar, rt::Value::row({247.0 / 255, 218.0 / 255, 164.0 / 255}), "barre2");
  centred_text(bar, "pourcent");
  centred_text(msg, "texte");
  // The message arrives here with its hint already added, so the width has room for both.
  hg::set(fig, "Position", rt::Value::row({1, 1, message_width(fig, texte), kHeight}));
  // Set only when the window is made, so a request to stop survives later calls of waitbar1.
  hg::setappdata(fig, "Stop", rt::Value(0.0));
  // guihandles names its fields by tag, so it must run after the bars and texts exist; item then
  // looks them up by those tags.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  seticonfile(fig, "sablier2.ico");
  hg::set(fig, "Visible", "on");
  hg::movegui(fig, "center");
  hg::drawnow();
  return fig;
}

// Leaves the window without a message and at its minimum size; waitbar2 then writes the text,
// sizes and centres the window, and draws.
hg::Handle create_wb2(WaitStop stop) {
  const hg::Handle fig = make_window("WaitBar2", stop);
  centred_text(drawing_area(fig, rt::Value::row({0, 0, 1, 1})), "texte");
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  seticonfile(fig, "sablier2.ico");
  hg::set(fig, "Visible", "on");
  return fig;
}

hg::Handle item(hg::Handle fig, const char* name) {
  return getfield1(getappdata1(fig, "handles"), name).scalar();
}

}  // namespace

hg::Handle findwaitwindow(const char* tag) {
  const std::vector<hg::Handle> f =
      hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value(tag)}});
  // NaN is not a handle, so the ishandle tests of the callers then lead to a new window.
  return f.empty() ? NAN : f.front();
}

hg::Handle waitbar1(const std::string& texte, double npour, WaitStop stop) {
  hg::Handle fig = findwaitwindow("WaitBar");
  if (!hg::ishandle(fig))
    fig = create_wb(shown(texte, stop), stop);
  else
    offerstop(fig, stop);
  hg::set(item(fig, "texte"), "String", shown(texte, stop));
  const double n = rt::round(npour);
  hg::set(item(fig, "pourcent"), "String", rt::sprintf("%i%%", {rt::Value(n)}));
  // The two parts meet at n: 41.6 rounds to 42, the label reads 42%, this part spans 0 to 42 and
  // the next 42 to 100.
  hg::set(item(fig, "barre1"), "XData", rt::Value::column({0, n, n, 0}));
  hg::set(item(fig, "barre2"), "XData", rt::Value::column({n, 100, 100, n}));
  hg::drawnow();
  return fig;
}

hg::Handle waitbar2(const std::string& texte, WaitStop stop) {
  hg::Handle fig = findwaitwindow("WaitBar2");
  if (!hg::ishandle(fig))
    fig = create_wb2(stop);
  else
    offerstop(fig, stop);
  hg::set(item(fig, "texte"), "String", shown(texte, stop));
  // Measured with the hint included. On a screen 1920 wide, a width of 260 puts the left edge at
  // 960 - 130 = 830.
  const double Lfig = message_width(fig, shown(texte, stop));
  const rt::Value s = hg::get(hg::kRoot, "ScreenSize");
  hg::set(fig, "Position",
          rt::Value::row({s[2] / 2 - Lfig / 2, s[3] / 2 - kHeight / 2, Lfig, kHeight}));
  hg::drawnow();
  return fig;
}

ScopedWaitWindow::~ScopedWaitWindow() {
  // The window may already have been deleted, so the handle is checked first.
  if (hg::ishandle(h_)) hg::delete_object(h_);
}

bool stopasked(hg::Handle h) {
  // Testing for a window that is gone comes first and keeps the later reads off a dead handle.
  // Stop may be missing, as in a message window nobody has clicked, and that counts as not asked.
  return !hg::ishandle(h) ||
         (hg::isappdata(h, "Stop") && hg::getappdata(h, "Stop") == rt::Value(1.0));
}

}  // namespace gn
