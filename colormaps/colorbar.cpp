/*
 * Draws a colour bar inside a figure window and keeps it in step with the window's settings,
 * colour map and axes limits. The bar is a tagged frame control; the handles of its column,
 * labels, title and factor are kept in the frame's UserData. Creation makes the frame first, then
 * a refresh reads the settings from the figure's app data, measures the texts, sizes the frame,
 * rebuilds or updates the parts and at last places everything. A mouse drag runs through prepare,
 * move and end, which share the app data "lastpoint"; the end stores the new place in the
 * settings.
 */
#include "colormaps/colorbar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "colormaps/colorbarproperties.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// colorbarframe recognises the bar by this tag, so a second uicontrol in the figure must not carry
// it.
constexpr const char* kTag = "GnomaraColorBar";
// Pixels left of the colour column, between column and labels, right of the labels, and under the
// lowest label.
constexpr double kMargL = 4, kMargR = 2, kMargD = 2, kMargB = 2;

// An empty clim asks for automatic limits. The flags match, flip and maxh count as on only when
// they equal 1.
struct Settings {
  double nlab, fontsize, match, flip, width, maxh, espaH, margC;
  std::string tit, fontname, fontangle, fontweight;
  rt::Value clim;
};

double number(const rt::Value& record, const char* field) {
  return getfield1(record, field).scalar();
}

std::string text(const rt::Value& record, const char* field) {
  const rt::Value& v = getfield1(record, field);
  if (v.is_cell()) {  // a title of several lines
    std::string s;
    for (const std::string& line : v.cellstr_items()) s += (s.empty() ? "" : "\n") + line;
    return s;
  }
  return v.str();
}

Settings settings_of(const rt::Value& p) {
  Settings s;
  // At least two labels, since later steps divide by nlab - 1. A NaN also gives 2, because
  // std::max keeps its first argument when the comparison fails.
  s.nlab = std::max(2.0, std::round(number(p, "ColorBarLabels")));
  s.tit = text(p, "ColorBarTitle");
  s.fontsize = number(p, "ColorBarFontSize");
  s.fontname = text(p, "ColorBarFontName");
  s.fontangle = text(p, "ColorBarFontAngle");
  s.fontweight = text(p, "ColorBarFontWeight");
  s.match = number(p, "ColorBarMatch");
  s.flip = number(p, "ColorBarFlip");
  s.width = number(p, "ColorBarWidth");
  s.maxh = number(p, "ColorBarMaximiseHeight");
  s.clim = getfield1(p, "ColorBarCLim");
  s.espaH = number(p, "ColorBarVerticalSpacing");
  s.margC = number(p, "ColorBarMargin");
  return s;
}

// The handles may belong to controls deleted meanwhile, so callers test them before use.
std::vector<hg::Handle> parts_of(hg::Handle frame) {
  const rt::Value ud = hg::get(frame, "UserData");
  if (!ud.is_struct() || !ud.has_field("children")) return {};
  return hg::handles_of(ud.field("children"));
}

void set_parts(hg::Handle frame, const std::vector<hg::Handle>& parts) {
  rt::Value ud = rt::Value::structure();
  ud.set_field("children", hg::handles_value(parts));
  hg::set(frame, "UserData", ud);
}

// Moves a control without resizing it. Dead handles are passed over, so one lost part does not
// stop the rest from following.
void shift(hg::Handle h, double dx, double dy) {
  if (!hg::ishandle(h)) return;
  rt::Value p = hg::get(h, "Position");
  hg::set(h, "Position", rt::Value::row({p[0] + dx, p[1] + dy, p[2], p[3]}));
}

