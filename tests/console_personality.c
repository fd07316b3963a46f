/* The console's storage, on this machine: loaded with LD_PRELOAD into
 * ZENTORA, it makes the storage calls answer as a Linux 2.4 kernel with
 * glibc 2.3 and a FAT32 (vfat) card do, so the end-to-end tests take the
 * same roads as the program on the handheld:
 *
 *   - renameat2 and copy_file_range do not exist (ENOSYS), through their
 *     wrappers and through syscall();
 *   - lseek knows no SEEK_DATA / SEEK_HOLE (EINVAL), nor offsets past the
 *     largest FAT file;
 *   - open ignores O_CLOEXEC (2.4 ignores flags it does not know), and
 *     F_DUPFD_CLOEXEC, dup3 and pipe2 do not exist;
 *   - link and symlink are refused (EPERM): FAT has neither;
 *   - ftruncate and truncate cannot make a file longer (EPERM);
 *   - a file cannot reach 4 GiB: a write past 4 GiB - 1 bytes is cut
 *     short, a write at that limit raises SIGXFSZ and fails with EFBIG;
 *   - readdir gives DT_UNKNOWN for every entry;
 *   - statfs says MSDOS_SUPER_MAGIC, statfs and statvfs a 260-byte name limit;
 *   - a new name is checked as vfat does: "*:<>?\| and control bytes, a
 *     trailing space and the DOS device names (con, aux, com1, ...) are
 *     refused (EINVAL), trailing dots are dropped;
 *   - names that differ only in case (or in trailing dots) are the same
 *     name: looking one up finds the other, creating one where the other
 *     exists finds it taken.
 *
 * Everything is on the paths and descriptors the process uses; the folders
 * themselves stay ordinary folders of this machine, so the tests can check
 * the tree afterwards as it really is. Only the last component of a path
 * is matched without case (the program builds every other component from
 * names it listed).
 */
/* The calls are defined here under their own names: no 64-bit renaming. */
#undef _FILE_OFFSET_BITS
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <ctype.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define FAT_MAGIC 0x4d44
#define FAT_NAME_MAX 260
/* The largest file FAT32 can hold. */
#define FAT_MAX_FILE 0xFFFFFFFFLL

/* The next definition of a call: the C library's, or a sanitizer's. */
static void* load(void** slot, const char* name) {
  if (*slot == NULL) *slot = dlsym(RTLD_NEXT, name);
  return *slot;
}
#define REAL(name) static void* real_##name
#define LOAD(name) ((__typeof__(name)*)load(&real_##name, #name))

REAL(open);
REAL(open64);
REAL(openat);
REAL(openat64);
REAL(fopen);
REAL(fopen64);
REAL(stat);
REAL(stat64);
REAL(lstat);
REAL(lstat64);
REAL(mkdir);
REAL(rmdir);
REAL(unlink);
REAL(remove);
REAL(rename);
REAL(chdir);
REAL(chmod);
REAL(opendir);
REAL(readdir);
REAL(readdir64);
REAL(closedir);
REAL(lseek64);
REAL(ftruncate);
REAL(ftruncate64);
REAL(truncate);
REAL(truncate64);
REAL(write);
REAL(pwrite);
REAL(pwrite64);
REAL(writev);
REAL(fstat64);
REAL(statfs);
REAL(statfs64);
REAL(fstatfs);
REAL(fstatfs64);
REAL(statvfs);
REAL(statvfs64);
REAL(fstatvfs);
REAL(fstatvfs64);
REAL(fcntl);
REAL(fcntl64);
REAL(syscall);

static int fail(int err) {
  errno = err;
  return -1;
}

/* ---- names -------------------------------------------------------------- */

static size_t strip_dots(const char* name, size_t len) {
  while (len > 0 && name[len - 1] == '.') --len;
  return len;
}

