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

}  // namespace

void BeginGlyphs(GlyphCopier* g, SDL_Surface* atlas, SDL_Surface* screen) {
  g->mode = kBySdl;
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
  if (atlas->format->BitsPerPixel == 8 && pal != NULL && pal->ncolors <= 256) {
    memset(g->colours, 0, sizeof g->colours);
    for (int i = 0; i < pal->ncolors; ++i) {
      g->colours[i] = SDL_MapRGB(screen->format, pal->colors[i].r, pal->colors[i].g, pal->colors[i].b);
    }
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
  g->mode = mode;
}

void CopyGlyph(GlyphCopier* g, int sx, int sy, int dx, int dy) {
  if (g->mode == kBySdl) {
    BlitRegion(g->atlas, g->screen, sx, sy, dx, dy, kCellW, kCellH);
    return;
  }
  int x = dx, y = dy, srcX = sx, srcY = sy, w = kCellW, h = kCellH;
  if (!ClipLikeSdl(g->atlas, g->screen, &srcX, &srcY, &x, &y, &w, &h)) return;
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
