// Options, the storage root, and the file-system calls under it.
#include "platform/platform.h"

#include <errno.h>
#include <stdarg.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform_state.h"

namespace plat {

PlatformState g_plat;

namespace {

const char* const kTitle = "ZENTORA 1.3";

void PrintHelp() {
  printf(
      "%s: a file manager and program launcher for the GP2X handheld.\n"
      "\n"
      "usage: zentora [--root DIR] [--scale N] [--help] [--version]\n"
      "\n"
      "  --root DIR   host folder that stands in for the console's \"/\"\n"
      "  --scale N    show the 320 x 240 screen N times larger (1 to 8)\n"
      "  --help       this text\n"
      "  --version    the title\n"
      "\n"
      "environment:\n"
      "  ZENTORA_ROOT=DIR    as --root\n"
      "  ZENTORA_SCALE=N     as --scale\n"
      "  ZENTORA_PAD=FILE    replay the buttons from a script instead of the keyboard\n"
      "  ZENTORA_TRACE=FILE  write every text, frame, wait, save and exec to FILE\n"
      "  SDL_VIDEODRIVER=dummy  run without a display\n"
      "\n"
      "keys:  arrows  Up Down Left Right     Return  Start (next storage)\n"
      "       Tab     Select (launcher)     r       R (language)\n"
      "       a       A (menu / cancel)     b       B (open / OK)\n"
      "       +       VolUp (skin)          F1      Help\n"
      "Closing the window ends ZENTORA.\n",
      kTitle);
}

bool ParseScale(const char* text, int* out) {
  char* end = NULL;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 8) return false;
  *out = static_cast<int>(v);
  return true;
}

bool SetRoot(const char* dir) {
  char resolved[PATH_MAX];
  if (realpath(dir, resolved) == NULL) {
    fprintf(stderr, "zentora: storage root %s: %s\n", dir, strerror(errno));
    return false;
  }
  size_t n = strlen(resolved);
  if (n >= sizeof g_plat.root) {
    fprintf(stderr, "zentora: storage root %s: path too long\n", dir);
    return false;
  }
  // "/" as root is the console itself: no prefix at all.
  if (n == 1) n = 0;
  memcpy(g_plat.root, resolved, n);
  g_plat.root[n] = '\0';
  g_plat.rootLen = static_cast<int>(n);
  return true;
}

}  // namespace

int Init(int argc, char** argv) {
  g_plat.scale = 1;
  g_plat.traceFd = -1;
  g_plat.eventFd = -1;
  const char* root = getenv("ZENTORA_ROOT");
  const char* scale = getenv("ZENTORA_SCALE");
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      PrintHelp();
      return 0;
    } else if (strcmp(a, "--version") == 0) {
      printf("%s\n", kTitle);
      return 0;
    } else if (strcmp(a, "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (strncmp(a, "--root=", 7) == 0) {
      root = a + 7;
    } else if (strcmp(a, "--scale") == 0 && i + 1 < argc) {
      scale = argv[++i];
    } else if (strncmp(a, "--scale=", 8) == 0) {
      scale = a + 8;
    }
    // Anything else is ignored, as on the console.
  }
  if (scale != NULL && *scale != '\0' && !ParseScale(scale, &g_plat.scale)) {
    fprintf(stderr, "zentora: scale must be a whole number from 1 to 8, not %s\n", scale);
    return 2;
  }
  if (root != NULL && *root != '\0' && !SetRoot(root)) return 2;

  g_plat.startDirFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  const char* trace = getenv("ZENTORA_TRACE");
  if (trace != NULL && *trace != '\0') {
    g_plat.traceFd = open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (g_plat.traceFd < 0) {
      fprintf(stderr, "zentora: trace %s: %s\n", trace, strerror(errno));
      return 2;
    }
  }
  const char* pad = getenv("ZENTORA_PAD");
  if (pad != NULL && *pad != '\0') {
    if (!ReplayOpen(pad)) return 2;
  }
  return -1;
}

bool HasRoot() { return g_plat.rootLen > 0; }

const char* Host(const char* path, char* buf) {
  if (path[0] != '/' || g_plat.rootLen == 0) {
    snprintf(buf, kHostPathMax, "%s", path);
  } else {
    snprintf(buf, kHostPathMax, "%s%s", g_plat.root, path);
  }
  return buf;
}

