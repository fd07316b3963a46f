// The glyph atlas ./font.dat, loaded once at start into App.FontAtlas.
//
// An atlas in font.dat's own format (indexed, 1 to 8 bits a pixel, not
// interlaced) is read whole and checked (every chunk's CRC, the image data
// complete) at start, but only the cell rows up to the last glyph before the
// kanji are decoded then: the rest follows as it is drawn (DrawText decodes
// any row of cells it needs first) and a few rows at a time in idle passes.
// When the file says where each row of cells starts in its deflate stream
// (its ceLL chunk, which tools/make_font.py writes), a row of cells is
// inflated alone; else with every row before it. Rows not decoded yet are
// see-through. Any other PNG is decoded whole at start.
#pragma once

#include <SDL/SDL.h>

// Needs App.ScreenSurface. False when the atlas cannot be read or decoded, or
// is not a regular file; SDL_GetError() then says why.
bool LoadFontAtlas();

// Decodes a few more rows of App.FontAtlas (six rows of cells). A loop calls it in a pass where no
// button is held, so the atlas is whole soon after start and no press pays
// for many rows. Returns whether rows are left to decode after it: false
// once the atlas is whole (or was never decoded row by row), and from then
// on the call does nothing.
bool DecodeSomeAtlasRows();

// The number of pixel rows from the atlas's top that may be drawn from
// without decoding more: all of them (INT_MAX) unless atlas is the one being
// decoded. Rows below it may be decoded too.
int AtlasRowsReady(const SDL_Surface* atlas);
// Decodes the rows of cells that pixel rows top to bottom (exclusive) of
// atlas lie in (and, when the file has no index of them, every row before)
// and returns AtlasRowsReady(atlas). A row of cells that cannot be decoded
// stays see-through and is not tried again; without an index nothing after
// it is decoded either, and all rows count as ready.
int DecodeAtlasRows(const SDL_Surface* atlas, int top, int bottom);
// Whether cell of atlas may be drawn without decoding its row of cells:
// its row is decoded (or failed, see-through), or the file held a copy of
// the cell (font.dat holds the cells of the interface's own texts).
bool AtlasCellReady(const SDL_Surface* atlas, int cell);
// DecodeAtlasRows(atlas, 0, bottom).
int DecodeAtlasRowsTo(const SDL_Surface* atlas, int bottom);

// Frees App.FontAtlas and what its decoding holds; App.FontAtlas is NULL
// after. Only needed by a caller that loads the atlas more than once.
void FreeFontAtlas();
