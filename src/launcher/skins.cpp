#include "launcher/skins.h"

#include <stdlib.h>
#include <string.h>

#include <SDL/SDL_image.h>

#include "app/context.h"
#include "app/regular_file.h"
#include "app/settings.h"
#include "display/restore.h"
#include "platform/platform.h"

namespace {

const int kSkinPathBuf = 50;  // "./skin/" + name of at most 42 bytes + NUL

struct SkinList {
  char slots[kSkinSlots][256];
  int count;
};

void ListSkins(SkinList* list) {
  memset(list, 0, sizeof *list);
  DIR* dir = opendir("./skin");
  if (dir == NULL) return;
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    size_t n = strlen(name);
    // A name that does not fit the path buffer is skipped, never cut.
    if (n + 8 > static_cast<size_t>(kSkinPathBuf)) continue;
    char path[kSkinPathBuf];
    memcpy(path, "./skin/", 7);
    memcpy(path + 7, name, n + 1);
    // Folders, FIFOs and devices are no skins (a FIFO would block the load).
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) continue;
    if (n < 4 || strcmp(name + n - 4, ".png") != 0) continue;
    snprintf(list->slots[list->count], sizeof list->slots[0], "%s", path);
    if (list->count < kSkinMax) ++list->count;
  }
  closedir(dir);
}

SDL_Surface* LoadSkin(const char* path) {
  if (path[0] == '\0') return NULL;
  // Only a regular file: it may have become a FIFO since the list was made.
  FILE* f = OpenRegularFile(path);
  if (f == NULL) return NULL;
  SDL_RWops* rw = SDL_RWFromFP(f, 1);
  if (rw == NULL) {
    fclose(f);
    return NULL;
  }
  SDL_Surface* s = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (s == NULL || App.ScreenSurface == NULL) return s;
  // Held in the screen's own pixel format, so every restore is a plain copy.
  SDL_Surface* fast = SDL_ConvertSurface(s, App.ScreenSurface->format, SDL_SWSURFACE);
  if (fast == NULL) return s;
  SDL_FreeSurface(s);
  return fast;
}

}  // namespace

int ChooseSkin(int index) {
  static SkinList list;
  ListSkins(&list);
  if (index == SkinAny) index = list.count > 0 ? rand() % list.count : 0;
  if (index < 0 || index >= kSkinSlots) index = 0;
  if (App.Wallpaper != NULL) SDL_FreeSurface(App.Wallpaper);
  App.Wallpaper = LoadSkin(list.slots[index]);
  if (App.Wallpaper == NULL) {
    index = 0;
    App.Wallpaper = LoadSkin(list.slots[0]);
  }
  if (App.Wallpaper != NULL) plat::TraceNames("skin", list.slots[index], NULL);
  RestoreScreen();
  return index;
}
