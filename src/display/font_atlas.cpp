#include "display/font_atlas.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include "app/context.h"
#include "platform/platform.h"

namespace {

// The palette entry of an 8-bit atlas that the screen shows as black, when
// exactly one does (and the atlas has no surface alpha); else -1.
int IndexedBlackEntry(const SDL_Surface* atlas, const SDL_Surface* screen) {
  const SDL_Palette* pal = atlas->format->palette;
  if (atlas->format->BitsPerPixel != 8 || pal == NULL || (atlas->flags & SDL_SRCALPHA) != 0) return -1;
  if (screen->format->BitsPerPixel != 16) return -1;
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  int entry = -1;
  for (int i = 0; i < pal->ncolors; ++i) {
    if (SDL_MapRGB(screen->format, pal->colors[i].r, pal->colors[i].g, pal->colors[i].b) != black) continue;
    if (entry >= 0) return -1;
    entry = i;
  }
  return entry;
}

}  // namespace

bool LoadFontAtlas() {
  SDL_RWops* rw = SDL_RWFromFile("./font.dat", "rb");
  if (rw == NULL) return false;
  // libpng prints its own lines about a damaged file; SDL_image's error
  // says the same in ours.
  int saved = plat::MuteStderr();
  SDL_Surface* atlas = IMG_LoadPNG_RW(rw);
  plat::UnmuteStderr(saved);
  SDL_RWclose(rw);
  if (atlas == NULL) return false;
  // A glyph pixel is transparent where the screen would show it black. An
  // indexed atlas with exactly one entry that shows black is kept as it is,
  // keyed on that entry: the same picture, without converting a million
  // pixels at every start.
  int blackEntry = IndexedBlackEntry(atlas, App.ScreenSurface);
  if (blackEntry >= 0) {
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, static_cast<Uint32>(blackEntry));
    App.FontAtlas = atlas;
    return true;
  }
  SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  // Otherwise kept in the screen's pixel format, so a glyph is a plain keyed
  // copy. Not run-length encoded: SDL then walks the encoded atlas from its
  // top to every glyph's row, which makes the lower glyphs (the kanji) ten
  // times dearer.
  SDL_Surface* fast = SDL_ConvertSurface(atlas, App.ScreenSurface->format, SDL_SWSURFACE);
  if (fast != NULL) {
    SDL_FreeSurface(atlas);
    atlas = fast;
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  }
  App.FontAtlas = atlas;
  return true;
}
