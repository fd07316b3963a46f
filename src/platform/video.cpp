// The screen: a 320 x 240 16-bit software surface, shown scaled in a desktop
// window, copied for the replay's screenshots.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/platform_state.h"

namespace plat {

namespace {

#ifndef ZENTORA_CONSOLE
// Nearest-neighbour enlargement of the 16-bit screen into the window.
void ScaleInto(SDL_Surface* src, SDL_Surface* dst, int s) {
  if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) < 0) return;
  for (int y = 0; y < src->h; ++y) {
    const Uint16* in = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    Uint16* out = reinterpret_cast<Uint16*>(static_cast<Uint8*>(dst->pixels) + y * s * dst->pitch);
    for (int x = 0; x < src->w; ++x) {
      for (int k = 0; k < s; ++k) out[x * s + k] = in[x];
    }
    for (int k = 1; k < s; ++k) {
      memcpy(static_cast<Uint8*>(dst->pixels) + (y * s + k) * dst->pitch, out, src->w * s * 2);
    }
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
}

bool SameAsPresented(SDL_Surface* screen) {
  if (!g_plat.presentedValid) return false;
  for (int y = 0; y < screen->h; ++y) {
    const Uint8* a = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
    const Uint8* b = static_cast<const Uint8*>(g_plat.presented->pixels) + y * g_plat.presented->pitch;
    if (memcmp(a, b, screen->w * 2) != 0) return false;
  }
  return true;
}

void KeepPresented(SDL_Surface* screen) {
  for (int y = 0; y < screen->h; ++y) {
    memcpy(static_cast<Uint8*>(g_plat.presented->pixels) + y * g_plat.presented->pitch,
           static_cast<const Uint8*>(screen->pixels) + y * screen->pitch, screen->w * 2);
  }
  g_plat.presentedValid = true;
}

// SDL's start-up turns SIGINT and SIGTERM into a quit event, which a replay
// never reads and a desktop took for a closed window (status 0). Like any
// command, the program ends by the signal instead: the default action again,
// unless the signal was ignored when the program was started.
void EndBySignals() {
  const int sigs[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    struct sigaction now;
    if (sigaction(sigs[i], NULL, &now) == 0 && now.sa_handler != SIG_IGN) signal(sigs[i], SIG_DFL);
  }
}
#endif

// A word of pixels read through a pointer that may alias the Uint16s SDL
// writes them as.
typedef Uint32 __attribute__((__may_alias__)) PixelWord;

// n bytes of two rows, compared a word at a time where both lie on the same
// word boundary: the console's C library compares byte by byte.
bool SameBytes(const Uint8* pa, const Uint8* pb, size_t n) {
  if ((reinterpret_cast<unsigned long>(pa) & 3) == (reinterpret_cast<unsigned long>(pb) & 3)) {
    for (; n > 0 && (reinterpret_cast<unsigned long>(pa) & 3) != 0; --n) {
      if (*pa++ != *pb++) return false;
    }
    const PixelWord* wa = reinterpret_cast<const PixelWord*>(pa);
    const PixelWord* wb = reinterpret_cast<const PixelWord*>(pb);
    for (; n >= 4; n -= 4) {
      if (*wa++ != *wb++) return false;
    }
    pa = reinterpret_cast<const Uint8*>(wa);
    pb = reinterpret_cast<const Uint8*>(wb);
  }
  for (; n > 0; --n) {
    if (*pa++ != *pb++) return false;
  }
  return true;
}

// Rows x0..x1 of lines y0..y1 of one 16-bit surface against another.
bool SameArea(SDL_Surface* a, SDL_Surface* b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    const Uint8* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch + x0 * 2;
    const Uint8* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch + x0 * 2;
    if (!SameBytes(pa, pb, static_cast<size_t>(x1 - x0) * 2)) return false;
  }
  return true;
}

void CopyArea(SDL_Surface* from, SDL_Surface* to, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    memcpy(static_cast<Uint8*>(to->pixels) + y * to->pitch + x0 * 2,
           static_cast<const Uint8*>(from->pixels) + y * from->pitch + x0 * 2, static_cast<size_t>(x1 - x0) * 2);
  }
}

