#include "app/system_menu.h"

#include <stdio.h>
#include <stdlib.h>

#include <SDL/SDL.h>

#include "platform/platform.h"

namespace {

// Why start-up could not go on, told once by ReturnToSystemMenu.
char g_startFailure[300];

}  // namespace

void FailStart(const char* what, const char* why) {
  int n = snprintf(g_startFailure, sizeof g_startFailure, "%s: %s", what, why);
  // SDL's messages may end in a full stop; the line goes on after it.
  if (n > 0 && n < static_cast<int>(sizeof g_startFailure) && g_startFailure[n - 1] == '.') g_startFailure[n - 1] = '\0';
  ReturnToSystemMenu();
  plat::Exit(1);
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