// The automatic limits: the range of the colour data of the visible patches and surfaces
// of the axes, pictures excluded.
rt::Value automatic_limits(hg::Handle ha) {
  // NaN stands for "nothing found yet" until the first object with usable data sets both ends.
  double cmin = std::numeric_limits<double>::quiet_NaN(), cmax = cmin;
  for (const hg::Handle c : hg::allchild(ha)) {
    const std::string type = hg::type_of(c);
    if (type != "patch" && type != "surface") continue;
    if (rt::lower(hg::get_string(c, "Visible")) == "off") continue;
    if (rt::lower(hg::get_string(c, "Tag")) == "image") continue;
    const rt::Value cdata = hg::get(c, "CData");
    if (cdata.isempty() || !cdata.is_numeric()) continue;
    // Filled only for data of another numeric type; it is declared out here so that its storage
    // outlives the minmax call.
    std::vector<double> copy;
    if (!cdata.is_double()) copy = cdata.to_doubles();
    const auto [lo, hi] = cdata.is_double() ? rt::num::minmax_skipnan(cdata.data(), cdata.numel())
                                            : rt::num::minmax_skipnan(copy.data(), copy.size());
    // The object's data are all NaN and must not touch the range found so far.
    if (std::isnan(lo)) continue;
    cmin = std::isnan(cmin) ? lo : std::min(cmin, lo);
    cmax = std::isnan(cmax) ? hi : std::max(cmax, hi);
  }
  if (std::isnan(cmin) || std::isnan(cmax)) return rt::Value::row({0, 1});
  // Flat data would give a range of no width. Data that are 5 throughout give the limits 5 to 6.
  if (std::abs(cmax - cmin) < 1e-6) {
    const double m = (cmin + cmax) / 2;
    return rt::Value::row({m, m + 1});
  }
  return rt::Value::row({cmin, cmax});
}

// Reverses the row order: a colour map starts with its lowest value, while a picture starts with
// its top row.
rt::Matrix flipped(const rt::Matrix& m) {
  rt::Matrix f(m.rows, m.cols);
  for (std::size_t r = 0; r < m.rows; ++r)
    for (std::size_t c = 0; c < m.cols; ++c) f(r, c) = m(m.rows - 1 - r, c);
  return f;
}

// Spreads one colour per pixel row over the whole width. The array is stored column by column,
// then channel by channel: with Hc = 10 and width = 4, row 2, column 1, channel 1 lands at 2 + 10
// * (1 + 4) = 52.
rt::Value picture(std::size_t Hc, std::size_t width,
                  const std::vector<std::array<double, 3>>& rows) {
  std::vector<double> v(Hc * width * 3);
  for (std::size_t ch = 0; ch < 3; ++ch)
    for (std::size_t c = 0; c < width; ++c)
      for (std::size_t r = 0; r < Hc; ++r)
        v[r + Hc * (c + width * ch)] = std::clamp(rows[r][ch], 0.0, 1.0);
  return rt::Value::array({Hc, width, 3}, v);
}

// Placement of the frame by the position setting, its parts following.
void refreshCBposition(hg::Handle h) {
  const hg::Handle frame = colorbarframe(h);
  if (std::isnan(frame)) return;
  const rt::Value props = getappdata1(h, "ColorBarProperties");
  const rt::Value& posi = getfield1(props, "ColorBarPosition");
  const double margC = getfield1(props, "ColorBarMargin").scalar();
  const hg::Rect fig = hg::pixel_position(h);
  const double Lf = fig[2], Hf = fig[3];
  const rt::Value fp = hg::get(frame, "Position");
  const double xf = fp[0], yf = fp[1], Lcb = fp[2], Hcb = fp[3];
  // The default is the present place, which an unknown code or a position of fewer than two
  // numbers leaves in force, subject to the margins.
  double xb = xf, yb = yf;
  const std::string code = posi.is_char() ? posi.str() : std::string();
  if (code == "UR") {
    // In a window 800 wide with a margin of 10, a bar 60 wide starts at 800 - 10 - 60 = 730.
    xb = Lf - margC - Lcb, yb = Hf - margC - Hcb;
  } else if (code == "MR") {
    xb = Lf - margC - Lcb, yb = Hf / 2 - Hcb / 2;
  } else if (code == "BR") {
    xb = Lf - margC - Lcb, yb = margC;
  } else if (code == "UL") {
    xb = margC, yb = Hf - margC - Hcb;
  } else if (code == "ML") {
    xb = margC, yb = Hf / 2 - Hcb / 2;
  } else if (code == "BL") {
    xb = margC, yb = margC;
  } else {
    // A pixel position (an unknown code keeps the frame's place), held inside the margins.
    if (posi.is_numeric() && posi.numel() >= 2) xb = posi[0], yb = posi[1];
    // The upper bound is applied before the lower one, and the same goes for x. When the bar is
    // larger than the window allows, the bottom and left margins therefore win.
    if (yb + Hcb > Hf - margC) yb = Hf - margC - Hcb;
    if (yb < margC) yb = margC;
    if (xb + Lcb > Lf - margC) xb = Lf - margC - Lcb;
    if (xb < margC) xb = margC;
  }
  hg::set(frame, "Position", rt::Value::row({xb, yb, Lcb, Hcb}));
  // Parts hold window positions, not positions within the frame, so each needs the same shift. It
  // is taken from the place read before the frame was set.
  for (const hg::Handle c : parts_of(frame)) shift(c, xb - xf, yb - yf);
}

