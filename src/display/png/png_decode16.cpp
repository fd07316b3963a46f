#include "display/png/png_decode16.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "display/png/png_chunks.h"
#include "display/png/png_rows.h"

namespace {

// What the decode needs of the chunks.
struct Chunks {
  const unsigned char* palette;  // PLTE's data, or NULL
  unsigned long paletteEntries;
  bool transparency;             // a tRNS chunk
  const unsigned char* data;     // the first IDAT's data
  int dataChunks;
  unsigned long long allData;    // all IDAT data together
};

// The check walked these chunks already; the walk is bounded by n all the
// same, so a caller's slip cannot read past the buffer.
bool FindChunks(const unsigned char* buf, unsigned long n, Chunks* c) {
  memset(c, 0, sizeof *c);
  PngWalk w;
  PngWalkBuffer(&w, buf, n);
  PngChunk chunk;
  for (int r = PngFirstChunk(&w, &chunk); r == PngChunkFound; r = PngNextChunk(&w, &chunk)) {
    if (PngChunkIs(chunk, "IEND")) return c->dataChunks > 0;
    if (PngChunkIs(chunk, "IDAT")) {
      if (c->dataChunks == 0) c->data = chunk.data;
      ++c->dataChunks;
      c->allData += chunk.length;
    } else if (PngChunkIs(chunk, "PLTE")) {
      c->palette = chunk.data;
      c->paletteEntries = chunk.length / 3;
    } else if (PngChunkIs(chunk, "tRNS")) {
      c->transparency = true;
    }
  }
  return false;
}

// The IDAT chunks' data one after another in joined (allData bytes).
void JoinData(const unsigned char* buf, unsigned long n, unsigned char* joined) {
  PngWalk w;
  PngWalkBuffer(&w, buf, n);
  PngChunk chunk;
  unsigned long at = 0;
  for (int r = PngFirstChunk(&w, &chunk); r == PngChunkFound && !PngChunkIs(chunk, "IEND");
       r = PngNextChunk(&w, &chunk)) {
    if (!PngChunkIs(chunk, "IDAT")) continue;
    memcpy(joined + at, chunk.data, chunk.length);
    at += chunk.length;
  }
}

// Inflates the zlib stream data (n bytes) to exactly rawBytes bytes at raw.
// Its 2-byte header is checked as zlib would. Its closing sum (adler32) is
// not computed: every chunk's CRC already vouches for these bytes, and the
// sum is one more pass over every inflated byte, dearer here than the
// inflate itself. So a stream whose writer got the sum wrong is decoded,
// where SDL_image refuses it. Otherwise accepted as SDL_image's libpng
// accepts it: all the rows there, and the stream either ended (with room for
// its sum) or holding more after the rows (libpng only warns of it; it is
// not inflated). Refused: a bad header, a deflate error within the rows, a
// stream that stops short of them or right at their end without its close.
bool InflateRows(const unsigned char* data, unsigned long long n, unsigned char* raw, unsigned long rawBytes) {
  if (n < 2) return false;
  const unsigned cmf = data[0], flg = data[1];
  if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return false;
  z_stream z;
  memset(&z, 0, sizeof z);
  // Raw deflate: the header is checked above, the sum left out.
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data + 2);
  z.avail_in = static_cast<uInt>(n - 2);
  z.next_out = raw;
  z.avail_out = static_cast<uInt>(rawBytes);
  // One call for all of it: zlib then keeps no window copy of what it wrote.
  const int rc = inflate(&z, Z_FINISH);
  const bool ok = z.avail_out == 0 && ((rc == Z_STREAM_END && z.avail_in >= 4) || (rc == Z_BUF_ERROR && z.avail_in > 0));
  inflateEnd(&z);
  return ok;
}

// Pixel words read from and written to byte buffers.
typedef Uint32 __attribute__((__may_alias__)) Word;

