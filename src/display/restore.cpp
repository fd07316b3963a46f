#include "display/restore.h"

#include "app/context.h"

namespace {

SDL_Rect Rect(int x, int y, int w, int h) {
  SDL_Rect r;
  r.x = static_cast<Sint16>(x);
  r.y = static_cast<Sint16>(y);
  r.w = static_cast<Uint16>(w);
  r.h = static_cast<Uint16>(h);
  return r;
}

}  // namespace

void BlitRegion(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h) {
  SDL_Rect s = Rect(sx, sy, w, h);
  SDL_Rect d = Rect(dx, dy, w, h);
  SDL_UpperBlit(src, &s, dst, &d);
}

// Without any loadable skin the screen is plain black there.
void RestoreRect(int x, int y, int w, int h) {
  if (App.ScreenSurface == NULL) return;
  if (App.Wallpaper != NULL) {
    BlitRegion(App.Wallpaper, App.ScreenSurface, x, y, x, y, w, h);
    return;
  }
  SDL_Rect r = Rect(x, y, w, h);
  SDL_FillRect(App.ScreenSurface, &r, 0);
}

void RestoreScreen() { RestoreRect(0, 0, kScreenW, kScreenH); }

// One 320 x 12 copy: the same pixels as the 32 narrow pieces, in one blit.
void RestoreRow(int y) { RestoreRect(0, y, kScreenW, 12); }

void RestoreCell(int x, int y) { RestoreRect(x, y, 12, 13); }
