/*
 * Shows a modal window with a title and one button per choice, and waits for the answer. The
 * result is the 1-based number of the button, 0 when the window is closed or dismissed, -1 for
 * unusable arguments and -2 when the buttons do not fit on the screen. The window stays hidden
 * while a probe control measures the texts, layout picks the grid, and the buttons are placed.
 * Callbacks only store a number in the window's UserData; the waiting function reads it and
 * deletes the window.
 */
#include "ui/choicedialog.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/anykey.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Pixels.
constexpr double kDL = 5, kDH = 3, kOffsetH = 5, kScreenShare = 0.9;
// Smallest gap beside and between buttons; choixmultiple widens it when the window has to be wider
// than its buttons need.
constexpr double kOffsetL = 8;

// Needs one 1 x 3 numeric row per choice and clamps each component, so [1.5 -1 0.5] becomes [1 0
// 0.5]. On false, out may already hold some colours and must not be used.
bool valid_colours(const rt::Value& couleurs, std::size_t n, std::vector<rt::Value>& out) {
  if (!couleurs.is_cell() || couleurs.numel() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const rt::Value& c = couleurs.cell_at(i);
    if (!c.is_numeric() || c.rows() != 1 || c.cols() != 3 || c.ndims() != 2) return false;
    std::vector<double> v = c.to_doubles();
    for (double& x : v) x = std::min(std::max(x, 0.0), 1.0);
    out.push_back(rt::Value::row(v));
  }
  return true;
}

// Writing UserData is what ends the wait in choixmultiple. The window is not deleted here, since
// the answer still has to be read from it.
void set_answer(double k) {
  const hg::Handle fig = hg::gcbf();
  if (hg::ishandle(fig)) hg::set(fig, "UserData", k);
}

struct Layout {
  double ncol = 0, nlig = 0, Lf = 0, Hf = 0;
  // When false, the other fields may be unset, so this has to be checked first.
  bool fits = true;
};

// Rows and columns of the grid. When the buttons do not fit in one row they are spread over
// as many rows as the usable width needs, and that grid must fit the usable height; the rows
// are then rebalanced (which may add one), unless the rebalanced window would not fit on the
// screen at all, in which case the grid that fits is kept.
Layout layout(std::size_t count, double Lmax, double Hmax, double Htit, double usable_w,
              double usable_h, double screen_h) {
  const double n = static_cast<double>(count);
  // Title with a gap above it, the rows, and a gap around each row. With a title of 20 and two
  // rows of 23: 5 + 20 + 46 + 15 = 86.
  auto height = [&](double nlig) { return kOffsetH + Htit + nlig * Hmax + (nlig + 1) * kOffsetH; };
  Layout l;
  l.Lf = (n + 1) * kOffsetL + n * Lmax;
  if (l.Lf <= usable_w) {
    l.ncol = n;
    l.nlig = 1;
    l.Hf = height(1);
    l.fits = l.Hf <= usable_h;
    return l;
  }
  l.ncol = std::floor((usable_w - kDL) / Lmax);
  if (l.ncol < 1) {  // not even one button fits across
    l.fits = false;
    return l;
  }
  // Ten buttons at four across need ceil(10 / 4) = 3 rows.
  l.nlig = std::ceil(n / l.ncol);
  if (height(l.nlig) > usable_h) {
    l.fits = false;
    return l;
  }
  // Evens out the rows: 10 buttons in 3 rows become floor(10 / 3) = 3 across, which needs ceil(10
  // / 3) = 4 rows. The earlier row count never exceeds n, so ncol is at least 1 and the next
  // division is defined.
  const double ncol = std::floor(n / l.nlig);
  const double nlig = std::ceil(n / ncol);
  if (height(nlig) <= screen_h) {
    l.ncol = ncol;
    l.nlig = nlig;
  }
  l.Lf = (l.ncol + 1) * kOffsetL + l.ncol * Lmax;
  l.Hf = height(l.nlig);
  return l;
}

}  // namespace