// A row of 8-bit RGB in the screen's format: each channel cut to its bits,
// as SDL's conversion of a 24-bit picture does. aligned: room for the row on
// a word boundary, where a row that does not start on one is copied first
// (an inflated row follows its filter byte; the console cannot load a word
// from any other address).
void RgbRow(const Uint8* p, Uint16* q, int w, const SDL_PixelFormat* to, Uint8* aligned) {
  if (to->Rmask == 0xF800 && to->Gmask == 0x07E0 && to->Bmask == 0x001F) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    // The console's and this machine's format: four pixels (three words in,
    // two out) at a time, the shifts known. q starts on a word: SDL's rows do.
    if (reinterpret_cast<uintptr_t>(p) % 4 != 0) {
      memcpy(aligned, p, 3 * static_cast<size_t>(w));
      p = aligned;
    }
    // A skin's few colours come in runs: four pixels like the four before
    // are stored again, not converted (black ones to start with).
    Uint32 in0 = 0, in1 = 0, in2 = 0, out0 = 0, out1 = 0;
    for (; w >= 4; w -= 4, p += 12, q += 4) {
      const Uint32 w0 = reinterpret_cast<const Word*>(p)[0];  // R0 G0 B0 R1
      const Uint32 w1 = reinterpret_cast<const Word*>(p)[1];  // G1 B1 R2 G2
      const Uint32 w2 = reinterpret_cast<const Word*>(p)[2];  // B2 R3 G3 B3
      if (w0 != in0 || w1 != in1 || w2 != in2) {
        const Uint32 px0 = ((w0 & 0xF8) << 8) | ((w0 >> 5) & 0x7E0) | ((w0 >> 19) & 0x1F);
        const Uint32 px1 = ((w0 >> 16) & 0xF800) | ((w1 & 0xFC) << 3) | ((w1 >> 11) & 0x1F);
        const Uint32 px2 = ((w1 >> 8) & 0xF800) | ((w1 >> 21) & 0x7E0) | ((w2 >> 3) & 0x1F);
        const Uint32 px3 = (w2 & 0xF800) | ((w2 >> 13) & 0x7E0) | (w2 >> 27);
        out0 = px0 | (px1 << 16);
        out1 = px2 | (px3 << 16);
        in0 = w0;
        in1 = w1;
        in2 = w2;
      }
      reinterpret_cast<Word*>(q)[0] = out0;
      reinterpret_cast<Word*>(q)[1] = out1;
    }
#else
    (void)aligned;
#endif
    for (int x = 0; x < w; ++x, p += 3) {
      q[x] = static_cast<Uint16>(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
    }
    return;
  }
  const int rl = to->Rloss, gl = to->Gloss, bl = to->Bloss;
  const int rs = to->Rshift, gs = to->Gshift, bs = to->Bshift;
  for (int x = 0; x < w; ++x, p += 3) {
    q[x] = static_cast<Uint16>(((p[0] >> rl) << rs) | ((p[1] >> gl) << gs) | ((p[2] >> bl) << bs));
  }
}

// A row of palette indices of depth bits, the first in the high bits of a
// byte, through map. aligned: as for RgbRow.
void IndexedRow(const Uint8* p, Uint16* q, int w, int depth, const Uint16* map, Uint8* aligned) {
  if (depth == 8) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    // Four indices a word, and four like the four before stored again (four
    // of index 0 to start with).
    if (reinterpret_cast<uintptr_t>(p) % 4 != 0) {
      memcpy(aligned, p, static_cast<size_t>(w));
      p = aligned;
    }
    Uint32 in = 0, out0 = map[0] | (static_cast<Uint32>(map[0]) << 16), out1 = out0;
    for (; w >= 4; w -= 4, p += 4, q += 4) {
      const Uint32 v = *reinterpret_cast<const Word*>(p);
      if (v != in) {
        out0 = map[v & 0xFF] | (static_cast<Uint32>(map[(v >> 8) & 0xFF]) << 16);
        out1 = map[(v >> 16) & 0xFF] | (static_cast<Uint32>(map[v >> 24]) << 16);
        in = v;
      }
      reinterpret_cast<Word*>(q)[0] = out0;
      reinterpret_cast<Word*>(q)[1] = out1;
    }
#else
    (void)aligned;
#endif
    for (int x = 0; x < w; ++x) q[x] = map[p[x]];
    return;
  }
  const int per = 8 / depth;
  const unsigned mask = (1U << depth) - 1;
  for (int x = 0; x < w; ++x) {
    const int shift = 8 - depth * (x % per + 1);
    q[x] = map[(p[x / per] >> shift) & mask];
  }
}

}  // namespace

