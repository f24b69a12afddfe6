// Level 5 MAT-files read from their bytes in memory: every element must fit in its parent and
// no array may claim more elements than its data holds. The reading follows the forms the MAT
// library writes and reads, element by element; the files are written by matfile_writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/value.hpp"

namespace rt::matfile {

// What is wrong with a file, and what kind of refusal it makes.
struct Refusal {
  std::string problem;  // empty when the file is sound
  Error::Kind kind = Error::Kind::Damaged;
};

struct Level5Check : Refusal {
  std::size_t variables = 0;   // number of variables the file holds
  // One line for each variable left out, holding an array the program does not hold.
  std::vector<std::string> left_out;
};

// The structure of a level 5 file's bytes, checked without building its values.
Level5Check check_level5(const std::vector<unsigned char>& bytes);

// The variables of a level 5 file's bytes, checked as they are read, into `content` (a 1x1
// struct, one field per variable, in file order). The problem found is empty when the file
// was read whole; `content` then holds every variable not left out. The memory of the values
// is bounded by what the file holds once inflated (a file that declares more is refused as
// damaged), and with the data inflated and `bytes` themselves by what is free of `memory` (a file
// that holds more is refused as TooLarge, a compressed array before its data is inflated, in the
// words of too_large).
Level5Check read_level5(const std::vector<unsigned char>& bytes, Value& content,
                        const sys::MemoryRoom& memory = sys::memory_room());

// The outline of a level 5 file of `size` bytes read from `in` before its content: the
// header and the chain of top-level element tags, each of which must end within the file.
// The problem found, empty when the outline is sound.
Refusal check_level5_outline(std::istream& in, std::uint64_t size);

// The refusal of a sound file that holds more than can be read in what is free of `memory`,
// naming the bound that leaves it (sys::free_memory_words).
std::string too_large(const sys::MemoryRoom& memory);

}  // namespace rt::matfile
