// PNG through libpng itself, row by row: each row goes straight into the
// area-average scaler (or, at the picture's own size, into the surface), so
// a fitted PNG needs memory for one row and the result, whatever its size,
// and no more image data is read than the header's rows need.
#pragma once

#include <stdio.h>

#include <SDL/SDL.h>

enum PngResult {
  PngRowsOk = 0,
  PngRowsCut,         // the data ended or broke after some rows: they are shown
  PngRowsBroken,      // nothing worth showing
  PngRowsInterlaced,  // Adam7: its rows come in seven passes, left to SDL_image
  PngRowsNoMemory     // an allocation failed
};

// Told how far the decoder has come through the file, in percent.
typedef void (*PngProgress)(void* user, int percent);

// Decodes the PNG f (read from its start) into out (16 or 32 bits), turned
// as an EXIF orientation (1-8) asks: out is the picture's size or smaller
// (then it is fitted by the box filter), its sides traded when the
// orientation turns them. See-through pixels are shown over black. Rows the
// file did not hold are left as they were.
int DecodePng(FILE* f, int orientation, SDL_Surface* out, PngProgress progress, void* user);
