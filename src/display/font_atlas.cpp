#include "display/font_atlas.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <SDL/SDL_image.h>
#include <zlib.h>

#include "app/context.h"
#include "app/regular_file.h"
#include "display/png/atlas_file.h"
#include "display/png/piece_inflate.h"
#include "display/png/png_rows.h"
#include "display/text.h"
#include "platform/platform.h"

namespace {

const char kAtlasPath[] = "./font.dat";
// Far above any atlas (font.dat is 148 KB); a bigger file is decoded as it
// streams, never held.
const long kMaxHeld = 16L * 1024 * 1024;
// Decoded at start: the rows of cells up to the last katakana (the symbols,
// digits, Latin letters and kana), which the first frame and most interface
// texts draw from; a damaged one refuses the atlas before the first frame.
// Any other row is decoded when a glyph of it is first drawn, if no idle
// pass has decoded it before.
const int kLastKatakanaCell = 378;
const int kStartRows = kCellH * (kLastKatakanaCell / kAtlasColumns + 1);
// Rows of cells an idle pass decodes (a few ms of the console's 16 ms
// refresh), so the atlas is whole some 34 refreshes (0.55 s) after the
// first frame.
const int kIdleBlocks = 6;
// The palette entry of an 8-bit atlas that the screen shows as black, when
// exactly one does (and the atlas has no surface alpha); else -1.
int IndexedBlackEntry(const SDL_Surface* atlas, const SDL_Surface* screen) {
  const SDL_Palette* pal = atlas->format->palette;
  if (atlas->format->BitsPerPixel != 8 || pal == NULL || (atlas->flags & SDL_SRCALPHA) != 0) return -1;
  if (screen->format->BitsPerPixel != 16) return -1;
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  int entry = -1;
  for (int i = 0; i < pal->ncolors; ++i) {
    if (SDL_MapRGB(screen->format, pal->colors[i].r, pal->colors[i].g, pal->colors[i].b) != black) continue;
    if (entry >= 0) return -1;
    entry = i;
  }
  return entry;
}

// Keys the atlas on black and, unless it is indexed with one black entry,
// converts it to the screen's format.
SDL_Surface* KeyAtlas(SDL_Surface* atlas) {
  // A glyph pixel is transparent where the screen would show it black. An
  // indexed atlas with exactly one entry that shows black is kept as it is,
  // keyed on that entry: the same picture, without converting a million
  // pixels at every start.
  int blackEntry = IndexedBlackEntry(atlas, App.ScreenSurface);
  if (blackEntry >= 0) {
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, static_cast<Uint32>(blackEntry));
    return atlas;
  }
  SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  // Otherwise kept in the screen's pixel format, so a glyph is a plain keyed
  // copy. Not run-length encoded: SDL then walks the encoded atlas from its
  // top to every glyph's row, which makes the lower glyphs (the kanji) ten
  // times dearer.
  SDL_Surface* fast = SDL_ConvertSurface(atlas, App.ScreenSurface->format, SDL_SWSURFACE);
  if (fast != NULL) {
    SDL_FreeSurface(atlas);
    atlas = fast;
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  }
  return atlas;
}

// SDL_image's decode of the whole picture, its own messages held back.
SDL_Surface* DecodeWhole(SDL_RWops* rw) {
  int saved = plat::MuteStderr();
  SDL_Surface* atlas = IMG_LoadPNG_RW(rw);
  plat::UnmuteStderr(saved);
  return atlas;
}

// The most cells the glYF chunk may give; font.dat's has some 30.
const int kMaxCopiedCells = 1024;
// A cell's copy in glYF: its lines of 2-bit pixels.
const unsigned long kCopiedCellBytes = kCellH * (kCellW * 2 / 8);
// The widest row this decoder takes, in bytes of its packed pixels.
const int kMaxRowBytes = 16384;
// The row above the first: zeros (static, so zeroed).
Uint8 g_zeroRow[kMaxRowBytes];  // never written
// Room for two of the widest rows with their filter bytes, or a few
// rows of cells of narrow ones.
const int kBatchBytes = 2 * (kMaxRowBytes + 1);

// Block states.
const unsigned char kBlockWaiting = 0, kBlockDone = 1, kBlockFailed = 2;