// A label of the bar: a text at pos (pixels).
hg::PropList text_props(const Settings& s, const rt::Value& colb, const rt::Value& colf,
                        const std::string& str, const char* align, double size, const hg::Rect& pos) {
  // "Style" must stay the first entry, as make_parts reads it from the front of the list.
  return {{"Style", "text"},
          {"Units", "pixels"},
          {"Position", rt::Value::row({pos[0], pos[1], pos[2], pos[3]})},
          {"String", str},
          {"HorizontalAlignment", align},
          {"FontName", s.fontname},
          {"FontSize", size},
          {"FontAngle", s.fontangle},
          {"FontWeight", s.fontweight},
          {"BackgroundColor", colb},
          {"ForegroundColor", colf},
          {"HitTest", "off"},
          {"Enable", "inactive"}};
}

// The bar's parts as described: the parts it had are kept when they are as many and of the same
// styles (a new colour map or new limits: no control made again), else made afresh.
std::vector<hg::Handle> make_parts(hg::Handle h, const std::vector<hg::Handle>& old,
                                   const std::vector<hg::PropList>& parts) {
  // Every part's list starts with its style.
  auto style = [](const hg::PropList& p) { return p.front().second.value().str(); };
  // One dead handle or one differing style makes the whole set anew. This happens when the factor
  // appears or goes, as it adds two parts.
  bool keep = old.size() == parts.size();
  for (std::size_t k = 0; keep && k < old.size(); ++k)
    keep = hg::ishandle(old[k]) && hg::get_string(old[k], "Style") == style(parts[k]);
  if (keep) {
    // Only what differs is set: a control told again what it shows would be laid out again.
    for (std::size_t k = 0; k < old.size(); ++k) {
      // Callbacks are set without comparison; other values only when they differ from what the
      // control holds.
      hg::PropList changed;
      for (const auto& [name, value] : parts[k])
        if (value.is_callback() || !(hg::get(old[k], name) == value.value())) changed.emplace_back(name, value);
      if (!changed.empty()) hg::set(old[k], changed);
    }
    return old;
  }
  for (const hg::Handle c : old)
    if (hg::ishandle(c)) hg::delete_object(c);
  std::vector<hg::Handle> made;
  for (const hg::PropList& p : parts) made.push_back(hg::uicontrol(h, p));
  return made;
}

