/*
 * Converts pixels between SDL surfaces of any format and packed 8-bit R, G, B rows, in both
 * directions. Reading goes through a palette, a fast path for byte-aligned 24-bit pixels, or a
 * general mask-and-shift path; anything see-through is blended over black. Writing packs the
 * triples into 16- or 32-bit surfaces. WriteTurnedRow places a decoded row by EXIF orientation: as
 * a reversed row through the shared g_mirrored buffer, or as a column through WriteColumn, so only
 * one turned write may run at a time.
 */
#include "viewer/picture_surface.h"

#include <string.h>

#include "viewer/picture_header.h"

namespace {

// A channel of `bits` bits widened to 8, its top bits repeated below so
// that full intensity stays 255.
inline unsigned Widen(Uint32 pixel, Uint32 mask, int shift, int loss) {
  // A format without this channel reads as 0.
  if (mask == 0) return 0;
  unsigned v = (pixel & mask) >> shift;
  if (loss == 0) return v;
  // The top bits are repeated into the low ones so the scale reaches 255. For a 5-bit channel
  // (loss 3), v=31 becomes 248|7=255, and v=16 becomes 128|4=132.
  v <<= loss;
  return v | (v >> (8 - loss));
}

inline Uint32 PixelAt(const Uint8* p, int bytes) {
  switch (bytes) {
    case 2: return *reinterpret_cast<const Uint16*>(p);
    // The three bytes are assembled in native order, so the format's masks and shifts apply to
    // them as they would to a 32-bit pixel.
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
      return p[0] | (static_cast<Uint32>(p[1]) << 8) | (static_cast<Uint32>(p[2]) << 16);
#else
      return (static_cast<Uint32>(p[0]) << 16) | (static_cast<Uint32>(p[1]) << 8) | p[2];
#endif
    default: return *reinterpret_cast<const Uint32*>(p);
  }
}

// c * a / 255, rounded, without a division.
inline unsigned Over(unsigned c, unsigned a) {
  // The +128 rounds, and adding x>>8 stands in for the division by 255. For c=255, a=128: x=32768,
  // (32768+128)>>8=128.
  unsigned x = c * a + 128;
  return (x + (x >> 8)) >> 8;
}

// Where a byte-aligned channel of a 24-bit pixel lies in memory.
int ByteOf(int shift) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  // For example, shift 16 means byte 2 on little-endian machines and byte 0 on big-endian ones.
  return shift / 8;
#else
  return 2 - shift / 8;
#endif
}

// A row reversed, for the mirrored orientations.
unsigned char g_mirrored[kPictureMaxSide * 3];

// count pixels into column x of a 16- or 32-bit surface from row y on,
// downwards (step 1) or upwards (step -1).
void WriteColumn(SDL_Surface* s, int x, int y, int step, const unsigned char* rgb, int count) {
  const SDL_PixelFormat* f = s->format;
  // A negative pitch when step is -1, so p walks up one row per pixel.
  const int pitch = step * s->pitch;
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch;
  // Only 2- and 4-byte surfaces are written; any other depth is left untouched.
  if (f->BytesPerPixel == 2) {
    p += 2 * x;
    for (int i = 0; i < count; ++i, rgb += 3, p += pitch) {
      *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(
          ((rgb[0] >> f->Rloss) << f->Rshift) | ((rgb[1] >> f->Gloss) << f->Gshift) | ((rgb[2] >> f->Bloss) << f->Bshift));
    }
  } else if (f->BytesPerPixel == 4) {
    p += 4 * x;
    // Amask is ORed in so that every written pixel is fully opaque.
    for (int i = 0; i < count; ++i, rgb += 3, p += pitch) {
      *reinterpret_cast<Uint32*>(p) = (static_cast<Uint32>(rgb[0] >> f->Rloss) << f->Rshift) |
                                      (static_cast<Uint32>(rgb[1] >> f->Gloss) << f->Gshift) |
                                      (static_cast<Uint32>(rgb[2] >> f->Bloss) << f->Bshift) | f->Amask;
    }
  }
}

}  // namespace

