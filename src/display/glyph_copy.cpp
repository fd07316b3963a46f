// A page draws some 400 glyphs. Through SDL_UpperBlit each pays for the
// clipping, the locking and the choice of a blitter before its 156 pixels;
// here that is done once per text and a cell is one tight keyed loop. The
// rules are SDL's: an indexed atlas shows each palette entry as SDL_MapRGB
// maps it and is transparent where the index is the colour key; an atlas in
// the screen's format is transparent where the pixel is the key. Any other
// atlas (alpha, run-length encoding, other formats) goes through SDL's blit.
#include "display/glyph_copy.h"

#include <string.h>

#include "display/restore.h"
#include "display/text.h"

namespace {

enum { kBySdl = 0, kIndexed = 1, kSame16 = 2 };

bool SameFormat16(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
  return a->BitsPerPixel == 16 && b->BitsPerPixel == 16 && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
         a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// One pixel each, with the column a constant so that a whole cell's row
// unrolls into loads and conditional stores at fixed offsets.
inline void KeyedIndexed(const Uint8* src, Uint16* dst, int c, unsigned key, const Uint32* colours) {
  unsigned v = src[c];
  if (v != key) dst[c] = static_cast<Uint16>(colours[v]);
}

inline void Keyed16(const Uint16* src, Uint16* dst, int c, unsigned key) {
  unsigned v = src[c];
  if (v != key) dst[c] = static_cast<Uint16>(v);
}

// A cell's row read four indexes at a time. Most of a glyph cell is the
// colour key: with key 0 a word of four key pixels, or a whole blank line,
// costs one test, and within a word a pixel's index is masked in place and
// used, shifted, as the byte offset of its colour, so a pixel is a test, a
// conditional load and a conditional store on the console's ARM. The cell
// must start on a 4-byte boundary, as must every row after it (the ARM920T
// has no unaligned word loads): BeginGlyphs checks the atlas's pixels and
// pitch, CopyGlyph the cell's column.
typedef Uint32 __attribute__((__may_alias__)) AtlasWord;

#if SDL_BYTEORDER == SDL_LIL_ENDIAN
enum { kByte0 = 0, kByte1 = 1, kByte2 = 2, kByte3 = 3 };
#else
enum { kByte0 = 3, kByte1 = 2, kByte2 = 1, kByte3 = 0 };
#endif

inline Uint16 ColourAt(const Uint32* colours, Uint32 byteOffset) {
  return static_cast<Uint16>(*reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(colours) + byteOffset));
}

// The four pixels of one word, key 0; dst points at the word's first pixel.
inline void KeyZeroWord(Uint32 w, Uint16* dst, const Uint32* colours) {
  Uint32 v = w & 0xFFu;
  if (v != 0) dst[kByte0] = ColourAt(colours, v << 2);
  v = w & 0xFF00u;
  if (v != 0) dst[kByte1] = ColourAt(colours, v >> 6);
  v = w & 0xFF0000u;
  if (v != 0) dst[kByte2] = ColourAt(colours, v >> 14);
  v = w >> 24;
  if (v != 0) dst[kByte3] = ColourAt(colours, v << 2);
}

// A whole cell, key 0, from a 4-byte aligned address.
void CopyCellKeyZero(const Uint8* src, int srcPitch, Uint16* dst, int dstPitch, const Uint32* colours) {
  for (int h = kCellH; h > 0; --h, src += srcPitch, dst += dstPitch) {
    const AtlasWord* s = reinterpret_cast<const AtlasWord*>(src);
    const Uint32 a = s[0], b = s[1], c = s[2];
    if ((a | b | c) == 0) continue;
    if (a != 0) KeyZeroWord(a, dst, colours);
    if (b != 0) KeyZeroWord(b, dst + 4, colours);
    if (c != 0) KeyZeroWord(c, dst + 8, colours);
  }
}

void CopyIndexed(const GlyphCopier* g, const Uint8* src, Uint16* dst, int w, int h) {
  const int srcPitch = g->atlas->pitch;
  const int dstPitch = g->screen->pitch / 2;
  const Uint32* colours = g->colours;
  if (!g->keyed) {
    for (; h > 0; --h, src += srcPitch, dst += dstPitch) {
      for (int c = 0; c < w; ++c) dst[c] = static_cast<Uint16>(colours[src[c]]);
    }
    return;
  }
  const unsigned key = g->key;
  if (w == kCellW) {
    for (; h > 0; --h, src += srcPitch, dst += dstPitch) {
      KeyedIndexed(src, dst, 0, key, colours);
      KeyedIndexed(src, dst, 1, key, colours);
      KeyedIndexed(src, dst, 2, key, colours);
      KeyedIndexed(src, dst, 3, key, colours);
      KeyedIndexed(src, dst, 4, key, colours);
      KeyedIndexed(src, dst, 5, key, colours);
      KeyedIndexed(src, dst, 6, key, colours);
      KeyedIndexed(src, dst, 7, key, colours);
      KeyedIndexed(src, dst, 8, key, colours);
      KeyedIndexed(src, dst, 9, key, colours);
      KeyedIndexed(src, dst, 10, key, colours);
      KeyedIndexed(src, dst, 11, key, colours);
    }
    return;
  }
  for (; h > 0; --h, src += srcPitch, dst += dstPitch) {
    for (int c = 0; c < w; ++c) KeyedIndexed(src, dst, c, key, colours);
  }
}

void CopySame16(const GlyphCopier* g, const Uint16* src, Uint16* dst, int w, int h) {
  const int srcPitch = g->atlas->pitch / 2;
  const int dstPitch = g->screen->pitch / 2;
  if (!g->keyed) {
    for (; h > 0; --h, src += srcPitch, dst += dstPitch) memcpy(dst, src, static_cast<size_t>(w) * 2);
    return;
  }
  const unsigned key = g->key;
  if (w == kCellW) {
    for (; h > 0; --h, src += srcPitch, dst += dstPitch) {
      Keyed16(src, dst, 0, key);
      Keyed16(src, dst, 1, key);
      Keyed16(src, dst, 2, key);
      Keyed16(src, dst, 3, key);
      Keyed16(src, dst, 4, key);
      Keyed16(src, dst, 5, key);
      Keyed16(src, dst, 6, key);
      Keyed16(src, dst, 7, key);
      Keyed16(src, dst, 8, key);
      Keyed16(src, dst, 9, key);
      Keyed16(src, dst, 10, key);
      Keyed16(src, dst, 11, key);
    }
    return;
  }
  for (; h > 0; --h, src += srcPitch, dst += dstPitch) {
    for (int c = 0; c < w; ++c) Keyed16(src, dst, c, key);
  }
}

// The screen pixels of the last palette mapped, kept from text to text:
// the atlas's palette and the screen's format do not change while the
// program runs, and mapping and clearing 256 entries for every text costs
// more than drawing a short one.
struct MappedPalette {
  bool valid;
  int ncolors;
  SDL_Color colors[256];
  Uint8 bits, loss[3], shift[3];
  Uint32 mask[4];
  Uint32 pixels[256];
};
MappedPalette g_mapped;

bool StillMapped(const SDL_Palette* pal, const SDL_PixelFormat* f) {
  const MappedPalette& m = g_mapped;
  const size_t colours = static_cast<size_t>(pal->ncolors) * sizeof(SDL_Color);
  return m.valid && m.ncolors == pal->ncolors && m.bits == f->BitsPerPixel && m.loss[0] == f->Rloss &&
         m.loss[1] == f->Gloss && m.loss[2] == f->Bloss && m.shift[0] == f->Rshift && m.shift[1] == f->Gshift &&
         m.shift[2] == f->Bshift && m.mask[0] == f->Rmask && m.mask[1] == f->Gmask && m.mask[2] == f->Bmask &&
         m.mask[3] == f->Amask && (colours == 0 || memcmp(m.colors, pal->colors, colours) == 0);
}

const Uint32* MapPalette(const SDL_Palette* pal, SDL_PixelFormat* f) {
  MappedPalette& m = g_mapped;
  if (StillMapped(pal, f)) return m.pixels;
  memset(m.pixels, 0, sizeof m.pixels);
  for (int i = 0; i < pal->ncolors; ++i) {
    m.colors[i] = pal->colors[i];
    m.pixels[i] = SDL_MapRGB(f, pal->colors[i].r, pal->colors[i].g, pal->colors[i].b);
  }
  m.ncolors = pal->ncolors;
  m.bits = f->BitsPerPixel;
  m.loss[0] = f->Rloss;
  m.loss[1] = f->Gloss;
  m.loss[2] = f->Bloss;
  m.shift[0] = f->Rshift;
  m.shift[1] = f->Gshift;
  m.shift[2] = f->Bshift;
  m.mask[0] = f->Rmask;
  m.mask[1] = f->Gmask;
  m.mask[2] = f->Bmask;
  m.mask[3] = f->Amask;
  m.valid = true;
  return m.pixels;
}

}  // namespace