int Stat(const char* path, struct stat* st) {
  char h[kHostPathMax];
  return stat(Host(path, h), st);
}
int Lstat(const char* path, struct stat* st) {
  char h[kHostPathMax];
  return lstat(Host(path, h), st);
}
DIR* OpenDir(const char* path) {
  char h[kHostPathMax];
  return opendir(Host(path, h));
}
FILE* Fopen(const char* path, const char* mode) {
  char h[kHostPathMax];
  return fopen(Host(path, h), mode);
}
int Open(const char* path, int flags, mode_t mode) {
  char h[kHostPathMax];
  return open(Host(path, h), flags | O_CLOEXEC, mode);
}
// Every change to the storage goes to the trace (console paths), so a replay
// can account for each file that is gone or new.
namespace {
int Traced(int result, const char* what, const char* a, const char* b = NULL) {
  if (result == 0 && g_plat.traceFd >= 0) {
    if (b != NULL) Trace("%s\t%s\t%s", what, a, b);
    else Trace("%s\t%s", what, a);
  }
  return result;
}
}  // namespace

int Rename(const char* from, const char* to) {
  char a[kHostPathMax], b[kHostPathMax];
  return Traced(rename(Host(from, a), Host(to, b)), "rename", from, to);
}
int Link(const char* from, const char* to) {
  char a[kHostPathMax], b[kHostPathMax];
  return Traced(link(Host(from, a), Host(to, b)), "link", from, to);
}

namespace {
int RenameNoReplaceHost(const char* a, const char* b) {
  if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // The file system cannot refuse a replacing rename by itself. A hard link
  // can only be made to a free name; where links are not supported either
  // (FAT cards), test the name with lstat just before the rename.
  struct stat st;
  if (lstat(a, &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (link(a, b) == 0) {
      if (unlink(a) == 0) return 0;
      int saved = errno;
      unlink(b);
      errno = saved;
      return -1;
    }
    if (errno == EEXIST) return -1;
  }
  if (lstat(b, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(a, b);
}
}  // namespace

int RenameNoReplace(const char* from, const char* to) {
  char a[kHostPathMax], b[kHostPathMax];
  return Traced(RenameNoReplaceHost(Host(from, a), Host(to, b)), "rename", from, to);
}

int Unlink(const char* path) {
  char h[kHostPathMax];
  return Traced(unlink(Host(path, h)), "unlink", path);
}
int Rmdir(const char* path) {
  char h[kHostPathMax];
  return Traced(rmdir(Host(path, h)), "rmdir", path);
}
int Mkdir(const char* path, mode_t mode) {
  char h[kHostPathMax];
  return Traced(mkdir(Host(path, h), mode), "mkdir", path);
}
int Chmod(const char* path, mode_t mode) {
  char h[kHostPathMax];
  return chmod(Host(path, h), mode);
}
int Chdir(const char* path) {
  char h[kHostPathMax];
  return chdir(Host(path, h));
}
int Statvfs(const char* path, struct statvfs* st) {
  char h[kHostPathMax];
  return statvfs(Host(path, h), st);
}
void Sync() { sync(); }

SDL_RWops* RWFromFile(const char* path, const char* mode) {
  char h[kHostPathMax];
  return SDL_RWFromFile(Host(path, h), mode);
}

int Exec(const char* prog, char* const argv[]) {
  char h[kHostPathMax];
  Host(prog, h);
  if (g_plat.traceFd >= 0) {
    char cwd[kHostPathMax];
    if (getcwd(cwd, sizeof cwd) == NULL) snprintf(cwd, sizeof cwd, "?");
    char line[8192];
    int n = snprintf(line, sizeof line, "exec\t%s\t%s", cwd, h);
    for (int i = 0; argv[i] != NULL && n < static_cast<int>(sizeof line); ++i) {
      n += snprintf(line + n, sizeof line - n, "\t%s", argv[i]);
    }
    Trace("%s", line);
  }
  execv(h, argv);
  return -1;
}

void ReturnToStartDir() {
  if (g_plat.startDirFd >= 0 && fchdir(g_plat.startDirFd) != 0) {
    // Nothing better to do: the relative files may then be missed.
  }
}

bool Tracing() { return g_plat.traceFd >= 0; }

void Trace(const char* fmt, ...) {
  if (g_plat.traceFd < 0) return;
  char line[8192];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line - 1, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
  line[n++] = '\n';
  // One write per line, unbuffered, so the trace is whole even when the
  // process is replaced or dies right after.
  ssize_t w = write(g_plat.traceFd, line, n);
  (void)w;
}

void Exit(int code) {
  Trace("exit\t%d", code);
  SDL_Quit();
  exit(code);
}

}  // namespace plat
