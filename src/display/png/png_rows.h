// What every reader of a PNG held in memory needs: its big-endian numbers,
// and undoing a row's filter (the glyph atlas's rows, skins and icons).
#pragma once

#include <SDL/SDL.h>

unsigned long PngBe32(const unsigned char* p);

// Undoes filter type of one row of n bytes in place; above: the row above,
// already unfiltered (zeros above the first row). bpp: bytes a pixel (1 for
// fewer than 8 bits). False for a filter type PNG does not have.
bool PngUnfilter(int type, Uint8* row, const Uint8* above, unsigned long n, unsigned long bpp);
