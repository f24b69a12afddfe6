/*
 * Breaks a title into lines by measured pixel width and lays it out as a frame and a text at the
 * top of a window. createtitlepair makes the two controls, and updatetitleposition takes the row
 * it returns, frame first and text second. That call wraps through titlelines, measures the joined
 * lines and places both controls. Wrapping and measuring share titlefont, which has to match the
 * font set on the text.
 */
#include "ui/titlebox.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/controlsizing.hpp"

namespace gn {

namespace {

constexpr double kEspa = 2;
constexpr int kMaxLines = 20;

hg::Font titlefont() {
  return {"arial", 10, "normal", "normal"};
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Word wrap of s within `width` pixels: breaks at blanks, a longer word cut where it must be.
std::vector<std::string> wrapped(const std::string& s, double width) {
  const hg::Font font = titlefont();
  auto fits = [&](const std::string& t) { return hg::measure_text(t, font).width <= width; };
  std::vector<std::string> out;
  std::string line;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    std::string word = s.substr(i, j - i);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (fits(candidate)) {
      line = candidate;
    } else if (!line.empty()) {
      out.push_back(line);
      line = word;
    } else {
      line = word;
    }
    // A word too wide on its own is cut into the longest pieces that fit. k stops at 1, so each
    // pass shortens the line and the loop ends even at zero width.
    while (line.size() > 1 && !fits(line)) {
      std::size_t k = line.size() - 1;
      while (k > 1 && !fits(line.substr(0, k))) --k;
      out.push_back(line.substr(0, k));
      line = line.substr(k);
    }
    i = j + 1;
  }
  // An empty or all-blank s still gives one empty line, so titlelines can rely on a front element.
  if (!line.empty() || out.empty()) out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

}  // namespace

// Each turn wraps what is left, keeps one line and wraps the remainder again. At 20 characters,
// "Sunny period | Lyon | 21-Mar" first wraps to "Sunny period | Lyon"; the cut after its last bar
// gives "Sunny period" and leaves "Lyon | 21-Mar".
std::vector<std::string> titlelines(const std::string& tit, double width) {
  if (hg::measure_text(tit, titlefont()).width <= width) return {tit};
  std::vector<std::string> lines;
  std::string rest = tit;
  // Text still left after kMaxLines turns is dropped.
  for (int count = 1; count <= kMaxLines && !rest.empty(); ++count) {
    const std::vector<std::string> w = wrapped(rest, width);
    if (w.size() == 1) {
      lines.push_back(rtrim(rest));
      break;
    }
    const std::string& first = w.front();
    const std::size_t bar = first.rfind('|');
    const std::string taken = bar == std::string::npos ? first : first.substr(0, bar + 1);
    lines.push_back(rtrim(bar == std::string::npos ? taken : taken.substr(0, bar)));
    // wrapped drops leading blanks, so the taken part may begin further in than the start of rest.
    const std::size_t at = rest.find(taken);
    rest = at == std::string::npos ? std::string() : rest.substr(at + taken.size());
    const std::size_t b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b);
  }
  return lines;
}

rt::Value createtitlepair(hg::Handle hfig, const std::string& click) {
  std::vector<double> pair;
  for (const char* style : {"frame", "text"})
    pair.push_back(hg::uicontrol(hfig, {{"Style", style},
                                        {"Units", "pixels"},
                                        {"Tag", "Title"},
                                        {"ButtonDownFcn", click},
                                        {"Enable", "inactive"}}));
  const hg::Handle menu = hg::uicontextmenu(hfig, {{"Tag", "TitleMenu"}});
  hg::set(pair[1], "UIContextMenu", rt::Value(menu));
  return rt::Value::row(pair);
}

void updatetitleposition(hg::Handle hfig, const rt::Value& htit, const std::string& tit) {
  const hg::Handle frame = htit[0], text = htit[1];
  const rt::Value pos = hg::get(hfig, "Position");
  const double Lfig = pos[2], Hfig = pos[3];
  // The early return leaves colours and visibility as they were; the next non-empty title sets
  // them.
  if (tit.empty()) {
    hg::set(std::vector<hg::Handle>{frame, text}, "Position",
            rt::Value::row({-10000, -10000, 1, 1}));
    return;
  }
  const double wtit = param_titlemaxwidth() / 100.0;
  const std::vector<std::string> lines = titlelines(tit, wtit * Lfig);
  hg::set(text, {{"String", lines.size() == 1 ? rt::Value(lines[0]) : rt::Value::cellstr(lines)},
                 {"FontName", "arial"},
                 {"FontSize", 10},
                 {"FontAngle", "normal"},
                 {"FontWeight", "normal"}});
  const hg::TextSize size = hg::measure_text(joined(lines), titlefont());
  const double Ltit = size.width, Htit = size.height;
  // With Lfig 800 and Ltit 200, the frame spans 297.7 to 503.8 and the text 300 to 500. The
  // frame's top lies 2 pixels below the window's top, the text's 6.
  const double Lfr = Ltit + 2.3 * kEspa, Hfr = Htit + 3 * kEspa;
  hg::set(frame, "Position",
          rt::Value::row({Lfig / 2 - Lfr / 2, Hfig - Hfr - kEspa, Lfr + 1.5, Hfr}));
  hg::set(text, "Position",
          rt::Value::row({Lfig / 2 - Ltit / 2, Hfig - Htit - 3 * kEspa, Ltit, Htit}));
  const rt::Value colb = getappdata1(hfig, "BackGroundColor");
  const std::array<double, 3> colo = foregroundcolor(colb);
  // HitTest follows Visible, so a hidden title takes no clicks.
  const bool shown = appnumber(hfig, "ShowTitle") != 0;
  for (const hg::Handle h : {frame, text})
    hg::set(h, {{"BackgroundColor", colb},
                {"ForegroundColor", rt::Value::row({colo[0], colo[1], colo[2]})},
                {"Visible", shown ? "on" : "off"},
                {"HitTest", shown ? "on" : "off"}});
}

}  // namespace gn
