// The buttons: SDL joystick 0 on the console, the keyboard (and a joystick)
// on a desktop, a script in a replay.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pad_script.h"
#include "platform/platform.h"
#include "platform/platform_state.h"

#ifndef ZENTORA_CONSOLE
#include <SDL/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#endif

namespace plat {

namespace {

struct ButtonName {
  const char* name;
  int number;
};

// R is ZENTORA's name for button 10, the left shoulder; the viewer's
// scripts name the shoulders as printed: L (10) and ShoulderR (11).
const ButtonName kButtonNames[] = {
    {"Up", 0},     {"Left", 2}, {"Down", 4}, {"Right", 6}, {"Start", 8},  {"Select", 9},
    {"R", 10},     {"A", 12},   {"B", 13},   {"VolUp", 16}, {"Help", 17}, {"L", 10},
    {"ShoulderR", 11}, {"X", 14}, {"Y", 15},
};

const int kMaxButton = 18;
// The longest a state is held: the largest int of every machine ZENTORA runs on.
const long kMaxCount = 2147483647L;

namespace LineKind = PadLineKind;
typedef PadLine ScriptLine;

bool ParseButton(const char* word, size_t len, int* out) {
  for (size_t i = 0; i < sizeof kButtonNames / sizeof kButtonNames[0]; ++i) {
    const ButtonName& b = kButtonNames[i];
    if (strlen(b.name) == len && strncmp(b.name, word, len) == 0) {
      *out = b.number;
      return true;
    }
  }
  if (len == 0 || len > 2) return false;
  int v = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!isdigit(static_cast<unsigned char>(word[i]))) return false;
    v = v * 10 + (word[i] - '0');
  }
  if (v > kMaxButton) return false;
  *out = v;
  return true;
}

}  // namespace

PadLine ParsePadLine(char* text) {
  ScriptLine line;
  memset(&line, 0, sizeof line);
  line.kind = LineKind::Bad;
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
  char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0' || *p == '#') {
    line.kind = LineKind::Skip;
    return line;
  }
  if (strncmp(p, "shot", 4) == 0 && (p[4] == ' ' || p[4] == '\t')) {
    p += 4;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0' || strlen(p) >= sizeof line.shot) return line;
    snprintf(line.shot, sizeof line.shot, "%s", p);
    line.kind = LineKind::Shot;
    return line;
  }
  // Buttons.
  char* end = p;
  while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
  if (end - p == 1 && *p == '-') {
    line.state = 0;
  } else {
    const char* w = p;
    while (w < end) {
      const char* plus = w;
      while (plus < end && *plus != '+') ++plus;
      int b = 0;
      if (!ParseButton(w, static_cast<size_t>(plus - w), &b)) return line;
      line.state |= 1u << b;
      w = plus < end ? plus + 1 : plus;
      if (plus < end && w == end) return line;  // trailing '+'
    }
  }
  line.count = 1;
  p = end;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') {
    // Decimal digits only, 1 to kMaxCount: any other count, however many
    // digits it has, is a bad line, on every machine alike.
    long c = 0;
    for (; *p != '\0'; ++p) {
      if (!isdigit(static_cast<unsigned char>(*p))) return line;
      int digit = *p - '0';
      if (c > (kMaxCount - digit) / 10) return line;
      c = c * 10 + digit;
    }
    if (c < 1) return line;
    line.count = c;
  }
  line.kind = LineKind::State;
  return line;
}

namespace {

#ifndef ZENTORA_CONSOLE
int KeyButton(SDLKey k) {
  switch (k) {
    case SDLK_UP: return 0;
    case SDLK_LEFT: return 2;
    case SDLK_DOWN: return 4;
    case SDLK_RIGHT: return 6;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 8;
    case SDLK_TAB: return 9;
    case SDLK_r: return 10;
    case SDLK_a: return 12;
    case SDLK_b: return 13;
    case SDLK_EQUALS: case SDLK_PLUS: case SDLK_KP_PLUS: return 16;
    case SDLK_F1: return 17;
    // The pager's keys for the viewer's jumps: X, Y and the two shoulders.
    case SDLK_HOME: return 14;
    case SDLK_END: return 15;
    case SDLK_PAGEUP: return 10;
    case SDLK_PAGEDOWN: return 11;
    default: return -1;
  }
}

// Applies the queued events. A key pressed and released within one refresh
// still reads as held for this refresh, so a quick tap is never lost.
bool DrainEvents(Uint32* pressedNow) {
  bool any = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    any = true;
    if (ev.type == SDL_QUIT) Exit(0);
    if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) continue;
    int b = KeyButton(ev.key.keysym.sym);
    if (b < 0) continue;
    Uint32 bit = 1u << b;
    if (ev.type == SDL_KEYDOWN) {
      g_plat.keyState |= bit;
      g_plat.releaseLater &= ~bit;
      *pressedNow |= bit;
    } else if (*pressedNow & bit) {
      g_plat.releaseLater |= bit;
    } else {
      g_plat.keyState &= ~bit;
    }
  }
  return any;
}

