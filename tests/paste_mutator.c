/* Another program at work while ZENTORA pastes: loaded with LD_PRELOAD into
 * ZENTORA, it changes the file being pasted, or makes the rename that names
 * the copy misbehave, at a chosen moment, so the end-to-end tests can check
 * what a move then deletes and what it leaves.
 *
 * ZENTORA_MUTATE_FILE is the source's host path. ZENTORA_MUTATE holds words
 * joined by ',':
 *   inplace     the source's bytes are all rewritten in place, same size;
 *   truncate    the source is emptied (O_TRUNC) and written again, same size;
 *   keep-times  ... and its access and modification times are put back, as
 *               touch -r or a tool that keeps times does;
 *   early       ... after the first bytes were read from it;
 *   late        ... at the fsync of the copy, once every byte was copied;
 *   at-unlink   ... just before ZENTORA takes the source's name away (its
 *               unlink, or a rename of it), through its name;
 *   hold        the source is opened for writing (and kept open) as soon as
 *               ZENTORA opens it; with at-unlink the bytes go through that
 *               descriptor, as a program that had it open all along writes;
 *   tail        the rewrite changes only 16 bytes, 100 bytes before the end
 *               (a check of the first bytes alone does not see it);
 *   rename-lies the rename of the paste's temporary file says it was done
 *               and does nothing;
 *   rename-replaced  the rename is done, then another file of the same size
 *               is saved over the new name;
 *   no-kernel-copy   copy_file_range does not exist (ENOSYS), so the paste
 *               reads and writes through its buffer;
 *   coarse-times     every time a stat call reports is cut to a grain of
 *               2^30 s, as a file system too coarse to show a rewrite would;
 *   no-lease    the file system refuses leases (F_SETLEASE fails, EINVAL);
 *   link-numbering   names under a folder /dir/ report an inode number of
 *               their own, unlike the open file (FUSE's default).
 * The new bytes are all 'N'; the file saved over a name is all 'O'.
 */
/* The calls are defined here under their own names: no 64-bit renaming. */
#undef _FILE_OFFSET_BITS
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static int g_sourceFd = -1;
static int g_holdFd = -1;
static int g_done = 0;
static int g_busy = 0;

static int has(const char* word) {
  const char* how = getenv("ZENTORA_MUTATE");
  size_t n = strlen(word);
  if (how == NULL) return 0;
  for (const char* p = how; (p = strstr(p, word)) != NULL; p += n) {
    if ((p == how || p[-1] == ',') && (p[n] == '\0' || p[n] == ',')) return 1;
  }
  return 0;
}

static int is_source(const char* path) {
  const char* file = getenv("ZENTORA_MUTATE_FILE");
  return file != NULL && path != NULL && strcmp(file, path) == 0;
}

static void fill(int fd, long long size, char byte) {
  char block[65536];
  memset(block, byte, sizeof block);
  long long at = 0;
  while (at < size) {
    size_t n = size - at < (long long)sizeof block ? (size_t)(size - at) : sizeof block;
    ssize_t w = pwrite(fd, block, n, at);
    if (w <= 0) abort();
    at += w;
  }
}

/* Rewrites the source as another program would, once. */
static void mutate(void) {
  if (g_done) return;
  g_done = 1;
  g_busy = 1;
  const char* file = getenv("ZENTORA_MUTATE_FILE");
  struct stat before;
  if (g_holdFd >= 0 ? fstat(g_holdFd, &before) != 0 : stat(file, &before) != 0) abort();
  int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))next("open");
  int fd = g_holdFd >= 0 ? g_holdFd : real_open(file, O_WRONLY | (has("truncate") ? O_TRUNC : 0));
  if (fd < 0) abort();
  if (has("tail")) {
    char block[16];
    memset(block, 'N', sizeof block);
    if (before.st_size < 116 || pwrite(fd, block, sizeof block, (off_t)before.st_size - 100) != (ssize_t)sizeof block) {
      abort();
    }
  } else {
    fill(fd, (long long)before.st_size, 'N');
  }
  if (fsync(fd) != 0 || (fd != g_holdFd && close(fd) != 0)) abort();
  if (has("keep-times")) {
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (utimensat(AT_FDCWD, file, times, 0) != 0) abort();
  }
  g_busy = 0;
}

static int mutating(void) { return !g_busy && (has("inplace") || has("truncate")); }

static int opened(const char* path, int flags, int fd) {
  if (fd >= 0 && !g_busy && (flags & O_ACCMODE) == O_RDONLY && is_source(path)) {
    g_sourceFd = fd;
    if (has("hold") && g_holdFd < 0) {
      int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))next("open");
      g_holdFd = real_open(path, O_WRONLY);
      if (g_holdFd < 0) abort();
    }
  }
  return fd;
}

/* ZENTORA is about to take the source's name away. */
static void name_going(const char* path) {
  if (!g_busy && has("at-unlink") && is_source(path)) mutate();
}

int unlink(const char* path) {
  name_going(path);
  int (*real)(const char*) = (int (*)(const char*))next("unlink");
  return real(path);
}