// Whether the frame differs from the one the display shows, which is then
// kept as the one shown; *area: what differs, to be presented. Only the
// area drawn on since is compared: an idle pass redraws the cursor where it
// already is, and the comparison of one glyph costs nothing where that of
// the whole frame would not.
bool FrameChanged(SDL_Surface* screen, SDL_Rect* area) {
  SDL_Surface* shown = g_plat.presented;
  area->x = 0;
  area->y = 0;
  area->w = static_cast<Uint16>(screen->w);
  area->h = static_cast<Uint16>(screen->h);
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) return true;
  bool changed = true;
  if (!g_plat.presentedValid) {
    CopyArea(screen, shown, 0, 0, screen->w, screen->h);
    g_plat.presentedValid = true;
  } else if (!g_plat.changedAny) {
    changed = false;
  } else {
    const int x0 = g_plat.changedX0, y0 = g_plat.changedY0, x1 = g_plat.changedX1, y1 = g_plat.changedY1;
    changed = !SameArea(screen, shown, x0, y0, x1, y1);
    if (changed) CopyArea(screen, shown, x0, y0, x1, y1);
    area->x = static_cast<Sint16>(x0);
    area->y = static_cast<Sint16>(y0);
    area->w = static_cast<Uint16>(x1 - x0);
    area->h = static_cast<Uint16>(y1 - y0);
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  g_plat.changedAny = false;
  if (changed) ++g_plat.framesChanged;
  return changed;
}

}  // namespace

// Called when a frame has been presented (or found unchanged): where
// bench/press_cost ends a frame's count. Never inlined, so it stays a mark.
__attribute__((noinline)) void FramePresented() { __asm__ __volatile__(""); }

void Drew(SDL_Surface* dst, int x, int y, int w, int h) {
  SDL_Surface* screen = g_plat.screen;
  if (dst == NULL || dst != screen) return;
  int x1 = x + w, y1 = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x1 > screen->w) x1 = screen->w;
  if (y1 > screen->h) y1 = screen->h;
  if (x >= x1 || y >= y1) return;
  if (!g_plat.changedAny) {
    g_plat.changedX0 = x, g_plat.changedY0 = y, g_plat.changedX1 = x1, g_plat.changedY1 = y1;
    g_plat.changedAny = true;
    return;
  }
  if (x < g_plat.changedX0) g_plat.changedX0 = x;
  if (y < g_plat.changedY0) g_plat.changedY0 = y;
  if (x1 > g_plat.changedX1) g_plat.changedX1 = x1;
  if (y1 > g_plat.changedY1) g_plat.changedY1 = y1;
}

SDL_Surface* SetVideoMode(int w, int h, int bpp, Uint32 flags) {
#ifdef ZENTORA_CONSOLE
  g_plat.screen = SDL_SetVideoMode(w, h, bpp, flags);
  if (g_plat.screen == NULL) return NULL;
  // The frame the display shows, to present only frames that changed (and
  // for a replay's screenshots). Without it every frame is presented.
  SDL_PixelFormat* cf = g_plat.screen->format;
  if (cf->BitsPerPixel == 16) {
    g_plat.presented = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, cf->Rmask, cf->Gmask, cf->Bmask, 0);
  }
  g_plat.presentedValid = false;
  return g_plat.screen;
#else
  SDL_WM_SetCaption("ZENTORA", "ZENTORA");
  int s = g_plat.replay ? 1 : g_plat.scale;
  g_plat.window = SDL_SetVideoMode(w * s, h * s, bpp, flags);
  EndBySignals();
  if (g_plat.window == NULL) return NULL;
  SDL_PixelFormat* f = g_plat.window->format;
  if (s == 1 && f->BitsPerPixel == 16) {
    g_plat.screen = g_plat.window;
  } else {
    g_plat.screen = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (g_plat.screen == NULL) return NULL;
  }
  SDL_PixelFormat* sf = g_plat.screen->format;
  // The desktop skips frames that show nothing new; a replay keeps every
  // presented frame for its screenshots.
  g_plat.presented = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, sf->Rmask, sf->Gmask, sf->Bmask, 0);
  // A replay draws nowhere: what the console's display would receive.
  if (g_plat.replay && g_plat.display == NULL) {
    g_plat.display = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, sf->Rmask, sf->Gmask, sf->Bmask, 0);
  }
  return g_plat.screen;
#endif
}

