#include "zentora/startup.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/buttons.h"
#include "app/context.h"
#include "app/settings.h"
#include "display/messages.h"
#include "display/screen_start.h"
#include "display/skins.h"
#include "filer/browse_loop.h"
#include "platform/platform.h"
#include "zentora/mode_switch.h"

namespace {

const char* const kProbeFiles[4] = {
    "/usr/gp2x/imgmain/button.png",
    "/usr/gp2x/irqbattery",
    "/dev/touchscreen/wm97xx",
    "/usr/gp2x/imginfo/body.png",
};

// The storage roots a folder handed over may lie in.
const char* const kRoots[] = {"/mnt/sd", "/mnt/nand", "/usr/games"};

// The file the viewer showed, handed over in ZENTORA_VIEWED (a console path)
// when it starts ZENTORA again: ZENTORA then starts in that file's folder,
// with the cursor on it. The value is taken out of the environment at once,
// so no program started later passes it on; one whose folder is not under a
// storage root, holds "..", is too long for a slot, or is no folder (any
// more) is ignored, and ZENTORA starts at "/" as on any other start.
bool TakeViewedFile(char* file, size_t size) {
  const char* v = getenv("ZENTORA_VIEWED");
  bool fits = v != NULL && strlen(v) < size && strlen(v) <= static_cast<size_t>(kSlotPathMax);
  if (fits) snprintf(file, size, "%s", v);
  unsetenv("ZENTORA_VIEWED");
  if (!fits || strstr(file, "/..") != NULL || strstr(file, "//") != NULL) return false;
  char* slash = strrchr(file, '/');
  if (slash == NULL || slash[1] == '\0') return false;
  size_t dirLen = static_cast<size_t>(slash - file);
  bool under = false;
  for (size_t i = 0; i < sizeof kRoots / sizeof kRoots[0]; ++i) {
    size_t n = strlen(kRoots[i]);
    if (dirLen >= n && strncmp(file, kRoots[i], n) == 0 && (file[n] == '/')) under = true;
  }
  if (!under) return false;
  char dir[kPathBuf];
  memcpy(dir, file, dirLen);
  dir[dirLen] = '\0';
  struct stat st;
  if (plat::Stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", dir);
  return true;
}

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
  if (mode == 1) RunLauncher();
  App.ClipboardMode = kClipEmpty;
  static char viewed[kPathBuf];
  BrowseLoop(TakeViewedFile(viewed, sizeof viewed) ? viewed : NULL, SwitchToLauncher);
}
