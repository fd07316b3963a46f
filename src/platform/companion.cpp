// The way between ZENTORA and its companion programs (see companion.h).
#include "platform/companion.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/platform_state.h"

namespace plat {

namespace {

const char* const kConsoleProgram = "zentora.gpe";

bool Set(const char* name) {
  const char* v = getenv(name);
  return v != NULL && *v != '\0';
}

// Moves the first name of the ':' list in `list` into `to`; the rest stays
// in `list` for the programs after this one (none left: it is unset).
void TakeFirst(const char* list, const char* to) {
  char* all = strdup(getenv(list));
  if (all == NULL) {
    // No memory for the copy: the whole value is taken as one name.
    setenv(to, getenv(list), 1);
    unsetenv(list);
    return;
  }
  char* colon = strchr(all, ':');
  if (colon != NULL) *colon = '\0';
  setenv(to, all, 1);
  if (colon != NULL && colon[1] != '\0') {
    setenv(list, colon + 1, 1);
  } else {
    unsetenv(list);
  }
  free(all);
}

// The next program of a replay takes the next script, and the next trace
// when one is named (else it writes the same trace afresh). Each may be a
// ':' list, one for each program that follows: ZENTORA, its viewer, ZENTORA
// again.
void GoOnWithNext() {
  TakeFirst("ZENTORA_PAD_NEXT", "ZENTORA_PAD");
  if (Set("ZENTORA_TRACE_NEXT")) TakeFirst("ZENTORA_TRACE_NEXT", "ZENTORA_TRACE");
}

}  // namespace

void ShareWithCompanions() {
  // On the console too: it tells a companion that ZENTORA started it (so a
  // replay goes on with the next script), though there the way back is
  // always ./zentora.gpe.
  char self[kHostPathMax];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    setenv("ZENTORA_PROGRAM", self, 1);
  }
#ifndef ZENTORA_CONSOLE
  if (g_plat.rootLen > 0) setenv("ZENTORA_ROOT", g_plat.root, 1);
  if (g_plat.scale != 1) {
    char scale[8];
    snprintf(scale, sizeof scale, "%d", g_plat.scale);
    setenv("ZENTORA_SCALE", scale, 1);
  }
#endif
}

bool TakeNextScript() {
  // Run by hand, the companion's script is its own.
  if (!Set("ZENTORA_PROGRAM") || !Set("ZENTORA_PAD")) return true;
  // Started by ZENTORA: ZENTORA's own script was for ZENTORA.
  if (!Set("ZENTORA_PAD_NEXT")) return false;
  GoOnWithNext();
  return true;
}

bool ConsolePathOf(const char* given, char* out, size_t size) {
  // A relative name typed by hand is the caller's, as ZENTORA's paths are.
  char full[kHostPathMax];
  if (!FromCaller(given, full, sizeof full)) return false;
  const char* p = full;
  size_t n = static_cast<size_t>(g_plat.rootLen);
  if (n > 0 && strncmp(full, g_plat.root, n) == 0 && full[n] == '/') p = full + n;
  int w = snprintf(out, size, "%s", p);
  return w >= 0 && static_cast<size_t>(w) < size;
}

const char* StartZentora() {
  ReturnToStartDir();
  char name[] = "zentora.gpe";
  char* argv[] = {name, NULL};
  const char* prog = kConsoleProgram;
#ifndef ZENTORA_CONSOLE
  // A desktop: the binary that started the companion, else a zentora.gpe
  // beside it as on the console; neither means it was started by hand.
  static char host[kHostPathMax];
  if (Set("ZENTORA_PROGRAM")) {
    snprintf(host, sizeof host, "%s", getenv("ZENTORA_PROGRAM"));
    prog = host;
    argv[0] = host;
  } else if (access(kConsoleProgram, X_OK) != 0) {
    Exit(0);
  }
#endif
  TraceExec(prog, argv);
  if (g_plat.replay) {
    if (!Set("ZENTORA_PAD_NEXT")) Exit(0);
    GoOnWithNext();
  }
  // Not through Exec: the program is a host path, never under the root.
  ExecHost(prog, argv);
  return prog;
}

}  // namespace plat
