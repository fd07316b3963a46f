// Copying 12 x 13 glyph cells from the atlas to the 16-bit screen: the pixels
// SDL's colour-keyed blit gives, without its set-up for every glyph.
#pragma once

#include <SDL/SDL.h>

// How the cells of one text are copied. Set up once per text: the atlas and
// screen formats, the atlas's colour key and palette, the screen's lock.
struct GlyphCopier {
  int mode;  // 0 SDL's blit; 1 8-bit indexed atlas; 2 atlas in the screen's 16-bit format
  SDL_Surface* atlas;
  SDL_Surface* screen;
  bool keyed;
  Uint32 key;
  bool locked;
  bool wordCells;  // mode 1, key 0, the atlas's rows on 4-byte boundaries
  // The cells copied whole, without clipping: top lefts from (minDx, minDy)
  // to (maxDx, maxDy) on the screen, up to (maxSx, maxSy) in the atlas.
  int minDx, minDy, maxDx, maxDy, maxSx, maxSy;
  // Mode 1: the screen pixel of each palette entry. The table is shared:
  // it holds until the next BeginGlyphs, so texts are drawn one at a time.
  const Uint32* colours;
};

void BeginGlyphs(GlyphCopier* g, SDL_Surface* atlas, SDL_Surface* screen);
// The cell whose top left is (sx, sy) in the atlas to (dx, dy), clipped as
// SDL_UpperBlit clips: to the atlas, then to the screen's clip rectangle.
void CopyGlyph(GlyphCopier* g, int sx, int sy, int dx, int dy);
void EndGlyphs(GlyphCopier* g);
