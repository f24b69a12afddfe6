// What the tests of rt::sys share: fresh folders and whole files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/sys.hpp"

namespace rt::testing {

// Writes `text` as the whole of the file `p`.
inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder inside this run's temporary folder.
inline std::filesystem::path fresh_dir() {
  const std::filesystem::path d = rt::sys::temp_name("dir");
  rt::sys::make_dir(d);
  return d;
}

// The number of entries in the folder `dir`.
inline std::size_t entries(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

// The names in the folder `dir`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The megabytes of memory `text` names free when it is `before`, "the <n> MB of memory ",
// then words that end with `after`: a refusal of a file beyond the memory, in the words of
// free_memory_words, where how much is free, and which bound leaves it, are this system's to
// say. nullopt when it is not.
inline std::optional<std::uint64_t> free_mb_named(std::string_view text, std::string_view before,
                                                  std::string_view after) {
  if (!text.starts_with(before) || !text.ends_with(after)) return std::nullopt;
  text.remove_prefix(before.size());
  if (!text.starts_with("the ")) return std::nullopt;
  text.remove_prefix(4);
  std::uint64_t mb = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
    mb = mb * 10 + std::uint64_t(text[digits] - '0');
  text.remove_prefix(digits);
  if (digits == 0 || !text.starts_with(" MB of memory ")) return std::nullopt;
  return mb;
}

// $TMPDIR names `dir` while it lives: programs started meanwhile make their run folder there.
struct TmpDirAt {
  std::string was = rt::sys::getenv("TMPDIR");
  explicit TmpDirAt(const std::filesystem::path& dir) { rt::sys::setenv("TMPDIR", dir.string()); }
  ~TmpDirAt() { rt::sys::setenv("TMPDIR", was); }
  TmpDirAt(const TmpDirAt&) = delete;
  TmpDirAt& operator=(const TmpDirAt&) = delete;
};

}  // namespace rt::testing