// Recomputes the whole bar from the stored settings and does nothing when there is no frame.
// Besides the bar it sets the CLim of the 3D axes and the window's Colormap and Renderer, so the
// scene and the bar show the same colours for the same values.
void refreshCB(hg::Handle h) {
  const hg::Handle frame = colorbarframe(h);
  if (std::isnan(frame)) return;
  Settings s = settings_of(getappdata1(h, "ColorBarProperties"));
  const rt::Matrix colm0 = rt::Matrix::from_value(getappdata1(h, "ColorMap"));
  const rt::Value colb = hg::get(h, "Color");
  const std::array<double, 3> fg = foregroundcolor(colb);
  const rt::Value colf = rt::Value::row({fg[0], fg[1], fg[2]});
  hg::set(frame, {{"BackgroundColor", colb}, {"ForegroundColor", colf}});
  // Read before set_parts replaces the list, so that make_parts can reuse or delete these
  // controls.
  const std::vector<hg::Handle> old_parts = parts_of(frame);

  // Colour limits.
  const hg::Handle ha = getappdata1(h, "axes3D").scalar();
  rt::Value clim = s.clim;
  if (clim.isempty()) {
    clim = automatic_limits(ha);
  } else {
    // Given limits with fewer than two values, or with a NaN anywhere, fall back to 0 to 1; beyond
    // two values the rest is ignored.
    bool nan = clim.numel() < 2;
    for (const double v : clim.to_doubles()) nan = nan || std::isnan(v);
    clim = nan ? rt::Value::row({0, 1}) : rt::Value::row({clim[0], clim[1]});
  }
  hg::set(ha, "CLim", clim);

  // Power-of-ten factor.
  double c0 = clim[0], c1 = clim[1];
  // Limits 0 to 25000 give m = 25000 and expo = 4, so the labels run from 0 to 2.5 beside "x10"
  // and "4". Limits 0 to 0.005 give expo = -3 and labels up to 5.
  const double m = std::max(std::abs(c0), std::abs(c1));
  const bool factor = m >= 10000 || m <= 0.01;
  const double expo = factor ? std::floor(std::log10(m)) : 0;
  if (factor) {
    c0 /= std::pow(10.0, expo);
    c1 /= std::pow(10.0, expo);
  }

  // Labels.
  const std::size_t nlab = static_cast<std::size_t>(s.nlab);
  const double big = std::max(std::abs(c0), std::abs(c1));
  // The number of decimals falls as the values grow, and the larger end decides for all labels:
  // 2.5 is written 2.50, 25 is written 25.0, and 250 stays 250.
  const char* format = big < 10 ? "%0.2f" : (big < 100 ? "%0.1f" : "%0.0f");
  // The title alone switches the labels to the hour format.
  const bool hours = s.tit == "hours" || s.tit == "h" || s.tit == "heures";
  std::vector<std::string> labels;
  for (std::size_t k = 0; k < nlab; ++k) {
    // The first label is c0 and the last c1: six labels over 0 to 2.5 step by 0.5.
    const double v = c0 + static_cast<double>(k) * (c1 - c0) / static_cast<double>(nlab - 1);
    labels.push_back(hours ? hourstring(v) : rt::sprintf(format, {rt::Value(v)}));
  }

  // Measuring.
  const double fontexp = std::max(s.fontsize - 2, 8.0), fontexp2 = std::max(s.fontsize - 4, 8.0);
  const std::string texpo = factor ? rt::sprintf("%i", {rt::Value(expo)}) : std::string();
  // A hidden text control with the bar's font measures each string through its Extent. It is
  // deleted once all sizes are known.
  const hg::Handle probe = hg::uicontrol(h, {{"Style", "text"},
                                             {"Visible", "off"},
                                             {"Units", "pixels"},
                                             {"HorizontalAlignment", "right"},
                                             {"FontName", s.fontname},
                                             {"FontSize", s.fontsize},
                                             {"FontAngle", s.fontangle},
                                             {"FontWeight", s.fontweight}});
  auto extent = [&](const std::string& str) {
    hg::set(probe, "String", str);
    const rt::Value e = hg::get(probe, "Extent");
    return std::array<double, 2>{e[2], e[3]};
  };
  // All labels share the widest and tallest box, which keeps their right edges and their spacing
  // even.
  double Llab = 0, Hlab = 0;
  for (const std::string& l : labels) {
    const auto e = extent(l);
    Llab = std::max(Llab, e[0]);
    Hlab = std::max(Hlab, e[1]);
  }
  hg::set(probe, "HorizontalAlignment", "center");
  // The title is measured at the labels' font size, so this must come before the probe's size is
  // changed for the factor.
  const auto et = extent(s.tit);
  const double Ltit = et[0], Htit = et[1];
  double Lexp = 0, Hexp = 0, Lexp2 = 0, Hexp2 = 0;
  if (factor) {
    hg::set(probe, {{"HorizontalAlignment", "right"}, {"FontSize", fontexp}});
    const auto e1 = extent("x10");
    Lexp = e1[0], Hexp = e1[1];
    hg::set(probe, {{"HorizontalAlignment", "left"}, {"FontSize", fontexp2}});
    const auto e2 = extent(texpo);
    Lexp2 = e2[0], Hexp2 = e2[1];
  }
  hg::delete_object(probe);

  // Natural size, then fitted to the window.
  const double margT = s.fontsize / 2, decaexp = s.fontsize / 2;
  const double n1 = s.nlab - 1;
  double H1 = 0, Hmin = 0;
  // H1 is the height of the top label's centre above the frame's bottom: with Hlab = 14, espaH = 6
  // and n1 = 5 it is 2 + 7 + 5 * 20 = 109. Hmin adds what stands above it, the title and perhaps
  // the factor. Both follow s.espaH, so this is called again when the spacing changes.
  auto natural = [&] {
    H1 = kMargB + Hlab / 2 + n1 * (Hlab + s.espaH);
    Hmin = factor ? H1 + margT + decaexp + Hexp2 + margT + Htit : H1 + Hlab / 2 + margT + Htit;
  };
  natural();
  // Wide enough for column and labels side by side, or for a long title with a margin on both
  // sides.
  const double Lcb = std::max(kMargL + s.width + kMargR + Llab + kMargD, Ltit + 2 * kMargL);
  double Hcb = Hmin;
  const double Hf = hg::pixel_position(h)[3];
  // Stretches the bar when full height is asked for, and squeezes it when it would not fit between
  // the margins.
  if (s.maxh == 1 || Hcb > Hf - 2 * s.margC) {
    Hcb = Hf - 2 * s.margC;
    // The height grows by n1 for each pixel of spacing, so the difference is shared among the
    // steps: from 135 to 235 with n1 = 5, each space gains 20.
    s.espaH += (Hcb - Hmin) / n1;
    // However small the window, one pixel per label step at least: the bar then stands out
    // of the window rather than taking a negative height.
    s.espaH = std::max(s.espaH, 1 - Hlab);
    // Taken again from the spacing as finally held, so that frame, column and labels agree even
    // when the lower bound applied.
    natural();
    Hcb = Hmin;
  }

  // Frame size.
  const rt::Value p = hg::get(frame, "Position");
  // One pixel left of and below the frame's corner; all part positions below are offsets from this
  // point.
  const double x0 = p[0] - 1, y0 = p[1] - 1;
  // The frame keeps its corner for now and the parts are laid out around it; refreshCBposition
  // later moves them together.
  hg::set(frame, "Position", rt::Value::row({p[0], p[1], Lcb, Hcb}));

  // Window colour map and renderer.
  rt::Matrix colm = s.flip == 1 ? flipped(colm0) : colm0;
  // One colour per interval between labels: six labels give five colours. The flip comes first, so
  // the colours chosen are those of the reversed map.
  if (s.match == 1) colm = InterpolateColormap(colm, nlab - 1);
  hg::set(h, "Colormap", colm.to_value());
  // The app data "Renderer" holds the window's usual renderer, which is why the change to zbuffer
  // can be undone here and in deleteCB.
  if (s.match == 1 || hg::isappdata(h, "ColorBarAlwaysZbuffer"))
    hg::set(h, "Renderer", "zbuffer");
  else
    hg::set(h, "Renderer", getappdata1(h, "Renderer"));

  // Colour column, its top row the colour of the highest value.
  const double Hc = rt::round(n1 * (Hlab + s.espaH));
  // Held to at least 1 before the cast, as a negative double has no defined value as an unsigned
  // size.
  const std::size_t rows = static_cast<std::size_t>(std::max(1.0, Hc));
  const std::size_t cols = static_cast<std::size_t>(std::max(1.0, std::round(s.width)));
  // Matched colours are drawn as even blocks, others as a smooth gradient. The map is flipped
  // because picture row 0 is at the top.
  const rt::Value image = s.match == 1 ? interpolation2(rows, cols, flipped(colm))
                                       : interpolation1(rows, cols, flipped(colm));
  std::vector<hg::PropList> parts;
  parts.push_back({{"Style", "pushbutton"},
                   {"Units", "pixels"},
                   {"Position", rt::Value::row({x0 + kMargL, y0 + kMargB + Hlab / 2, s.width,
                                                static_cast<double>(rows)})},
                   {"Enable", "inactive"},
                   {"CData", image},
                   {"BackgroundColor", "w"}});

  // Labels, lowest value first; title; factor.
  for (std::size_t k = 0; k < nlab; ++k)
    parts.push_back(text_props(s, colb, colf, labels[k], "right", s.fontsize,
                               {x0 + kMargL + s.width + kMargR,
                                y0 + kMargB + static_cast<double>(k) * (Hlab + s.espaH), Llab, Hlab}));
  // Repeats the sums of natural() up to the title's lower edge; the two must change together or
  // the title leaves the frame.
  const double ytit =
      factor ? y0 + H1 + margT + decaexp + Hexp2 + margT : y0 + H1 + Hlab / 2 + margT;
  parts.push_back(text_props(s, colb, colf, s.tit, "center", s.fontsize,
                             {x0 + Lcb / 2 - Ltit / 2, ytit, Ltit, Htit}));
  if (factor) {
    parts.push_back(text_props(s, colb, colf, "x10", "right", fontexp,
                               {x0 + kMargL, y0 + H1 + margT, Lexp, Hexp}));
    // The exponent starts where "x10" ends and is raised by half the font size.
    parts.push_back(text_props(s, colb, colf, texpo, "left", fontexp2,
                               {x0 + kMargL + Lexp, y0 + H1 + margT + decaexp, Lexp2, Hexp2}));
  }
  // The new list must be stored before the placement, which shifts the parts it finds in the
  // frame's UserData.
  set_parts(frame, make_parts(h, old_parts, parts));
  refreshCBposition(h);
}