// The atlas whose rows are decoded as they are needed. Its rows fall in
// blocks (rows of cells): with an index in the file each block is inflated
// on its own from where the index says it starts; without one the blocks
// follow each other in the one deflate stream, so a block comes only after
// every block before it.
struct LazyAtlas {
  SDL_Surface* surface;  // NULL when none is being decoded
  unsigned char* held;   // the file, its image data joined at the front
  const unsigned char* data;  // the zlib stream in held (NULL once read again from the file)
  unsigned long dataBytes;
  z_stream z;
  bool zOpen;
  int depth;          // bits a pixel: 1, 2, 4 or 8
  int rowBytes;       // bytes of packed pixels a row
  int nextRow;        // the row the stream gives next; -1: it stands nowhere
  int blockRows;      // pixel rows a block
  int blocks;
  int blocksLeft;     // blocks not decoded (nor failed) yet
  int prefixRows;     // the rows from the top that are all decoded
  int idleNext;       // the first block an idle pass may find waiting
  bool indexed;
  unsigned long offsets[kAtlasMaxBlocks];  // with an index: each block's start in the stream
  unsigned char state[kAtlasMaxBlocks];
  // Rows are inflated several at a time into batch (one call of inflate
  // for a row of cells: each call has its own cost), filter byte first.
  unsigned char batch[kBatchBytes];
  // The unfiltered packed pixels of row prevRow (-1: none), which the
  // filter of the next row may read.
  unsigned char prev[kMaxRowBytes];
  int prevRow;
  Uint32 unpack4[256];  // 2 bits a pixel: a byte's four pixels
  // With an index whose blocks fit batch: each block is inflated by
  // InflatePiece, which keeps the Huffman code that every block of
  // font.dat repeats.
  bool pieces;
  PieceInflater inflater;
  // The cells copied from glYF into rows not decoded yet, ascending.
  Uint16 copied[kMaxCopiedCells];
  int copiedCount;
  // Without an index, once the rows decoded at start are done, the rest of
  // one IDAT chunk's data is read again from the open file as it is needed:
  // the file is not held while the atlas fills.
  FILE* file;
  unsigned long fileLeft;  // bytes of image data not read yet
  unsigned char in[4096];
};
LazyAtlas g_lazy;
// Why the last row that failed did; said on stderr once the program runs.
char g_failure[160];
bool g_sayFailure = false;

void EndLazy() {
  if (g_lazy.zOpen) inflateEnd(&g_lazy.z);
  free(g_lazy.held);
  if (g_lazy.file != NULL) fclose(g_lazy.file);
  g_lazy.surface = NULL;
  g_lazy.held = NULL;
  g_lazy.data = NULL;
  g_lazy.zOpen = false;
  g_lazy.file = NULL;
  g_lazy.fileLeft = 0;
}

// From holding the file to reading the rest of its image data from f (taken
// over) at the offset where inflate stands in the held copy. Without f the
// copy stays held.
void ReleaseHeld(FILE* f, const unsigned char* dataEnd) {
  if (f == NULL || g_lazy.held == NULL) {
    if (f != NULL) fclose(f);
    return;
  }
  const long at = static_cast<long>(g_lazy.z.next_in - g_lazy.held);
  if (fseek(f, at, SEEK_SET) != 0) {
    fclose(f);
    return;
  }
  // Not handed to a started program.
  fcntl(fileno(f), F_SETFD, FD_CLOEXEC);
  g_lazy.fileLeft = static_cast<unsigned long>(dataEnd - g_lazy.z.next_in);
  g_lazy.file = f;
  g_lazy.z.next_in = NULL;
  g_lazy.z.avail_in = 0;
  free(g_lazy.held);
  g_lazy.held = NULL;
  g_lazy.data = NULL;
}

void SayFailure(int row, const char* why) {
  snprintf(g_failure, sizeof g_failure, "damaged image data at pixel row %d (%s)", row, why);
  if (g_sayFailure) {
    fprintf(stderr, "zentora: %s: %s; the glyphs %s are not shown\n", kAtlasPath, g_failure,
            g_lazy.indexed ? "of its row of cells" : "from there on");
  }
}

