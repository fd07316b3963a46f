// Stand-in until the status line and help boxes land.
#include "display/status_line.h"

#include "app/context.h"
#include "platform/platform.h"

void DrawStatusLine(int language, int modelFlags, int page, int pages, int count, const char* mode) {
  (void)language, (void)modelFlags, (void)page, (void)pages, (void)count, (void)mode;
}

void ShowHelp(int language, int mode) {
  (void)language, (void)mode;
  plat::Flip(App.ScreenSurface);
  plat::Delay(2000);
}
