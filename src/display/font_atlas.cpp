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
#include "display/text.h"
#include "platform/platform.h"

namespace {

const char kAtlasPath[] = "./font.dat";
// Far above any atlas (font.dat is 160 KB); a bigger file is decoded as it
// streams, never held.
const long kMaxHeld = 16L * 1024 * 1024;
// Decoded at start: the rows of cells up to the last katakana (the symbols,
// digits, Latin letters and kana), which the first frame and most interface
// texts draw from; a damaged one refuses the atlas before the first frame.
// Any other row is decoded when a glyph of it is first drawn, if no idle
// pass has decoded it before.
const int kLastKatakanaCell = 378;
const int kStartRows = kCellH * (kLastKatakanaCell / kAtlasColumns + 1);
// Rows an idle pass decodes: six rows of cells (about half a million ARM
// instructions, a few ms of the console's 16 ms refresh), so the atlas is
// whole some 34 refreshes (0.55 s) after the first frame, and the rows of the
// common kanji within the first 0.3 s.
const int kIdleRows = 6 * kCellH;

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

unsigned long Be32(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | static_cast<unsigned long>(p[3]);
}

// What the chunks of a PNG held in memory say.
struct PngLayout {
  unsigned long width, height;
  int depth, colourType, interlace, compression, filter;
  const unsigned char* palette;  // PLTE's data, or NULL
  unsigned long paletteBytes;
  unsigned long dataBytes;       // of all IDAT chunks
  unsigned long firstData;       // offset of the first IDAT's data
  bool plain;                    // IHDR, PLTE, IDAT (one run of them), IEND, nothing else
};

// Walks the chunks of buf: every CRC must hold, IHDR must come first, IEND
// must be there. False with SDL's error set when the file is not a PNG, is
// cut short or has any chunk damaged.
bool ReadChunks(const unsigned char* buf, unsigned long n, PngLayout* png) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  memset(png, 0, sizeof *png);
  png->plain = true;
  if (n < 8 || memcmp(buf, kSignature, 8) != 0) {
    SDL_SetError("not a PNG image");
    return false;
  }
  unsigned long at = 8;
  bool sawHeader = false, sawData = false, lastWasData = false;
  for (;;) {
    if (n - at < 12) {
      SDL_SetError("the file is cut short");
      return false;
    }
    const unsigned long len = Be32(buf + at);
    const unsigned char* type = buf + at + 4;
    if (len > n - at - 12) {
      SDL_SetError("the file is cut short");
      return false;
    }
    const unsigned char* data = type + 4;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, type, static_cast<uInt>(len + 4));
    if ((crc & 0xFFFFFFFFUL) != Be32(data + len)) {
      SDL_SetError("a chunk is damaged (its CRC does not match)");
      return false;
    }
    const bool header = memcmp(type, "IHDR", 4) == 0;
    if (header == sawHeader || (header && len != 13)) {
      SDL_SetError("not a PNG image (its header)");
      return false;
    }
    const bool isData = memcmp(type, "IDAT", 4) == 0;
    if (header) {
      png->width = Be32(data);
      png->height = Be32(data + 4);
      png->depth = data[8];
      png->colourType = data[9];
      png->compression = data[10];
      png->filter = data[11];
      png->interlace = data[12];
      sawHeader = true;
    } else if (isData) {
      if (sawData && !lastWasData) png->plain = false;
      if (!sawData) png->firstData = static_cast<unsigned long>(data - buf);
      png->dataBytes += len;
      sawData = true;
    } else if (memcmp(type, "IEND", 4) == 0) {
      break;
    } else if (memcmp(type, "PLTE", 4) == 0 && png->palette == NULL) {
      png->palette = data;
      png->paletteBytes = len;
    } else {
      png->plain = false;
    }
    lastWasData = isData;
    at += 12 + len;
  }
  if (!sawData) {
    SDL_SetError("the file holds no image data");
    return false;
  }
  return true;
}

// The image data of a checked PNG in one piece: the one IDAT chunk's data
// where it lies, or the payloads of several moved to buf's start, one after
// the other (what lies before each is read already).
unsigned char* JoinImageData(unsigned char* buf, const PngLayout& png) {
  if (Be32(buf + png.firstData - 8) == png.dataBytes) return buf + png.firstData;
  unsigned long at = 8, joined = 0;
  for (;;) {
    const unsigned long len = Be32(buf + at);
    if (memcmp(buf + at + 4, "IEND", 4) == 0) return buf;
    if (memcmp(buf + at + 4, "IDAT", 4) == 0) {
      memmove(buf + joined, buf + at + 8, len);
      joined += len;
    }
    at += 12 + len;
  }
}

