// A checked PNG decoded straight into a 16-bit surface of the screen's
// format, for the skins and the launcher's icons: one inflate of the image
// data, the rows unfiltered and each converted as it comes, instead of
// SDL_image's 24-bit picture (zlib's sum over every byte, libpng's row
// copies) converted afterwards.
//
// The pixels are exactly those SDL gives: each channel cut to the screen's
// bits, as SDL_ConvertSurface and SDL's blit of the 24-bit or indexed picture
// do. The kinds handled are those SDL_image shows without a colour key or an
// alpha channel: 8-bit RGB and indexed (1, 2, 4 or 8 bits) pictures, not
// interlaced, without tRNS, onto a 16-bit format without alpha. Any other
// kind is left to SDL_image (PngDecodeNotHandled) so it shows as it always
// did.
#pragma once

#include <SDL/SDL.h>

#include "display/png/png_check.h"

enum PngDecodeResult {
  PngDecodeDone = 0,
  PngDecodeRefused,    // damaged image data (SDL_image refuses it too), or no memory
  PngDecodeNotHandled  // another kind of picture or screen: SDL_image's way
};

// buf: n bytes PngCheckBuffer accepted, facts its findings. *out: the
// picture in format to (PngDecodeDone), else NULL. Memory: the inflated rows
// (height x (1 + the row's bytes)) and the surface, freed on return but the
// surface.
int DecodePng16(const unsigned char* buf, unsigned long n, const PngFacts* facts, const SDL_PixelFormat* to,
                SDL_Surface** out);
