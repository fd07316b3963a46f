// Options, the storage root, and the file-system calls under it.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <stdarg.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/platform_state.h"

namespace plat {

PlatformState g_plat;

namespace {

// Descriptors stay out of the programs ZENTORA starts. A C library without
// O_CLOEXEC does not know it, and a kernel older than 2.6.23 ignores it: the
// flag is set with fcntl as well, always.
#ifdef O_CLOEXEC
const int kOpenCloexec = O_CLOEXEC;
#else
const int kOpenCloexec = 0;
#endif

int KeepFromExec(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

#ifndef ZENTORA_CONSOLE
const char* const kTitle = "ZENTORA 1.3";
void PrintHelp() {
  printf(
      "%s: a file manager and program launcher for the GP2X handheld.\n"
      "\n"
      "usage: zentora [--root DIR] [--scale N] [--help] [--version]\n"
      "\n"
      "  --root DIR   host folder that stands in for the console's \"/\"; without\n"
      "               it ZENTORA works on this machine's real \"/\", as on the console\n"
      "               (copy, move, rename and delete are then live there)\n"
      "  --scale N    show the 320 x 240 screen N times larger (1 to 8)\n"
      "  --help       this text\n"
      "  --version    the title\n"
      "Other arguments are ignored (a console menu may pass some).\n"
      "\n"
      "environment:\n"
      "  ZENTORA_ROOT=DIR    as --root\n"
      "  ZENTORA_SCALE=N     as --scale\n"
      "  ZENTORA_PAD=FILE    replay the buttons from a script instead of the keyboard\n"
      "                      (only under a storage root other than \"/\")\n"
      "  ZENTORA_TRACE=FILE  write every text, frame, wait, save and exec to FILE\n"
      "  ZENTORA_PAD_NEXT=F1:F2..., ZENTORA_TRACE_NEXT=...  the scripts and traces of\n"
      "                      the programs that follow in a replay, one each\n"
      "  ZENTORA_CALLER_DIR=DIR  relative paths in ZENTORA_PAD, ZENTORA_TRACE, --root\n"
      "                      and the script's shot lines are taken from DIR, not from\n"
      "                      the working directory (run.sh sets it)\n"
      "  SDL_VIDEODRIVER=dummy  run without a display\n"
      "\n"
      "keys:  arrows  Up Down Left Right     Return  Start (next storage)\n"
      "       Tab     Select (launcher)     r       R (language)\n"
      "       a       A (menu / cancel)     b       B (open / OK)\n"
      "       +       VolUp (skin)          F1      Help\n"
      "       Home End Page Up Page Down: X Y L R, the viewer's jumps (Page Up is r)\n"
      "The first screen is in Japanese; r switches to English.\n"
      "Closing the window ends ZENTORA.\n",
      kTitle);
}

// One rule for every value: decimal digits only, 1 to 8. strtol would also
// take leading blanks and a sign (" 2", "+3"), which a typing mistake gives.
bool ParseScale(const char* text, int* out) {
  if (*text == '\0') return false;
  int v = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > 8) return false;
  }
  if (v < 1) return false;
  *out = v;
  return true;
}
#endif

// what: where the value came from (--root, ZENTORA_ROOT), for the messages.
bool SetRoot(const char* dir, const char* what) {
  if (*dir == '\0') {
    fprintf(stderr, "zentora: %s is empty: name the folder that stands in for the console's \"/\"\n", what);
    return false;
  }
  char given[kHostPathMax];
  if (!FromCaller(dir, given, sizeof given)) {
    fprintf(stderr, "zentora: storage root %s: path too long\n", dir);
    return false;
  }
  char resolved[PATH_MAX];
  struct stat st;
  if (realpath(given, resolved) == NULL || stat(resolved, &st) != 0) {
    fprintf(stderr, "zentora: storage root %s: %s\n", given, strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "zentora: storage root %s is not a folder\n", given);
    return false;
  }
  size_t n = strlen(resolved);
  if (n >= sizeof g_plat.root) {
    fprintf(stderr, "zentora: storage root %s: path too long\n", given);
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

bool FromCaller(const char* path, char* out, size_t size) {
  const char* caller = getenv("ZENTORA_CALLER_DIR");
  int n;
  if (path[0] == '/' || caller == NULL || *caller == '\0') {
    n = snprintf(out, size, "%s", path);
  } else {
    n = snprintf(out, size, "%s/%s", caller, path);
  }
  return n >= 0 && static_cast<size_t>(n) < size;
}

namespace {

// A program started with standard input, output or error closed would hand
// those numbers to the next files it opens: a copy being written could take
// number 2 and receive the error messages. They are opened on /dev/null first.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) return;
    if (null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// The signals the program was started with ignored, and its signal mask:
// what the programs it starts get again. Ignoring is kept across exec, and
// libraries ignore signals of their own (SDL 1.2 ignores SIGALRM).
bool g_startSignalsKept = false;
sigset_t g_startIgnored;
sigset_t g_startMask;

void KeepStartSignals() {
  if (g_startSignalsKept) return;
  sigemptyset(&g_startIgnored);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now;
    if (sigaction(sig, NULL, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN) {
      sigaddset(&g_startIgnored, sig);
    }
  }
  if (sigprocmask(SIG_SETMASK, NULL, &g_startMask) != 0) sigemptyset(&g_startMask);
  g_startSignalsKept = true;
}

void RestoreStartSignals() {
  if (!g_startSignalsKept) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction now;
    if (sigaction(sig, NULL, &now) != 0) continue;
    bool ignored = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
    bool wasIgnored = sigismember(&g_startIgnored, sig) == 1;
    if (ignored != wasIgnored) signal(sig, wasIgnored ? SIG_IGN : SIG_DFL);
  }
  sigprocmask(SIG_SETMASK, &g_startMask, NULL);
}

}  // namespace

int Init(int argc, char** argv) {
  KeepStartSignals();
  OpenStandardDescriptors();
  g_plat.scale = 1;
  g_plat.traceFd = -1;
  g_plat.eventFd = -1;
  const char* root = getenv("ZENTORA_ROOT");
  const char* rootFrom = "ZENTORA_ROOT";
#ifdef ZENTORA_CONSOLE
  // The console's program takes no arguments: a menu may pass any, and it
  // must start all the same, so none is even looked at. The screen is shown
  // as it is (no scale); the test seams of the environment stay.
  (void)argc;
  (void)argv;
#else
  const char* scale = getenv("ZENTORA_SCALE");
  const char* scaleFrom = "ZENTORA_SCALE";
  // Arguments the program does not know: ignored, as on the console, but
  // named on a desktop, where they are most likely a typing mistake.
  char unknown[512];
  int unknownLen = 0;
  unknown[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      PrintHelp();
      return 0;
    } else if (strcmp(a, "--version") == 0) {
      printf("%s\n", kTitle);
      return 0;
    } else if (strcmp(a, "--root") == 0 || strcmp(a, "--scale") == 0) {
      if (i + 1 >= argc) {
        fprintf(stderr, "zentora: %s needs a value (see --help)\n", a);
        return 2;
      }
      if (a[2] == 'r') {
        root = argv[++i];
        rootFrom = "--root";
      } else {
        scale = argv[++i];
        scaleFrom = "--scale";
      }
    } else if (strncmp(a, "--root=", 7) == 0) {
      root = a + 7;
      rootFrom = "--root=";
    } else if (strncmp(a, "--scale=", 8) == 0) {
      scale = a + 8;
      scaleFrom = "--scale=";
    } else if (unknownLen < static_cast<int>(sizeof unknown)) {
      int n = snprintf(unknown + unknownLen, sizeof unknown - unknownLen, " %s", a);
      if (n > 0) unknownLen += n;
    }
  }
  if (scale != NULL && !ParseScale(scale, &g_plat.scale)) {
    fprintf(stderr, "zentora: %s must be a whole number from 1 to 8 in digits only, not \"%s\"\n", scaleFrom, scale);
    return 2;
  }
#endif
  if (root != NULL && !SetRoot(root, rootFrom)) return 2;
  // A script presses buttons nobody watches: under the machine's real "/" it
  // would copy, move and delete there. The console never replays, so a replay
  // runs only under a storage root, refused before anything is opened.
  const char* pad = getenv("ZENTORA_PAD");
  bool replay = pad != NULL && *pad != '\0';
  if (replay && !HasRoot()) {
#ifdef ZENTORA_CONSOLE
    fprintf(stderr, "zentora: a replay (ZENTORA_PAD) needs a storage root: set ZENTORA_ROOT to a scratch folder\n");
#else
    fprintf(stderr, "zentora: a replay (ZENTORA_PAD) needs a storage root: set ZENTORA_ROOT (or --root) to a scratch folder\n");
#endif
    return 2;
  }

  g_plat.startDirFd = KeepFromExec(open(".", O_RDONLY | O_DIRECTORY | kOpenCloexec));

  char path[kHostPathMax];
  const char* trace = getenv("ZENTORA_TRACE");
  if (trace != NULL && *trace != '\0') {
    if (!FromCaller(trace, path, sizeof path)) {
      fprintf(stderr, "zentora: trace %s: path too long\n", trace);
      return 2;
    }
    // Opened without waiting: a FIFO nobody reads would stop the start for
    // good. Such a FIFO gets no trace (a line says so) and the program runs;
    // with a reader there, the trace goes to it, written as to a file.
    g_plat.traceFd =
        KeepFromExec(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NONBLOCK | O_NOCTTY | kOpenCloexec, 0644));
    if (g_plat.traceFd < 0 && errno == ENXIO) {
      fprintf(stderr, "zentora: trace %s: a FIFO with no reader; no trace\n", path);
    } else if (g_plat.traceFd < 0) {
      fprintf(stderr, "zentora: trace %s: %s\n", path, strerror(errno));
      return 2;
    } else {
      int flags = fcntl(g_plat.traceFd, F_GETFL);
      if (flags != -1) fcntl(g_plat.traceFd, F_SETFL, flags & ~O_NONBLOCK);
      // A FIFO's reader may go away: the write then fails with EPIPE and
      // the trace stops, where SIGPIPE would end the program.
      signal(SIGPIPE, SIG_IGN);
    }
  }
  if (replay) {
    if (!FromCaller(pad, path, sizeof path)) {
      fprintf(stderr, "zentora: pad script %s: path too long\n", pad);
      return 2;
    }
    if (!ReplayOpen(path)) return 2;
  }
#ifndef ZENTORA_CONSOLE
  if (unknownLen > 0) {
    fprintf(stderr, "zentora: ignoring what it does not know:%s%s\n", unknown,
            unknownLen >= static_cast<int>(sizeof unknown) ? " ..." : "");
  }
#endif
  return -1;
}

bool HasRoot() { return g_plat.rootLen > 0; }

// Every file and folder opened goes through here (a program scan: once a
// folder): plain copies, cut as snprintf would cut them.
const char* Host(const char* path, char* buf) { return HostOf(path, strlen(path), buf); }

const char* HostOf(const char* path, size_t m, char* buf) {
  size_t n = 0;
  if (path[0] == '/' && g_plat.rootLen > 0) {
    n = static_cast<size_t>(g_plat.rootLen);
    if (n > static_cast<size_t>(kHostPathMax) - 1) n = kHostPathMax - 1;
    memcpy(buf, g_plat.root, n);
  }
  if (m > static_cast<size_t>(kHostPathMax) - 1 - n) m = kHostPathMax - 1 - n;
  memcpy(buf + n, path, m);
  buf[n + m] = '\0';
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
  return KeepFromExec(open(Host(path, h), flags | kOpenCloexec, mode));
}
// A name may hold any byte but NUL. Written raw, a newline would split the
// event in two and a tab would add a field; so control bytes, DEL and the
// backslash itself go in as \xNN, as text lines write what they cannot show.
namespace {
// What Trace writes of one line, before its newline.
const size_t kTraceLineMax = 8190;

// Appends a field to a trace line of cap bytes at *n, a tab before all but
// the first, escaped when escape is set; cut short never inside an escape.
void AppendTraceField(char* line, size_t cap, size_t* n, const char* field, bool escape) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t o = *n;
  if (cap == 0 || o >= cap) return;
  if (o > 0 && o + 1 < cap) line[o++] = '\t';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(field); *p != 0; ++p) {
    bool plain = !escape || (*p >= 0x20 && *p != 0x7F && *p != '\\');
    size_t need = plain ? 1 : 4;
    if (o + need >= cap) break;  // cut whole: never half an escape
    if (plain) {
      line[o++] = static_cast<char>(*p);
    } else {
      line[o++] = '\\';
      line[o++] = 'x';
      line[o++] = kHex[*p >> 4];
      line[o++] = kHex[*p & 15];
    }
  }
  line[o] = '\0';
  *n = o;
}
}  // namespace

