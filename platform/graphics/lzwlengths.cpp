#include "platform/graphics/lzwlengths.hpp"

namespace hg {

LzwLengths::LzwLengths(unsigned root_bits, Order order)
    : order_(order), root_bits_(root_bits), clear_(1u << root_bits) {
  for (unsigned c = 0; c < clear_; ++c) length_[c] = 1;
  reset();
}

void LzwLengths::take(unsigned byte) {
  if (over_) return;
  if (order_ == Order::kGif)
    bits_ |= std::uint64_t(byte) << held_;
  else
    bits_ = bits_ << 8 | byte;
  held_ += 8;
  while (!over_ && held_ >= width_) {
    const unsigned mask = (1u << width_) - 1;
    held_ -= width_;
    if (order_ == Order::kGif) {
      const auto code = static_cast<unsigned>(bits_) & mask;
      bits_ >>= width_;
      follow(code);  // may change the width of the codes after it
    } else {
      follow(static_cast<unsigned>(bits_ >> held_) & mask);
    }
  }
}

void LzwLengths::reset() {
  width_ = root_bits_ + 1;
  next_ = clear_ + 2;
  previous_ = -1;
}

void LzwLengths::follow(unsigned code) {
  if (code == clear_) return reset();
  if (code == clear_ + 1) {  // end of information
    over_ = true;
    return;
  }
  if (previous_ < 0 ? code >= clear_ : code > next_) {
    stray_ = over_ = true;
    return;
  }
  if (previous_ >= 0 && next_ < kCodes) {
    // The new string is the previous one and a byte; a code of that very string (the one
    // being made) is its length too.
    length_[next_] = length_[static_cast<unsigned>(previous_)] + 1;
    const unsigned full = (1u << width_) - (order_ == Order::kTiff ? 1 : 0);
    if (++next_ >= full && width_ < 12) ++width_;
  }
  given_ += length_[code];
  previous_ = static_cast<int>(code);
}

}  // namespace hg
