/*
 * Builds a per-process sandbox: a fresh temporary tree holding root/ (passed to plat::Init as
 * --root) and run/ (the working directory), plus off-screen 16-bit surfaces and the glyph atlas in
 * App. Init runs its setup only on the first call, and the other helpers rely on the paths it
 * fills. FeedButtons turns fuzz bytes into a text script that the platform replay reads through an
 * fmemopen stream over g_script. EndButtons closes that stream once the driven dialog returns.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include "app/context.h"
#include "display/messages.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

namespace fuzz {

namespace {

char g_top[256];
char g_root[300];
char g_run[300];
bool g_ready;
// Backing store of the replay stream, so it must stay unchanged while plat::g_plat.script reads
// from it.
char g_script[1 << 16];

// Level 0 is the folder passed to nftw, so it is kept and only its contents go. Both branches
// return 0, so the walk continues past entries that could not be removed.
int RemoveOne(const char* path, const struct stat*, int, struct FTW* f) {
  if (f->level == 0) return 0;
  chmod(path, 0700);
  return remove(path) == 0 ? 0 : 0;
}

SDL_Surface* Screen() {
  return SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, 16, 0xF800, 0x07E0, 0x001F, 0);
}

}  // namespace

const char* RootDir() { return g_root; }
const char* RunDir() { return g_run; }

// FTW_DEPTH visits a folder's contents before the folder, so each folder is already empty when
// removed. FTW_PHYS removes links themselves instead of their targets.
void Clear(const char* dir) { nftw(dir, RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

bool WriteFile(const char* path, const void* data, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, but the descriptor is still closed.
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
  return close(fd) == 0 && ok;
}

void Init() {
  if (g_ready) return;
  g_ready = true;
  // In memory where there is such a folder: the targets write files per input.
  struct stat shm;
  const char* base = stat("/dev/shm", &shm) == 0 && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(g_top, sizeof g_top, "%s/zentora-fuzz-XXXXXX", base);
  if (mkdtemp(g_top) == nullptr) abort();
  snprintf(g_root, sizeof g_root, "%s/root", g_top);
  snprintf(g_run, sizeof g_run, "%s/run", g_top);
  if (mkdir(g_root, 0755) != 0 || mkdir(g_run, 0755) != 0 || chdir(g_run) != 0) abort();
  char rootOpt[320];
  snprintf(rootOpt, sizeof rootOpt, "--root=%s", g_root);
  char prog[] = "zentora";
  char* argv[] = {prog, rootOpt, nullptr};
  unsetenv("ZENTORA_TRACE");
  unsetenv("ZENTORA_PAD");
  // Only a negative result from plat::Init lets setup continue; any other result aborts.
  if (plat::Init(2, argv) >= 0) abort();

  App.ScreenSurface = Screen();
  App.Wallpaper = Screen();
  SDL_FillRect(App.Wallpaper, nullptr, SDL_MapRGB(App.Wallpaper->format, 40, 60, 90));
  SDL_Surface* atlas = IMG_Load(ZENTORA_DATA_DIR "/font.dat");
  if (atlas == nullptr) abort();
  SDL_Surface* fast = SDL_ConvertSurface(atlas, App.ScreenSurface->format, SDL_SWSURFACE);
  SDL_FreeSurface(atlas);
  SDL_SetColorKey(fast, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(fast->format, 0, 0, 0));
  App.FontAtlas = fast;
  App.ClipboardMode = kClipEmpty;
  InitMessages();
  // The trees are removed at exit; a crash leaves them for a look.
  atexit([] {
    Clear(g_top);
    rmdir(g_top);
  });
}

void FeedButtons(const uint8_t* data, size_t size) {
  static const char* kNames[8] = {"Up", "Down", "Left", "Right", "A", "B", "R", "Start"};
  size_t n = 0;
  // The 80-byte margin covers the longest line (all eight names, seven '+' and a newline: 31
  // bytes) plus the 10-byte ending below. For example, byte 0x11 sets bits 0 and 4 and becomes
  // "Up+A\n".
  for (size_t i = 0; i < size && n + 80 < sizeof g_script; ++i) {
    uint8_t b = data[i];
    if (b == 0) {
      g_script[n++] = '-';
    } else {
      bool first = true;
      for (int k = 0; k < 8; ++k) {
        if (!(b & (1 << k))) continue;
        if (!first) g_script[n++] = '+';
        first = false;
        size_t len = strlen(kNames[k]);
        memcpy(g_script + n, kNames[k], len);
        n += len;
      }
    }
    g_script[n++] = '\n';
  }
  static const char kEnd[] = "-\nA\n-\n-\n-\n";
  memcpy(g_script + n, kEnd, sizeof kEnd - 1);
  n += sizeof kEnd - 1;
  if (plat::g_plat.script != nullptr) fclose(plat::g_plat.script);
  // Replay state is reset so the new script is read from its first line.
  plat::g_plat.script = fmemopen(g_script, n, "r");
  plat::g_plat.replay = true;
  plat::g_plat.scriptLeft = 0;
  plat::g_plat.scriptState = 0;
}

void EndButtons() {
  if (plat::g_plat.script != nullptr) fclose(plat::g_plat.script);
  plat::g_plat.script = nullptr;
  plat::g_plat.scriptLeft = 0;
  plat::g_plat.scriptState = 0;
}

}  // namespace fuzz
