// Copying pieces of the Wallpaper back over the screen: the only way anything
// is erased. None of these presents the frame.
#pragma once

#include <SDL/SDL.h>

void BlitRegion(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h);
// The part of a copy that SDL_UpperBlit makes: coordinates taken as 16-bit,
// the source rectangle clipped to the source surface (moving the
// destination with it), then the destination to its clip rectangle. False
// when nothing is left.
// Inline: every glyph goes through it.
inline bool ClipLikeSdl(const SDL_Surface* src, const SDL_Surface* dst, int* sx, int* sy, int* dx, int* dy, int* w,
                 int* h) {
  int x = static_cast<Sint16>(*dx), y = static_cast<Sint16>(*dy);
  int srcX = static_cast<Sint16>(*sx), srcY = static_cast<Sint16>(*sy);
  int cw = static_cast<Uint16>(*w), ch = static_cast<Uint16>(*h);
  if (srcX < 0) {
    cw += srcX;
    x -= srcX;
    srcX = 0;
  }
  if (srcX + cw > src->w) cw = src->w - srcX;
  if (srcY < 0) {
    ch += srcY;
    y -= srcY;
    srcY = 0;
  }
  if (srcY + ch > src->h) ch = src->h - srcY;
  const SDL_Rect& clip = dst->clip_rect;
  int cut = clip.x - x;
  if (cut > 0) {
    cw -= cut;
    x += cut;
    srcX += cut;
  }
  cut = x + cw - clip.x - clip.w;
  if (cut > 0) cw -= cut;
  cut = clip.y - y;
  if (cut > 0) {
    ch -= cut;
    y += cut;
    srcY += cut;
  }
  cut = y + ch - clip.y - clip.h;
  if (cut > 0) ch -= cut;
  if (cw <= 0 || ch <= 0) return false;
  *sx = srcX;
  *sy = srcY;
  *dx = x;
  *dy = y;
  *w = cw;
  *h = ch;
  return true;
}

// The Wallpaper's rectangle to the same place (black where there is no skin).
void RestoreRect(int x, int y, int w, int h);
void RestoreScreen();
void RestoreRow(int y);          // the 12-line band y..y+11, whole width
void RestoreCell(int x, int y);  // the 12 x 13 area of one glyph at (x, y)
