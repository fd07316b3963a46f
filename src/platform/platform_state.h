// State shared by the files of the platform layer only.
#pragma once

#include <SDL/SDL.h>
#include <stdio.h>

namespace plat {

struct PlatformState {
  char root[4096];  // host folder standing in for "/", "" for the real root
  int rootLen;
  int scale;
  int startDirFd;
  int traceFd;

  // Video.
  SDL_Surface* window;     // the real display surface
  SDL_Surface* screen;     // what the system draws on (320 x 240, 16 bit)
  SDL_Surface* presented;  // copy of the last presented frame, when needed
  SDL_Surface* display;    // a replay's stand-in for the console's display
  bool presentedValid;
  // The part of the screen drawn on since the last frame was presented
  // (x0 <= x < x1, y0 <= y < y1); nothing when changedAny is false.
  bool changedAny;
  int changedX0, changedY0, changedX1, changedY1;
  unsigned long framesChanged;  // frames the check found changed (console, replay)

  // Replay.
  bool replay;
  bool replayShots;  // the script takes screenshots: keep the presented frame
  FILE* script;
  int scriptLine;
  Uint32 scriptState;  // bit n: button n held
  long scriptLeft;     // refreshes left for scriptState

  // Console input: when the pad was last refreshed (SDL ticks).
  bool refreshed;
  Uint32 lastRefresh;

  // Desktop input.
  Uint32 keyState;        // buttons held by keys
  Uint32 releaseLater;    // keys tapped within one refresh: released at the next
  int eventFd;            // the display's connection, -1 when unknown
};

extern PlatformState g_plat;

// A path the user gave: taken from ZENTORA_CALLER_DIR when relative and that
// is set. False when it does not fit out.
bool FromCaller(const char* path, char* out, size_t size);

bool ReplayOpen(const char* path);

// Host of a path whose length (m bytes) the caller knows.
const char* HostOf(const char* path, size_t m, char* buf);

// Every descriptor but standard input, output and error closes at the next
// exec.
void KeepAllFromExec();
// execv of a host path, after KeepAllFromExec and with the signals as the
// program was started with; returns -1 (errno kept) when it fails.
int ExecHost(const char* hostProg, char* const argv[]);
void ReplayRefresh();
void WriteShot(const char* path);
// The trace's exec line of a program about to replace the process: the
// working folder, the host program and its arguments, each escaped.
void TraceExec(const char* hostProg, char* const argv[]);

}  // namespace plat
