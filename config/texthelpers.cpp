#include "config/texthelpers.hpp"

#include <cmath>

#include "config/dialoghooks.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

std::string hourstring(double va) {
  double nbh = std::floor(va);
  double nbm = rt::round((va - nbh) * 60);
  if (nbm == 60) {
    nbh += 1;
    nbm = 0;
  }
  return rt::sprintf("%02i:%02i", {nbh, nbm});
}

Str2Num1 str2num1(std::string_view st, std::optional<std::size_t> n) {
  const std::size_t want = n.value_or(1);
  Str2Num1 r;
  const std::vector<double> all = rt::str2num1(st);
  r.nr = std::min(all.size(), want);
  r.v.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(r.nr));
  if (r.nr < want) {
    // The scan either ran out of text or met something that is no number: one more
    // number behind the text is read only in the first case.
    const std::string probe = std::string(st) + " 0";
    if (rt::str2num1(probe).size() == all.size()) r.mess = "Matching failure in format.";
    if (n) r.v.clear();
  }
  return r;
}

std::optional<double> readtypednumber(std::string_view text) {
  const std::optional<double> v = rt::firstfinite(text);
  if (!v) refusetypednumber(text);
  return v;
}

void refusetypednumber(std::string_view text) {
  refusetyped(text, kTypedNumber);
}

namespace {

// The text on one line, cut after `limit` characters (UTF-8 sequences kept whole).
std::string quoted(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool starts = (c & 0xC0) != 0x80;
    if (starts && characters++ == limit) return out + "...";
    out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::string refusaltext(std::string_view text, const TypedForm& form) {
  const std::string how(form.how);
  if (rt::strtrim(text).empty())
    return "Nothing typed: type " + (how.empty() ? std::string(form.what) : how) + ".";
  std::string m =
      "'" + quoted(rt::strtrim(text), kQuotedLength) + "' is not " + std::string(form.what);
  return m + (how.empty() ? "." : ": type " + how + ".");
}

void refusetyped(std::string_view text, const TypedForm& form, BlankText blank) {
  if (blank == BlankText::Silent && rt::strtrim(text).empty()) return;  // nothing to refuse
  show_errordialog(refusaltext(text, form));
}

}  // namespace gn
