#include "display/restore.h"

#include "app/context.h"

void BlitRegion(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h) {
  SDL_Rect s{static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w), static_cast<Uint16>(h)};
  SDL_Rect d{static_cast<Sint16>(dx), static_cast<Sint16>(dy), static_cast<Uint16>(w), static_cast<Uint16>(h)};
  SDL_UpperBlit(src, &s, dst, &d);
}

// Without any loadable skin the screen is plain black there.
void RestoreRect(int x, int y, int w, int h) {
  if (App.ScreenSurface == nullptr) return;
  if (App.Wallpaper != nullptr) {
    BlitRegion(App.Wallpaper, App.ScreenSurface, x, y, x, y, w, h);
    return;
  }
  SDL_Rect r{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
  SDL_FillRect(App.ScreenSurface, &r, 0);
}

void RestoreScreen() { RestoreRect(0, 0, kScreenW, kScreenH); }

// One 320 x 12 copy: the same pixels as the 32 narrow pieces, in one blit.
void RestoreRow(int y) { RestoreRect(0, y, kScreenW, 12); }

void RestoreCell(int x, int y) { RestoreRect(x, y, 12, 13); }
