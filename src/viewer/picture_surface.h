// Pixels between decoded pictures and the screen: rows of a surface as
// 8-bit R, G, B triples, and back into a surface's own format.
#pragma once

#include <SDL/SDL.h>

// Reads count pixels of row y from x0 on (all within the surface) as R, G,
// B bytes. Whatever is see-through (the colour key, alpha) is shown over
// black, as the screen behind a picture is.
void ReadPictureRow(const SDL_Surface* s, int y, int x0, int count, unsigned char* rgb);
// Row y whole as R, G, B bytes: the surface's own bytes when it holds them
// so (a decoded JPEG or RGB PNG), else converted into buffer (s->w pixels).
const unsigned char* PictureRowRgb(const SDL_Surface* s, int y, unsigned char* buffer);
// Writes count R, G, B pixels into row y of a 16- or 32-bit surface from x
// on (all within the surface; the surface needs no locking).
void WritePictureRow(SDL_Surface* s, int x, int y, const unsigned char* rgb, int count);
// Row y of a w x h picture (w R, G, B pixels) written into s turned as an
// EXIF orientation (1-8; anything else as 1) asks: s is w x h when the
// orientation keeps the sides, h x w when it turns them (5-8). A turned row
// becomes a column of s. The surface needs no locking.
void WriteTurnedRow(SDL_Surface* s, int orientation, int w, int h, int y, const unsigned char* rgb);
