/*
 * Runs launcher mode between two saves: launcher mode is stored before the loop, then filer mode
 * with the chosen skin after it.
 */
#include "zentora/mode_switch.h"

#include "app/context.h"
#include "app/settings.h"
#include "launcher/launcher_loop.h"

void RunLauncher() {
  int language = App.Language, skin = SkinAny;
  LauncherLoop(App.Language, App.ModelFlags, &language, &skin);
  App.Language = language;
  SaveSettings(App.Language, 0, skin);
}

void SwitchToLauncher() {
  SaveSettings(App.Language, 1, SkinAny);
  RunLauncher();
}
