#include "display/png/atlas_file.h"

#include <stdio.h>
#include <string.h>

#include "display/png/png_check.h"
#include "display/png/png_chunks.h"
#include "display/png/png_rows.h"

namespace {

// The index chunk's head: the pixel rows of a row of cells (2 bytes) and
// the two sums that check the image data (4 bytes each); then where each
// row of cells starts (4 bytes each). All big-endian.
const unsigned long kIndexHead = 10;

// What an atlas may be: the glyphs lie in 384 x 2834 pixels (218 rows of 32
// cells), so sides and pixels a little beyond those of font.dat; the file
// itself (148 KB) has 6 chunks. Anything more only costs memory and time
// at every start: a 117 KB file may claim 4096 x 8192 RGB pixels.
const PngLimits kAtlasLimits = {1024, 4096, 1536UL * 1024, 0, 0};
const unsigned long kAtlasMaxChunks = 4096;
// The most the decoded picture may take before it is keyed (SDL_image gives
// 4 bytes a pixel for a picture with colour, 1 for an indexed or grey one):
// font.dat in RGBA (4.4 MB) fits. Its copy in the screen's 16 bits comes on
// top for a moment.
const unsigned long kAtlasMaxDecodedBytes = 4608UL * 1024;

// False with SDL's error set when the check refused the file or its picture
// would take more memory than an atlas needs.
bool Accepted(int result, const PngFacts& facts) {
  if (result != PngOk) {
    SDL_SetError("%s", facts.reason);
    return false;
  }
  const unsigned long long perPixel = facts.colourType == 0 || facts.colourType == 3 ? 1 : 4;
  if (static_cast<unsigned long long>(facts.width) * facts.height * perPixel > kAtlasMaxDecodedBytes) {
    char why[96];
    snprintf(why, sizeof why, "larger than an atlas needs (%lu x %lu, colour type %d)", facts.width, facts.height,
             facts.colourType);
    SDL_SetError("%s", why);
    return false;
  }
  return true;
}

// The index's check of the image data chunks (their lengths, types, data
// and CRCs, as they lie in the file): the sum of their 32-bit little-endian
// words (the last one padded with zero bytes) and the sum of those sums,
// both modulo 2^32. Any change within one word changes the first; words
// swapped change the second.
void DataSums(const unsigned char* p, unsigned long n, Uint32* sumOut, Uint32* sumOfSums) {
  Uint32 a = 0, b = 0;
  const unsigned long words = n / 4;
  if ((reinterpret_cast<unsigned long>(p) & 3) == 0) {
    // Word loads (font.dat's image data chunk starts on a word): the
    // console's ARM has no unaligned ones.
    typedef Uint32 __attribute__((__may_alias__)) Word;
    const Word* w = reinterpret_cast<const Word*>(p);
    for (unsigned long i = 0; i < words; ++i) {
      a += SDL_SwapLE32(w[i]);
      b += a;
    }
  } else {
    for (unsigned long i = 0; i < words; ++i) {
      const unsigned char* q = p + 4 * i;
      a += static_cast<Uint32>(q[0]) | static_cast<Uint32>(q[1]) << 8 | static_cast<Uint32>(q[2]) << 16 |
           static_cast<Uint32>(q[3]) << 24;
      b += a;
    }
  }
  if (n % 4 != 0) {
    Uint32 w = 0;
    for (unsigned long k = 0; k < n % 4; ++k) w |= static_cast<Uint32>(p[4 * words + k]) << (8 * k);
    a += w;
    b += a;
  }
  *sumOut = a;
  *sumOfSums = b;
}

}  // namespace

bool CheckAtlasPng(const unsigned char* buf, unsigned long n, bool dataCrcs) {
  PngLimits limits = kAtlasLimits;
  limits.skipDataCrcs = dataCrcs ? 0 : 1;
  PngFacts facts;
  const int result = PngCheckBufferChunks(buf, n, &limits, kAtlasMaxChunks, &facts);
  return Accepted(result, facts);
}

bool CheckAtlasStream(FILE* f) {
  PngFacts facts;
  const int result = PngCheckStreamChunks(f, &kAtlasLimits, kAtlasMaxChunks, &facts);
  return Accepted(result, facts);
}

// The check has found every chunk up to IEND within the buffer; the walk
// is bounded by it all the same.
void FindAtlasChunks(const unsigned char* buf, unsigned long n, AtlasFile* png) {
  memset(png, 0, sizeof *png);
  png->plain = true;
  bool sawData = false, lastWasData = false;
  PngWalk w;
  PngWalkBuffer(&w, buf, n);
  PngChunk c;
  for (int r = PngFirstChunk(&w, &c); r == PngChunkFound && !PngChunkIs(c, "IEND"); r = PngNextChunk(&w, &c)) {
    const bool isData = PngChunkIs(c, "IDAT");
    if (PngChunkIs(c, "IHDR") && c.length == 13) {
      png->width = PngBe32(c.data);
      png->height = PngBe32(c.data + 4);
      png->depth = c.data[8];
      png->colourType = c.data[9];
      png->compression = c.data[10];
      png->filter = c.data[11];
      png->interlace = c.data[12];
    } else if (isData) {
      if (sawData && !lastWasData) png->plain = false;
      if (!sawData) png->firstData = static_cast<unsigned long>(c.data - buf);
      png->dataBytes += c.length;
      png->dataRunEnd = static_cast<unsigned long>(c.at) + 12 + c.length;
      sawData = true;
    } else if (PngChunkIs(c, "PLTE") && png->palette == NULL) {
      png->palette = c.data;
      png->paletteBytes = c.length;
    } else if (PngChunkIs(c, "ceLL") && png->index == NULL && !sawData) {
      png->index = c.data;
      png->indexBytes = c.length;
    } else if (PngChunkIs(c, "glYF") && png->cells == NULL && !sawData) {
      png->cells = c.data;
      png->cellsBytes = c.length;
    } else {
      png->plain = false;
    }
    lastWasData = isData;
  }
}