int choixmultiple(const std::string& titre, const rt::Value& choix, const rt::Value& couleurs) {
  if (!choix.is_cell()) return -1;
  const std::size_t n = choix.numel();
  // A single choice is answered without opening a window. This comes before the text check, so its
  // content is not looked at.
  if (n == 1) return 1;
  for (std::size_t i = 0; i < n; ++i)
    if (!choix.cell_at(i).is_char()) return -1;
  std::vector<rt::Value> colours;
  // Empty couleurs is allowed and means the window's own colour for every button.
  if (!couleurs.isempty() && !valid_colours(couleurs, n, colours)) return -1;

  // Created hidden and tiny; it is sized, filled and only then shown. Closing it stores 0 instead
  // of deleting it, so the wait below ends in the normal way.
  const hg::Handle fig = hg::figure(
      {{"Visible", "off"},
       {"Units", "pixels"},
       {"Position", rt::Value::row({0, 0, 1, 1})},
       {"Name", "Select"},
       {"NumberTitle", "off"},
       {"MenuBar", "none"},
       {"WindowStyle", "modal"},
       {"CloseRequestFcn", hg::Callback([] { set_answer(0); }, "set(gcbf,'userdata',0)")},
       {"KeyPressFcn", onanykey([] { set_answer(0); }, "set(gcbf,'userdata',0)")}});
  const rt::Value window_colour = hg::get(fig, "Color");
  // Defaults apply to controls created afterwards, so they must be set before the probe. The probe
  // then measures in the same font the buttons will use.
  hg::set(fig, {{"DefaultUIControlHitTest", "off"},
                {"DefaultUIControlFontName", "arial"},
                {"DefaultUIControlFontSize", 10},
                {"DefaultUIControlFontAngle", "normal"},
                {"DefaultUIControlFontWeight", "light"},
                {"DefaultUIControlForegroundColor", "k"},
                {"DefaultUIControlHorizontalAlignment", "left"},
                {"DefaultUIControlBackgroundColor", window_colour},
                {"DefaultUIControlInterruptible", "off"},
                {"DefaultUIControlBusyAction", "queue"}});
  seticonfile(fig, "question.ico");
  if (colours.empty()) colours.assign(n, window_colour);

  // One control measures the title and all choices by changing its string, and ends up as the
  // visible title text.
  const hg::Handle probe = hg::uicontrol(fig, {{"Style", "pushbutton"},
                                               {"Units", "pixels"},
                                               {"Position", rt::Value::row({0, 0, 100, 100})}});
  hg::set(probe, "String", titre);
  const rt::Value et = hg::get(probe, "Extent");
  const double Ltit = et[2], Htit = et[3];
  double Lmax = 0, Hmax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    hg::set(probe, "String", choix.cell_at(i));
    const rt::Value e = hg::get(probe, "Extent");
    // All buttons share the largest width and height, plus the padding added after the loop.
    Lmax = std::max(Lmax, e[2]);
    Hmax = std::max(Hmax, e[3]);
  }
  Lmax += kDL;
  Hmax += kDH;

  const rt::Value screen = hg::get(hg::kRoot, "ScreenSize");
  const Layout l =
      layout(n, Lmax, Hmax, Htit, kScreenShare * screen[2], kScreenShare * screen[3], screen[3]);
  if (!l.fits) {
    // The window is still hidden, so leaving it would keep an invisible modal window around.
    hg::delete_object(fig);
    return -2;
  }
  double Lf = l.Lf;
  double offsetL = kOffsetL;
  // Reads back the width the window really has, which need not be the 1 pixel asked for, and makes
  // sure the title fits with a gap on each side.
  const double Lmin = std::max(hg::pixel_position(fig)[2], Ltit + 2 * kOffsetL);
  if (Lf < Lmin) {
    Lf = Lmin;
    // Spreads the spare width evenly over the gaps: with Lmin 200 and two buttons of 60, each of
    // the three gaps is 80 / 3, about 26.7, instead of 8.
    offsetL = (Lmin - l.ncol * Lmax) / (l.ncol + 1);
  }
  const double Hf = l.Hf;
  hg::set(fig, "Position", rt::Value::row({0, 0, Lf, Hf}));
  // Outside a callback the window is centred on the screen. Within one it is centred on the
  // pointer, then moved back if part of it would lie off the screen. The size must be set first,
  // as both depend on it.
  if (!hg::callback_running()) {
    hg::movegui(fig, "center");
  } else {
    const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
    hg::set(fig, "Position", rt::Value::row({p[0] - Lf / 2, p[1] - Hf / 2, Lf, Hf}));
    hg::movegui(fig, "onscreen");
  }
  hg::set(fig, "Resize", "off");

  hg::set(probe, {{"Style", "text"},
                  {"Position", rt::Value::row({(Lf - Ltit) / 2, Hf - kOffsetH - Htit, Ltit, Htit})},
                  {"String", titre},
                  {"HorizontalAlignment", "center"}});
  const std::size_t ncol = static_cast<std::size_t>(l.ncol);
  for (std::size_t i = 0; i < static_cast<std::size_t>(l.nlig); ++i)
    for (std::size_t j = 0; j < ncol; ++j) {
      // Numbers the buttons from 1 along the rows; the last row may be short, and the break ends
      // it.
      const std::size_t nn = i * ncol + j + 1;
      if (nn > n) break;
      const double x = offsetL + static_cast<double>(j) * (Lmax + offsetL);
      // Bottom edge of the row, counted down from the title. For the last row this leaves exactly
      // kOffsetH below it, matching height in layout.
      const double y = Hf - kOffsetH - Htit - static_cast<double>(i + 1) * (Hmax + kOffsetH);
      const double k = static_cast<double>(nn);
      // k is captured by value because the callback runs long after this pass of the loop has
      // ended.
      hg::uicontrol(
          fig, {{"Style", "pushbutton"},
                {"Units", "pixels"},
                {"Position", rt::Value::row({x, y, Lmax, Hmax})},
                {"String", choix.cell_at(nn - 1)},
                {"BackgroundColor", colours[nn - 1]},
                {"Callback", hg::Callback([k] { set_answer(k); },
                                          rt::sprintf("set(gcf,'userdata',%i)", {rt::Value(k)}))}});
    }

  hg::set(fig, "Visible", "on");
  // Blocks until a callback stores an answer. Nothing above writes UserData, so the first answer
  // is already a change.
  hg::waitfor(fig, "UserData");
  // The window may have been deleted from elsewhere during the wait; that counts as no choice.
  if (!hg::ishandle(fig)) return 0;
  // Must be read before the window is deleted, as the answer is stored only there.
  const rt::Value ud = hg::get(fig, "UserData");
  hg::delete_object(fig);
  return ud.is_numeric() && !ud.isempty() ? static_cast<int>(ud.scalar()) : 0;
}

}  // namespace gn