// The atlas whose rows are decoded as they are needed.
struct LazyAtlas {
  SDL_Surface* surface;  // NULL when none is being decoded
  unsigned char* held;   // the file, its image data joined at the front
  z_stream z;
  bool zOpen;
  int rowsReady;
  // Once the rows decoded at start are done, the rest of one IDAT chunk's
  // data is read again from the open file as it is needed: the file is not
  // held while the atlas fills, so the peak of memory stays a whole decode's.
  FILE* file;
  unsigned long fileLeft;  // bytes of image data not read yet
  unsigned char in[4096];
};
LazyAtlas g_lazy;
// Why the last row that failed did; said on stderr once the program runs.
char g_failure[160];
bool g_sayFailure = false;

// The palette, the 8-bit pixels, no filter method or interlace but PNG's
// own: what this decoder reads. Anything else SDL_image decodes whole.
bool Decodable(const PngLayout& png, const unsigned char* buf) {
  if (!png.plain || png.depth != 8 || png.colourType != 3 || png.compression != 0 || png.filter != 0 ||
      png.interlace != 0) {
    return false;
  }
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

void EndLazy() {
  if (g_lazy.zOpen) inflateEnd(&g_lazy.z);
  free(g_lazy.held);
  if (g_lazy.file != NULL) fclose(g_lazy.file);
  memset(&g_lazy, 0, sizeof g_lazy);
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
}

// A row that cannot be decoded: it and every row after stay see-through
// (index 0, as the surface was made), never half a row of noise, and no
// more is decoded.
void RowFailed(int row, const char* why) {
  SDL_Surface* s = g_lazy.surface;
  memset(static_cast<Uint8*>(s->pixels) + row * s->pitch, 0, static_cast<size_t>(s->pitch));
  snprintf(g_failure, sizeof g_failure, "damaged image data at pixel row %d (%s)", row, why);
  if (g_sayFailure) fprintf(stderr, "zentora: %s: %s; the glyphs from there on are not shown\n", kAtlasPath, g_failure);
  EndLazy();
}

unsigned char Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

// Inflates want bytes to out. False on a deflate error or data that ends
// too soon; each call either moves on or stops, so it never spins.
bool Inflate(unsigned char* out, unsigned want, const char** why) {
  z_stream* z = &g_lazy.z;
  z->next_out = out;
  z->avail_out = want;
  while (z->avail_out > 0) {
    if (z->avail_in == 0 && g_lazy.fileLeft > 0) {
      size_t piece = g_lazy.fileLeft < sizeof g_lazy.in ? g_lazy.fileLeft : sizeof g_lazy.in;
      if (fread(g_lazy.in, 1, piece, g_lazy.file) != piece) {
        *why = "the file cannot be read again";
        return false;
      }
      g_lazy.fileLeft -= piece;
      z->next_in = g_lazy.in;
      z->avail_in = static_cast<uInt>(piece);
    }
    int rc = inflate(z, Z_NO_FLUSH);
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END && z->avail_out == 0) break;
    if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) {
      *why = "the image data ends early";
    } else {
      *why = z->msg != NULL ? z->msg : "deflate error";
    }
    return false;
  }
  return true;
}

// Decodes the next row straight into the surface and undoes its filter in
// place (the row above is decoded already). False when it failed.
bool DecodeRow() {
  SDL_Surface* s = g_lazy.surface;
  const int row = g_lazy.rowsReady;
  const int w = s->w;
  Uint8* dst = static_cast<Uint8*>(s->pixels) + row * s->pitch;
  const Uint8* up = row > 0 ? dst - s->pitch : NULL;
  unsigned char filter = 0;
  const char* why = "";
  if (!Inflate(&filter, 1, &why) || !Inflate(dst, static_cast<unsigned>(w), &why)) {
    RowFailed(row, why);
    return false;
  }
  switch (filter) {
    case 0:
      break;
    case 1:
      for (int i = 1; i < w; ++i) dst[i] = static_cast<Uint8>(dst[i] + dst[i - 1]);
      break;
    case 2:
      if (up != NULL) {
        for (int i = 0; i < w; ++i) dst[i] = static_cast<Uint8>(dst[i] + up[i]);
      }
      break;
    case 3:
      for (int i = 0; i < w; ++i) {
        int left = i > 0 ? dst[i - 1] : 0, above = up != NULL ? up[i] : 0;
        dst[i] = static_cast<Uint8>(dst[i] + ((left + above) >> 1));
      }
      break;
    case 4:
      for (int i = 0; i < w; ++i) {
        int left = i > 0 ? dst[i - 1] : 0, above = up != NULL ? up[i] : 0;
        int corner = i > 0 && up != NULL ? up[i - 1] : 0;
        dst[i] = static_cast<Uint8>(dst[i] + Paeth(left, above, corner));
      }
      break;
    default:
      RowFailed(row, "unknown row filter");
      return false;
  }
  ++g_lazy.rowsReady;
  if (g_lazy.rowsReady == s->h) EndLazy();  // whole: the file is no longer needed
  return true;
}

