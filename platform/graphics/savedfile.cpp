/*
 * Works out the path to write from a name confirmed in a save dialog. Filter rows are split at
 * semicolons, reduced to plain extensions and gathered without duplicates into one list. That
 * list's order matters: a match with any entry keeps the name, but only the first entry is ever
 * appended.
 */
#include "platform/graphics/savedfile.hpp"

#include <algorithm>

#include "platform/runtime/format.hpp"

namespace hg {

namespace {

// ".mat" for "*.mat" (after any folder), nothing for a pattern that is no "*.<letters>".
std::string extension_of(std::string pattern) {
  pattern = rt::strtrim(pattern);
  const std::size_t slash = pattern.rfind('/');
  if (slash != std::string::npos) pattern.erase(0, slash + 1);
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string ext = pattern.substr(1);
  // The search starts at 1 to skip the extension's own dot, so "*.tar.gz" yields nothing because
  // of its second dot.
  if (ext.find_first_of("*?[]./", 1) != std::string::npos) return {};
  return rt::lower(ext);
}

void add_once(std::vector<std::string>& list, const std::string& item) {
  if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
    list.push_back(item);
}

}  // namespace

std::vector<std::string> pattern_extensions(const std::string& patterns) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // An empty piece, as after a trailing ";", yields an empty extension, which add_once drops.
  while (from <= patterns.size()) {
    std::size_t end = patterns.find(';', from);
    if (end == std::string::npos) end = patterns.size();
    add_once(out, extension_of(patterns.substr(from, end - from)));
    from = end + 1;
  }
  return out;
}

std::string with_extension(const std::string& name, const std::vector<std::string>& wanted) {
  if (wanted.empty()) return name;
  const std::string ext = rt::lower(rt::fileparts(name).ext);
  for (const std::string& w : wanted)
    if (ext == rt::lower(w)) return name;
  return name + wanted.front();
}

std::string file_to_write(const std::string& confirmed, const StdDialogs::Filters& filters,
                          std::size_t chosen) {
  std::vector<std::string> wanted;
  // The picked row goes first to supply the default: with rows "*.png" and "*.pdf" and chosen 1,
  // "plot" becomes "plot.pdf" while "plot.png" stays.
  if (chosen < filters.size())
    for (const std::string& e : pattern_extensions(filters[chosen].first)) add_once(wanted, e);
  for (const auto& [patterns, description] : filters)
    for (const std::string& e : pattern_extensions(patterns)) add_once(wanted, e);
  return with_extension(confirmed, wanted);
}

}  // namespace hg
