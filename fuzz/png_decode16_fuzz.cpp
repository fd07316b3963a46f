// The straight decode of a skin or icon on any bytes the PNG check passes:
// it ends with a picture of the checked sides or a refusal, reads nothing
// outside the checked bytes, and where SDL_image also shows an RGB picture
// (its decode converted by SDL) every pixel is the same.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <zlib.h>

#include "display/png/png_check.h"
#include "display/png/png_decode16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SDL_Surface* screens[2];
  if (screens[0] == NULL) {
    screens[0] = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
    screens[1] = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0x7C00, 0x03E0, 0x001F, 0);
    if (screens[0] == NULL || screens[1] == NULL) abort();
  }
  // Every chunk's CRC made right, so the mutations reach the image data
  // rather than stop at the check.
  unsigned char* held = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
  if (held == NULL) return 0;
  memcpy(held, data, size);
  for (size_t pos = 8; size >= 12 && pos <= size - 12;) {
    const unsigned long len = (static_cast<unsigned long>(held[pos]) << 24) | (held[pos + 1] << 16) |
                              (held[pos + 2] << 8) | held[pos + 3];
    if (len > size - 12 - pos) break;
    const uLong crc = crc32(0L, held + pos + 4, static_cast<uInt>(len + 4));
    for (int i = 0; i < 4; ++i) held[pos + 8 + len + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    pos += 12 + len;
  }
  // The skins' limits: the decode's memory stays that of a skin.
  const PngLimits limits = {640, 480, 640UL * 480, 4UL << 20, 0};
  PngFacts facts;
  if (PngCheckBuffer(held, size, &limits, &facts) != PngOk) {
    free(held);
    return 0;
  }
  // Exactly the checked bytes, so a read past them is caught.
  const unsigned long n = static_cast<unsigned long>(facts.endBytes);
  held = static_cast<unsigned char*>(realloc(held, n));
  if (held == NULL) return 0;
  SDL_PixelFormat* to = screens[size % 2]->format;
  SDL_Surface* s = NULL;
  const int r = DecodePng16(held, n, &facts, to, &s);
  if (r < PngDecodeDone || r > PngDecodeNotHandled || (r == PngDecodeDone) != (s != NULL)) abort();
  if (s != NULL) {
    if (s->w != static_cast<int>(facts.width) || s->h != static_cast<int>(facts.height) ||
        s->format->BitsPerPixel != 16 || s->format->Rmask != to->Rmask || s->format->Gmask != to->Gmask ||
        s->format->Bmask != to->Bmask) {
      abort();
    }
    if (facts.colourType == 2) {
      SDL_RWops* rw = SDL_RWFromConstMem(held, static_cast<int>(n));
      SDL_Surface* old = rw != NULL ? IMG_LoadPNG_RW(rw) : NULL;
      if (rw != NULL) SDL_RWclose(rw);
      SDL_Surface* c = old != NULL ? SDL_ConvertSurface(old, to, SDL_SWSURFACE) : NULL;
      if (c != NULL) {
        for (int y = 0; y < s->h; ++y) {
          if (memcmp(static_cast<Uint8*>(s->pixels) + y * s->pitch, static_cast<Uint8*>(c->pixels) + y * c->pitch,
                     static_cast<size_t>(s->w) * 2) != 0) {
            abort();
          }
        }
        SDL_FreeSurface(c);
      }
      if (old != NULL) SDL_FreeSurface(old);
    }
    SDL_FreeSurface(s);
  }
  free(held);
  return 0;
}