// Sets up the row decoder on a checked PNG in held (taken over). The
// surface is made as SDL_image makes it: 8 bits, the PLTE entries only.
SDL_Surface* StartLazy(unsigned char* held, const PngLayout& png) {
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
  unsigned char* data = JoinImageData(held, png);
  g_lazy.surface = s;
  g_lazy.held = held;
  // Raw deflate after the two header bytes: the checksum at the end could
  // only be tested once every row is decoded, and the CRCs cover the data.
  g_lazy.z.next_in = data + 2;
  g_lazy.z.avail_in = static_cast<uInt>(png.dataBytes - 2);
  if (inflateInit2(&g_lazy.z, -15) != Z_OK) {
    EndLazy();
    SDL_FreeSurface(s);
    SDL_SetError("out of memory");
    return NULL;
  }
  g_lazy.zOpen = true;
  return s;
}

}  // namespace

int AtlasRowsReady(const SDL_Surface* atlas) {
  return atlas != NULL && atlas == g_lazy.surface ? g_lazy.rowsReady : INT_MAX;
}

int DecodeAtlasRowsTo(const SDL_Surface* atlas, int bottom) {
  if (atlas == NULL || atlas != g_lazy.surface) return INT_MAX;
  if (bottom > atlas->h) bottom = atlas->h;
  while (g_lazy.surface != NULL && g_lazy.rowsReady < bottom) {
    if (!DecodeRow()) break;
  }
  return AtlasRowsReady(atlas);
}

bool DecodeSomeAtlasRows() {
  if (g_lazy.surface == NULL || g_lazy.surface != App.FontAtlas) return false;
  DecodeAtlasRowsTo(g_lazy.surface, g_lazy.rowsReady + kIdleRows);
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
  if (fstat(fileno(f), &st) != 0 || st.st_size > kMaxHeld) {
    // Too big to hold: SDL_image reads it as it comes.
    SDL_RWops* rw = SDL_RWFromFP(f, 1);
    if (rw == NULL) fclose(f);
    return LoadWhole(rw);
  }
  const unsigned long n = static_cast<unsigned long>(st.st_size);
  unsigned char* held = static_cast<unsigned char*>(malloc(n > 0 ? n : 1));
  if (held == NULL) {
    fclose(f);
    SDL_SetError("out of memory");
    return false;
  }
  const size_t got = fread(held, 1, n, f);
  const bool readOk = got == n && !ferror(f);
  PngLayout png;
  if (!readOk) {
    fclose(f);
    free(held);
    SDL_SetError("cannot be read");
    return false;
  }
  if (!ReadChunks(held, n, &png)) {
    fclose(f);
    free(held);
    return false;
  }
  if (!Decodable(png, held)) {
    // Another kind of PNG (interlaced, another depth or colour type, more
    // chunks): decoded whole at start, as SDL_image does it.
    fclose(f);
    bool ok = LoadWhole(SDL_RWFromMem(held, static_cast<int>(n)));
    free(held);
    return ok;
  }
  // One IDAT chunk (as font.dat has): its rest is read again from the file
  // later. Several: their data is joined and held.
  const bool oneChunk = Be32(held + png.firstData - 8) == png.dataBytes;
  const unsigned long dataEnd = png.firstData + png.dataBytes;
  SDL_Surface* atlas = StartLazy(held, png);
  if (atlas == NULL) {
    fclose(f);
    return false;
  }
  // The rows every interface text draws from, now: a damaged one refuses the
  // atlas as a damaged file is refused.
  // An atlas that must be converted to the screen's format is converted
  // whole, so it is decoded whole.
  const bool keptIndexed = App.ScreenSurface != NULL && IndexedBlackEntry(atlas, App.ScreenSurface) >= 0;
  g_failure[0] = '\0';
  DecodeAtlasRowsTo(atlas, keptIndexed ? kStartRows : atlas->h);
  if (g_failure[0] != '\0') {
    fclose(f);
    SDL_FreeSurface(atlas);
    SDL_SetError("%s", g_failure);
    return false;
  }
  if (g_lazy.surface == atlas && oneChunk) {
    ReleaseHeld(f, held + dataEnd);
  } else {
    fclose(f);
  }
  g_sayFailure = true;
  App.FontAtlas = KeyAtlas(atlas);
  return true;
}