void TraceNames(const char* what, const char* a, const char* b) {
  if (g_plat.traceFd < 0) return;
  char line[kTraceLineMax + 1];
  size_t n = 0;
  AppendTraceField(line, sizeof line, &n, what, false);
  AppendTraceField(line, sizeof line, &n, a, true);
  if (b != NULL) AppendTraceField(line, sizeof line, &n, b, true);
  Trace("%s", line);
}

// Every change to the storage goes to the trace (console paths), so a replay
// can account for each file that is gone or new.
namespace {
int Traced(int result, const char* what, const char* a, const char* b = NULL) {
  if (result == 0) TraceNames(what, a, b);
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
// The kernel's own refusal to replace: Linux 3.15 and a C library that has
// the call (glibc 2.28). -1 with ENOSYS where it cannot be asked.
int KernelRenameNoReplace(const char* a, const char* b) {
#if defined(RENAME_NOREPLACE) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);
#else
  (void)a;
  (void)b;
  errno = ENOSYS;
  return -1;
#endif
}

int RenameNoReplaceHost(const char* a, const char* b) {
  if (KernelRenameNoReplace(a, b) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EPERM) return -1;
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
int Statfs(const char* path, struct statfs* st) {
  char h[kHostPathMax];
  return statfs(Host(path, h), st);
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

void TraceExec(const char* hostProg, char* const argv[]) {
  if (g_plat.traceFd < 0) return;
  char cwd[kHostPathMax];
  if (getcwd(cwd, sizeof cwd) == NULL) snprintf(cwd, sizeof cwd, "?");
  char line[kTraceLineMax + 1];
  size_t n = 0;
  AppendTraceField(line, sizeof line, &n, "exec", false);
  AppendTraceField(line, sizeof line, &n, cwd, true);
  AppendTraceField(line, sizeof line, &n, hostProg, true);
  for (int i = 0; argv[i] != NULL; ++i) AppendTraceField(line, sizeof line, &n, argv[i], true);
  Trace("%s", line);
}

namespace {

bool MarkFromExec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags == -1 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != -1;
}

}  // namespace

// Only ZENTORA's own files are opened close-on-exec; SDL (the console's opens
// the framebuffer, sound and button devices) and the C library open theirs
// without, and each program started would inherit them and start the next
// with more. Marked rather than closed: a failed exec goes on with them.
void KeepAllFromExec() {
  DIR* d = opendir("/proc/self/fd");
  if (d != NULL) {
    int own = dirfd(d);
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
      char* end;
      long fd = strtol(e->d_name, &end, 10);
      if (end != e->d_name && *end == '\0' && fd > 2 && fd != own) MarkFromExec(static_cast<int>(fd));
    }
    closedir(d);
    return;
  }
  // No /proc: every number the process may hold, within reason.
  struct rlimit lim;
  long top = 1024;
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) top = static_cast<long>(lim.rlim_cur);
  if (top > 65536) top = 65536;
  for (long fd = 3; fd < top; ++fd) MarkFromExec(static_cast<int>(fd));
}

int ExecHost(const char* hostProg, char* const argv[]) {
  KeepAllFromExec();
  RestoreStartSignals();
  execv(hostProg, argv);
  int saved = errno;
  if (g_plat.traceFd >= 0) signal(SIGPIPE, SIG_IGN);
  errno = saved;
  return -1;
}

int Exec(const char* prog, char* const argv[]) {
  char h[kHostPathMax];
  Host(prog, h);
  TraceExec(h, argv);
  return ExecHost(h, argv);
}

bool CanExec(const char* prog) {
  char h[kHostPathMax];
  return access(Host(prog, h), X_OK) == 0;
}

int MuteStderr() {
  fflush(stderr);
  int saved = dup(2);
  int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, 2);
  if (null >= 0) close(null);
  return saved;
}

void UnmuteStderr(int saved) {
  if (saved < 0) return;
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

void ReturnToStartDir() {
  if (g_plat.startDirFd >= 0 && fchdir(g_plat.startDirFd) != 0) {
    // Nothing better to do: the relative files may then be missed.
  }
}

bool Tracing() { return g_plat.traceFd >= 0; }

void Trace(const char* fmt, ...) {
  if (g_plat.traceFd < 0) return;
  char line[kTraceLineMax + 2];  // the line, its newline, the NUL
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
  if (w < 0 && errno == EPIPE) {
    // The reader of a FIFO went away: the trace ends, the program goes on.
    close(g_plat.traceFd);
    g_plat.traceFd = -1;
    fprintf(stderr, "zentora: trace: its reader went away; no more trace\n");
  }
}

void Exit(int code) {
  Trace("exit\t%d", code);
  SDL_Quit();
  exit(code);
}

}  // namespace plat
