// What the tests of rt::sys share: fresh folders and whole files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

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

}  // namespace rt::testing
