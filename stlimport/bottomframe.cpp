/*
 * Builds the bar group by group in two passes: the controls are first created at a provisional
 * place and measured, then the group frame and its controls are moved to their final places once
 * the widths are summed. The greatest height measured is carried across the groups. If it does not
 * fit, the whole bar is deleted and built again by a recursive call with a larger height.
 */
#include "stlimport/bottomframe.hpp"

#include <algorithm>
#include <array>

#include "platform/runtime/format.hpp"
#include "ui/controlsizing.hpp"

namespace gn {

namespace {

constexpr double kFontSize = 8, kDecExt = 3, kDecInt = 2;

// Compares without regard to case, provided `b` is given in lower case: only `a` is lowered.
bool same(const std::string& a, std::string_view b) {
  return rt::lower(a) == b;
}

rt::Value row(std::array<double, 4> p) {
  return rt::Value::row({p[0], p[1], p[2], p[3]});
}

}  // namespace

BottomFrame createbottomframe(hg::Handle hfig, const std::vector<std::vector<std::string>>& styles,
                              const std::vector<std::vector<rt::Value>>& strings, double hf) {
  // With the default hf of 22, hb is 18, yf is 3 and yb is 4.
  const double hb = hf - 2 * kDecInt, yf = kDecExt, yb = yf + kDecInt - 1;
  const std::array<double, 3> colb = param_windowsbackgroundcolor();
  const rt::Value colbv = rt::Value::row({colb[0], colb[1], colb[2]});
  const rt::Value colfra = rt::Value::row(
      {std::max(0.0, colb[0] - 0.1), std::max(0.0, colb[1] - 0.1), std::max(0.0, colb[2] - 0.1)});
  BottomFrame b;
  b.h0 = hg::uicontrol(hfig, {{"Style", "frame"},
                              {"Units", "pixels"},
                              {"HitTest", "off"},
                              {"BackgroundColor", colbv},
                              {"ForegroundColor", colbv},
                              {"Position", row({0, 0, 4000, hf + 2 * kDecExt})}});
  // The width is provisional: 80 for the first group, then the previous group's until the new one
  // is measured. hmax starts at hb, so that only a taller control can cause a rebuild.
  double x = kDecExt, width = 80, hmax = hb;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    std::vector<std::pair<std::string, rt::Value>> kept;
    // An empty style drops its cell here, so the later indices run over the kept cells and not
    // over the columns of `styles`.
    for (std::size_t j = 0; j < styles[i].size(); ++j)
      if (!styles[i][j].empty()) kept.emplace_back(styles[i][j], strings.at(i).at(j));
    const hg::Handle frame = hg::uicontrol(hfig, {{"Style", "frame"},
                                                  {"Units", "pixels"},
                                                  {"HitTest", "off"},
                                                  {"ForegroundColor", colfra},
                                                  {"BackgroundColor", colbv},
                                                  {"Position", row({x, yf, width, hf})}});
    b.h2.push_back(frame);
    std::vector<hg::Handle> controls;
    std::vector<double> widths;
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const auto& [style, str] = kept[j];
      const bool slider = same(style, "slider");
      hg::PropList props = {{"Style", style},
                            {"Units", "pixels"},
                            {"Position", row({x, yb, width - 4, hb})},
                            {"ForegroundColor", rt::Value::row({0, 0, 0})},
                            {"BackgroundColor", colbv},
                            {"FontSize", kFontSize},
                            {"HorizontalAlignment", "center"}};
      if (!slider) props.emplace_back("String", str);
      const hg::Handle h = hg::uicontrol(hfig, props);
      double w = 0;
      if (slider) {
        // A slider has no text to measure: its cell holds the width itself.
        w = str.scalar();
      } else {
        const ControlSize s = sizeofuicontrol(h);
        w = s.L;
        double hgt = s.H;
        const std::string text = str.is_char() ? str.str() : "";
        if (same(text, "#square")) {
          // The squares take their size from the bar and not from their marker text, so they never
          // make it grow.
          w = hgt = hb;
        } else if (same(text, "#square2")) {
          w = hgt = hb - 4;
        } else if (same(text, "#infinite") && j + 1 == kept.size()) {
          // The wide size is given to a group's last control only; elsewhere the marker keeps its
          // measured width.
          w = 5000;
        }
        hmax = std::max(hmax, hgt);
      }
      controls.push_back(h);
      widths.push_back(w);
      b.h2.push_back(h);
    }
    double sum = 0;
    for (double w : widths) sum += w;
    // There is a gap before, between and after the controls: widths 50 and 30 give 80 + 3 * 2 =
    // 86.
    width = sum + double(kept.size() + 1) * kDecInt;
    hg::set(frame, "Position", row({x, yf, width, hf}));
    x += kDecInt;
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const std::string& style = kept[j].first;
      const std::string text = kept[j].second.is_char() ? kept[j].second.str() : "";
      const hg::Handle h = controls[j];
      const double w = widths[j];
      if (same(style, "slider")) {
        hg::set(h, "Position", row({x, yb + 3, w, hb - 4}));
      } else if (same(style, "edit")) {
        hg::set(h, {{"Position", row({x, yb + 1, w, hb})}, {"BackgroundColor", "w"}});
      } else if (same(style, "checkbox")) {
        hg::set(h, "Position", row({x, yb + 1, w, hb}));
      } else if (same(text, "#square")) {
        // The square fills the frame inside its one-pixel edge: at hf 22 it is 20 wide, which is
        // also the step w + kDecInt = 18 + 2.
        hg::set(h, {{"Position", row({x - kDecInt + 1, yf + 1, hf - 2, hf - 2})},
                    {"String", "OOOOOO"},
                    {"FontSize", 40.0}});
      } else if (same(text, "#square2")) {
        hg::set(h,
                {{"Position", row({x, yb + 1, w, hb})}, {"String", "OOOOOO"}, {"FontSize", 40.0}});
      } else {
        hg::set(h, "Position", row({x, yb, w, hb}));
      }
      x += w + kDecInt;
    }
    // x has reached the right edge of this group's frame; the next frame starts kDecExt beyond it.
    x += kDecExt;
    b.h1.push_back(std::move(controls));
  }
  // A control 20 high under hf 22 gives 24 > 22. The second call has hf 24 and hb 20, so the same
  // height fits and the recursion ends. h0 is not listed in h2 and has to be deleted by itself.
  if (hmax + 2 * kDecInt > hf) {
    hg::delete_object(b.h0);
    hg::delete_objects(b.h2);
    return createbottomframe(hfig, styles, strings, hmax + 2 * kDecInt);
  }
  return b;
}

}  // namespace gn