// Inflates at least want bytes to out, which has room bytes. With room to
// spare it stops at the end of a deflate block, which is where a row of
// cells of an indexed atlas ends: zlib's fast loop then decodes all of it
// (it stops 258 bytes before the end of the room). False on a deflate error
// or data that ends too soon; each call either moves on or stops, so it
// never spins. *got: the bytes inflated.
bool Inflate(unsigned char* out, unsigned want, unsigned room, unsigned* got, const char** why) {
  z_stream* z = &g_lazy.z;
  z->next_out = out;
  z->avail_out = room;
  const int flush = room > want ? Z_BLOCK : Z_NO_FLUSH;
  bool ok = true;
  while (room - z->avail_out < want) {
    if (z->avail_in == 0 && g_lazy.fileLeft > 0) {
      size_t piece = g_lazy.fileLeft < sizeof g_lazy.in ? g_lazy.fileLeft : sizeof g_lazy.in;
      if (fread(g_lazy.in, 1, piece, g_lazy.file) != piece) {
        *why = "the file cannot be read again";
        ok = false;
        break;
      }
      g_lazy.fileLeft -= piece;
      z->next_in = g_lazy.in;
      z->avail_in = static_cast<uInt>(piece);
    }
    int rc = inflate(z, flush);
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END && room - z->avail_out >= want) break;
    if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) {
      *why = "the image data ends early";
    } else {
      *why = z->msg != NULL ? z->msg : "deflate error";
    }
    ok = false;
    break;
  }
  *got = room - z->avail_out;
  return ok;
}

Uint8* SurfaceRow(int row) { return static_cast<Uint8*>(g_lazy.surface->pixels) + row * g_lazy.surface->pitch; }

// The packed pixels of a decoded row, packed again from the surface into
// prev (the first row of a block whose filter reads the row above).
void Repack(int row) {
  const Uint8* px = SurfaceRow(row);
  const int per = 8 / g_lazy.depth, w = g_lazy.surface->w;
  for (int i = 0; i < g_lazy.rowBytes; ++i) {
    unsigned v = 0;
    for (int k = 0; k < per; ++k) {
      const int x = i * per + k;
      v = (v << g_lazy.depth) | (x < w ? px[x] : 0U);
    }
    g_lazy.prev[i] = static_cast<unsigned char>(v);
  }
  g_lazy.prevRow = row;
}

// Stores a row of unfiltered packed pixels in the surface, one byte a pixel.
void StoreRow(const unsigned char* in, int row) {
  Uint8* dst = SurfaceRow(row);
  const int w = g_lazy.surface->w, depth = g_lazy.depth;
  if (depth == 8) {
    memcpy(dst, in, static_cast<size_t>(w));
    return;
  }
  int x = 0;
  if (depth == 2) {
    // Rows start 4-byte aligned: a byte's four pixels are one word, four
    // words a step.
    Uint32* d = reinterpret_cast<Uint32*>(dst);
    const Uint32* unpack = g_lazy.unpack4;
    const int whole = w / 4;
    int i = 0;
    for (; i + 4 <= whole; i += 4) {
      d[i] = unpack[in[i]];
      d[i + 1] = unpack[in[i + 1]];
      d[i + 2] = unpack[in[i + 2]];
      d[i + 3] = unpack[in[i + 3]];
    }
    for (; i < whole; ++i) d[i] = unpack[in[i]];
    x = whole * 4;
  }
  const unsigned mask = (1U << depth) - 1;
  for (; x < w; ++x) {
    const int bit = x * depth;
    dst[x] = static_cast<Uint8>((in[bit >> 3] >> (8 - depth - (bit & 7))) & mask);
  }
}

// What decoding a block came to.
enum RowResult { kRowDone, kRowFailed, kRowNeedsAbove };

void MarkDone(int b) {
  g_lazy.state[b] = kBlockDone;
  --g_lazy.blocksLeft;
  while (g_lazy.prefixRows < g_lazy.surface->h && g_lazy.state[g_lazy.prefixRows / g_lazy.blockRows] == kBlockDone) {
    g_lazy.prefixRows += g_lazy.blockRows;
  }
  if (g_lazy.prefixRows > g_lazy.surface->h) g_lazy.prefixRows = g_lazy.surface->h;
  // Whole: the file is no longer needed.
  if (g_lazy.blocksLeft == 0) EndLazy();
}

// Puts the stream at the start of block b (indexed atlases only).
void Seek(int b) {
  inflateReset(&g_lazy.z);
  g_lazy.z.next_in = const_cast<unsigned char*>(g_lazy.data) + g_lazy.offsets[b];
  g_lazy.z.avail_in = static_cast<uInt>(g_lazy.dataBytes - g_lazy.offsets[b]);
  g_lazy.nextRow = b * g_lazy.blockRows;
}

