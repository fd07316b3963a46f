/*
 * Starts SDL's video and joystick, sets the 16-bit screen mode, hides the cursor, opens pad 0 and
 * loads the glyph atlas; failures go to FailStart with SDL's error, but an unusable video driver
 * exits with status 1.
 */
#include "display/screen_start.h"

#include <stdlib.h>

#include <SDL/SDL.h>

#include "app/context.h"
#include "app/system_menu.h"
#include "display/font_atlas.h"
#include "platform/platform.h"

void StartScreen() {
  // Only a failure of this start may tell the menu so (see ReturnToSystemMenu).
  unsetenv("ZENTORA_START_FAILED");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) FailStart("SDL", SDL_GetError());
  if (!plat::VideoDriverUsable()) plat::Exit(1);
  App.ScreenSurface = plat::SetVideoMode(kScreenW, kScreenH, 16, 0);
  if (App.ScreenSurface == NULL) FailStart("no video mode", SDL_GetError());
  SDL_ShowCursor(0);
  App.Pad = plat::PadOpen(0);
  if (!LoadFontAtlas()) FailStart("cannot load the glyph atlas ./font.dat", SDL_GetError());
}