void BeginGlyphs(GlyphCopier* g, SDL_Surface* atlas, SDL_Surface* screen) {
  g->mode = kBySdl;
  g->wordCells = false;
  g->colours = NULL;
  g->atlas = atlas;
  g->screen = screen;
  g->locked = false;
  g->keyed = (atlas->flags & SDL_SRCCOLORKEY) != 0;
  g->key = atlas->format->colorkey;
  // Surface alpha and run-length encoding change what a blit does or where
  // the pixels are: SDL's own blit then.
  const Uint32 special = SDL_SRCALPHA | SDL_RLEACCEL | SDL_RLEACCELOK;
  if ((atlas->flags & special) != 0 || (screen->flags & (SDL_RLEACCEL | SDL_RLEACCELOK)) != 0) return;
  if (screen->format->BitsPerPixel != 16 || atlas->pixels == NULL || SDL_MUSTLOCK(atlas)) return;
  const SDL_Palette* pal = atlas->format->palette;
  int mode = kBySdl;
  if (atlas->format->BitsPerPixel == 8 && pal != NULL && pal->ncolors >= 0 && pal->ncolors <= 256) {
    g->colours = MapPalette(pal, screen->format);
    mode = kIndexed;
  } else if (SameFormat16(atlas->format, screen->format)) {
    mode = kSame16;
  }
  if (mode == kBySdl) return;
  if (SDL_MUSTLOCK(screen)) {
    if (SDL_LockSurface(screen) < 0) return;
    g->locked = true;
  }
  if (screen->pixels == NULL) {
    EndGlyphs(g);
    return;
  }
  // Cells whose column is a multiple of 4 start on a word boundary.
  g->wordCells = mode == kIndexed && g->keyed && g->key == 0 &&
                 ((reinterpret_cast<size_t>(atlas->pixels) | static_cast<size_t>(atlas->pitch)) & 3) == 0;
  // Inside these bounds SDL's clipping leaves a cell whole, and coordinates
  // stay within the 16 bits it keeps.
  const SDL_Rect& clip = screen->clip_rect;
  g->minDx = clip.x;
  g->minDy = clip.y;
  g->maxDx = (clip.x + clip.w < 32767 ? clip.x + clip.w : 32767) - kCellW;
  g->maxDy = (clip.y + clip.h < 32767 ? clip.y + clip.h : 32767) - kCellH;
  g->maxSx = (atlas->w < 32767 ? atlas->w : 32767) - kCellW;
  g->maxSy = (atlas->h < 32767 ? atlas->h : 32767) - kCellH;
  g->mode = mode;
}

