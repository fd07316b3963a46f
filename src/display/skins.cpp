#include "display/skins.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <SDL/SDL_image.h>

#include "app/context.h"
#include "app/regular_file.h"
#include "app/settings.h"
#include "display/png/png_load.h"
#include "display/restore.h"
#include "platform/platform.h"

namespace {

// A skin fills the 320 x 240 screen; twice its sides still fit the console's
// memory once decoded (640 x 480 x 4 bytes = 1.2 MB).
const PngLimits kSkinLimits = {640, 480, 640UL * 480, 4UL << 20, 0};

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

// Pixel words read from and written to byte buffers.
typedef Uint32 __attribute__((__may_alias__)) Word;

// The 24-bit picture SDL_image gives for an RGB PNG, in the 16-bit format of
// the screen: what SDL_ConvertSurface makes of it (each channel cut to the
// screen's bits), in one plain loop instead of SDL's generic per-pixel
// unpacking and packing, four times dearer. NULL when the formats are any
// other, or there is no memory: SDL_ConvertSurface then.
SDL_Surface* Convert24To16(const SDL_Surface* s, const SDL_PixelFormat* to) {
  const SDL_PixelFormat* from = s->format;
  if (from->BitsPerPixel != 24 || from->BytesPerPixel != 3 || to->BitsPerPixel != 16 || to->BytesPerPixel != 2) {
    return NULL;
  }
  if ((s->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL)) != 0 || SDL_MUSTLOCK(s) || to->Amask != 0) {
    return NULL;
  }
  // Where red, green and blue lie in the three bytes of a pixel.
  const Uint32 mask8 = 0xFF;
  if (from->Rloss != 0 || from->Gloss != 0 || from->Bloss != 0 || from->Rmask != mask8 << from->Rshift ||
      from->Gmask != mask8 << from->Gshift || from->Bmask != mask8 << from->Bshift) {
    return NULL;
  }
  if (from->Rshift % 8 != 0 || from->Gshift % 8 != 0 || from->Bshift % 8 != 0 || from->Rshift > 16 ||
      from->Gshift > 16 || from->Bshift > 16) {
    return NULL;
  }
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  const int r = from->Rshift / 8, g = from->Gshift / 8, b = from->Bshift / 8;
#else
  const int r = 2 - from->Rshift / 8, g = 2 - from->Gshift / 8, b = 2 - from->Bshift / 8;
#endif
  SDL_Surface* d = SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, 16, to->Rmask, to->Gmask, to->Bmask, 0);
  if (d == NULL) return NULL;
  const int rl = to->Rloss, gl = to->Gloss, bl = to->Bloss;
  const int rs = to->Rshift, gs = to->Gshift, bs = to->Bshift;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  if (r == 0 && g == 1 && b == 2 && to->Rmask == 0xF800 && to->Gmask == 0x07E0 && to->Bmask == 0x001F &&
      reinterpret_cast<uintptr_t>(s->pixels) % 4 == 0 && s->pitch % 4 == 0 && d->pitch % 4 == 0) {
    // The console's and this machine's case: four pixels (three words in,
    // two out, rows start on a word) at a time, the shifts known.
    const int w = s->w;  // read once: the stores may alias the surface
    for (int y = 0; y < s->h; ++y) {
      const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
      Uint8* q = static_cast<Uint8*>(d->pixels) + y * d->pitch;
      int x = 0;
      for (; x + 4 <= w; x += 4, p += 12, q += 8) {
        const Uint32 w0 = reinterpret_cast<const Word*>(p)[0];  // R0 G0 B0 R1
        const Uint32 w1 = reinterpret_cast<const Word*>(p)[1];  // G1 B1 R2 G2
        const Uint32 w2 = reinterpret_cast<const Word*>(p)[2];  // B2 R3 G3 B3
        const Uint32 px0 = ((w0 & 0xF8) << 8) | ((w0 >> 5) & 0x7E0) | ((w0 >> 19) & 0x1F);
        const Uint32 px1 = ((w0 >> 16) & 0xF800) | ((w1 & 0xFC) << 3) | ((w1 >> 11) & 0x1F);
        const Uint32 px2 = ((w1 >> 8) & 0xF800) | ((w1 >> 21) & 0x7E0) | ((w2 >> 3) & 0x1F);
        const Uint32 px3 = (w2 & 0xF800) | ((w2 >> 13) & 0x7E0) | (w2 >> 27);
        reinterpret_cast<Word*>(q)[0] = px0 | (px1 << 16);
        reinterpret_cast<Word*>(q)[1] = px2 | (px3 << 16);
      }
      for (; x < w; ++x, p += 3, q += 2) {
        *reinterpret_cast<Uint16*>(q) = static_cast<Uint16>(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
      }
    }
    return d;
  }
#endif
  for (int y = 0; y < s->h; ++y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint16* q = reinterpret_cast<Uint16*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
    for (int x = 0; x < s->w; ++x, p += 3) {
      q[x] = static_cast<Uint16>(((p[r] >> rl) << rs) | ((p[g] >> gl) << gs) | ((p[b] >> bl) << bs));
    }
  }
  return d;
}

// The screen's 16-bit format without alpha, which SDL_image never gives: a
// picture already decoded into it.
bool SameFormat16(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
  return a->BitsPerPixel == 16 && b->BitsPerPixel == 16 && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
         a->Bmask == b->Bmask && a->Amask == 0 && b->Amask == 0;
}

SDL_Surface* LoadSkin(const char* path) {
  if (path[0] == '\0') return NULL;
  // Only a regular file that passes the PNG check (it may have become a FIFO
  // since the list was made, or be cut short on the card); a refused skin
  // counts as missing.
  // Held in the screen's own pixel format, so every restore is a plain copy:
  // an RGB or indexed skin is decoded straight into it.
  const SDL_PixelFormat* screen = App.ScreenSurface != NULL ? App.ScreenSurface->format : NULL;
  SDL_Surface* s = LoadCheckedPng(path, &kSkinLimits, screen);
  if (s == NULL || screen == NULL || SameFormat16(s->format, screen)) return s;
  SDL_Surface* fast = Convert24To16(s, App.ScreenSurface->format);
  if (fast == NULL) fast = SDL_ConvertSurface(s, App.ScreenSurface->format, SDL_SWSURFACE);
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