// Calling it again on a window that has a bar only refreshes that bar. The size given to a new
// frame is provisional, as refreshCB replaces it.
void create(hg::Handle h) {
  if (std::isnan(colorbarframe(h))) {
    const hg::Handle frame = hg::uicontrol(h, {{"Style", "frame"},
                                               {"Tag", kTag},
                                               {"Units", "pixels"},
                                               {"Position", rt::Value::row({1, 1, 50, 200})},
                                               {"BackgroundColor", hg::get(h, "Color")},
                                               {"Enable", "inactive"},
                                               {"ButtonDownFcn", "gnomara('PrepareMoveFCB')"},
                                               {"BusyAction", "cancel"},
                                               {"Interruptible", "off"}});
    set_parts(frame, {});
  }
  refreshCB(h);
}

// The renderer is put back even when there is no bar. The parts are children of the window, not of
// the frame, so they are deleted one by one, and before the frame that lists them.
void deleteCB(hg::Handle h) {
  hg::set(h, "Renderer", getappdata1(h, "Renderer"));
  const hg::Handle frame = colorbarframe(h);
  if (std::isnan(frame)) return;
  for (const hg::Handle c : parts_of(frame))
    if (hg::ishandle(c)) hg::delete_object(c);
  hg::delete_object(frame);
}

