#include "viewer/half_font.h"

#include <string.h>

#include "app/regular_file.h"

namespace {

const unsigned char kMagic[4] = {'Z', 'H', 'W', '1'};
const size_t kHead = 8;
const size_t kGlyphBytes = 2 + kHalfRows;
// The largest file there can be: a glyph for every key.
const size_t kFileMax = kHead + kHalfKeys * kGlyphBytes + 4;
// Pixels of a glyph with its shadow: one column more than the ink.
const int kDrawnW = kHalfStep + 1;

// The glyph atlas's colours, so both kinds of glyph look alike.
const Uint8 kInk[3] = {248, 248, 240};
const Uint8 kShade[3] = {24, 24, 40};

// Each line of each glyph as 2 bits a pixel (0 none, 1 shadow, 2 ink), the
// leftmost pixel in the low bits.
Uint16 g_lines[kHalfKeys][kHalfRows];
unsigned char g_file[kFileMax + 1];

// Reduced once every 5552 bytes, as zlib does: the console's ARM has no
// divide instruction.
unsigned Adler32(const unsigned char* p, size_t n) {
  unsigned a = 1, b = 0;
  while (n > 0) {
    size_t block = n < 5552 ? n : 5552;
    n -= block;
    for (; block > 0; --block) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

unsigned Big16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// A mask of 7 pixels (bit 6 the leftmost) spread to 2 bits a pixel, the
// leftmost pixel in the low bits.
unsigned Spread(unsigned mask) {
  unsigned out = 0;
  for (int c = 0; c < kDrawnW; ++c)
    if ((mask >> (6 - c) & 1) != 0) out |= 1u << (2 * c);
  return out;
}

// The lines of one glyph from its ink (bit 5 the leftmost pixel): shadow
// where a neighbour to the left, above or above left is ink.
void Shade(const unsigned char* ink, Uint16* out, const Uint16* spread) {
  unsigned above = 0;
  for (int y = 0; y < kHalfRows; ++y) {
    unsigned here = static_cast<unsigned>(ink[y] & 0x3F) << 1;  // pixel c at bit 6 - c
    unsigned shade = (here >> 1 | above | above >> 1) & ~here & 0x7F;
    out[y] = static_cast<Uint16>(spread[here] << 1 | spread[shade]);
    above = here;
  }
}

// One pixel of a line: the column a constant, so a whole line unrolls into
// a test, a load and a store a pixel, conditional on the console's ARM.
inline void Pixel(unsigned line, Uint16* dst, int c, const Uint16* colour) {
  unsigned v = line >> (2 * c) & 3;
  if (v != 0) dst[c] = colour[v];
}

}  // namespace

bool g_halfLoaded = false;
short g_halfSlot[kHalfKeys];

bool LoadHalfFontBytes(const unsigned char* p, size_t n) {
  DropHalfFont();
  if (n < kHead + 4 || n > kFileMax || memcmp(p, kMagic, sizeof kMagic) != 0) return false;
  if (p[4] != kHalfStep || p[5] != kHalfRows) return false;
  size_t count = Big16(p + 6);
  if (n != kHead + count * kGlyphBytes + 4) return false;
  unsigned sum = static_cast<unsigned>(p[n - 4]) << 24 | static_cast<unsigned>(p[n - 3]) << 16 |
                 static_cast<unsigned>(p[n - 2]) << 8 | p[n - 1];
  if (Adler32(p, n - 4) != sum) return false;
  // Keys in ascending order, each a key the viewer draws.
  long last = -1;
  for (size_t i = 0; i < count; ++i) {
    unsigned key = Big16(p + kHead + i * kGlyphBytes);
    if (static_cast<long>(key) <= last || key >= kHalfKeys) return false;
    last = static_cast<long>(key);
  }
  Uint16 spread[128];
  for (unsigned m = 0; m < 128; ++m) spread[m] = static_cast<Uint16>(Spread(m));
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* g = p + kHead + i * kGlyphBytes;
    unsigned key = Big16(g);
    g_halfSlot[key] = static_cast<short>(key);
    Shade(g + 2, g_lines[key], spread);
  }
  g_halfLoaded = true;
  return true;
}

bool LoadHalfFont() {
  DropHalfFont();
  FILE* f = OpenRegularFile(kHalfFontFile);
  if (f == NULL) return false;
  size_t n = fread(g_file, 1, sizeof g_file, f);
  bool failed = ferror(f) != 0;
  fclose(f);
  return !failed && LoadHalfFontBytes(g_file, n);
}

void DropHalfFont() {
  for (unsigned k = 0; k < kHalfKeys; ++k) g_halfSlot[k] = -1;
  g_halfLoaded = false;
}

void BeginHalf(HalfPen* pen, SDL_Surface* screen) {
  pen->screen = screen;
  pen->locked = false;
  pen->direct = false;
  pen->ink = SDL_MapRGB(screen->format, kInk[0], kInk[1], kInk[2]);
  pen->shade = SDL_MapRGB(screen->format, kShade[0], kShade[1], kShade[2]);
  pen->colour[0] = 0;
  pen->colour[1] = static_cast<Uint16>(pen->shade);
  pen->colour[2] = static_cast<Uint16>(pen->ink);
  const SDL_Rect& clip = screen->clip_rect;
  pen->x0 = clip.x;
  pen->y0 = clip.y;
  pen->x1 = clip.x + clip.w;
  pen->y1 = clip.y + clip.h;
  if (screen->format->BitsPerPixel != 16) return;
  if (SDL_MUSTLOCK(screen)) {
    if (SDL_LockSurface(screen) < 0) return;
    pen->locked = true;
  }
  pen->direct = screen->pixels != NULL;
}

void DrawHalf(HalfPen* pen, unsigned key, int x, int y) {
  if (!HasHalfGlyph(key)) return;
  const Uint16* lines = g_lines[key];
  SDL_Surface* s = pen->screen;
  const int x0 = pen->x0, y0 = pen->y0, x1 = pen->x1, y1 = pen->y1;
  if (x >= x1 || y >= y1 || x + kDrawnW <= x0 || y + kHalfRows <= y0) return;
  const bool whole = x >= x0 && x + kDrawnW <= x1 && y >= y0 && y + kHalfRows <= y1;
  const Uint16* colour = pen->colour;
  for (int r = 0; r < kHalfRows; ++r) {
    unsigned line = lines[r];
    if (line == 0) continue;
    const int py = y + r;
    if (!whole && (py < y0 || py >= y1)) continue;
    if (pen->direct) {
      Uint16* dst = reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + py * s->pitch) + x;
      if (whole) {
        Pixel(line, dst, 0, colour);
        Pixel(line, dst, 1, colour);
        Pixel(line, dst, 2, colour);
        Pixel(line, dst, 3, colour);
        Pixel(line, dst, 4, colour);
        Pixel(line, dst, 5, colour);
        Pixel(line, dst, 6, colour);
      } else {
        for (int c = 0; line != 0; ++c, line >>= 2) {
          unsigned v = line & 3;
          if (v != 0 && x + c >= x0 && x + c < x1) dst[c] = colour[v];
        }
      }
      continue;
    }
    for (int c = 0; line != 0; ++c, line >>= 2) {
      unsigned v = line & 3;
      if (v == 0 || x + c < x0 || x + c >= x1) continue;
      SDL_Rect dot;
      dot.x = static_cast<Sint16>(x + c);
      dot.y = static_cast<Sint16>(py);
      dot.w = 1;
      dot.h = 1;
      SDL_FillRect(s, &dot, v == 2 ? pen->ink : pen->shade);
    }
  }
}

void EndHalf(HalfPen* pen) {
  if (pen->locked) SDL_UnlockSurface(pen->screen);
  pen->locked = false;
  pen->direct = false;
}