void CopyGlyph(GlyphCopier* g, int sx, int sy, int dx, int dy) {
  if (g->mode == kBySdl) {
    BlitRegion(g->atlas, g->screen, sx, sy, dx, dy, kCellW, kCellH);
    return;
  }
  int x = dx, y = dy, srcX = sx, srcY = sy, w = kCellW, h = kCellH;
  const bool whole = dx >= g->minDx && dx <= g->maxDx && dy >= g->minDy && dy <= g->maxDy && sx >= 0 &&
                     sx <= g->maxSx && sy >= 0 && sy <= g->maxSy;
  if (whole && g->wordCells && (sx & 3) == 0) {
    CopyCellKeyZero(static_cast<const Uint8*>(g->atlas->pixels) + sy * g->atlas->pitch + sx, g->atlas->pitch,
                    reinterpret_cast<Uint16*>(static_cast<Uint8*>(g->screen->pixels) + dy * g->screen->pitch) + dx,
                    g->screen->pitch / 2, g->colours);
    return;
  }
  if (!whole && !ClipLikeSdl(g->atlas, g->screen, &srcX, &srcY, &x, &y, &w, &h)) return;
  Uint16* dst = reinterpret_cast<Uint16*>(static_cast<Uint8*>(g->screen->pixels) + y * g->screen->pitch) + x;
  const Uint8* srcRow = static_cast<const Uint8*>(g->atlas->pixels) + srcY * g->atlas->pitch;
  if (g->mode == kIndexed) {
    CopyIndexed(g, srcRow + srcX, dst, w, h);
  } else {
    CopySame16(g, reinterpret_cast<const Uint16*>(srcRow) + srcX, dst, w, h);
  }
}

void EndGlyphs(GlyphCopier* g) {
  if (g->locked) SDL_UnlockSurface(g->screen);
  g->locked = false;
  g->mode = kBySdl;
}
