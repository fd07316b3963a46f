#include "display/png_load.h"

#include <stdio.h>
#include <stdlib.h>

#include <SDL/SDL_image.h>

#include "app/regular_file.h"
#include "platform/platform.h"

SDL_Surface* LoadCheckedPng(const char* path, const PngLimits* limits) {
  FILE* f = OpenRegularFile(path);
  if (f == NULL) return NULL;
  PngLimits bounded = *limits;
  if (bounded.maxFileBytes == 0) bounded.maxFileBytes = 8UL << 20;
  PngFacts facts;
  const int result = PngCheckStream(f, &bounded, &facts);
  if (result != PngOk) {
    fclose(f);
    plat::TraceNames("png", path, facts.reason);
    return NULL;
  }
  // Only the checked bytes, up to the end of IEND, are handed over.
  const size_t n = static_cast<size_t>(facts.endBytes);
  unsigned char* held = static_cast<unsigned char*>(malloc(n));
  const bool read = held != NULL && fread(held, 1, n, f) == n;
  fclose(f);
  if (!read) {
    free(held);
    return NULL;
  }
  // The file may have changed between the check and the read: check the
  // bytes that are decoded.
  SDL_Surface* s = NULL;
  if (PngCheckBuffer(held, n, &bounded, &facts) == PngOk) {
    SDL_RWops* rw = SDL_RWFromConstMem(held, static_cast<int>(n));
    if (rw != NULL) {
      s = IMG_LoadPNG_RW(rw);
      SDL_RWclose(rw);
    }
  } else {
    plat::TraceNames("png", path, facts.reason);
  }
  free(held);
  return s;
}