// A block that cannot be decoded from row on: see-through (index 0, as the
// surface was made), never half a row of noise. With an index only that
// block, which is not tried again; without one, it and every block after
// it, and no more is decoded.
void FailBlock(int b, int row, const char* why) {
  SayFailure(row, why);
  g_lazy.nextRow = -1;
  if (!g_lazy.indexed) {
    memset(SurfaceRow(row), 0, static_cast<size_t>(g_lazy.surface->pitch));
    EndLazy();
    return;
  }
  const int first = b * g_lazy.blockRows;
  int end = first + g_lazy.blockRows;
  if (end > g_lazy.surface->h) end = g_lazy.surface->h;
  for (int y = first; y < end; ++y) memset(SurfaceRow(y), 0, static_cast<size_t>(g_lazy.surface->pitch));
  if (g_lazy.state[b] != kBlockWaiting) return;
  g_lazy.state[b] = kBlockFailed;
  if (--g_lazy.blocksLeft == 0) EndLazy();
}

// Decodes block b, which the stream must stand at. When its first row's
// filter reads the row above and that is not decoded, nothing is stored
// (kRowNeedsAbove).
RowResult DecodeBlockHere(int b) {
  const int first = b * g_lazy.blockRows;
  int end = first + g_lazy.blockRows;
  if (end > g_lazy.surface->h) end = g_lazy.surface->h;
  const bool aboveReady = b > 0 && g_lazy.state[b - 1] == kBlockDone;
  const int n = g_lazy.rowBytes, line = n + 1;
  // The whole block in one call when it is inflated on its own.
  const int perCall = g_lazy.pieces ? g_lazy.blockRows : kBatchBytes / line;
  for (int row = first; row < end;) {
    const int m = end - row < perCall ? end - row : perCall;
    const char* why = "";
    const unsigned want = static_cast<unsigned>(m * line);
    bool ok;
    unsigned got = 0;
    if (g_lazy.pieces) {
      unsigned long out = 0;
      const unsigned long at = g_lazy.offsets[b];
      const char* failed = InflatePiece(&g_lazy.inflater, g_lazy.data + at, g_lazy.dataBytes - at, g_lazy.batch, want, &out);
      ok = failed == NULL;
      if (!ok) why = failed;
      got = static_cast<unsigned>(out);
    } else {
      // With an index the stream is put in place again for the next row of
      // cells, so what is inflated past the last rows of this one is not lost.
      const bool last = row + m == end;
      const unsigned room =
          g_lazy.indexed && last && want + 258 <= static_cast<unsigned>(kBatchBytes) ? kBatchBytes : want;
      ok = Inflate(g_lazy.batch, want, room, &got, &why);
      if (got > want) g_lazy.nextRow = -1;
    }
    // After an error, the rows inflated whole before it are kept.
    const int whole = ok ? m : static_cast<int>(got / line) < m ? static_cast<int>(got / line) : m;
    for (int i = 0; i < whole; ++i) {
      Uint8* cur = g_lazy.batch + i * line + 1;
      const unsigned char filter = cur[-1];
      const int y = row + i;
      if (filter > 4) {
        FailBlock(b, y, "unknown row filter");
        return kRowFailed;
      }
      const Uint8* up = NULL;
      if (i > 0) {
        up = cur - line;
      } else if (y > 0 && filter >= 2) {
        if (y == first && !aboveReady) {
          g_lazy.nextRow = -1;
          return kRowNeedsAbove;
        }
        if (g_lazy.prevRow != y - 1) Repack(y - 1);
        up = g_lazy.prev;
      }
      PngUnfilter(filter, cur, up != NULL ? up : g_zeroRow, static_cast<unsigned long>(n), 1);
      StoreRow(cur, y);
    }
    if (!ok) {
      FailBlock(b, row + whole, why);
      return kRowFailed;
    }
    memcpy(g_lazy.prev, g_lazy.batch + (m - 1) * line + 1, static_cast<size_t>(n));
    g_lazy.prevRow = row + m - 1;
    row += m;
  }
  if (g_lazy.nextRow != -1) g_lazy.nextRow = end;
  MarkDone(b);
  return kRowDone;
}

