#include "ui/textwrap.hpp"

#include <algorithm>

#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

// Length in code points, so that a degree sign counts as one character.
std::size_t length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte offset of code point k of s.
std::size_t offset(const std::string& s, std::size_t k) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == k) return i;
      ++n;
    }
  return s.size();
}

void wrap_line(const std::string& line, std::size_t columns, std::vector<std::string>& out) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t j = line.find(' ', i);
    words.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  std::string current;
  // Whether `current` holds its line's first word: an empty first word stands for a leading
  // blank, which is kept.
  bool started = false;
  for (std::string w : words) {
    while (length(w) > columns) {  // a word longer than a line is cut
      if (!current.empty()) out.push_back(current);
      out.push_back(w.substr(0, offset(w, columns)));
      w = w.substr(offset(w, columns));
      current.clear(), started = false;  // the rest of the word starts the next line
    }
    if (!started) {
      current = w;
    } else if (length(current) + 1 + length(w) <= columns) {
      current += " " + w;
    } else {
      out.push_back(current);
      current = w;
    }
    started = true;
  }
  out.push_back(current);
}

}  // namespace

WrappedText textwrap(const std::vector<std::string>& lines, std::size_t columns,
                     const hg::Font& font) {
  WrappedText t;
  columns = std::max<std::size_t>(columns, 1);
  for (const std::string& l : lines) wrap_line(l, columns, t.lines);
  if (t.lines.empty()) t.lines.emplace_back();
  const double to_points = 72.0 / hg::get_double(hg::kRoot, "ScreenPixelsPerInch");
  for (const std::string& l : t.lines) {
    const hg::TextSize s = hg::text_measure().measure(l, font);
    t.width = std::max(t.width, s.width * to_points);
    t.height += s.height * to_points;
  }
  return t;
}

}  // namespace gn