bool AtlasRowDecodable(const AtlasFile& png, const unsigned char* buf) {
  if (!png.plain || png.colourType != 3 || png.compression != 0 || png.filter != 0 || png.interlace != 0) {
    return false;
  }
  if (png.depth != 1 && png.depth != 2 && png.depth != 4 && png.depth != 8) return false;
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 65535) return false;
  // Room for the whole picture is taken at once (though not touched): a
  // picture far bigger than any atlas is left to SDL_image.
  if (((png.width + 3) & ~3UL) * png.height > (32UL << 20)) return false;
  if (png.palette == NULL || png.paletteBytes == 0 || png.paletteBytes % 3 != 0 || png.paletteBytes > 768) return false;
  // The zlib header: deflate, no preset dictionary.
  const unsigned char* z = buf + png.firstData;
  if (png.dataBytes < 2 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || (z[1] & 0x20) != 0 || ((z[0] << 8) | z[1]) % 31 != 0) {
    return false;
  }
  return true;
}

bool ReadAtlasIndex(const AtlasFile& png, unsigned long* offsets, int* blockRows, int* blocks) {
  if (png.index == NULL || png.indexBytes < kIndexHead + 4 || (png.indexBytes - kIndexHead) % 4 != 0) return false;
  const int rows = (png.index[0] << 8) | png.index[1];
  const unsigned long count = (png.indexBytes - kIndexHead) / 4;
  const unsigned long h = png.height;
  if (rows == 0 || count > static_cast<unsigned long>(kAtlasMaxBlocks) ||
      count != (h + static_cast<unsigned long>(rows) - 1) / static_cast<unsigned long>(rows)) {
    return false;
  }
  unsigned long last = 1;
  for (unsigned long i = 0; i < count; ++i) {
    const unsigned long at = PngBe32(png.index + kIndexHead + 4 * i);
    // The first block starts after the zlib header; each later one after
    // the one before it, and before the data's end.
    if ((i == 0 && at != 2) || at <= last || at >= png.dataBytes) return false;
    last = at;
  }
  if (offsets == NULL) return true;
  for (unsigned long i = 0; i < count; ++i) offsets[i] = PngBe32(png.index + kIndexHead + 4 * i);
  *blockRows = rows;
  *blocks = static_cast<int>(count);
  return true;
}

bool AtlasDataMatchesIndex(const unsigned char* buf, const AtlasFile& png) {
  Uint32 a, b;
  const unsigned long runStart = png.firstData - 8;
  DataSums(buf + runStart, png.dataRunEnd - runStart, &a, &b);
  return a == PngBe32(png.index + 2) && b == PngBe32(png.index + 6);
}

bool ReadCellCopies(const AtlasFile& png, unsigned long cellBytes, unsigned long limit, Uint16* out, int max,
                    int* count) {
  if (png.cells == NULL || png.cellsBytes < 2) return false;
  const unsigned long n = (static_cast<unsigned long>(png.cells[0]) << 8) | png.cells[1];
  const unsigned long each = 2 + cellBytes;
  const unsigned long used = 2 + n * each;
  if (n > static_cast<unsigned long>(max) || png.cellsBytes < used || png.cellsBytes > used + 3) return false;
  for (unsigned long i = 0; i < n; ++i) {
    const unsigned char* e = png.cells + 2 + i * each;
    const unsigned long cell = (static_cast<unsigned long>(e[0]) << 8) | e[1];
    if (cell >= limit || (i > 0 && cell <= out[i - 1])) return false;
    out[i] = static_cast<Uint16>(cell);
  }
  *count = static_cast<int>(n);
  return true;
}

const unsigned char* CellCopyPixels(const AtlasFile& png, unsigned long cellBytes, int i) {
  return png.cells + 2 + static_cast<unsigned long>(i) * (2 + cellBytes) + 2;
}

unsigned char* JoinAtlasData(unsigned char* buf, const AtlasFile& png) {
  unsigned char* joined = buf + png.firstData;
  if (PngBe32(joined - 8) == png.dataBytes) return joined;
  // Each payload moves back over the lengths, types and CRCs of the IDAT
  // chunks before it, never further: every chunk before the image data
  // stays as it is.
  PngWalk w;
  PngWalkBuffer(&w, buf, png.dataRunEnd);
  w.pos = w.next = png.firstData - 8;
  PngChunk c;
  unsigned long done = 0;
  for (int r = PngNextChunk(&w, &c); r == PngChunkFound; r = PngNextChunk(&w, &c)) {
    if (!PngChunkIs(c, "IDAT")) continue;
    memmove(joined + done, c.data, c.length);
    done += c.length;
  }
  return joined;
}

bool CheckAtlasFile(const unsigned char* buf, unsigned long n, AtlasFile* png, bool* rowDecodable) {
  // Every chunk is checked before the atlas reads any: the image data by the
  // index's sums when the index is followed, else by its CRCs in a second
  // check.
  if (!CheckAtlasPng(buf, n, false)) return false;
  FindAtlasChunks(buf, n, png);
  *rowDecodable = AtlasRowDecodable(*png, buf);
  const bool bySums = *rowDecodable && ReadAtlasIndex(*png, NULL, NULL, NULL);
  if (!bySums) return CheckAtlasPng(buf, n, true);
  if (!AtlasDataMatchesIndex(buf, *png)) {
    SDL_SetError("the image data is damaged (its sums do not match)");
    return false;
  }
  return true;
}
