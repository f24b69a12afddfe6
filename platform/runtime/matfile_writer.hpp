// The bytes of a level 5 MAT-file: uncompressed, little-endian, every element in the form the
// MAT library writes it. Every element's size is measured before the file is written, so the
// file is written front to back in one pass, never going back to fill in a size, and passes
// through a buffer of fixed size: a large model is never held whole in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/runtime/matfile.hpp"

namespace rt::matfile {

class Level5Writer {
 public:
  // Measures the file holding `variables` in the order given. Raises Error for a value the
  // format cannot hold (nested deeper than 64 levels, an element of 4 GiB or more), before
  // anything is written.
  explicit Level5Writer(const Variables& variables);

  // The file's size in bytes.
  std::uint64_t size() const { return size_; }

  // Hands the whole file to `put` in order, in pieces of at most about 1 MiB: the 128-byte
  // header (its text dated now), then one array element per variable. False as soon as `put`
  // refuses a piece.
  bool write(const std::function<bool(std::string_view)>& put) const;

 private:
  const Variables& variables_;
  std::vector<std::uint32_t> containers_;  // sizes of the cells and structs, in file order
  std::uint64_t size_ = 0;
};

}  // namespace rt::matfile
