/*
 * Brings the program up in order: SDL, the 320 x 240 16-bit screen, the pad, the glyph atlas, the
 * model probe, messages and settings, then the launcher when the stored start mode is 1, then the
 * file browser. A failed SDL start, video mode or atlas load hands the console back to the system
 * menu and ends with status 1.
 */
#include "app/startup.h"

#include <stdio.h>
#include <stdlib.h>

#include <SDL/SDL_image.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/messages.h"
#include "filer/browse_loop.h"
#include "launcher/launcher_loop.h"
#include "launcher/skins.h"
#include "platform/platform.h"

namespace {

// Bit k of ProbeModel's result is set when entry k opens: the first two alone give 3 (kModelF100),
// the last two alone give 12 (kModelF200).
const char* const kProbeFiles[4] = {
    "/usr/gp2x/imgmain/button.png",
    "/usr/gp2x/irqbattery",
    "/dev/touchscreen/wm97xx",
    "/usr/gp2x/imginfo/body.png",
};

// Without a glyph atlas nothing can be drawn: give the console back.
void LoadFontAtlas() {
  SDL_RWops* rw = SDL_RWFromFile("./font.dat", "rb");
  SDL_Surface* atlas = rw != NULL ? IMG_LoadPNG_RW(rw) : NULL;
  // IMG_LoadPNG_RW leaves the stream open, so it is closed here either way.
  if (rw != NULL) SDL_RWclose(rw);
  if (atlas == NULL) {
    fprintf(stderr, "zentora: cannot load the glyph atlas ./font.dat: %s\n", SDL_GetError());
    ReturnToSystemMenu();
    plat::Exit(1);
  }
  SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  // Kept in the screen's pixel format, so a glyph is a plain keyed copy. Not
  // run-length encoded: SDL then walks the encoded atlas from its top to every
  // glyph's row, which makes the lower glyphs (the kanji) ten times dearer.
  SDL_Surface* fast = SDL_ConvertSurface(atlas, App.ScreenSurface->format, SDL_SWSURFACE);
  if (fast != NULL) {
    SDL_FreeSurface(atlas);
    atlas = fast;
    // The key is set again, with black mapped in the converted surface's format.
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, SDL_MapRGB(atlas->format, 0, 0, 0));
  }
  App.FontAtlas = atlas;
}

}  // namespace

int ProbeModel() {
  int flags = 0;
  for (int bit = 0; bit < 4; ++bit) {
    FILE* f = plat::Fopen(kProbeFiles[bit], "rb");
    if (f != NULL) {
      fclose(f);
      flags |= 1 << bit;
    }
  }
  return flags;
}

void ReturnToSystemMenu() {
  SDL_Quit();
  // SDL is shut down first; the message below is reached only when Chdir or Exec returns.
  if (plat::Chdir("/usr/gp2x") == 0) {
    char name[] = "gp2xmenu";
    char* argv[] = {name, NULL};
    plat::Exec("gp2xmenu", argv);
  }
  fprintf(stderr, "zentora: cannot start the system menu /usr/gp2x/gp2xmenu%s\n",
          plat::HasRoot() ? " under the storage root" : "");
  plat::ReturnToStartDir();
}

void StartUp() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
    fprintf(stderr, "zentora: SDL: %s\n", SDL_GetError());
    ReturnToSystemMenu();
    plat::Exit(1);
  }
  App.ScreenSurface = plat::SetVideoMode(kScreenW, kScreenH, 16, 0);
  if (App.ScreenSurface == NULL) {
    fprintf(stderr, "zentora: no video mode: %s\n", SDL_GetError());
    ReturnToSystemMenu();
    plat::Exit(1);
  }
  SDL_ShowCursor(0);
  App.Pad = plat::PadOpen(0);
  LoadFontAtlas();
  App.ModelFlags = ProbeModel();
  snprintf(App.CurrentPath, sizeof App.CurrentPath, "/");
  InitMessages();

  int language = 0, mode = 0, skin = 0;
  LoadSettings(&language, &mode, &skin);
  App.Language = language;
  // Saved at once, so the stored skin byte follows whatever ChooseSkin picked.
  skin = ChooseSkin(skin);
  SaveSettings(App.Language, mode, skin);
  if (mode == 1) {
    // outSkin starts as SkinAny, so the stored skin is kept unless LauncherLoop sets another; mode
    // 0 is then saved, so the next start skips the launcher.
    int outLanguage = App.Language, outSkin = SkinAny;
    LauncherLoop(App.Language, App.ModelFlags, &outLanguage, &outSkin);
    App.Language = outLanguage;
    SaveSettings(App.Language, 0, outSkin);
  }
  // Zero, the value the global starts with, is kClipCopy, so the clipboard must be marked empty
  // before browsing.
  App.ClipboardMode = kClipEmpty;
  BrowseLoop();
}
