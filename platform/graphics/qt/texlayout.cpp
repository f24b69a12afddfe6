/*
 * Turns a text into lines of runs, each run a stretch of UTF-8 at one script level. With `tex` on,
 * a recursive descent over the bytes shares one read position and one list of lines: groups handle
 * braces, scripts and line breaks and hand anything else to the atom step, which appends through
 * emit. With `tex` off the text is only cut at line breaks.
 */
#include "platform/graphics/qt/texlayout.hpp"

#include <cctype>

namespace hgqt {

std::string tex_symbol(std::string_view name) {
  struct Symbol {
    const char* name;
    const char* utf8;
  };
  static const Symbol kSymbols[] = {
      {"alpha", "α"},   {"beta", "β"},    {"gamma", "γ"},   {"delta", "δ"},
      {"epsilon", "ε"}, {"zeta", "ζ"},    {"eta", "η"},     {"theta", "θ"},
      {"iota", "ι"},    {"kappa", "κ"},   {"lambda", "λ"},  {"mu", "μ"},
      {"nu", "ν"},      {"xi", "ξ"},      {"pi", "π"},      {"rho", "ρ"},
      {"sigma", "σ"},   {"tau", "τ"},     {"upsilon", "υ"}, {"phi", "φ"},
      {"chi", "χ"},     {"psi", "ψ"},     {"omega", "ω"},   {"Gamma", "Γ"},
      {"Delta", "Δ"},   {"Theta", "Θ"},   {"Lambda", "Λ"},  {"Xi", "Ξ"},
      {"Pi", "Π"},      {"Sigma", "Σ"},   {"Upsilon", "Υ"}, {"Phi", "Φ"},
      {"Psi", "Ψ"},     {"Omega", "Ω"},   {"circ", "°"},    {"pm", "±"},
      {"times", "×"},   {"infty", "∞"},   {"leq", "≤"},     {"geq", "≥"},
      {"neq", "≠"},     {"approx", "≈"},  {"cdot", "·"},    {"bullet", "•"},
      {"deg", "°"},     {"prime", "′"},   {"partial", "∂"}, {"nabla", "∇"},
  };
  for (const Symbol& s : kSymbols)
    if (name == s.name) return s.utf8;
  // The empty result tells atom that the name is unknown, and it then keeps the sequence as typed,
  // backslash included.
  return {};
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<TexLine> parse() {
    lines_.emplace_back();
    group(0, false);
    return lines_;
  }

 private:
  void emit(std::string_view text, int level) {
    TexLine& line = lines_.back();
    // Text at the level of the last run joins that run, so "{ab}c" gives the single run "abc" and
    // plain braces leave no trace. Needs a line in lines_, which parse adds before the first
    // group.
    if (!line.empty() && line.back().level == level) line.back().text += text;
    else line.push_back({std::string(text), level});
  }

  // Reads up to the closing brace of a group (or the end) at `level`.
  void group(int level, bool braced) {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      // Only a braced group ends here; at the top level a stray '}' falls through to atom and is
      // shown as a character. A group never closed, as in "x^{2", ends with the text.
      if (c == '}' && braced) {
        ++pos_;
        return;
      }
      // A break inside braces starts a new line but keeps the level, since the recursion goes on.
      if (c == '\n') {
        ++pos_;
        lines_.emplace_back();
      } else if (c == '{') {
        ++pos_;
        group(level, true);
      } else if (c == '^' || c == '_') {
        ++pos_;
        // Levels add up through nesting: in "a^{b_{c}}" b is at 0 + 1 = 1 and c at 1 - 1 = 0.
        const int inner = level + (c == '^' ? 1 : -1);
        if (pos_ < s_.size() && s_[pos_] == '{') {
          ++pos_;
          group(inner, true);
        } else {
          atom(inner);
        }
      } else {
        atom(level);
      }
    }
  }

  // One character, or one backslash sequence, at `level`.
  void atom(int level) {
    // Reached when '^' or '_' is the last character: the mark then adds nothing.
    if (pos_ >= s_.size()) return;
    if (s_[pos_] == '\\') {
      // The name is the longest run of letters, so "\alphax" is looked up as "alphax". The cast
      // matters because isalpha is undefined for negative char values, which UTF-8 bytes can be.
      std::size_t end = pos_ + 1;
      while (end < s_.size() && std::isalpha(static_cast<unsigned char>(s_[end]))) ++end;
      const std::string_view name = s_.substr(pos_ + 1, end - pos_ - 1);
      if (name.empty()) {  // an escaped special: \{ \} \\ \_ \^
        if (end < s_.size()) emit(s_.substr(end, 1), level), ++end;
        else emit("\\", level);
        pos_ = end;
        return;
      }
      const std::string sym = tex_symbol(name);
      // The view of `sym` may point into a local string because emit copies the bytes before
      // returning.
      emit(sym.empty() ? s_.substr(pos_, end - pos_) : std::string_view(sym), level);
      pos_ = end;
      return;
    }
    // Whole UTF-8 sequences stay together.
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(s_[pos_]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    // A sequence cut off by the end of the text gives only the bytes that are left.
    len = std::min(len, s_.size() - pos_);
    emit(s_.substr(pos_, len), level);
    pos_ += len;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::vector<TexLine> lines_;
};

}  // namespace

std::vector<TexLine> tex_layout(std::string_view text, bool tex) {
  if (tex) return Parser(text).parse();
  std::vector<TexLine> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view part = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    // An empty part becomes a line without runs, so an empty text gives one empty line and a final
    // '\n' adds one at the end.
    out.push_back(part.empty() ? TexLine{} : TexLine{{std::string(part), 0}});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace hgqt