void clear_drag(hg::Handle fig) {
  hg::set(fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}});
}

// Sorts a press on the frame by the figure's SelectionType: "normal" starts a drag, "alt" opens
// the properties, and "extend" switches the colour limits.
void preparemove() {
  const hg::Handle fig = hg::gcf();
  const std::string type = hg::get_string(fig, "SelectionType");
  if (type == "normal") {
    hg::setappdata(fig, "lastpoint", hg::get(fig, "CurrentPoint"));
    hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('MoveFCB')"},
                  {"WindowButtonUpFcn", "gnomara('EndMoveFCB')"}});
  } else if (type == "alt") {
    clear_drag(fig);
    cbproperties();
  } else if (type == "extend") {
    clear_drag(fig);
    rt::Value props = getappdata1(fig, "ColorBarProperties");
    // Toggles between automatic and fixed limits: limits that are set are emptied, and empty ones
    // are taken from ColorBarCLim0.
    const rt::Value clim = getfield1(props, "ColorBarCLim");
    props.set_field("ColorBarCLim",
                    clim.isempty() ? getfield1(props, "ColorBarCLim0") : rt::Value());
    hg::setappdata(fig, "ColorBarProperties", props);
    refreshCB(fig);
  }
}

void move() {
  const hg::Handle fig = hg::gcf();
  const rt::Value cp = hg::get(fig, "CurrentPoint");
  const rt::Value last = getappdata1(fig, "lastpoint");
  const double dx = cp[0] - last[0], dy = cp[1] - last[1];
  // Each motion event moves the bar by the step since the last one, so the point must be renewed
  // here or the steps would add up twice.
  hg::setappdata(fig, "lastpoint", cp);
  const hg::Handle frame = colorbarframe(fig);
  if (std::isnan(frame)) return;
  // No margin is enforced while dragging; endmove brings the bar back inside.
  shift(frame, dx, dy);
  for (const hg::Handle c : parts_of(frame)) shift(c, dx, dy);
  hg::drawnow();
}

void endmove() {
  const hg::Handle fig = hg::gcf();
  clear_drag(fig);
  const hg::Handle frame = colorbarframe(fig);
  if (std::isnan(frame)) return;
  rt::Value props = getappdata1(fig, "ColorBarProperties");
  // A pixel position replaces a corner code such as "UR", so later refreshes keep the dragged
  // place. All four numbers are stored, but the placement reads the first two.
  props.set_field("ColorBarPosition", hg::get(frame, "Position"));
  hg::setappdata(fig, "ColorBarProperties", props);
  refreshCBposition(fig);
}

}  // namespace