// Decodes block b if it waits: without an index after every block before
// it; with one on its own, unless its first row's filter reads the row
// above, which is then decoded first.
void DecodeBlock(int b) {
  if (g_lazy.surface == NULL || g_lazy.state[b] != kBlockWaiting) return;
  if (!g_lazy.indexed) {
    for (int k = g_lazy.nextRow / g_lazy.blockRows; k <= b && g_lazy.surface != NULL; ++k) {
      if (DecodeBlockHere(k) != kRowDone) return;
    }
    return;
  }
  if (!g_lazy.pieces && g_lazy.nextRow != b * g_lazy.blockRows) Seek(b);
  if (DecodeBlockHere(b) != kRowNeedsAbove) return;
  // The blocks waiting above b, from the last one done or failed down to b,
  // in order: each then has the row above it. A failed block is never
  // tried again.
  int a = b;
  while (a > 0 && g_lazy.state[a - 1] == kBlockWaiting) --a;
  for (int k = a; k <= b && g_lazy.surface != NULL; ++k) {
    // In place after the block before, unless inflating it ran past its end.
    if (!g_lazy.pieces && g_lazy.nextRow != k * g_lazy.blockRows) Seek(k);
    RowResult r = DecodeBlockHere(k);
    if (r == kRowNeedsAbove) {
      // Only when the block above is damaged: what is filtered against it
      // is lost too.
      FailBlock(k, k * g_lazy.blockRows, "the row above it is damaged");
      return;
    }
    if (r != kRowDone) return;
  }
}

// Sets up the row decoder on a checked PNG in held (taken over). The
// surface is made as SDL_image makes it: 8 bits, the PLTE entries only.
SDL_Surface* StartLazy(unsigned char* held, const AtlasFile& png) {
  // The pixels from calloc, not SDL's malloc and clearing: the pages of rows
  // not decoded yet are never touched, so they take no memory until then.
  // The surface owns them (SDL_FreeSurface frees what is not SDL_PREALLOC).
  const int w = static_cast<int>(png.width), h = static_cast<int>(png.height);
  const int pitch = (w + 3) & ~3;  // SDL's pitch of an 8-bit surface
  void* pixels = calloc(static_cast<size_t>(pitch) * static_cast<size_t>(h), 1);
  SDL_Surface* s = pixels != NULL ? SDL_CreateRGBSurfaceFrom(pixels, w, h, 8, pitch, 0, 0, 0, 0) : NULL;
  if (s == NULL) {
    free(pixels);
    free(held);
    SDL_SetError("out of memory");
    return NULL;
  }
  s->flags &= ~static_cast<Uint32>(SDL_PREALLOC);
  SDL_Palette* pal = s->format->palette;
  pal->ncolors = static_cast<int>(png.paletteBytes / 3);
  for (int i = 0; i < pal->ncolors; ++i) {
    pal->colors[i].r = png.palette[3 * i];
    pal->colors[i].g = png.palette[3 * i + 1];
    pal->colors[i].b = png.palette[3 * i + 2];
  }
  memset(&g_lazy, 0, sizeof g_lazy);
  g_lazy.indexed = ReadAtlasIndex(png, g_lazy.offsets, &g_lazy.blockRows, &g_lazy.blocks);
  if (!g_lazy.indexed) {
    g_lazy.blockRows = kCellH;
    g_lazy.blocks = (h + kCellH - 1) / kCellH;
  }
  g_lazy.blocksLeft = g_lazy.blocks;
  g_lazy.depth = png.depth;
  g_lazy.rowBytes = static_cast<int>((png.width * static_cast<unsigned long>(png.depth) + 7) / 8);
  g_lazy.pieces = g_lazy.indexed && g_lazy.blockRows * (g_lazy.rowBytes + 1) <= kBatchBytes;
  if (g_lazy.pieces) InitPieceInflater(&g_lazy.inflater);
  g_lazy.prevRow = -1;
  for (int v = 0; v < 256; ++v) {
    Uint8 four[4] = {static_cast<Uint8>(v >> 6), static_cast<Uint8>((v >> 4) & 3), static_cast<Uint8>((v >> 2) & 3),
                     static_cast<Uint8>(v & 3)};
    memcpy(&g_lazy.unpack4[v], four, 4);
  }
  // The index chunk lies before the image data, which joining several
  // chunks' data may overwrite: it is read first.
  unsigned char* data = JoinAtlasData(held, png);
  g_lazy.surface = s;
  g_lazy.held = held;
  g_lazy.data = data;
  g_lazy.dataBytes = png.dataBytes;
  // Blocks inflated on their own need no zlib stream.
  if (g_lazy.pieces) return s;
  // Raw deflate after the two header bytes: the checksum at the end could
  // only be tested once every row is decoded, and the CRCs cover the data.
  g_lazy.z.next_in = data + 2;
  g_lazy.z.avail_in = static_cast<uInt>(png.dataBytes - 2);
  g_lazy.nextRow = 0;
  if (inflateInit2(&g_lazy.z, -15) != Z_OK) {
    EndLazy();
    SDL_FreeSurface(s);
    SDL_SetError("out of memory");
    return NULL;
  }
  g_lazy.zOpen = true;
  return s;
}

