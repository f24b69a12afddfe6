/*
 * Lays out titled groups of controls and bars of equal buttons in a window, in pixels. Controls
 * are created at a throwaway rectangle, sized with sizeofuicontrol, then either deleted
 * (measuring) or kept and moved into place (building). Groups go through make_grid and bars
 * through bar_buttons in both modes, so a built layout uses the same column widths and row heights
 * as the measured one. A caller normally measures first, sizes the window, and passes the measured
 * height back when building. Grids are held row-major here, while rt::Value cell arrays are
 * indexed by column, hence the repeated j + i * ny. createbuttonframe maps action codes onto these
 * functions.
 */
#include "ui/buttonframes.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "config/texthelpers.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/controlsizing.hpp"

namespace gn {

namespace {

// Stands in until the real sizes are known; building must overwrite it for every control it keeps.
const rt::Value kProvisional = rt::Value::row({1, 1, 1000, 1000});
// Two characters, a backslash and the digit 2, not an escape code.
const std::string kSpanMarker = "\\2";

struct Cell {
  std::string style;  // as given
  std::string kind;   // the control style made (marker removed, "listbox" normalised)
  // Size wanted by the control itself; apply_spanning may later lower L to the width of the rest
  // of the column.
  double L = 0, H = 0;
  // Set when a pushbutton string gave its size as "WxH"; the button is then centred in its cell
  // instead of filling it.
  bool fixed = false;
  bool spans = false;
  // Stays NaN when measuring, because the control is deleted again.
  hg::Handle h = NAN;
  // make_cell fills kind as its last step, so empty and "merge" cells answer false.
  bool made() const { return !kind.empty(); }
};

struct Grid {
  std::size_t ny = 0, nx = 0;
  std::vector<Cell> cells;  // row-major
  bool marked = false;
  // Widest cell of each column and highest cell of each row, filled at the end of make_grid.
  std::vector<double> Lcmax, Hlmax;
  Cell& at(std::size_t j, std::size_t i) { return cells[j * nx + i]; }
};

// Anything that is not text becomes an empty string, so a non-text style cell counts as having no
// control.
std::string text_of(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

// The search restarts at the front after each erase, so a match formed by joining the two
// remaining ends is removed too. The text to remove must not be empty: it would be found at 0
// forever.
std::string remove_all(std::string s, const std::string& what) {
  for (std::size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

double pixel_width(hg::Handle fig) {
  return hg::pixel_position(fig)[2];
}

// Creates (and, when measuring, deletes again) the control of one cell.
void make_cell(hg::Handle hfig, Cell& c, const rt::Value& st, bool building, bool& marked) {
  // kind stays empty and L and H stay 0, so such a cell takes no room in its row or column.
  if (c.style.empty() || c.style == "merge") return;
  std::string style = c.style;
  // The marker has to go before the style reaches uicontrol. c.style keeps it, because
  // apply_spanning looks for it there.
  if (style.find(kSpanMarker) != std::string::npos) {
    marked = true;
    style = remove_all(style, kSpanMarker);
  }
  std::optional<double> Htar;
  // The height is what remains beside the word: "listbox120" gives Htar 120 and the style
  // "listbox".
  if (style.find("listbox") != std::string::npos) {
    const Str2Num1 r = str2num1(remove_all(style, "listbox"));
    if (!r.v.empty()) Htar = r.v[0];
    style = "listbox";
  }
  const hg::Handle h =
      hg::uicontrol(hfig, {{"Style", style}, {"Position", kProvisional}, {"String", st}});
  const std::string lstyle = rt::lower(style);
  if (lstyle == "edit") {
    hg::set(h, {{"BackgroundColor", "w"}, {"HorizontalAlignment", "center"}});
  } else if (lstyle == "popupmenu") {
    hg::set(h, "BackgroundColor", "w");
  } else if (lstyle == "text") {
    const std::string s = text_of(st);
    // A label ending in a colon is set against the right side of its column, next to the field
    // that follows it.
    if (!s.empty() && s.back() == ':') hg::set(h, "HorizontalAlignment", "right");
  }
  ControlSize size = sizeofuicontrol(h);
  // Room for the border and the popup arrow on top of the bare text: an edit measured at 77 x 16
  // becomes 100.1 x 20.
  if (lstyle == "edit" || lstyle == "popupmenu") {
    size.L *= 1.3;
    size.H += 4;
  } else if (lstyle == "pushbutton") {
    size.L *= 1.1;
  } else if (lstyle == "listbox") {
    if (Htar) size.H = *Htar;  // a list without a height keeps its measured one
  } else if (lstyle == "slider") {
    // The string of a slider is its width, so "150" makes it 150 wide; its height stays the
    // measured one.
    const Str2Num1 r = str2num1(text_of(st));
    if (!r.v.empty()) size.L = r.v[0];
  }
  const std::string s = text_of(st);
  // "16x12" becomes "16 12", reads as two numbers and replaces the measured size, including the
  // 1.1 factor above. "box" becomes "bo ", does not give two numbers, and keeps its text and
  // measured size.
  if (style == "pushbutton" && s.find('x') != std::string::npos) {
    std::string blanks = s;
    std::replace(blanks.begin(), blanks.end(), 'x', ' ');
    const Str2Num1 r = str2num1(blanks, 2);
    if (r.v.size() == 2) {
      size = {r.v[0], r.v[1]};
      c.fixed = true;
      // Needed only for a control that stays; when measuring, it is deleted a few lines below.
      if (building) hg::set(h, "String", "");
    }
  }
  c.kind = style;
  c.L = size.L;
  c.H = size.H;
  if (building)
    c.h = h;
  else
    hg::delete_object(h);
}

// A marked text may lend its width to the empty cell on its right rather than widen its
// own column, when it is wider than the rest of its column but fits in both columns.
void apply_spanning(Grid& g) {
  // In a single row there is no other cell in the column to compare with, so a marked text simply
  // widens its column.
  if (!g.marked || g.ny <= 1) return;
  for (std::size_t j = 0; j < g.ny; ++j)
    for (std::size_t i = 0; i + 1 < g.nx; ++i) {
      Cell& c = g.at(j, i);
      if (!c.made() || c.style.find(kSpanMarker) == std::string::npos) continue;
      // Only a cell with no style can lend its width; "merge" is not empty and is handled when the
      // controls are placed.
      if (!g.at(j, i + 1).style.empty()) continue;
      // lmax1 is the widest other cell of this column, lmax2 the widest cell of the next one.
      // Cells without a control count as 0. Rows are handled from the top and L is changed in
      // place, so later rows see widths already reduced.
      double lmax1 = 0, lmax2 = 0;
      for (std::size_t r = 0; r < g.ny; ++r) {
        if (r != j) lmax1 = std::max(lmax1, g.at(r, i).L);
        lmax2 = std::max(lmax2, g.at(r, i + 1).L);
      }
      // With a heading of 50 over a label of 40 and a next column of 46.8, 40 <= 50 <= 86.8 holds,
      // so L drops to 40 and the column is not widened. A heading of 90 would fail the test and
      // widen its own column. lmax1 of 0 means nothing else is in the column.
      if (lmax1 != 0 && lmax1 <= c.L && c.L <= lmax1 + lmax2) {
        c.L = lmax1;
        c.spans = true;
      }
    }
}

// Measures every cell, lets marked texts spill, then takes the column and row maxima. Building
// also keeps the controls and their handles, still at the provisional rectangle.
Grid make_grid(hg::Handle hfig, const rt::Value& Styles, const rt::Value& Strings, bool building) {
  Grid g;
  g.ny = Styles.rows();
  // The test on numel avoids dividing by zero rows when Styles is empty.
  g.nx = Styles.numel() ? Styles.numel() / g.ny : 0;
  g.cells.resize(g.ny * g.nx);
  for (std::size_t j = 0; j < g.ny; ++j)
    for (std::size_t i = 0; i < g.nx; ++i) {
      Cell& c = g.at(j, i);
      c.style = text_of(Styles.cell_at(j + i * g.ny));
      // Tested before Strings is read, so a cell without a control needs no matching string.
      if (c.style.empty() || c.style == "merge") continue;
      // Uses the row count of Strings itself; an index past its end is reported as an error rather
      // than read.
      const std::size_t k = j + i * Strings.rows();
      if (!Strings.is_cell() || k >= Strings.numel())
        throw rt::RuntimeError("Index exceeds matrix dimensions.");
      make_cell(hfig, c, Strings.cell_at(k), building, g.marked);
    }
  // Must come after all cells are measured, since it compares whole columns, and before the
  // maxima, which rely on the reduced L.
  apply_spanning(g);
  g.Lcmax.assign(g.nx, 0);
  g.Hlmax.assign(g.ny, 0);
  for (std::size_t j = 0; j < g.ny; ++j)
    for (std::size_t i = 0; i < g.nx; ++i) {
      const Cell& c = g.at(j, i);
      if (!c.made()) continue;
      g.Lcmax[i] = std::max(g.Lcmax[i], c.L);
      g.Hlmax[j] = std::max(g.Hlmax[j], c.H);
    }
  return g;
}

// Titles and the height probe in buildgroupbuttons share this function because the measured height
// depends on the font set here.
hg::Handle make_title(hg::Handle hfig, const std::string& text) {
  return hg::uicontrol(hfig, {{"Style", "text"},
                              {"Position", kProvisional},
                              {"String", text},
                              {"FontSize", 8},
                              {"FontAngle", "italic"}});
}

double sum(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0);
}

// The texts of a bar in row-major order with its shape.
struct BarTexts {
  std::size_t ny = 0, nx = 0;
  std::vector<std::string> texts;
};

// Reads the cell array by column index but stores the texts row by row, the order bar_buttons
// creates them in.
BarTexts bar_texts(const rt::Value& texts) {
  BarTexts b;
  b.ny = texts.rows();
  b.nx = texts.numel() ? texts.numel() / b.ny : 0;
  for (std::size_t j = 0; j < b.ny; ++j)
    for (std::size_t i = 0; i < b.nx; ++i) b.texts.push_back(text_of(texts.cell_at(j + i * b.ny)));
  return b;
}

struct BarWork {
  // Largest width and height over all the buttons; every button of the bar is given the same size
  // from them.
  double Lmax = 0, Hmax = 0;
  std::vector<hg::Handle> buttons;  // row-major, when building
};

// When building, buttons holds one handle per text in the same order, which buildbuttonbar relies
// on to index it by row and column.
BarWork bar_buttons(hg::Handle hfig, const BarTexts& b, bool building) {
  BarWork w;
  for (const std::string& t : b.texts) {
    const hg::Handle h = hg::uicontrol(
        hfig, {{"Style", "pushbutton"}, {"Position", kProvisional}, {"String", t}, {"Tag", t}});
    const ControlSize s = sizeofuicontrol(h);
    w.Lmax = std::max(w.Lmax, s.L);
    w.Hmax = std::max(w.Hmax, s.H);
    if (building)
      w.buttons.push_back(h);
    else
      hg::delete_object(h);
  }
  return w;
}

// Turns a missing argument into a runtime error. The result refers into args and lives only as
// long as that list.
const rt::Value& arg(const std::vector<rt::Value>& args, std::size_t i) {
  if (i >= args.size()) throw rt::RuntimeError("Index exceeds matrix dimensions.");
  return args[i];
}

// Needs at least one row, and no row longer than the first, whose length sets the number of
// columns.
rt::Value bar_of(std::initializer_list<std::initializer_list<const char*>> rows) {
  const std::size_t ny = rows.size(), nx = rows.begin()->size();
  rt::Value v = rt::Value::cell(ny, nx);
  std::size_t j = 0;
  for (const auto& row : rows) {
    std::size_t i = 0;
    for (const char* t : row) v.set_cell(j + i++ * ny, rt::Value(t));
    ++j;
  }
  return v;
}

std::vector<rt::Value> size_result(const FrameSize& s) {
  return {rt::Value(s.Ltot), rt::Value(s.Htot)};
}

std::vector<rt::Value> bar_result(const BarHandles& b) {
  return {rt::Value(b.hfr), b.hbut};
}

}  // namespace

FrameSize measurebuttongroup(hg::Handle hfig, const std::string& titlef, const rt::Value& Styles,
                             const rt::Value& Strings) {
  const ButtonFrameSpacing sp = param_buttonframe();
  // Created only for its height. The title's width does not enter the result, so a long title does
  // not widen the group.
  const hg::Handle t = make_title(hfig, " " + titlef + " ");
  const double Htit = sizeofuicontrol(t).H;
  hg::delete_object(t);
  const Grid g = make_grid(hfig, Styles, Strings, false);
  // There is a gap around every row and column, hence nx + 1 and ny + 1. With espaf 2, espab 6, a
  // title 14 high and cells of 40 x 16 and 100.1 x 20: 4 + 140.1 + 18 = 162.1 wide and 14 + 2 + 20
  // + 12 = 48 high.
  return {2 * sp.espaf + sum(g.Lcmax) + static_cast<double>(g.nx + 1) * sp.espab,
          Htit + sp.espaf + sum(g.Hlmax) + static_cast<double>(g.ny + 1) * sp.espab};
}

GroupHandles buildgroupframe(hg::Handle hfig, double y0, double Htot, const std::string& titlef) {
  const ButtonFrameSpacing sp = param_buttonframe();
  const double Lfig = pixel_width(hfig);
  GroupHandles r;
  r.hfr = hg::uicontrol(hfig, {{"Style", "frame"}, {"Position", kProvisional}});
  r.htit = make_title(hfig, " " + titlef + " ");
  const ControlSize t = sizeofuicontrol(r.htit);
  // The title's top lies exactly at y0 + Htot, the top of the space given to the group.
  hg::set(r.htit, "Position", rt::Value::row({sp.espaf + 10, y0 + Htot - t.H, t.L, t.H}));
  // The frame's top edge crosses the title a third below the title's top.
  hg::set(
      r.hfr, "Position",
      rt::Value::row({sp.espaf, y0 + sp.espaf, Lfig - 2 * sp.espaf, Htot - sp.espaf - t.H / 3}));
  return r;
}

// Works without the frame having been built: it needs only the same y0 and Htot to land inside it.
// The window width is read afresh, so the window should have its final width by now.
rt::Value buildgroupbuttons(hg::Handle hfig, double y0, double Htot, const rt::Value& Styles,
                            const rt::Value& Strings, double alignb) {
  const ButtonFrameSpacing sp = param_buttonframe();
  // The real title is not known here, so any text in the title font serves to find the title's
  // height.
  const hg::Handle probe = make_title(hfig, "bidon");
  const double Htit = sizeofuicontrol(probe).H;
  hg::delete_object(probe);
  const double ytop = y0 + Htot - Htit;
  Grid g = make_grid(hfig, Styles, Strings, true);
  // Centre height of each row, so controls of different heights line up on their middles. With
  // Htot 48 and a title of 14, ytop is 34; a row 20 high has its bottom at 34 - 6 - 20 = 8 and its
  // centre at 18, which puts a text 16 high at y = 10.
  std::vector<double> Ylig(g.ny);
  double level = ytop;
  for (std::size_t j = 0; j < g.ny; ++j) {
    level -= sp.espab + g.Hlmax[j];
    Ylig[j] = level + g.Hlmax[j] / 2;
  }
  const double Lfr = pixel_width(hfig) - 2 * sp.espaf;
  // Width of the columns and the gaps between them, without the outer gaps. nx is unsigned, so nx
  // - 1 must not be computed for an empty grid.
  const double Scol = sum(g.Lcmax) + (g.nx ? static_cast<double>(g.nx - 1) : 0.0) * sp.espab;
  const double Lreste = Lfr - Scol;
  // Distance from the frame's left edge to the first column. In a frame of 158.1 with Scol 146.1,
  // Lreste is 12 and centring gives 6 on each side. The other two cases keep espab free on the
  // left or on the right.
  const double espag = alignb == 0 ? Lreste / 2 : alignb < 0 ? sp.espab : Lreste - sp.espab;
  rt::Value hbut = rt::Value::zeros({g.ny, g.nx});
  for (std::size_t k = 0; k < hbut.numel(); ++k) hbut.set(k, NAN);
  for (std::size_t j = 0; j < g.ny; ++j) {
    double x = sp.espaf + espag;
    for (std::size_t i = 0; i < g.nx; ++i) {
      // Comes before the test for a control, so columns stay aligned in rows that have empty
      // cells.
      if (i > 0) x += g.Lcmax[i - 1] + sp.espab;
      const Cell& c = g.at(j, i);
      if (!c.made()) continue;
      hbut.set(j + i * g.ny, c.h);
      double Lb = g.Lcmax[i];
      double Hb = c.kind == "pushbutton" ? g.Hlmax[j] : c.H;  // buttons fill their row
      double yy = Ylig[j] - Hb / 2;
      if (c.kind == "popupmenu") yy += 2;
      // Raised by 3 and shortened by 4, so the slider's top ends 1 pixel lower than before.
      if (c.kind == "slider") yy += 3, Hb -= 4;
      // Adds the next column without the gap, matching the test in apply_spanning: 40 + 46.8 =
      // 86.8. spans is never set in the last column, so i + 1 is in range.
      if (c.spans) Lb += g.Lcmax[i + 1];
      // A merge also covers the gap: 110 + 6 + 30 = 146. Only the next cell is looked at, so a
      // second "merge" in a row adds nothing. This case goes before the fixed one, so a merged
      // "WxH" button is stretched.
      if (i + 1 < g.nx && g.at(j, i + 1).style == "merge") {
        Lb += sp.espab + g.Lcmax[i + 1];
        hg::set(c.h,
                {{"HorizontalAlignment", "center"}, {"Position", rt::Value::row({x, yy, Lb, Hb})}});
      } else if (c.fixed) {
        // Keeps the button's own size in the middle of its cell: a 16x12 button in a row 30 high
        // sits 9 above the row's bottom.
        hg::set(c.h, "Position",
                rt::Value::row({x + Lb / 2 - c.L / 2, yy + Hb / 2 - c.H / 2, c.L, c.H}));
      } else {
        hg::set(c.h, "Position", rt::Value::row({x, yy, Lb, Hb}));
      }
    }
  }
  return hbut;
}

// Both steps must get the same y0 and Htot, or the controls will not sit inside their frame.
GroupHandles buildbuttongroup(hg::Handle hfig, double y0, double Htot, const std::string& titlef,
                              const rt::Value& Styles, const rt::Value& Strings, double alignb) {
  GroupHandles r = buildgroupframe(hfig, y0, Htot, titlef);
  r.hbut = buildgroupbuttons(hfig, y0, Htot, Styles, Strings, alignb);
  return r;
}

FrameSize measurebuttonbar(hg::Handle hfig, const rt::Value& texts) {
  const ButtonFrameSpacing sp = param_buttonframe();
  const BarTexts b = bar_texts(texts);
  const BarWork w = bar_buttons(hfig, b, false);
  // Three buttons whose widest is 50 and highest 20 give 150 + 4 + 1 = 155 by 20 + 2 + 2 = 24.
  return {static_cast<double>(b.nx) * w.Lmax + 2 * sp.espaf + 1,
          static_cast<double>(b.ny) * w.Hmax + sp.espaf + 2};
}

BarHandles buildbuttonbar(hg::Handle hfig, const rt::Value& texts) {
  const ButtonFrameSpacing sp = param_buttonframe();
  const double Lfig = pixel_width(hfig);
  const BarTexts b = bar_texts(texts);
  BarHandles r;
  r.hfr = hg::uicontrol(hfig, {{"Style", "frame"}, {"Position", kProvisional}});
  const BarWork w = bar_buttons(hfig, b, true);
  const double Lfr = Lfig - 2 * sp.espaf;
  hg::set(r.hfr, "Position",
          rt::Value::row({sp.espaf, sp.espaf, Lfr, static_cast<double>(b.ny) * w.Hmax + 1}));
  // The buttons share the frame's width whatever their texts need: in a window of 200, Lfr is 196
  // and three buttons get 195 / 3 = 65 each. Only the height comes from measuring.
  const double Lb = b.nx ? (Lfr - 1) / static_cast<double>(b.nx) : 0;
  r.hbut = rt::Value::zeros({b.ny, b.nx});
  for (std::size_t j = 0; j < b.ny; ++j)
    for (std::size_t i = 0; i < b.nx; ++i) {
      const hg::Handle h = w.buttons[j * b.nx + i];
      // y grows upwards while row 0 is the top one, so the rows are counted back from the last,
      // which rests on the frame's bottom.
      hg::set(h, "Position",
              rt::Value::row({sp.espaf + 1 + static_cast<double>(i) * Lb,
                              sp.espaf + static_cast<double>(b.ny - 1 - j) * w.Hmax, Lb, w.Hmax}));
      r.hbut.set(j + i * b.ny, h);
    }
  return r;
}

// Arguments are read before a layout function is entered, so a missing one raises before any
// control has been created.
std::vector<rt::Value> createbuttonframe(int iaction, const std::vector<rt::Value>& args) {
  // Handled ahead of the rest because it needs no window and works with an empty argument list.
  if (iaction == -1) {
    const ButtonFrameSpacing sp = param_buttonframe();
    return {rt::Value(sp.espaf), rt::Value(sp.espab)};
  }
  auto fig = [&] { return arg(args, 0).scalar(); };
  switch (iaction) {
    case 1: {
      const GroupHandles r = buildbuttongroup(fig(), arg(args, 1).scalar(), arg(args, 2).scalar(),
                                              text_of(arg(args, 3)), arg(args, 4), arg(args, 5),
                                              arg(args, 6).scalar());
      return {rt::Value(r.hfr), rt::Value(r.htit), r.hbut};
    }
    case 2: {
      const GroupHandles r = buildgroupframe(fig(), arg(args, 1).scalar(), arg(args, 2).scalar(),
                                             text_of(arg(args, 3)));
      return {rt::Value(r.hfr), rt::Value(r.htit)};
    }
    case 3:
      // There is no title among these arguments, so Styles comes at index 3 here and not at 4 as
      // in case 1.
      return {buildgroupbuttons(fig(), arg(args, 1).scalar(), arg(args, 2).scalar(), arg(args, 3),
                                arg(args, 4), arg(args, 5).scalar())};
    case 10:
      return size_result(measurebuttonbar(fig(), bar_of({{"save", "edit", "load"}})));
    case 11:
      return bar_result(buildbuttonbar(fig(), bar_of({{"save", "edit", "load"}})));
    case 20:
    case 21: {
      const rt::Value texts = bar_of({{"taskmgr", "specs", "edit"}, {"run", "queue", "send"}});
      if (iaction == 20) return size_result(measurebuttonbar(fig(), texts));
      return bar_result(buildbuttonbar(fig(), texts));
    }
    case 30:
    case 31: {
      // The single text is wrapped in a 1 x 1 cell array, the shape the bar functions expect.
      rt::Value texts = rt::Value::cell(1, 1);
      texts.set_cell(0, arg(args, 1));
      if (iaction == 30) return size_result(measurebuttonbar(fig(), texts));
      return bar_result(buildbuttonbar(fig(), texts));
    }
    case 40:
      return size_result(measurebuttonbar(fig(), arg(args, 1)));
    case 41:
      return bar_result(buildbuttonbar(fig(), arg(args, 1)));
    default:
      return size_result(
          measurebuttongroup(fig(), text_of(arg(args, 1)), arg(args, 2), arg(args, 3)));
  }
}

}  // namespace gn
