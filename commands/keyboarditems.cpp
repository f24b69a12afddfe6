/*
 * Turns the tag of a menu item into a call of keyboardfunction: after "KF" comes a number that is
 * made into a UTF-8 character, after "KE" the name of a key. runkeyboarditem looks for "KF" first,
 * so a tag holding both is read as a character code, and it marks the model modified only once the
 * key call has been made.
 */
#include "commands/keyboarditems.hpp"

#include "commands/keyboard.hpp"
#include "platform/runtime/format.hpp"

namespace gn {
namespace {

// The character of a code point, in UTF-8.
std::string character(unsigned c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example 0xE9 gives 0xC3 0xA9: its upper bits are 3, its lower six bits 0x29.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

bool iskeyboarditem(const std::string& tag) {
  return tag.find("KF") != std::string::npos || tag.find("KE") != std::string::npos;
}

void runkeyboarditem(const CommandContext& c) {
  if (c.ta.find("KF") != std::string::npos) {
    const rt::Str2Num code = rt::str2num(rt::strrep(c.ta, "KF", ""));
    if (!code.ok || code.values.empty()) return;
    const double v = code.values.front();
    // Written as a negation so that NaN is turned away too; the cast below needs a value in range.
    if (!(v >= 0 && v < 0x110000)) return;
    keyboardfunction(character(static_cast<unsigned>(v)), {}, c.hfig);
    markmodified(c.hfig);
    return;
  }
  const std::string rest = rt::strrep(c.ta, "KE", "");
  if (rest.empty()) return;
  keyboardfunction({}, rest, c.hfig);
  markmodified(c.hfig);
}

}  // namespace gn
