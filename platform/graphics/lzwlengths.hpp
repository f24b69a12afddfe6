// How many bytes (of a GIF image: pixels) LZW codes give, as a decoder follows them up to their
// end code, keeping only the length of each string of the table. The damage checks of GIF
// images and of TIFF strips compare it with what the picture holds: zeros written over codes,
// or codes read out of step, give another count, or a code no decoder can follow.
#pragma once

#include <cstdint>

namespace hg {

class LzwLengths {
 public:
  // GIF: codes of the least significant bit first, one bit wider once the table fills their
  // width. TIFF: of the most significant bit first, one code early (as the first TIFF writers
  // wrote them, which every reader follows), 8 bits a root.
  enum class Order { kGif, kTiff };

  // `root_bits`: the bits of a root code (a GIF image's code size, 8 in TIFF); the clear code
  // follows the roots, the end code follows it.
  LzwLengths(unsigned root_bits, Order order);

  // Takes the next byte of the coded data; nothing once the codes are over.
  void take(unsigned byte);

  // The bytes (pixels) the codes followed give.
  std::uint64_t given() const { return given_; }
  // Whether a code no decoder can follow came: a string not yet in the table, or after a clear
  // a code that is no root.
  bool stray() const { return stray_; }
  // Whether the end code or a stray code came.
  bool over() const { return over_; }

 private:
  static constexpr unsigned kCodes = 4096;  // codes of at most 12 bits
  void reset();
  void follow(unsigned code);

  Order order_;
  unsigned root_bits_, clear_, width_ = 0, next_ = 0;
  int previous_ = -1;
  std::uint32_t length_[kCodes] = {};
  std::uint64_t bits_ = 0;  // bits taken, not yet a code: fewer than 12 + 8
  unsigned held_ = 0;
  std::uint64_t given_ = 0;
  bool over_ = false, stray_ = false;
};

}  // namespace hg
