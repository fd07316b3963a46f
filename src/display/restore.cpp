#include "display/restore.h"

#include <string.h>

#include "app/context.h"
#include "platform/platform.h"

namespace {

SDL_Rect Rect(int x, int y, int w, int h) {
  SDL_Rect r;
  r.x = static_cast<Sint16>(x);
  r.y = static_cast<Sint16>(y);
  r.w = static_cast<Uint16>(w);
  r.h = static_cast<Uint16>(h);
  return r;
}

const Uint32 kRle = SDL_RLEACCEL | SDL_RLEACCELOK;

// A restore is an opaque copy between two 16-bit surfaces of one format:
// here it is row copies, without SDL's set-up for every blit, which costs
// more than the copy of a cell's 13 short rows. False when the surfaces are
// of another kind (keyed, alpha, encoded, locked); SDL's blit does those.
bool CopyOpaque16(SDL_Surface* src, SDL_Surface* dst, int x, int y, int w, int h) {
  const SDL_PixelFormat* a = src->format;
  const SDL_PixelFormat* b = dst->format;
  if (a->BitsPerPixel != 16 || b->BitsPerPixel != 16 || a->Rmask != b->Rmask || a->Gmask != b->Gmask ||
      a->Bmask != b->Bmask || a->Amask != b->Amask)
    return false;
  if ((src->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | kRle)) != 0 || (dst->flags & kRle) != 0) return false;
  if (src->locked || dst->locked || SDL_MUSTLOCK(src) || src == dst) return false;
  int sx = x, sy = y, dx = x, dy = y;
  if (!ClipLikeSdl(src, dst, &sx, &sy, &dx, &dy, &w, &h)) return true;
  if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) < 0) return false;
  if (src->pixels != NULL && dst->pixels != NULL) {
    const Uint8* from = static_cast<const Uint8*>(src->pixels) + sy * src->pitch + sx * 2;
    Uint8* to = static_cast<Uint8*>(dst->pixels) + dy * dst->pitch + dx * 2;
    const size_t bytes = static_cast<size_t>(w) * 2;
    if (bytes == static_cast<size_t>(src->pitch) && bytes == static_cast<size_t>(dst->pitch)) {
      memcpy(to, from, bytes * h);  // whole rows of both: one copy
    } else {
      for (; h > 0; --h, from += src->pitch, to += dst->pitch) memcpy(to, from, bytes);
    }
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
  return true;
}

}  // namespace

void BlitRegion(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h) {
  SDL_Rect s = Rect(sx, sy, w, h);
  SDL_Rect d = Rect(dx, dy, w, h);
  SDL_UpperBlit(src, &s, dst, &d);
  plat::Drew(dst, dx, dy, w, h);
}

// Without any loadable skin the screen is plain black there.
void RestoreRect(int x, int y, int w, int h) {
  if (App.ScreenSurface == NULL) return;
  if (App.Wallpaper != NULL) {
    if (CopyOpaque16(App.Wallpaper, App.ScreenSurface, x, y, w, h)) {
      plat::Drew(App.ScreenSurface, x, y, w, h);
    } else {
      BlitRegion(App.Wallpaper, App.ScreenSurface, x, y, x, y, w, h);
    }
    return;
  }
  SDL_Rect r = Rect(x, y, w, h);
  SDL_FillRect(App.ScreenSurface, &r, 0);
  plat::Drew(App.ScreenSurface, x, y, w, h);
}

void RestoreScreen() { RestoreRect(0, 0, kScreenW, kScreenH); }

// One 320 x 12 copy: the same pixels as the 32 narrow pieces, in one blit.
void RestoreRow(int y) { RestoreRect(0, y, kScreenW, 12); }

void RestoreCell(int x, int y) { RestoreRect(x, y, 12, 13); }
