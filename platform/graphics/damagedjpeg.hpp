// Whether a JPEG file is damaged inside: a range of its coded data zeroed or missing, as an
// interrupted download or a disk recovery leaves it. The decoder Qt reads JPEG files with fills
// such damage with grey or garbage and calls the picture read (it only warns on the console);
// this check, made before the reader is given the file, lets such a file be refused instead.
#pragma once

#include <istream>
#include <string>

namespace hg {

// Why `file`, read from its start, is a damaged JPEG file: "" when it is whole, when it is no
// JPEG file (its first bytes are not FF D8) and when its picture has more pixels than are read
// (kMaxPicturePixels: its reader refuses it by its size). The system's JPEG decoder runs over
// the file at an eighth of its size, which still decodes every coefficient, and the file is
// damaged when the decoder reports missing or invalid data, stops on an error, or when the
// coded data of a scan or restart interval do not end where the picture's last block does
// (more than 2 bytes left over, or too few). Stray bytes between segments, as some writers
// leave, are not damage. Reads through the stream's buffer; the stream is left anywhere.
std::string jpeg_damage(std::istream& file);

}  // namespace hg
