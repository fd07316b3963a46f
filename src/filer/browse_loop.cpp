// Stand-in until the filer lands: reads the buttons, changes the skin on
// VolUp and presents a frame every pass.
#include "filer/browse_loop.h"

#include <stdlib.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/restore.h"
#include "display/text.h"
#include "launcher/skins.h"
#include "platform/platform.h"

void BrowseLoop() {
  RestoreScreen();
  DrawText(30, 0, "ZENTORA 1.3");
  for (;;) {
    RefreshPad();
    if (Held(Button::VolUp)) {
      int skin = ChooseSkin(SkinAny);
      SaveSettings(App.Language, 0, skin);
      WaitRelease(Button::VolUp);
      DrawText(30, 0, "ZENTORA 1.3");
    }
    rand();
    plat::Flip(App.ScreenSurface);
  }
}
