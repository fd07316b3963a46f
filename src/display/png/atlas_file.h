// The glyph atlas's file (font.dat) as it lies in memory: its chunks found,
// checked and read, the image data joined in one piece. What is done with
// the pixels (the surface, rows decoded as glyphs need them) is the
// display's.
//
// font.dat is an indexed PNG with two private chunks before its image data,
// both written by tools/make_font.py:
//  - ceLL, the index: the pixel rows of a row of cells (2 bytes), the two
//    sums that check the image data (4 bytes each), then where each row of
//    cells starts in the zlib stream (4 bytes each); all big-endian;
//  - glYF, copies of the cells the interface's own texts draw: their count
//    (2 bytes), then for each its number (2 bytes) and its pixels.
#pragma once

#include <SDL/SDL.h>

// What the chunks of a PNG held in memory say.
struct AtlasFile {
  unsigned long width, height;
  int depth, colourType, interlace, compression, filter;
  const unsigned char* palette;  // PLTE's data, or NULL
  unsigned long paletteBytes;
  const unsigned char* index;    // ceLL's data (where each row of cells starts), or NULL
  unsigned long indexBytes;
  const unsigned char* cells;    // glYF's data (copies of the interface's cells), or NULL
  unsigned long cellsBytes;
  unsigned long dataBytes;       // of all IDAT chunks
  unsigned long firstData;       // offset of the first IDAT's data
  bool plain;                    // IHDR, PLTE, ceLL, IDAT (one run of them), IEND, nothing else
  unsigned long dataRunEnd;      // offset of the chunk after the last IDAT
};

// The most rows of cells an index may give; font.dat has 218.
const int kAtlasMaxBlocks = 4096;

// Checks buf (n bytes) with the one PNG check and the atlas's limits (sides,
// pixels, chunks and the memory its picture takes), the
// image data's CRCs left out when dataCrcs is false (the index's sums check
// that data then). False with SDL's error set when it is refused.
bool CheckAtlasPng(const unsigned char* buf, unsigned long n, bool dataCrcs);
// The same check of a file too big to hold, from f's place.
bool CheckAtlasStream(FILE* f);

// The whole check of a file held in buf (n bytes) before any of it is used:
// the PNG check within the atlas's limits, then its image data by the
// index's sums when the row decoder will follow the index, else by the
// CRCs. png: where its chunks lie; *rowDecodable: AtlasRowDecodable. False
// with SDL's error set when it is refused.
bool CheckAtlasFile(const unsigned char* buf, unsigned long n, AtlasFile* png, bool* rowDecodable);

// Where the chunks of buf (n bytes), which CheckAtlasPng accepted, lie.
void FindAtlasChunks(const unsigned char* buf, unsigned long n, AtlasFile* png);

// The palette, 1 to 8 bits a pixel, no filter method or interlace but PNG's
// own, sides and a zlib header the row decoder takes: what it reads.
bool AtlasRowDecodable(const AtlasFile& png, const unsigned char* buf);

// Reads the index: where each of *blocks rows of cells of *blockRows pixel
// rows starts in the zlib stream (offsets, room for kAtlasMaxBlocks). False
// when there is none or it does not fit the picture (nothing is set then).
// With offsets NULL it is only checked.
bool ReadAtlasIndex(const AtlasFile& png, unsigned long* offsets, int* blockRows, int* blocks);

// Whether the image data chunks, as they lie in buf, match the index's sums.
bool AtlasDataMatchesIndex(const unsigned char* buf, const AtlasFile& png);

// The numbers of the cells glYF copies, each copy cellBytes of pixels after
// its number: false when the chunk is missing or does not hold together
// (more than max cells, numbers not ascending or from limit on, a length
// that does not fit; up to 3 zero bytes may follow the last cell). *count
// and out (room for max) are set when true.
bool ReadCellCopies(const AtlasFile& png, unsigned long cellBytes, unsigned long limit, Uint16* out, int max,
                    int* count);
// The pixels of copy i of glYF (after its number).
const unsigned char* CellCopyPixels(const AtlasFile& png, unsigned long cellBytes, int i);

// The image data of a checked PNG in one piece, where the first IDAT
// chunk's data starts: the payloads of several IDAT chunks are moved there,
// one after the other, over their own chunks' heads and CRCs. Nothing
// before the image data moves: the palette, the index and the cell copies
// may still be read after.
unsigned char* JoinAtlasData(unsigned char* buf, const AtlasFile& png);