// Copies the cells of glYF into the surface and notes them, when the atlas
// is font.dat's kind (2 bits a pixel, 32 cells of 12 x 13 to a row, rows of
// cells indexed) and the chunk is whole: cell numbers ascending and within
// the picture's rows of cells, the last one even if the picture ends inside it. A chunk that is not is passed over; the rows are decoded as
// they are needed then.
void CopyCells(const AtlasFile& png) {
  g_lazy.copiedCount = 0;
  if (!g_lazy.indexed || g_lazy.depth != 2 || g_lazy.blockRows != kCellH || g_lazy.surface->w != kAtlasColumns * kCellW) {
    return;
  }
  const unsigned long cells = static_cast<unsigned long>(g_lazy.blocks) * kAtlasColumns;
  int count = 0;
  if (!ReadCellCopies(png, kCopiedCellBytes, cells, g_lazy.copied, kMaxCopiedCells, &count)) return;
  for (int i = 0; i < count; ++i) {
    const unsigned char* line = CellCopyPixels(png, kCopiedCellBytes, i);
    const int cell = g_lazy.copied[i];
    const int x = kCellW * (cell % kAtlasColumns), top = kCellH * (cell / kAtlasColumns);
    // A cell of a last row of cells that the picture cuts short keeps only
    // the lines the picture has.
    const int bottom = top + kCellH < g_lazy.surface->h ? top + kCellH : g_lazy.surface->h;
    for (int y = top; y < bottom; ++y, line += 3) {
      // 12 pixels from 3 bytes; a cell starts on a word (12-pixel cells).
      Uint32* d = reinterpret_cast<Uint32*>(SurfaceRow(y) + x);
      d[0] = g_lazy.unpack4[line[0]];
      d[1] = g_lazy.unpack4[line[1]];
      d[2] = g_lazy.unpack4[line[2]];
    }
  }
  g_lazy.copiedCount = static_cast<int>(count);
}

}  // namespace

bool AtlasCellReady(const SDL_Surface* atlas, int cell) {
  if (atlas == NULL || atlas != g_lazy.surface) return true;
  if (cell < 0) return false;
  const int b = cell / kAtlasColumns;
  if (g_lazy.blockRows == kCellH && b < g_lazy.blocks && g_lazy.state[b] != kBlockWaiting) return true;
  int lo = 0, hi = g_lazy.copiedCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (g_lazy.copied[mid] < cell) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < g_lazy.copiedCount && g_lazy.copied[lo] == cell;
}

int AtlasRowsReady(const SDL_Surface* atlas) {
  return atlas != NULL && atlas == g_lazy.surface ? g_lazy.prefixRows : INT_MAX;
}

int DecodeAtlasRows(const SDL_Surface* atlas, int top, int bottom) {
  if (atlas == NULL || atlas != g_lazy.surface) return INT_MAX;
  if (bottom > atlas->h) bottom = atlas->h;
  if (top < 0) top = 0;
  for (int b = top / g_lazy.blockRows; g_lazy.surface != NULL && b * g_lazy.blockRows < bottom; ++b) DecodeBlock(b);
  return AtlasRowsReady(atlas);
}

int DecodeAtlasRowsTo(const SDL_Surface* atlas, int bottom) { return DecodeAtlasRows(atlas, 0, bottom); }

bool DecodeSomeAtlasRows() {
  if (g_lazy.surface == NULL || g_lazy.surface != App.FontAtlas) return false;
  for (int done = 0; g_lazy.surface != NULL && done < kIdleBlocks && g_lazy.idleNext < g_lazy.blocks; ++g_lazy.idleNext) {
    if (g_lazy.state[g_lazy.idleNext] != kBlockWaiting) continue;
    DecodeBlock(g_lazy.idleNext);
    ++done;
  }
  return g_lazy.surface != NULL;
}