int DecodePng16(const unsigned char* buf, unsigned long n, const PngFacts* facts, const SDL_PixelFormat* to,
                SDL_Surface** out) {
  *out = NULL;
  if (to == NULL || to->BitsPerPixel != 16 || to->BytesPerPixel != 2 || to->Amask != 0) return PngDecodeNotHandled;
  const bool rgb = facts->colourType == 2 && facts->bitDepth == 8;
  const bool indexed = facts->colourType == 3 && facts->bitDepth <= 8;
  if ((!rgb && !indexed) || facts->interlace != 0) return PngDecodeNotHandled;
  // SDL's surfaces hold their pitch in 16 bits; all this needs is far less.
  if (facts->width == 0 || facts->height == 0 || facts->width > 8192 || facts->height > 8192) {
    return PngDecodeNotHandled;
  }
  Chunks c;
  if (!FindChunks(buf, n, &c)) return PngDecodeRefused;
  // SDL_image keys or blends a picture with tRNS: its own way.
  if (c.transparency) return PngDecodeNotHandled;
  if (indexed && c.palette == NULL) return PngDecodeRefused;

  const int w = static_cast<int>(facts->width), h = static_cast<int>(facts->height);
  const unsigned long bpp = rgb ? 3 : 1;
  const unsigned long rowBytes = rgb ? 3UL * w : (static_cast<unsigned long>(w) * facts->bitDepth + 7) / 8;
  const unsigned long stride = rowBytes + 1;  // the filter type first
  const unsigned long rawBytes = stride * h;

  Uint16 map[256];
  if (indexed) {
    // The colours SDL's blit of the indexed picture gives. An index past the
    // palette shows black (SDL would read past its table).
    const Uint16 black = static_cast<Uint16>(SDL_MapRGB(to, 0, 0, 0));
    for (unsigned long i = 0; i < 256; ++i) {
      map[i] = black;
      if (i < c.paletteEntries) {
        const unsigned char* e = c.palette + 3 * i;
        map[i] = static_cast<Uint16>(SDL_MapRGB(to, e[0], e[1], e[2]));
      }
    }
  }

  unsigned char* joined = NULL;
  const unsigned char* data = c.data;
  if (c.dataChunks > 1) {
    joined = static_cast<unsigned char*>(malloc(static_cast<size_t>(c.allData)));
    if (joined == NULL) return PngDecodeRefused;
    JoinData(buf, n, joined);
    data = joined;
  }
  unsigned char* raw = static_cast<unsigned char*>(malloc(rawBytes));
  // Zeros above the first row; a second row's room, word-aligned, after it.
  unsigned char* zeros = static_cast<unsigned char*>(calloc(2, rowBytes + 4));
  unsigned char* aligned = zeros != NULL ? zeros + ((rowBytes + 4) & ~3UL) : NULL;
  SDL_Surface* s = NULL;
  bool ok = raw != NULL && zeros != NULL && InflateRows(data, c.allData, raw, rawBytes);
  if (ok) s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, to->Rmask, to->Gmask, to->Bmask, 0);
  ok = ok && s != NULL;
  const Uint8* above = zeros;
  for (int y = 0; ok && y < h; ++y) {
    Uint8* row = raw + static_cast<unsigned long>(y) * stride;
    ok = PngUnfilter(row[0], row + 1, above, rowBytes, bpp);
    if (!ok) break;
    Uint16* q = reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    if (y > 0 && memcmp(row + 1, above, rowBytes) == 0) {
      // A row like the one above (a skin's patterns repeat down the
      // screen): its pixels copied. Rows that differ mostly do so at once.
      memcpy(q, reinterpret_cast<Uint8*>(q) - s->pitch, static_cast<size_t>(w) * 2);
    } else if (rgb) {
      RgbRow(row + 1, q, w, to, aligned);
    } else {
      IndexedRow(row + 1, q, w, facts->bitDepth, map, aligned);
    }
    above = row + 1;
  }
  free(zeros);
  free(raw);
  free(joined);
  if (!ok) {
    if (s != NULL) SDL_FreeSurface(s);
    return PngDecodeRefused;
  }
  *out = s;
  return PngDecodeDone;
}