void ReadPictureRow(const SDL_Surface* s, int y, int x0, int count, unsigned char* rgb) {
  const SDL_PixelFormat* f = s->format;
  const int bytes = f->BytesPerPixel;
  const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x0 * bytes;
  const bool keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
  const Uint32 key = f->colorkey;
  if (bytes == 1) {
    const SDL_Color* colours = f->palette != NULL ? f->palette->colors : NULL;
    const int ncolours = f->palette != NULL ? f->palette->ncolors : 0;
    for (int i = 0; i < count; ++i, rgb += 3) {
      unsigned index = p[i];
      // A pixel is shown black when it is keyed, its index lies past the palette, or there is no
      // palette at all.
      if ((keyed && index == key) || static_cast<int>(index) >= ncolours || colours == NULL) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        continue;
      }
      rgb[0] = colours[index].r;
      rgb[1] = colours[index].g;
      rgb[2] = colours[index].b;
    }
    return;
  }
  // The common case, a decoded JPEG: whole bytes, nothing see-through.
  if (bytes == 3 && !keyed && f->Amask == 0 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
      f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0) {
    // Byte offsets of each channel are worked out once, so each pixel is then three plain byte
    // copies.
    const int r = ByteOf(f->Rshift), g = ByteOf(f->Gshift), b = ByteOf(f->Bshift);
    for (int i = 0; i < count; ++i, p += 3, rgb += 3) {
      rgb[0] = p[r];
      rgb[1] = p[g];
      rgb[2] = p[b];
    }
    return;
  }
  for (int i = 0; i < count; ++i, p += bytes, rgb += 3) {
    Uint32 pixel = PixelAt(p, bytes);
    // The colour key is compared with the raw pixel before its channels are widened.
    if (keyed && pixel == key) {
      rgb[0] = rgb[1] = rgb[2] = 0;
      continue;
    }
    unsigned r = Widen(pixel, f->Rmask, f->Rshift, f->Rloss);
    unsigned g = Widen(pixel, f->Gmask, f->Gshift, f->Gloss);
    unsigned b = Widen(pixel, f->Bmask, f->Bshift, f->Bloss);
    // Alpha is applied as colour*alpha/255, which is the colour composited over black.
    if (f->Amask != 0) {
      unsigned a = Widen(pixel, f->Amask, f->Ashift, f->Aloss);
      r = Over(r, a);
      g = Over(g, a);
      b = Over(b, a);
    }
    rgb[0] = static_cast<unsigned char>(r);
    rgb[1] = static_cast<unsigned char>(g);
    rgb[2] = static_cast<unsigned char>(b);
  }
}

const unsigned char* PictureRowRgb(const SDL_Surface* s, int y, unsigned char* buffer) {
  const SDL_PixelFormat* f = s->format;
  // Only when bytes 0, 1 and 2 already hold R, G and B. The returned pointer then points into the
  // surface, so it must only be read, and only while the surface lives.
  if (f->BytesPerPixel == 3 && (s->flags & SDL_SRCCOLORKEY) == 0 && f->Amask == 0 && f->Rloss == 0 &&
      f->Gloss == 0 && f->Bloss == 0 && ByteOf(f->Rshift) == 0 && ByteOf(f->Gshift) == 1 &&
      ByteOf(f->Bshift) == 2 && f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0) {
    return static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
  }
  // Here buffer must hold s->w*3 bytes.
  ReadPictureRow(s, y, 0, s->w, buffer);
  return buffer;
}

void WritePictureRow(SDL_Surface* s, int x, int y, const unsigned char* rgb, int count) {
  const SDL_PixelFormat* f = s->format;
  Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
  if (f->BytesPerPixel == 2) {
    Uint16* out = reinterpret_cast<Uint16*>(row) + x;
    for (int i = 0; i < count; ++i, rgb += 3) {
      out[i] = static_cast<Uint16>(((rgb[0] >> f->Rloss) << f->Rshift) | ((rgb[1] >> f->Gloss) << f->Gshift) |
                                   ((rgb[2] >> f->Bloss) << f->Bshift));
    }
  } else if (f->BytesPerPixel == 4) {
    Uint32* out = reinterpret_cast<Uint32*>(row) + x;
    for (int i = 0; i < count; ++i, rgb += 3) {
      out[i] = (static_cast<Uint32>(rgb[0] >> f->Rloss) << f->Rshift) |
               (static_cast<Uint32>(rgb[1] >> f->Gloss) << f->Gshift) |
               (static_cast<Uint32>(rgb[2] >> f->Bloss) << f->Bshift) | f->Amask;
    }
  }
}

void WriteTurnedRow(SDL_Surface* s, int orientation, int w, int h, int y, const unsigned char* rgb) {
  switch (orientation) {
    // Orientation 2 reverses the row in place; 3 also moves it to row h-1-y, which together turn
    // it half a turn.
    case 2: case 3: {
      // Mirrored across: the row reversed, on the same row or the opposite
      // one.
      for (int x = 0; x < w; ++x) memcpy(g_mirrored + 3 * (w - 1 - x), rgb + 3 * x, 3);
      WritePictureRow(s, 0, orientation == 2 ? y : h - 1 - y, g_mirrored, w);
      return;
    }
    // Orientation 4 flips top to bottom, keeping the row's order.
    case 4: WritePictureRow(s, 0, h - 1 - y, rgb, w); return;
    case 5: case 6: case 7: case 8: {
      // The row becomes a column: x runs down (5, 6) or up (7, 8), on
      // column y (5, 8) or the mirrored one (6, 7).
      const int column = orientation == 5 || orientation == 8 ? y : h - 1 - y;
      const bool up = orientation == 7 || orientation == 8;
      // An upward column starts at the bottom row, w-1, and steps -1.
      WriteColumn(s, column, up ? w - 1 : 0, up ? -1 : 1, rgb, w);
      return;
    }
    // Orientation 1 and any value outside 1-8 are written as they are.
    default: WritePictureRow(s, 0, y, rgb, w); return;
  }
}
