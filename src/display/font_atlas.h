// The glyph atlas ./font.dat, loaded once at start into App.FontAtlas.
//
// An atlas in font.dat's own format (8-bit indexed, not interlaced) is read
// whole and checked (every chunk's CRC, the image data complete) at start,
// but only the cell rows up to the last glyph before the kanji are decoded
// then: the rest follows as it is drawn (DrawText decodes up to any row it
// needs first) and a few rows at a time in idle passes. Rows not decoded yet
// are see-through. Any other PNG is decoded whole at start.
#pragma once

#include <SDL/SDL.h>

// Needs App.ScreenSurface. False when the atlas cannot be read or decoded, or
// is not a regular file; SDL_GetError() then says why.
bool LoadFontAtlas();

// Decodes a few more rows of App.FontAtlas (six rows of cells, about half a
// million ARM instructions). A loop calls it in a pass where no
// button is held, so the atlas is whole soon after start and no press pays
// for many rows. Returns whether rows are left to decode after it: false
// once the atlas is whole (or was never decoded row by row), and from then
// on the call does nothing.
bool DecodeSomeAtlasRows();

// The number of pixel rows of atlas that may be drawn from without decoding
// more: all of them (INT_MAX) unless atlas is the one being decoded.
int AtlasRowsReady(const SDL_Surface* atlas);
// Decodes atlas up to pixel row bottom (exclusive) and returns
// AtlasRowsReady(atlas). After a damaged row nothing more is decoded: the
// rows from it on stay see-through, and all rows count as ready.
int DecodeAtlasRowsTo(const SDL_Surface* atlas, int bottom);

// Frees App.FontAtlas and what its decoding holds; App.FontAtlas is NULL
// after. Only needed by a caller that loads the atlas more than once.
void FreeFontAtlas();