// Returns NaN when the handle is dead or the window has no bar. Callers must test with std::isnan,
// since NaN compares unequal even to itself.
hg::Handle colorbarframe(hg::Handle h) {
  if (!hg::ishandle(h)) return std::numeric_limits<double>::quiet_NaN();
  for (const hg::Handle c : hg::allchild(h))
    if (hg::type_of(c) == "uicontrol" && hg::get_string(c, "Tag") == kTag) return c;
  return std::numeric_limits<double>::quiet_NaN();
}

void gnomaracolorbar(hg::Handle h) {
  create(h);
}

void gnomaracolorbar() {
  create(hg::gcf());
}

// The drag actions work on the current figure and exist only in this form; unknown names do
// nothing.
void gnomaracolorbar(const std::string& action) {
  if (action == "preparemove")
    preparemove();
  else if (action == "move")
    move();
  else if (action == "endmove")
    endmove();
  else if (action == "refresh" || action == "delete")
    gnomaracolorbar(action, hg::gcf());
}

void gnomaracolorbar(const std::string& action, hg::Handle h) {
  if (action == "refresh")
    refreshCB(h);
  else if (action == "delete")
    deleteCB(h);
}

// Resamples a colour map to n rows by linear interpolation, keeping its first and last colours.
// cm0 needs at least one row. With n below 2 or a single source row, the result is two equal rows
// of the first colour, whatever n is.
rt::Matrix InterpolateColormap(const rt::Matrix& cm0, std::size_t n) {
  const std::size_t N = cm0.rows;
  if (n <= 1 || N == 1) {
    rt::Matrix out(2, cm0.cols);
    for (std::size_t c = 0; c < cm0.cols; ++c) out(0, c) = out(1, c) = cm0(0, c);
    return out;
  }
  rt::Matrix out(n, cm0.cols);
  for (std::size_t j = 0; j < n; ++j) {
    // Position of row j on the scale 0 .. N-1 of cm0's rows.
    const double pos =
        static_cast<double>(j) * static_cast<double>(N - 1) / static_cast<double>(n - 1);
    // Held to N - 2 so that row i + 1 exists. With N = 3 and n = 5, row 3 lies at 1.5, halfway
    // between rows 1 and 2; the last lies at 2 and takes i = 1, t = 1.
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(pos)), N - 2);
    const double t = pos - static_cast<double>(i);
    for (std::size_t c = 0; c < cm0.cols; ++c)
      out(j, c) = cm0(i, c) + t * (cm0(i + 1, c) - cm0(i, c));
  }
  return out;
}

// Smooth column: the first pixel row gets the first colour, the last row the last one, with blends
// between. colm needs at least one row and three columns.
rt::Value interpolation1(std::size_t Hc, std::size_t width, const rt::Matrix& colm) {
  const std::size_t nc = colm.rows;
  std::vector<std::array<double, 3>> rows(Hc);
  for (std::size_t r = 0; r < Hc; ++r) {
    // A column one pixel high has no span to divide by and shows the first colour.
    const double x = Hc > 1 ? static_cast<double>(r) / static_cast<double>(Hc - 1) : 0.0;
    if (nc == 1) {
      rows[r] = {colm(0, 0), colm(0, 1), colm(0, 2)};
      continue;
    }
    const double pos = x * static_cast<double>(nc - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(pos)), nc - 2);
    const double t = pos - static_cast<double>(i);
    for (std::size_t c = 0; c < 3; ++c) rows[r][c] = colm(i, c) + t * (colm(i + 1, c) - colm(i, c));
  }
  return picture(Hc, width, rows);
}

// Column of plain blocks, without blending, as high as each other up to rounding.
rt::Value interpolation2(std::size_t Hc, std::size_t width, const rt::Matrix& colm) {
  const std::size_t nc = colm.rows;
  std::vector<std::array<double, 3>> rows(Hc);
  for (std::size_t r = 0; r < Hc; ++r) {
    // Multiplying before the integer division keeps the fraction: with Hc = 100 and nc = 5, rows 0
    // to 19 take colour 0 and row 99 takes 495 / 100 = 4.
    const std::size_t i = std::min(r * nc / Hc, nc - 1);
    rows[r] = {colm(i, 0), colm(i, 1), colm(i, 2)};
  }
  return picture(Hc, width, rows);
}

}  // namespace gn