void DesktopRefresh() {
  // Taps seen at the last refresh are over now.
  g_plat.keyState &= ~g_plat.releaseLater;
  bool hadRelease = g_plat.releaseLater != 0;
  g_plat.releaseLater = 0;
  Uint32 pressedNow = 0;
  if (DrainEvents(&pressedNow) || hadRelease) return;
  // Nothing happened: wait up to one frame for the next event, so an idle
  // loop does not spin, while a press is still seen at once.
  if (g_plat.eventFd >= 0) {
    struct pollfd p = {g_plat.eventFd, POLLIN, 0};
    poll(&p, 1, 16);
    DrainEvents(&pressedNow);
    return;
  }
  for (int i = 0; i < 16; ++i) {
    SDL_Delay(1);
    if (DrainEvents(&pressedNow)) return;
  }
}

// The console's buttons do not repeat; a held key must not either. X repeats
// a held key as release and press pairs, which SDL 1.2 takes for a real
// release when the pair arrives split (a busy machine): each one moved the
// cursor again. Asked for detectable repeat (this client only), the server
// repeats with presses alone, which SDL drops as no change, so a hold is one
// press and one release. libX11 is the one SDL already loaded.
void NoKeyRepeat() {
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == NULL) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (x11 == NULL) return;
  typedef int (*SetDetectable)(Display*, int, int*);
  SetDetectable set = NULL;
  void* sym = dlsym(x11, "XkbSetDetectableAutoRepeat");
  memcpy(&set, &sym, sizeof set);  // an object pointer to a function pointer, as C++98 allows
  if (set != NULL) {
    int supported = 0;
    info.info.x11.lock_func();
    set(info.info.x11.display, 1, &supported);
    info.info.x11.unlock_func();
  }
  // Left loaded: the display keeps using it.
#endif
}

// The X connection's descriptor, to sleep until the display has something.
int EventDescriptor() {
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != NULL) {
    return ConnectionNumber(info.info.x11.display);
  }
#endif
  return -1;
}
#endif

#ifdef ZENTORA_CONSOLE
// The pad is read at most once a frame (16 ms): a press lasts far longer,
// so every one is still seen, and a loop left alone sleeps instead of
// keeping the console's CPU busy on batteries.
void WaitForNextFrame() {
  const Uint32 kFrameMs = 16;
  Uint32 now = SDL_GetTicks();
  if (g_plat.refreshed) {
    Uint32 since = now - g_plat.lastRefresh;
    if (since < kFrameMs) {
      SDL_Delay(kFrameMs - since);
      now = g_plat.lastRefresh + kFrameMs;
    }
  }
  g_plat.lastRefresh = now;
  g_plat.refreshed = true;
}
#endif

}  // namespace

namespace {

const int kScriptLineBuf = 2048;  // a script line holds at most 2047 bytes

// Reads one whole line, without its end, into buf (kScriptLineBuf bytes).
// 1: a line; 0: the end of the script, or a read error (see ferror); -1: a
// line too long for buf, read to its end and refused: reading the rest as a
// line of its own would run text that is not a line of the script; -2: a
// line holding a NUL byte, refused too: read as text it would end there.
int ReadScriptLine(FILE* f, char* buf) {
  int n = 0;
  bool tooLong = false;
  bool nul = false;
  int c;
  while ((c = getc(f)) != EOF && c != '\n') {
    if (c == '\0') nul = true;
    if (n < kScriptLineBuf - 1) buf[n++] = static_cast<char>(c);
    else tooLong = true;
  }
  buf[n] = '\0';
  if (tooLong) return -1;
  if (nul) return -2;
  return c == EOF && n == 0 ? 0 : 1;
}

// The script, opened only when it is a regular file: a FIFO without a writer
// would stop the start for good, and neither a pipe nor a device can be read
// twice (the script is checked whole before it runs).
FILE* OpenScript(const char* path) {
  struct stat st;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && (stat(path, &st) != 0 || S_ISREG(st.st_mode))) {
    fprintf(stderr, "zentora: pad script %s: %s\n", path, strerror(errno));
    return NULL;
  }
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fprintf(stderr, "zentora: pad script %s: not a regular file\n", path);
    if (fd >= 0) close(fd);
    return NULL;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  FILE* f = fdopen(fd, "r");
  if (f == NULL) {
    fprintf(stderr, "zentora: pad script %s: %s\n", path, strerror(errno));
    close(fd);
  }
  return f;
}

}  // namespace

