// Stand-in until the launcher lands: back to the filer at once.
#include "launcher/launcher_loop.h"

#include "app/settings.h"

void LauncherLoop(int language, int modelFlags, int* outLanguage, int* outSkin) {
  (void)modelFlags;
  *outLanguage = language;
  *outSkin = SkinAny;
}