/* Whether vfat takes name (one component) for a new entry. */
static int vfat_name_ok(const char* name) {
  static const char* const reserved3[] = {"con", "prn", "nul", "aux", NULL};
  size_t len = strlen(name);
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return 1;
  if (len == 0 || len >= 256) return 0;
  if (name[len - 1] == ' ') return 0;
  if (strip_dots(name, len) == 0) return 0;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = (unsigned char)name[i];
    if (c < 0x20 || strchr("\"*/:<>?\\|", c) != NULL) return 0;
  }
  /* The DOS devices, alone or with an extension. */
  size_t base = strcspn(name, ".");
  if (base == 3) {
    for (int i = 0; reserved3[i] != NULL; ++i) {
      if (strncasecmp(name, reserved3[i], 3) == 0) return 0;
    }
  } else if (base == 4 && (strncasecmp(name, "com", 3) == 0 || strncasecmp(name, "lpt", 3) == 0) &&
             name[3] >= '1' && name[3] <= '9') {
    return 0;
  }
  return 1;
}

static int same_fat_name(const char* a, const char* b) {
  size_t la = strip_dots(a, strlen(a)), lb = strip_dots(b, strlen(b));
  return la == lb && la > 0 && strncasecmp(a, b, la) == 0;
}

static int exists(const char* path) {
  struct stat st;
  return LOAD(lstat)(path, &st) == 0;
}

enum { LOOKUP, CREATE };

/* The host path that the FAT card would take path for, in buf (PATH_MAX).
 * NULL with errno set when vfat refuses a new name. */
static const char* fat_path(const char* path, char* buf, int how) {
  if (path == NULL) return path;
  const char* slash = strrchr(path, '/');
  const char* name = slash != NULL ? slash + 1 : path;
  size_t dirLen = (size_t)(name - path);
  size_t len = strlen(name);
  if (len == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return path;
  if (how == CREATE && !vfat_name_ok(name)) {
    errno = EINVAL;
    return NULL;
  }
  if (dirLen + len >= PATH_MAX) return path;
  if (exists(path)) return path;
  int saved = errno;
  /* The same name without its trailing dots. */
  memcpy(buf, path, dirLen + len);
  buf[dirLen + strip_dots(name, len)] = '\0';
  if (strip_dots(name, len) > 0 && exists(buf)) return buf;
  /* Any case of it. */
  char dir[PATH_MAX];
  if (dirLen == 0) {
    strcpy(dir, ".");
  } else {
    memcpy(dir, path, dirLen);
    dir[dirLen] = '\0';
  }
  DIR* d = LOAD(opendir)(dir);
  if (d != NULL) {
    struct dirent64* e;
    while ((e = LOAD(readdir64)(d)) != NULL) {
      if (same_fat_name(e->d_name, name) && dirLen + strlen(e->d_name) < PATH_MAX) {
        memcpy(buf, path, dirLen);
        strcpy(buf + dirLen, e->d_name);
        LOAD(closedir)(d);
        errno = saved;
        return buf;
      }
    }
    LOAD(closedir)(d);
  }
  errno = saved;
  if (how == CREATE && strip_dots(name, len) > 0) return buf; /* created without its dots */
  return path;
}

/* ---- opening ------------------------------------------------------------ */

static int open_flags(int flags) { return flags & ~O_CLOEXEC; }

#define OPEN_BODY(fn, fold, ...)                                            \
  mode_t mode = 0;                                                          \
  if (flags & (O_CREAT | O_TMPFILE)) {                                      \
    va_list ap;                                                             \
    va_start(ap, flags);                                                    \
    mode = (mode_t)va_arg(ap, int);                                         \
    va_end(ap);                                                             \
  }                                                                         \
  char buf[PATH_MAX];                                                       \
  const char* p = (fold) ? fat_path(path, buf, (flags & O_CREAT) ? CREATE : LOOKUP) : path; \
  if (p == NULL) return -1;                                                 \
  return LOAD(fn)(__VA_ARGS__ p, open_flags(flags), mode);

/* Names relative to another folder than the working one are left alone. */
#define FOLDS(dirfd) (dirfd == AT_FDCWD || path[0] == '/')

int open(const char* path, int flags, ...) { OPEN_BODY(open, 1, ) }
int open64(const char* path, int flags, ...) { OPEN_BODY(open64, 1, ) }
int openat(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat, FOLDS(dirfd), dirfd, ) }
int openat64(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat64, FOLDS(dirfd), dirfd, ) }