bool ReplayOpen(const char* path) {
  FILE* f = OpenScript(path);
  if (f == NULL) return false;
  // Check the whole script first: a bad line stops the program before it starts.
  char buf[kScriptLineBuf];
  int lineNo = 0;
  int got;
  while ((got = ReadScriptLine(f, buf)) != 0) {
    ++lineNo;
    if (got == -1) {
      fprintf(stderr, "zentora: %s:%d: line longer than %d bytes\n", path, lineNo, kScriptLineBuf - 1);
      fclose(f);
      return false;
    }
    if (got == -2) {
      fprintf(stderr, "zentora: %s:%d: not a pad line: it holds a NUL byte\n", path, lineNo);
      fclose(f);
      return false;
    }
    char copy[kScriptLineBuf];
    snprintf(copy, sizeof copy, "%s", buf);
    ScriptLine line = ParsePadLine(buf);
    if (line.kind == LineKind::Bad) {
      size_t n = strlen(copy);
      while (n > 0 && copy[n - 1] == '\r') copy[--n] = '\0';
      fprintf(stderr, "zentora: %s:%d: not a pad line: %s\n", path, lineNo, copy);
      fclose(f);
      return false;
    }
    if (line.kind == LineKind::Shot) g_plat.replayShots = true;
  }
  // A folder opens but cannot be read; a pipe cannot be read a second time.
  if (ferror(f) || fseek(f, 0, SEEK_SET) != 0) {
    fprintf(stderr, "zentora: pad script %s: %s\n", path, strerror(errno));
    fclose(f);
    return false;
  }
  g_plat.script = f;
  g_plat.replay = true;
  return true;
}

void ReplayRefresh() {
  while (g_plat.scriptLeft == 0) {
    char buf[kScriptLineBuf];
    int got = ReadScriptLine(g_plat.script, buf);
    if (got == 0 && !ferror(g_plat.script)) Exit(0);
    ++g_plat.scriptLine;
    if (got <= 0) {
      // Checked at the start; changed since.
      fprintf(stderr, "zentora: pad script: line %d can no longer be read\n", g_plat.scriptLine);
      Exit(2);
    }
    ScriptLine line = ParsePadLine(buf);
    if (line.kind == LineKind::Shot) {
      WriteShot(line.shot);
    } else if (line.kind == LineKind::State) {
      g_plat.scriptState = line.state;
      g_plat.scriptLeft = line.count;
    }
  }
  --g_plat.scriptLeft;
}

SDL_Joystick* PadOpen(int index) {
#ifndef ZENTORA_CONSOLE
  if (g_plat.replay) return NULL;
  g_plat.eventFd = EventDescriptor();
  NoKeyRepeat();
  if (SDL_NumJoysticks() <= index) return NULL;
  SDL_JoystickEventState(SDL_ENABLE);
#endif
  return SDL_JoystickOpen(index);
}

void PadUpdate() {
  if (g_plat.replay) {
    ReplayRefresh();
    return;
  }
#ifdef ZENTORA_CONSOLE
  WaitForNextFrame();
  SDL_JoystickUpdate();
#else
  DesktopRefresh();
#endif
}

int PadButton(SDL_Joystick* pad, int n) {
  if (n < 0 || n > kMaxButton) return 0;
  if (g_plat.replay) return (g_plat.scriptState >> n) & 1;
#ifdef ZENTORA_CONSOLE
  return SDL_JoystickGetButton(pad, n);
#else
  if ((g_plat.keyState >> n) & 1) return 1;
  return pad != NULL ? SDL_JoystickGetButton(pad, n) : 0;
#endif
}

}  // namespace plat
