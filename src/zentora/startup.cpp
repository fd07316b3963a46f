#include "zentora/startup.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/messages.h"
#include "display/screen_start.h"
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
  StartScreen();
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