void FreeFontAtlas() {
  if (App.FontAtlas != NULL && App.FontAtlas == g_lazy.surface) EndLazy();
  if (App.FontAtlas != NULL) SDL_FreeSurface(App.FontAtlas);
  App.FontAtlas = NULL;
}

namespace {

// SDL_image's whole decode of a PNG, from the stream rw (closed here).
bool LoadWhole(SDL_RWops* rw) {
  if (rw == NULL) return false;
  SDL_Surface* atlas = DecodeWhole(rw);
  SDL_RWclose(rw);
  if (atlas == NULL) return false;
  App.FontAtlas = KeyAtlas(atlas);
  return true;
}

// A font.dat too big to hold: SDL_image reads it as it comes, once it is
// checked whole (SDL_image's reader would wait for ever on a file cut
// short). f is taken over.
bool LoadStreamed(FILE* f) {
  if (!CheckAtlasStream(f)) {
    fclose(f);
    return false;
  }
  SDL_RWops* rw = SDL_RWFromFP(f, 1);
  if (rw == NULL) fclose(f);
  return LoadWhole(rw);
}

// The n bytes of f in memory (to free), or NULL with SDL's error set.
unsigned char* ReadHeld(FILE* f, unsigned long n) {
  unsigned char* held = static_cast<unsigned char*>(malloc(n > 0 ? n : 1));
  if (held == NULL) {
    SDL_SetError("out of memory");
    return NULL;
  }
  const size_t got = fread(held, 1, n, f);
  if (got != n || ferror(f)) {
    free(held);
    SDL_SetError("cannot be read");
    return NULL;
  }
  return held;
}

// The row decoder on a checked atlas held (taken over) and its file f (taken
// over: one IDAT chunk's rest is read again from it later), and the rows
// every interface text draws from decoded now: a damaged one refuses the
// atlas as a damaged file is refused.
bool LoadByRows(FILE* f, unsigned char* held, const AtlasFile& png) {
  // One IDAT chunk (as font.dat has): its rest is read again from the file
  // later. Several: their data is joined and held.
  const bool oneChunk = PngBe32(held + png.firstData - 8) == png.dataBytes;
  const unsigned long dataEnd = png.firstData + png.dataBytes;
  SDL_Surface* atlas = StartLazy(held, png);
  if (atlas == NULL) {
    fclose(f);
    return false;
  }
  // An atlas that must be converted to the screen's format is converted
  // whole, so it is decoded whole.
  const bool keptIndexed = App.ScreenSurface != NULL && IndexedBlackEntry(atlas, App.ScreenSurface) >= 0;
  g_failure[0] = '\0';
  DecodeAtlasRowsTo(atlas, keptIndexed ? kStartRows : atlas->h);
  if (g_lazy.surface == atlas) CopyCells(png);
  if (g_failure[0] != '\0') {
    fclose(f);
    SDL_FreeSurface(atlas);
    SDL_SetError("%s", g_failure);
    return false;
  }
  if (g_lazy.surface == atlas && oneChunk && !g_lazy.indexed) {
    ReleaseHeld(f, held + dataEnd);
  } else {
    fclose(f);
  }
  g_sayFailure = true;
  App.FontAtlas = KeyAtlas(atlas);
  return true;
}

}  // namespace

bool LoadFontAtlas() {
  if (g_lazy.surface != NULL) EndLazy();
  g_sayFailure = false;
  // Only a regular file: a FIFO under the name would never give its bytes.
  FILE* f = OpenRegularFile(kAtlasPath);
  if (f == NULL) {
    SDL_SetError("missing, unreadable or not a regular file");
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size > kMaxHeld) return LoadStreamed(f);
  const unsigned long n = static_cast<unsigned long>(st.st_size);
  unsigned char* held = ReadHeld(f, n);
  AtlasFile png;
  bool byRows = false;
  if (held == NULL || !CheckAtlasFile(held, n, &png, &byRows)) {
    fclose(f);
    free(held);
    return false;
  }
  if (byRows) return LoadByRows(f, held, png);
  // Another kind of PNG (interlaced, another depth or colour type, more
  // chunks): decoded whole at start, as SDL_image does it.
  fclose(f);
  const bool ok = LoadWhole(SDL_RWFromMem(held, static_cast<int>(n)));
  free(held);
  return ok;
}
