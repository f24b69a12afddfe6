/*
 * Turns drawing text into pixels and pixels into the bytes of an icon file. rasterise() cuts the
 * text at each ';' and passes the pieces in order to run(), which reads a command and draws it on
 * one shared Canvas. The canvas keeps its colour between pieces, and later shapes replace the
 * pixels of earlier ones. All shapes end in Canvas::put(), which drops points outside the grid.
 * enlarge() and ico_file() work on a finished picture.
 */
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "resources/iconart.hpp"

namespace gn::icons {

namespace {

constexpr int kSize = 16;

const std::map<char, Rgba>& palette() {
  static const std::map<char, Rgba> p = {
      {'k', {0, 0, 0, 255}},       {'w', {255, 255, 255, 255}}, {'r', {215, 30, 30, 255}},
      {'g', {30, 160, 40, 255}},   {'b', {30, 80, 215, 255}},   {'y', {250, 215, 0, 255}},
      {'o', {245, 140, 0, 255}},   {'n', {140, 90, 40, 255}},   {'s', {128, 128, 128, 255}},
      {'l', {200, 200, 200, 255}}, {'d', {0, 0, 128, 255}},     {'c', {0, 175, 205, 255}},
      {'m', {200, 0, 200, 255}},   {'e', {0, 100, 0, 255}},     {'p', {255, 245, 180, 255}},
      {'.', {0, 0, 0, 0}}};
  return p;
}

// The 3 x 5 letters, rows from the top.
const std::map<char, std::array<const char*, 5>>& font() {
  static const std::map<char, std::array<const char*, 5>> f = {
      {'?', {"111", "001", "010", "000", "010"}}, {'!', {"010", "010", "010", "000", "010"}},
      {'i', {"010", "000", "010", "010", "010"}}, {'S', {"111", "100", "111", "001", "111"}},
      {'T', {"111", "010", "010", "010", "010"}}, {'L', {"100", "100", "100", "100", "111"}}};
  return f;
}

class Canvas {
 public:
  Canvas() : px_(kSize * kSize) {}
  void colour(Rgba c) { c_ = c; }
  void put(int x, int y) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) px_[y * kSize + x] = c_;
  }
  // Bresenham's line, with both ends included. Both tests use the e2 taken before either step, so
  // one round can move in x and y together. From 0 0 to 3 1 it sets (0,0), (1,0), (2,1) and (3,1).
  void line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      put(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void fill(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) put(i, j);
  }
  void rect(int x, int y, int w, int h) {
    line(x, y, x + w - 1, y);
    line(x, y + h - 1, x + w - 1, y + h - 1);
    line(x, y, x, y + h - 1);
    line(x + w - 1, y, x + w - 1, y + h - 1);
  }
  // The extra 0.3 rounds a filled disc: with r = 1 it takes the four direct neighbours at distance
  // 1 but not the diagonal ones at 1.41. An outline takes the pixels less than half a pixel from
  // the circle.
  void disc(int cx, int cy, int r, bool outline) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (outline ? std::abs(d - r) < 0.5 : d <= r + 0.3) put(x, y);
      }
  }
  // A pixel is inside when it lies on the same side of all three edges. Accepting both signs lets
  // the corners come in either turning direction, and zero counts as inside, so the edges are
  // drawn too.
  void triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
    auto edge = [](int ax, int ay, int bx, int by, int px, int py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int a = edge(x0, y0, x1, y1, x, y), b = edge(x1, y1, x2, y2, x, y),
                  c = edge(x2, y2, x0, y0, x, y);
        if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) put(x, y);
      }
  }
  void text(int x, int y, const std::string& s) {
    for (char ch : s) {
      const auto it = font().find(ch);
      if (it == font().end()) throw std::invalid_argument(std::string("no letter '") + ch + "'");
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (it->second[r][c] == '1') put(x + c, y + r);
      x += 4;
    }
  }
  Picture picture() const { return px_; }

 private:
  Picture px_;
  Rgba c_{0, 0, 0, 255};
};

