// The picture load path on any bytes, as the viewer takes a file: the
// header check first, then for a JPEG that fits libjpeg decoding it fitted
// to the screen (a progressive one fitted at 1/8 or less from its DC scans
// alone), turned by its EXIF orientation; for a PNG the shared PNG
// check, then libpng's rows fitted, turned by hand as the last byte says;
// for a BMP or GIF within the budget SDL_image's picture, its fit made from
// it turned the same way. Every input ends, in
// bounded time and memory, with a picture or a refusal; what the decoder
// writes stays within the fitted surface.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include "display/png/png_check.h"
#include "viewer/picture_exif.h"
#include "viewer/picture_header.h"
#include "viewer/picture_jpeg.h"
#include "viewer/picture_png.h"
#include "viewer/picture_scale.h"
#include "viewer/picture_surface.h"

namespace {

struct Turned {
  SDL_Surface* surface;
  int orientation, w, h;
};

const unsigned char* ReadRow(void* user, int y, unsigned char* buffer) {
  return PictureRowRgb(static_cast<const SDL_Surface*>(user), y, buffer);
}

void WriteRow(void* user, int y, const unsigned char* rgb) {
  const Turned* t = static_cast<const Turned*>(user);
  WriteTurnedRow(t->surface, t->orientation, t->w, t->h, y, rgb);
}

// A BMP or GIF as the viewer holds it: SDL_image's picture whole (the
// header's sizes, or refused), then its fit made by the box filter and
// turned as the last byte says.
void WholeTurned(const uint8_t* data, size_t size, const PictureHeader& h) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == NULL) return;
  SDL_Surface* p = h.format == PictureBmp ? IMG_LoadBMP_RW(rw) : IMG_LoadGIF_RW(rw);
  SDL_RWclose(rw);
  if (p == NULL) return;
  if (p->w == h.width && p->h == h.height && p->format->BytesPerPixel >= 1) {
    const int orientation = TurnOrientation(1, data[size - 1] & 3);
    const bool turns = OrientationTurns(orientation);
    int fw, fh;
    FitSize(turns ? p->h : p->w, turns ? p->w : p->h, 320, 240, &fw, &fh);
    Turned t;
    t.surface = SDL_CreateRGBSurface(SDL_SWSURFACE, fw, fh, 16, 0xF800, 0x07E0, 0x001F, 0);
    t.orientation = orientation;
    t.w = turns ? fh : fw;
    t.h = turns ? fw : fh;
    if (t.surface != NULL) {
      // A fit never grows a side: the filter takes it.
      if (!ScaleBox(p->w, p->h, t.w, t.h, ReadRow, p, WriteRow, &t)) abort();
      SDL_FreeSurface(t.surface);
    }
  }
  SDL_FreeSurface(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == NULL) return 0;
  PictureHeader h;
  if (ReadPictureHeader(f, &h) != HeaderOk) {
    fclose(f);
    return 0;
  }
  if (h.format == PictureBmp || h.format == PictureGif) {
    fclose(f);
    if (PictureFits(h)) WholeTurned(data, size, h);
    return 0;
  }
  if (h.format == PicturePng) {
    PngLimits limits = {static_cast<unsigned long>(kPictureMaxSide), static_cast<unsigned long>(kPictureMaxSide), 0, 0, 0};
    PngFacts facts;
    int fw, fh;
    if (fseek(f, 0, SEEK_SET) == 0 && PngCheckStream(f, &limits, &facts) == PngOk) {
      // Turned by hand as the last byte says (0 to 3 quarters): the rows
      // written as columns of the surface, its sides traded.
      const int orientation = TurnOrientation(1, data[size - 1] & 3);
      const bool turns = OrientationTurns(orientation);
      const int w = static_cast<int>(turns ? facts.height : facts.width);
      const int hh = static_cast<int>(turns ? facts.width : facts.height);
      FitSize(w, hh, 320, 240, &fw, &fh);
      SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, fw, fh, 16, 0xF800, 0x07E0, 0x001F, 0);
      if (s != NULL) {
        int result = DecodePng(f, orientation, s, NULL, NULL);
        if (result < PngRowsOk || result > PngRowsInterlaced) abort();
        SDL_FreeSurface(s);
      }
    }
    fclose(f);
    return 0;
  }
  JpegInfo info;
  if (!ReadJpegInfo(f, &info)) {
    fclose(f);
    return 0;
  }
  if (info.orientation < 1 || info.orientation > 8) abort();
  const bool turns = OrientationTurns(info.orientation);
  const int w = turns ? info.height : info.width, hh = turns ? info.width : info.height;
  int fw, fh;
  FitSize(w, hh, 320, 240, &fw, &fh);
  // The viewer's budget: the fitted picture and libjpeg's coefficients, or
  // at 1/8 a progressive picture's DC alone.
  const int denom = JpegScaleFor(info.width, info.height, turns ? fh : fw, turns ? fw : fh);
  const bool dc = denom == 8 && h.dcBytes > 0;
  if (static_cast<long long>(fw) * fh * 2 + (dc ? h.dcBytes : h.workBytes) > kPictureBudget) {
    fclose(f);
    return 0;
  }
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, fw, fh, 16, 0xF800, 0x07E0, 0x001F, 0);
  if (s != NULL) {
    int result = dc ? DecodeJpegDc(f, info.orientation, s, NULL, NULL)
                    : DecodeJpeg(f, denom, info.orientation, s, NULL, NULL);
    if (result != JpegOk && result != JpegCut && result != JpegBroken && result != JpegNoMemory) abort();
    SDL_FreeSurface(s);
  }
  fclose(f);
  return 0;
}
