#include "zentora/startup.h"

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

const char* const kProbeFiles[4] = {
    "/usr/gp2x/imgmain/button.png",
    "/usr/gp2x/irqbattery",
    "/dev/touchscreen/wm97xx",
    "/usr/gp2x/imginfo/body.png",
};

// Why start-up could not go on, told once by ReturnToSystemMenu.
char g_startFailure[300];

__attribute__((noreturn)) void FailStart(const char* what, const char* why) {
  int n = snprintf(g_startFailure, sizeof g_startFailure, "%s: %s", what, why);
  // SDL's messages may end in a full stop; the line goes on after it.
  if (n > 0 && n < static_cast<int>(sizeof g_startFailure) && g_startFailure[n - 1] == '.') g_startFailure[n - 1] = '\0';
  ReturnToSystemMenu();
  plat::Exit(1);
}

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

// Without a glyph atlas nothing can be drawn: give the console back.
void LoadFontAtlas() {
  SDL_RWops* rw = SDL_RWFromFile("./font.dat", "rb");
  if (rw == NULL) FailStart("cannot load the glyph atlas ./font.dat", SDL_GetError());
  // libpng prints its own lines about a damaged file; SDL_image's error
  // says the same in ours.
  int saved = plat::MuteStderr();
  SDL_Surface* atlas = IMG_LoadPNG_RW(rw);
  plat::UnmuteStderr(saved);
  SDL_RWclose(rw);
  if (atlas == NULL) FailStart("cannot load the glyph atlas ./font.dat", SDL_GetError());
  // A glyph pixel is transparent where the screen would show it black. An
  // indexed atlas with exactly one entry that shows black is kept as it is,
  // keyed on that entry: the same picture, without converting a million
  // pixels at every start.
  int blackEntry = IndexedBlackEntry(atlas, App.ScreenSurface);
  if (blackEntry >= 0) {
    SDL_SetColorKey(atlas, SDL_SRCCOLORKEY, static_cast<Uint32>(blackEntry));
    App.FontAtlas = atlas;
    return;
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
  const char* why = g_startFailure[0] != '\0' ? g_startFailure : "start-up failed";
  if (plat::Chdir("/usr/gp2x") == 0 && plat::CanExec("gp2xmenu")) {
    fprintf(stderr, "zentora: %s\n", why);
    // Tells the menu not to start ZENTORA again at once.
    setenv("ZENTORA_START_FAILED", "1", 1);
    char name[] = "gp2xmenu";
    char* argv[] = {name, NULL};
    plat::Exec("gp2xmenu", argv);
    fprintf(stderr, "zentora: cannot start the system menu /usr/gp2x/gp2xmenu\n");
  } else {
    fprintf(stderr, "zentora: %s; no system menu /usr/gp2x/gp2xmenu%s to go back to\n", why,
            plat::HasRoot() ? " under the storage root" : "");
  }
  plat::ReturnToStartDir();
}

void StartUp() {
  // Only a failure of this start may tell the menu so (see ReturnToSystemMenu).
  unsetenv("ZENTORA_START_FAILED");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) FailStart("SDL", SDL_GetError());
  if (!plat::VideoDriverUsable()) plat::Exit(1);
  App.ScreenSurface = plat::SetVideoMode(kScreenW, kScreenH, 16, 0);
  if (App.ScreenSurface == NULL) FailStart("no video mode", SDL_GetError());
  SDL_ShowCursor(0);
  App.Pad = plat::PadOpen(0);
  LoadFontAtlas();
  App.ModelFlags = ProbeModel();
  snprintf(App.CurrentPath, sizeof App.CurrentPath, "/");
  InitMessages();

  int language = 0, mode = 0, skin = 0;
  LoadSettings(&language, &mode, &skin);
  App.Language = language;
  skin = ChooseSkin(skin);
  SaveSettings(App.Language, mode, skin);
  if (mode == 1) {
    int outLanguage = App.Language, outSkin = SkinAny;
    LauncherLoop(App.Language, App.ModelFlags, &outLanguage, &outSkin);
    App.Language = outLanguage;
    SaveSettings(App.Language, 0, outSkin);
  }
  App.ClipboardMode = kClipEmpty;
  BrowseLoop();
}