// An empty piece, as after a closing ';', does nothing. Palette letters are lower case and
// commands upper case, so a single letter can't be taken for both.
void run(Canvas& cv, const std::string& command) {
  std::istringstream in(command);
  std::string op;
  if (!(in >> op)) return;
  if (op.size() == 1 && palette().count(op[0])) {
    cv.colour(palette().at(op[0]));
    std::string rest;
    std::getline(in, rest);
    run(cv, rest);  // a colour may lead its command: "r L 1 1 4 4"
    return;
  }
  std::vector<int> v;
  if (op == "G") {
    int x = 0, y = 0;
    std::string s;
    in >> x >> y >> s;
    cv.text(x, y, s);
    return;
  }
  for (int n; in >> n;) v.push_back(n);
  // Called before the drawing call in each branch, so that v[0] and the following entries exist
  // when they are read.
  auto need = [&](std::size_t k) {
    if (v.size() != k) throw std::invalid_argument("bad drawing command '" + command + "'");
  };
  if (op == "L")
    need(4), cv.line(v[0], v[1], v[2], v[3]);
  else if (op == "R")
    need(4), cv.rect(v[0], v[1], v[2], v[3]);
  else if (op == "F")
    need(4), cv.fill(v[0], v[1], v[2], v[3]);
  else if (op == "C")
    need(3), cv.disc(v[0], v[1], v[2], true);
  else if (op == "D")
    need(3), cv.disc(v[0], v[1], v[2], false);
  else if (op == "T")
    need(6), cv.triangle(v[0], v[1], v[2], v[3], v[4], v[5]);
  else if (op == "Q") {
    need(8);
    // The quadrilateral is split along the diagonal from its first to its third corner, so the
    // corners have to be given in order around the shape.
    cv.triangle(v[0], v[1], v[2], v[3], v[4], v[5]);
    cv.triangle(v[0], v[1], v[4], v[5], v[6], v[7]);
  } else {
    throw std::invalid_argument("unknown drawing command '" + command + "'");
  }
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

Picture rasterise(std::string_view drawing) {
  Canvas cv;
  std::string d(drawing);
  std::size_t start = 0;
  while (start <= d.size()) {
    const std::size_t end = d.find(';', start);
    run(cv, d.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return cv.picture();
}

Picture enlarge(const Picture& p, int size, int factor) {
  const int n = size * factor;
  Picture out(static_cast<std::size_t>(n * n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[y * n + x] = p[(y / factor) * size + x / factor];
  return out;
}

std::vector<std::uint8_t> ico_file(const Picture& p) {
  constexpr unsigned kMaskRow = 4;  // 16 bits padded to 32
  // 40 + 1024 + 64 = 1128 bytes: header, pixels and mask.
  const unsigned image = 40 + kSize * kSize * 4 + kSize * kMaskRow;
  std::vector<std::uint8_t> out;
  put16(out, 0), put16(out, 1), put16(out, 1);  // icon directory with one image
  out.push_back(kSize), out.push_back(kSize), out.push_back(0), out.push_back(0);
  put16(out, 1), put16(out, 32), put32(out, image), put32(out, 22);
  put32(out, 40), put32(out, kSize), put32(out, 2 * kSize);  // height counts the mask
  put16(out, 1), put16(out, 32);
  // The last six header fields are zero except the second, the size of pixels and mask together,
  // 1024 + 64 = 1088.
  for (int i = 0; i < 6; ++i) put32(out, i == 1 ? kSize * kSize * 4 + kSize * kMaskRow : 0);
  for (int y = kSize - 1; y >= 0; --y)  // bottom-up rows of BGRA
    for (int x = 0; x < kSize; ++x) {
      const Rgba& c = p[y * kSize + x];
      out.push_back(c.b), out.push_back(c.g), out.push_back(c.r), out.push_back(c.a);
    }
  for (int y = kSize - 1; y >= 0; --y) {  // the mask: 1 where transparent
    unsigned bits = 0;
    // The leftmost pixel takes the highest bit, so x = 0 sets 0x8000 and x = 15 sets 1. The high
    // byte is therefore written first, and two zero bytes fill the row to four.
    for (int x = 0; x < kSize; ++x)
      if (p[y * kSize + x].a == 0) bits |= 0x8000u >> x;
    out.push_back(bits >> 8), out.push_back(bits & 0xFF), out.push_back(0), out.push_back(0);
  }
  return out;
}

}  // namespace gn::icons
