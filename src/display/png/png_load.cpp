#include "display/png/png_load.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL/SDL_image.h>

#include "app/regular_file.h"
#include "display/png/png_decode16.h"
#include "platform/platform.h"

namespace {

// Up to want bytes from fd into buf; *got: those read. False when reading
// fails; a file that ends sooner (it shrank) is not a failure.
bool ReadUpTo(int fd, unsigned char* buf, size_t want, size_t* got) {
  size_t done = 0;
  while (done < want) {
    const ssize_t r = read(fd, buf + done, want - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return true;
}

}  // namespace

SDL_Surface* LoadCheckedPng(const char* path, const PngLimits* limits, const SDL_PixelFormat* screen) {
  FILE* f = OpenRegularFile(path);
  if (f == NULL) return NULL;
  PngLimits bounded = *limits;
  if (bounded.maxFileBytes == 0) bounded.maxFileBytes = 8UL << 20;
  // The file is read once, and no more of it than the limit allows: a PNG
  // whose IEND lies further cannot pass. The check and the decode then see
  // the very same bytes, whatever happens to the file meanwhile.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0) {
    fclose(f);
    return NULL;
  }
  const unsigned long long size = static_cast<unsigned long long>(st.st_size);
  const bool capped = size > bounded.maxFileBytes;
  const size_t want = static_cast<size_t>(capped ? bounded.maxFileBytes : size);
  unsigned char* held = static_cast<unsigned char*>(malloc(want > 0 ? want : 1));
  size_t got = 0;
  const bool read = held != NULL && ReadUpTo(fileno(f), held, want, &got);
  fclose(f);
  if (!read) {
    free(held);
    return NULL;
  }
  PngFacts facts;
  int result = PngCheckBuffer(held, got, &bounded, &facts);
  if (result == PngDamaged && capped) {
    // Cut short by the limit, not on the card.
    result = PngTooLarge;
    facts.reason = "file larger than allowed";
  }
  if (result != PngOk) {
    plat::TraceNames("png", path, facts.reason);
    free(held);
    return NULL;
  }
  // Only the checked bytes, up to the end of IEND, are handed over.
  const unsigned long n = static_cast<unsigned long>(facts.endBytes);
  SDL_Surface* s = NULL;
  int decoded = PngDecodeNotHandled;
  if (screen != NULL) decoded = DecodePng16(held, n, &facts, screen, &s);
  if (decoded == PngDecodeNotHandled) {
    SDL_RWops* rw = SDL_RWFromConstMem(held, static_cast<int>(n));
    if (rw != NULL) {
      s = IMG_LoadPNG_RW(rw);
      SDL_RWclose(rw);
    }
  }
  free(held);
  return s;
}
