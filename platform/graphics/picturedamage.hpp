// Whether a picture file is damaged: cut short (it ends before the data its own structure
// declares) or holding data its structure rules out (zeros written where blocks or codes should
// be). Some of Qt's readers fill in what a file lacks or cannot decode (a JPEG's missing rows in
// grey, a BMP's or a GIF's in black) and call the picture read; this check, made before the
// reader is given the file, lets such a file be refused instead.
#pragma once

#include <istream>
#include <string>

namespace hg {

// Why `file`, read from its start, cannot be a whole picture file; "" when nothing is found
// wrong. The reason reads "it is cut short: ..." or "it is damaged: ...". The format is known
// from the file's first bytes, whatever its name:
// - JPEG: the markers, walked by their lengths and through the coded data of each scan, reach
//   the end-of-image marker (FF D9), and the decoder finds the coded data whole (jpeg_damage);
// - GIF: the blocks, walked by their lengths, reach the trailer (3B), every block is of a GIF
//   kind, and the LZW codes of each image are codes a decoder can follow and give at least its
//   width x height pixels;
// - PNG: the chunks, walked by their lengths, reach the whole IEND chunk;
// - BMP: the rows the header declares, from the pixel data's offset, are in the file;
//   compressed (RLE4, RLE8), the codes reach the end-of-bitmap code in the last row or after
//   it, their runs, strings, moves and ends of line stay inside the header's width padded as
//   an uncompressed row is and its height, and the file is as long as its header says;
// - TIFF (classic and BigTIFF): the first directory, its tags' values and the strips or tiles
//   of its picture are in the file, and the decoder finds those strips or tiles whole
//   (tiff_damage).
// Bytes after that end are not looked at. Any other file, and one whose structure is not that
// of its format, is not judged (""): its reader refuses what it cannot read (Qt's readers
// refuse every cut PBM, PGM and PPM file). Reads through the stream's buffer, skipping
// what it need not look at, so memory stays that of the buffer (for a TIFF file, of a strip);
// the stream is left anywhere.
std::string picture_damage(std::istream& file);

}  // namespace hg
