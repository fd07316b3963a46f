// Copying pieces of the Wallpaper back over the screen: the only way anything
// is erased. None of these presents the frame.
#pragma once

#include <SDL/SDL.h>

void BlitRegion(SDL_Surface* src, SDL_Surface* dst, int sx, int sy, int dx, int dy, int w, int h);
// The Wallpaper's rectangle to the same place (black where there is no skin).
void RestoreRect(int x, int y, int w, int h);
void RestoreScreen();
void RestoreRow(int y);          // the 12-line band y..y+11, whole width
void RestoreCell(int x, int y);  // the 12 x 13 area of one glyph at (x, y)