static int creates(const char* mode) { return mode != NULL && (mode[0] == 'w' || mode[0] == 'a'); }

FILE* fopen(const char* path, const char* mode) {
  char buf[PATH_MAX];
  const char* p = fat_path(path, buf, creates(mode) ? CREATE : LOOKUP);
  return p == NULL ? NULL : LOAD(fopen)(p, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  char buf[PATH_MAX];
  const char* p = fat_path(path, buf, creates(mode) ? CREATE : LOOKUP);
  return p == NULL ? NULL : LOAD(fopen64)(p, mode);
}

/* ---- names in folders ----------------------------------------------------- */

#define LOOKUP_CALL(fn, path, ...)                 \
  char buf[PATH_MAX];                              \
  return LOAD(fn)(fat_path(path, buf, LOOKUP), ##__VA_ARGS__);

int stat(const char* path, struct stat* st) { LOOKUP_CALL(stat, path, st) }
int stat64(const char* path, struct stat64* st) { LOOKUP_CALL(stat64, path, st) }
int lstat(const char* path, struct stat* st) { LOOKUP_CALL(lstat, path, st) }
int lstat64(const char* path, struct stat64* st) { LOOKUP_CALL(lstat64, path, st) }
int rmdir(const char* path) { LOOKUP_CALL(rmdir, path) }
int unlink(const char* path) { LOOKUP_CALL(unlink, path) }
int remove(const char* path) { LOOKUP_CALL(remove, path) }
int chdir(const char* path) { LOOKUP_CALL(chdir, path) }
int chmod(const char* path, mode_t mode) { LOOKUP_CALL(chmod, path, mode) }
DIR* opendir(const char* path) { LOOKUP_CALL(opendir, path) }

int mkdir(const char* path, mode_t mode) {
  char buf[PATH_MAX];
  const char* p = fat_path(path, buf, CREATE);
  if (p == NULL) return -1;
  return LOAD(mkdir)(p, mode);
}

int rename(const char* from, const char* to) {
  char a[PATH_MAX], b[PATH_MAX];
  const char* f = fat_path(from, a, LOOKUP);
  const char* t = fat_path(to, b, CREATE);
  if (t == NULL) return -1;
  /* A new case of the same name: vfat renames the entry in place. */
  if (strcmp(f, t) == 0 && strcmp(from, to) != 0) {
    const char* name = strrchr(to, '/');
    name = name != NULL ? name + 1 : to;
    if (strip_dots(name, strlen(name)) == strlen(name)) t = to;
  }
  return LOAD(rename)(f, t);
}

int renameat2(int olddirfd, const char* from, int newdirfd, const char* to, unsigned int flags) {
  (void)olddirfd, (void)from, (void)newdirfd, (void)to, (void)flags;
  return fail(ENOSYS);
}

int link(const char* from, const char* to) {
  (void)from, (void)to;
  return fail(EPERM);
}
int linkat(int olddirfd, const char* from, int newdirfd, const char* to, int flags) {
  (void)olddirfd, (void)from, (void)newdirfd, (void)to, (void)flags;
  return fail(EPERM);
}
int symlink(const char* target, const char* path) {
  (void)target, (void)path;
  return fail(EPERM);
}
int symlinkat(const char* target, int dirfd, const char* path) {
  (void)target, (void)dirfd, (void)path;
  return fail(EPERM);
}

/* ---- listings ------------------------------------------------------------- */

struct dirent* readdir(DIR* d) {
  struct dirent* e = LOAD(readdir)(d);
  if (e != NULL) e->d_type = DT_UNKNOWN;
  return e;
}
struct dirent64* readdir64(DIR* d) {
  struct dirent64* e = LOAD(readdir64)(d);
  if (e != NULL) e->d_type = DT_UNKNOWN;
  return e;
}

/* ---- file systems --------------------------------------------------------- */

int statfs(const char* path, struct statfs* s) {
  int rc = LOAD(statfs)(path, s);
  if (rc == 0) s->f_type = FAT_MAGIC, s->f_namelen = FAT_NAME_MAX;
  return rc;
}
int statfs64(const char* path, struct statfs64* s) {
  int rc = LOAD(statfs64)(path, s);
  if (rc == 0) s->f_type = FAT_MAGIC, s->f_namelen = FAT_NAME_MAX;
  return rc;
}
int fstatfs(int fd, struct statfs* s) {
  int rc = LOAD(fstatfs)(fd, s);
  if (rc == 0) s->f_type = FAT_MAGIC, s->f_namelen = FAT_NAME_MAX;
  return rc;
}
int fstatfs64(int fd, struct statfs64* s) {
  int rc = LOAD(fstatfs64)(fd, s);
  if (rc == 0) s->f_type = FAT_MAGIC, s->f_namelen = FAT_NAME_MAX;
  return rc;
}
int statvfs(const char* path, struct statvfs* s) {
  int rc = LOAD(statvfs)(path, s);
  if (rc == 0) s->f_namemax = FAT_NAME_MAX;
  return rc;
}
int statvfs64(const char* path, struct statvfs64* s) {
  int rc = LOAD(statvfs64)(path, s);
  if (rc == 0) s->f_namemax = FAT_NAME_MAX;
  return rc;
}
int fstatvfs(int fd, struct statvfs* s) {
  int rc = LOAD(fstatvfs)(fd, s);
  if (rc == 0) s->f_namemax = FAT_NAME_MAX;
  return rc;
}
int fstatvfs64(int fd, struct statvfs64* s) {
  int rc = LOAD(fstatvfs64)(fd, s);
  if (rc == 0) s->f_namemax = FAT_NAME_MAX;
  return rc;
}

/* ---- sizes and offsets ---------------------------------------------------- */

/* Sizes and offsets are 64-bit here whatever off_t is: on a 32-bit machine
 * off_t is 32 bits, where FAT's largest file would read as -1 and a 64-bit
 * offset would be cut. The 32-bit calls take what fits their off_t. */
static int regular(int fd, struct stat64* st) { return LOAD(fstat64)(fd, st) == 0 && S_ISREG(st->st_mode); }

static off64_t fat_seek(int fd, off64_t off, int whence) {
  if (whence == SEEK_DATA || whence == SEEK_HOLE) return fail(EINVAL);
  off64_t before = LOAD(lseek64)(fd, 0, SEEK_CUR);
  off64_t r = LOAD(lseek64)(fd, off, whence);
  struct stat64 st;
  if (r > FAT_MAX_FILE && regular(fd, &st)) {
    LOAD(lseek64)(fd, before, SEEK_SET);
    return fail(EINVAL);
  }
  return r;
}
off64_t lseek64(int fd, off64_t off, int whence) { return fat_seek(fd, off, whence); }
off_t lseek(int fd, off_t off, int whence) {
  off64_t before = LOAD(lseek64)(fd, 0, SEEK_CUR);
  off64_t r = fat_seek(fd, off, whence);
  if (r >= 0 && (off64_t)(off_t)r != r) {
    /* Past what a 32-bit off_t holds, as the kernel answers such a call. */
    LOAD(lseek64)(fd, before, SEEK_SET);
    return fail(EOVERFLOW);
  }
  return (off_t)r;
}

static int extends(int fd, off64_t len) {
  struct stat64 st;
  return regular(fd, &st) && len > st.st_size;
}
int ftruncate(int fd, off_t len) { return extends(fd, len) ? fail(EPERM) : LOAD(ftruncate)(fd, len); }
int ftruncate64(int fd, off64_t len) { return extends(fd, len) ? fail(EPERM) : LOAD(ftruncate64)(fd, len); }
static int path_extends(const char* path, off64_t len) {
  struct stat64 st;
  return stat64(path, &st) == 0 && len > st.st_size;
}
int truncate(const char* path, off_t len) {
  if (path_extends(path, len)) return fail(EPERM);
  char buf[PATH_MAX];
  return LOAD(truncate)(fat_path(path, buf, LOOKUP), len);
}
int truncate64(const char* path, off64_t len) {
  if (path_extends(path, len)) return fail(EPERM);
  char buf[PATH_MAX];
  return LOAD(truncate64)(fat_path(path, buf, LOOKUP), len);
}

/* How many of count bytes at pos fit a FAT file; -1 (after SIGXFSZ, as the
 * kernel sends it) when none does. */
static ssize_t fat_room(long long pos, size_t count) {
  if (count == 0) return 0;
  if (pos >= FAT_MAX_FILE) {
    raise(SIGXFSZ);
    errno = EFBIG;
    return -1;
  }
  if (pos + (long long)count > FAT_MAX_FILE) return (ssize_t)(FAT_MAX_FILE - pos);
  return (ssize_t)count;
}

static ssize_t room_at_end(int fd, size_t count) {
  struct stat64 st;
  if (!regular(fd, &st)) return (ssize_t)count;
  int fl = LOAD(fcntl)(fd, F_GETFL);
  long long pos = (fl >= 0 && (fl & O_APPEND)) ? (long long)st.st_size : (long long)LOAD(lseek64)(fd, 0, SEEK_CUR);
  return fat_room(pos, count);
}

ssize_t write(int fd, const void* p, size_t count) {
  ssize_t n = room_at_end(fd, count);
  return n < 0 ? -1 : LOAD(write)(fd, p, (size_t)n);
}
ssize_t pwrite(int fd, const void* p, size_t count, off_t pos) {
  struct stat64 st;
  ssize_t n = regular(fd, &st) ? fat_room(pos, count) : (ssize_t)count;
  return n < 0 ? -1 : LOAD(pwrite)(fd, p, (size_t)n, pos);
}
ssize_t pwrite64(int fd, const void* p, size_t count, off64_t pos) {
  struct stat64 st;
  ssize_t n = regular(fd, &st) ? fat_room(pos, count) : (ssize_t)count;
  return n < 0 ? -1 : LOAD(pwrite64)(fd, p, (size_t)n, pos);
}
ssize_t writev(int fd, const struct iovec* iov, int n) {
  size_t total = 0;
  for (int i = 0; i < n; ++i) total += iov[i].iov_len;
  ssize_t room = room_at_end(fd, total);
  if (room < 0) return -1;
  if ((size_t)room < total) {
    /* Cut short at the limit: the first piece that reaches it is the last written. */
    struct iovec cut[64];
    int k = 0;
    size_t left = (size_t)room;
    for (int i = 0; i < n && k < 64 && left > 0; ++i, ++k) {
      cut[k] = iov[i];
      if (cut[k].iov_len > left) cut[k].iov_len = left;
      left -= cut[k].iov_len;
    }
    return LOAD(writev)(fd, cut, k);
  }
  return LOAD(writev)(fd, iov, n);
}

/* ---- calls the old kernel lacks --------------------------------------------- */

ssize_t copy_file_range(int in, off64_t* inPos, int out, off64_t* outPos, size_t len, unsigned int flags) {
  (void)in, (void)inPos, (void)out, (void)outPos, (void)len, (void)flags;
  return fail(ENOSYS);
}

int dup3(int from, int to, int flags) {
  (void)from, (void)to, (void)flags;
  return fail(ENOSYS);
}
int pipe2(int fds[2], int flags) {
  (void)fds, (void)flags;
  return fail(ENOSYS);
}

#define FCNTL_BODY(fn)                              \
  va_list ap;                                       \
  va_start(ap, cmd);                                \
  void* arg = va_arg(ap, void*);                    \
  va_end(ap);                                       \
  if (cmd == F_DUPFD_CLOEXEC) return fail(EINVAL);  \
  return LOAD(fn)(fd, cmd, arg);

int fcntl(int fd, int cmd, ...) { FCNTL_BODY(fcntl) }
int fcntl64(int fd, int cmd, ...) { FCNTL_BODY(fcntl64) }

long syscall(long number, ...) {
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
  va_end(ap);
  switch (number) {
#ifdef SYS_renameat2
    case SYS_renameat2:
#endif
#ifdef SYS_copy_file_range
    case SYS_copy_file_range:
#endif
#ifdef SYS_statx
    case SYS_statx:
#endif
#ifdef SYS_dup3
    case SYS_dup3:
#endif
#ifdef SYS_pipe2
    case SYS_pipe2:
#endif
      return fail(ENOSYS);
    default:
      return LOAD(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  }
}
