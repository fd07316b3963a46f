#include "zentora/startup.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "app/system_menu.h"
#include "display/font_atlas.h"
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

}  // namespace

int ProbeModel() {
  int flags = 0;
  for (int bit = 0; bit < 4; ++bit) {
    // Opened without waiting: the F200's touchscreen is a character
    // device, and a FIFO under a probe's name must not stop the start.
    int fd = plat::Open(kProbeFiles[bit], O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
      close(fd);
      flags |= 1 << bit;
    }
  }
  return flags;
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
  if (!LoadFontAtlas()) FailStart("cannot load the glyph atlas ./font.dat", SDL_GetError());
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