bool VideoDriverUsable() {
#ifdef ZENTORA_CONSOLE
  return true;
#else
  // Without a display SDL falls back to drawing the screen as letters on the
  // terminal: it floods the terminal, and nothing there can drive it.
  char name[32];
  if (SDL_VideoDriverName(name, sizeof name) == NULL) return true;
  if (strcmp(name, "aalib") != 0 && strcmp(name, "caca") != 0) return true;
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (asked != NULL && strncasecmp(asked, name, strlen(name)) == 0) return true;
  fprintf(stderr,
          "zentora: no display (DISPLAY is %s) and SDL fell back to the text terminal (%s): "
          "run under a display, or set SDL_VIDEODRIVER=dummy to run headless\n",
          getenv("DISPLAY") != NULL ? "set" : "not set", name);
  return false;
#endif
}

void Flip(SDL_Surface* screen) {
  Trace("flip");
#ifdef ZENTORA_CONSOLE
  SDL_Rect area;
  // A double-buffered screen shows a frame only by a flip of its buffers.
  if (g_plat.presented == NULL || screen != g_plat.screen || (screen->flags & SDL_DOUBLEBUF) != 0) {
    SDL_Flip(screen);
  } else if (FrameChanged(screen, &area)) {
    // On a software screen SDL_Flip is the update of the whole screen, a
    // copy of every pixel to the display: only what changed is copied.
    SDL_UpdateRect(screen, area.x, area.y, area.w, area.h);
  }
  FramePresented();
#else
  if (g_plat.replay) {
    SDL_Rect area;
    if (g_plat.replayShots && g_plat.presented != NULL) {
      KeepPresented(screen);
    } else if (g_plat.presented != NULL && FrameChanged(screen, &area)) {
      // The console's own check of a changed frame and its copy of what
      // changed to the display, so that a replay costs what the console's
      // frame does.
      SDL_Surface* shown = g_plat.display;
      if (shown != NULL && area.x + area.w <= shown->w && area.y + area.h <= shown->h) {
        CopyArea(screen, shown, area.x, area.y, area.x + area.w, area.y + area.h);
      }
    }
    FramePresented();
    return;
  }
  if (g_plat.presented != NULL) {
    // An idle loop presents the same picture again and again: only changes
    // reach the window, so an idle ZENTORA costs next to nothing.
    if (SameAsPresented(screen)) return;
    KeepPresented(screen);
  }
  if (screen != g_plat.window) {
    if (g_plat.scale == 1 || g_plat.window->format->BitsPerPixel != 16) {
      SDL_BlitSurface(screen, NULL, g_plat.window, NULL);
    } else {
      ScaleInto(screen, g_plat.window, g_plat.scale);
    }
  }
  SDL_Flip(g_plat.window);
#endif
}

unsigned long FramesChanged() { return g_plat.framesChanged; }

void Delay(Uint32 ms) {
  Trace("delay\t%u", static_cast<unsigned>(ms));
  if (!g_plat.replay) SDL_Delay(ms);
}

namespace {

// The picture, into a regular file only (made when missing): a FIFO under
// the name would wait for a reader for ever, a device would take it nowhere.
bool SaveShot(SDL_Surface* frame, const char* path) {
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    fprintf(stderr, "zentora: shot %s: not a regular file\n", path);
    return false;
  }
  int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    fprintf(stderr, "zentora: shot %s: %s\n", path, strerror(errno));
    return false;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "zentora: shot %s: not a regular file\n", path);
    close(fd);
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : NULL;
  if (f == NULL) {
    fprintf(stderr, "zentora: shot %s: %s\n", path, strerror(errno));
    close(fd);
    return false;
  }
  SDL_RWops* rw = SDL_RWFromFP(f, 0);
  bool ok = rw != NULL && SDL_SaveBMP_RW(frame, rw, 0) == 0;
  if (rw != NULL) SDL_RWclose(rw);
  ok = fflush(f) == 0 && !ferror(f) && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "zentora: shot %s: cannot be written\n", path);
  return ok;
}

}  // namespace

void WriteShot(const char* given) {
  SDL_Surface* frame = g_plat.presented;
  if (frame == NULL) return;
  char path[kHostPathMax];
  if (!FromCaller(given, path, sizeof path)) {
    fprintf(stderr, "zentora: shot %s: path too long\n", given);
    return;
  }
  if (!g_plat.presentedValid) SDL_FillRect(frame, NULL, 0);
  SaveShot(frame, path);
  TraceNames("shot", path, NULL);
}

}  // namespace plat