#define OPEN_BODY(name, ...)                                              \
  mode_t mode = 0;                                                        \
  if (flags & (O_CREAT | O_TMPFILE)) {                                    \
    va_list ap;                                                           \
    va_start(ap, flags);                                                  \
    mode = va_arg(ap, mode_t);                                            \
    va_end(ap);                                                           \
  }                                                                       \
  int (*real)() = (int (*)())next(#name);                                 \
  return opened(path, flags, real(__VA_ARGS__ path, flags, mode));

int open(const char* path, int flags, ...) { OPEN_BODY(open, ) }
int open64(const char* path, int flags, ...) { OPEN_BODY(open64, ) }
int openat(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat, dirfd, ) }
int openat64(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat64, dirfd, ) }

static void after_read(int fd, ssize_t got) {
  if (got > 0 && fd == g_sourceFd && mutating() && has("early")) mutate();
}

ssize_t read(int fd, void* buf, size_t n) {
  ssize_t (*real)(int, void*, size_t) = (ssize_t(*)(int, void*, size_t))next("read");
  ssize_t got = real(fd, buf, n);
  after_read(fd, got);
  return got;
}

ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t n, unsigned flags) {
  if (has("no-kernel-copy")) {
    errno = ENOSYS;
    return -1;
  }
  ssize_t (*real)(int, loff_t*, int, loff_t*, size_t, unsigned) =
      (ssize_t(*)(int, loff_t*, int, loff_t*, size_t, unsigned))next("copy_file_range");
  ssize_t got = real(in, inAt, out, outAt, n, flags);
  after_read(in, got);
  return got;
}

int fsync(int fd) {
  int (*real)(int) = (int (*)(int))next("fsync");
  if (g_sourceFd >= 0 && fd != g_sourceFd && mutating() && has("late")) mutate();
  return real(fd);
}

static int is_temp(const char* path) { return strstr(path, "/.zentora-paste-") != NULL; }

/* After a real rename onto to: another file of the same size saved over it. */
static void save_over(const char* to) {
  struct stat st;
  char other[4096];
  if (stat(to, &st) != 0 || snprintf(other, sizeof other, "%s.other", to) >= (int)sizeof other) abort();
  int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))next("open");
  int (*real_rename)(const char*, const char*) = (int (*)(const char*, const char*))next("rename");
  g_busy = 1;
  int fd = real_open(other, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) abort();
  fill(fd, (long long)st.st_size, 'O');
  if (close(fd) != 0 || real_rename(other, to) != 0) abort();
  g_busy = 0;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (is_temp(from) && has("rename-lies")) return 0;
  name_going(from);
  int (*real)(int, const char*, int, const char*, unsigned) =
      (int (*)(int, const char*, int, const char*, unsigned))next("renameat2");
  int rc = real(fromDir, from, toDir, to, flags);
  if (rc == 0 && is_temp(from) && has("rename-replaced")) save_over(to);
  return rc;
}

int rename(const char* from, const char* to) {
  if (!g_busy && is_temp(from) && has("rename-lies")) return 0;
  name_going(from);
  int (*real)(const char*, const char*) = (int (*)(const char*, const char*))next("rename");
  int rc = real(from, to);
  if (rc == 0 && !g_busy && is_temp(from) && has("rename-replaced")) save_over(to);
  return rc;
}

/* Times too coarse to tell a rewrite, and inode numbers given per name. */
static void coarse(struct stat* st, const char* path) {
  if (has("coarse-times")) {
    st->st_atim.tv_sec &= ~((1L << 30) - 1);
    st->st_mtim.tv_sec &= ~((1L << 30) - 1);
    st->st_ctim.tv_sec &= ~((1L << 30) - 1);
    st->st_atim.tv_nsec = st->st_mtim.tv_nsec = st->st_ctim.tv_nsec = 0;
  }
  if (path != NULL && has("link-numbering") && strstr(path, "/dir/") != NULL) {
    unsigned long h = 5381;
    for (const char* p = path; *p; ++p) h = h * 33 + (unsigned char)*p;
    st->st_ino ^= (h << 20) | 1;
  }
}

int fstat(int fd, struct stat* st) {
  int (*real)(int, struct stat*) = (int (*)(int, struct stat*))next("fstat");
  int rc = real(fd, st);
  if (rc == 0) coarse(st, NULL);
  return rc;
}
int fstat64(int fd, struct stat64* st) { return fstat(fd, (struct stat*)st); }
int lstat(const char* path, struct stat* st) {
  int (*real)(const char*, struct stat*) = (int (*)(const char*, struct stat*))next("lstat");
  int rc = real(path, st);
  if (rc == 0) coarse(st, path);
  return rc;
}
int lstat64(const char* path, struct stat64* st) { return lstat(path, (struct stat*)st); }
int stat(const char* path, struct stat* st) {
  int (*real)(const char*, struct stat*) = (int (*)(const char*, struct stat*))next("stat");
  int rc = real(path, st);
  if (rc == 0) coarse(st, path);
  return rc;
}
int stat64(const char* path, struct stat64* st) { return stat(path, (struct stat*)st); }

static int fcntl_body(const char* name, int fd, int cmd, long arg) {
  if (cmd == F_SETLEASE && arg != F_UNLCK && has("no-lease")) {
    errno = EINVAL;
    return -1;
  }
  int (*real)(int, int, ...) = (int (*)(int, int, ...))next(name);
  return real(fd, cmd, arg);
}
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  long arg = va_arg(ap, long);
  va_end(ap);
  return fcntl_body("fcntl", fd, cmd, arg);
}
int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  long arg = va_arg(ap, long);
  va_end(ap);
  return fcntl_body("fcntl64", fd, cmd, arg);
}
