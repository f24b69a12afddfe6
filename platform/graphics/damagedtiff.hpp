// Whether a TIFF file is damaged inside: a range of its compressed strips or tiles zeroed or
// missing, as an interrupted copy or a disk recovery leaves it, or the file cut short. The
// library Qt reads TIFF files with decodes such data with warnings on the console only (a Group
// 4 scan comes out garbled, a Zip one with rows of garbage) and calls the picture read; this
// check, made before the reader is given the file, lets such a file be refused instead.
#pragma once

#include <istream>
#include <string>

namespace hg {

// What the check found: nothing (`why` empty), a cut, or damage and the decoder's words.
struct TiffDamage {
  bool cut = false;  // the file ends before data its first directory points to
  std::string why;   // the damage found, "" when none (or when cut)
};

// Whether `file`, read from its start, is a TIFF file (classic "II*\0"/"MM\0*" or BigTIFF
// "II+\0"/"MM\0+") whose first picture, the one a reader shows, is cut or damaged. The system's
// TIFF library opens the file through the stream and decodes every strip or tile of that
// picture, one at a time into one buffer of a strip or tile. The file is cut when its first
// directory, the values of its tags, or a strip or tile lie past the file's end. It is
// damaged when the decoder reports an error or a warning while it decodes the strips or tiles
// (a Group 3 or 4 line of a bad code or of the wrong length, LZW codes not in the table or
// too few, PackBits runs past a row, a JPEG strip's corrupt data, a strip that ends early),
// or when a Deflate strip's zlib stream does not end with its check, or when an entry of its
// first directory is all zeros (zeros written over the directory). What the library says
// while it reads the directory (unknown or private tags, text values without their null
// byte, and the like: whole files of many writers carry them) is no damage. The later
// pictures of the file are not looked at. A file the library cannot open as TIFF, of an
// unknown compression, of more than kMaxPicturePixels pixels, or whose strips or tiles would
// take more than kMaxTiffStripBytes each, is not judged: its reader refuses what it cannot
// read. Nothing is written to the console and nothing shared is changed: the check may run in
// several threads at once. The stream is left anywhere.
TiffDamage tiff_damage(std::istream& file);

// The largest strip or tile, decoded, that the check decodes: a strip of 64 million pixels of
// 4 bytes, as the largest picture read takes in memory once read.
inline constexpr long long kMaxTiffStripBytes = 256LL << 20;

}  // namespace hg
