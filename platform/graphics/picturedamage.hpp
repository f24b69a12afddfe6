// Whether a picture file was cut short: it ends before the data its own structure declares.
// Some of Qt's readers fill in what a file lacks (a JPEG's missing rows in grey, a BMP's or a
// GIF's in black) and call the picture read; this check, made before the reader is given the
// file, lets such a file be refused instead.
#pragma once

#include <istream>

namespace hg {

// Whether `file`, read from its start, is a picture file cut short. The format is known from
// the file's first bytes, whatever its name:
// - JPEG: the markers, walked by their lengths and through the coded data of each scan, reach
//   the end-of-image marker (FF D9);
// - GIF: the blocks, walked by their lengths, reach the trailer (3B);
// - PNG: the chunks, walked by their lengths, reach the whole IEND chunk;
// - BMP: the rows the header declares, from the pixel data's offset, are in the file;
//   compressed (RLE4, RLE8), the codes reach the end-of-bitmap code.
// Bytes after that end are not looked at. Any other file, and one whose structure is not that
// of its format, is not judged (false): its reader refuses what it cannot read (Qt's readers
// refuse every cut TIFF, PBM, PGM and PPM file). Reads through the stream's buffer, skipping
// what it need not look at, so memory stays that of the buffer; the stream is left anywhere.
bool picture_is_cut(std::istream& file);

}  // namespace hg
