// Reading a folder's entries. readdir costs an allocation of its buffer per
// folder and a call per entry; a program scan opens a folder for every
// program, so it reads the kernel's records itself into buffers it keeps.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/platform_state.h"

namespace plat {

namespace {

#ifdef SYS_getdents64
// One record as getdents64 writes it (struct linux_dirent64): the name is
// NUL-terminated within the record's length.
struct KernelDirent {
  unsigned long long ino;
  long long off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
} __attribute__((__may_alias__));

const int kNameOffset = static_cast<int>(offsetof(KernelDirent, name));

// Set once the kernel turns the call down: readdir from then on.
bool g_noGetdents = false;

// Fills the buffer from the start; the bytes read, 0 at the end, -1 on an error.
long ReadRecords(FolderReader* r) {
  long n;
  do {
    n = syscall(SYS_getdents64, r->fd, r->buf, r->bufBytes);
  } while (n < 0 && errno == EINTR);
  r->pos = 0;
  r->end = n > 0 ? static_cast<int>(n) : 0;
  return n;
}
#endif

}  // namespace

bool OpenFolder(const char* path, size_t len, FolderReader* r, unsigned long long* buf, int bufBytes) {
  char h[kHostPathMax];
  HostOf(path, len, h);
  r->fd = -1;
  r->dir = NULL;
  r->buf = buf;
  r->bufBytes = bufBytes;
  r->pos = 0;
  r->end = 0;
#ifdef SYS_getdents64
  if (buf != NULL && bufBytes >= kFolderBufMin && !g_noGetdents) {
    // O_DIRECTORY refuses anything but a folder before opening it: a FIFO
    // never waits for a writer. Closed again before anything is started.
    int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;
#ifdef O_LARGEFILE
    flags |= O_LARGEFILE;
#endif
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    r->fd = open(h, flags);
    if (r->fd < 0) return false;
    if (ReadRecords(r) >= 0 || errno != ENOSYS) return true;
    // A kernel without the call: readdir does it its own way.
    g_noGetdents = true;
    close(r->fd);
    r->fd = -1;
  }
#endif
  r->dir = opendir(h);
  return r->dir != NULL;
}

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

const char* NextInFolder(FolderReader* r, unsigned char* type, size_t* len) {
  if (r->dir != NULL) {
    const dirent* e;
    do {
      e = readdir(r->dir);
      if (e == NULL) return NULL;
    } while (IsDotOrDotDot(e->d_name));
    *type = e->d_type;
    *len = strlen(e->d_name);
    return e->d_name;
  }
#ifdef SYS_getdents64
  for (;;) {
    if (r->fd < 0) return NULL;
    if (r->pos >= r->end && ReadRecords(r) <= 0) return NULL;
    const KernelDirent* d = reinterpret_cast<const KernelDirent*>(reinterpret_cast<const char*>(r->buf) + r->pos);
    const int left = r->end - r->pos;
    const int reclen = left > kNameOffset ? d->reclen : 0;
    // The bytes of the name, its terminator and the padding to 8 bytes: the
    // terminator lies in the last 8, found without reading the whole name.
    // A record that does not fit what was read, or holds no terminator,
    // ends the folder, never a loop.
    const int room = reclen > kNameOffset && reclen <= left ? reclen - kNameOffset : 0;
    int n = room > 8 ? room - 8 : 0;
    while (n < room && d->name[n] != '\0') ++n;
    if (n >= room) {
      r->pos = r->end = 0;
      close(r->fd);
      r->fd = -1;
      return NULL;
    }
    r->pos += reclen;
    if (IsDotOrDotDot(d->name)) continue;
    *type = d->type;
    *len = static_cast<size_t>(n);
    return d->name;
  }
#else
  (void)type;
  (void)len;
  return NULL;
#endif
}

int FolderFd(const FolderReader* r) { return r->dir != NULL ? dirfd(r->dir) : r->fd; }

void CloseFolder(FolderReader* r) {
  if (r->dir != NULL) closedir(r->dir);
  if (r->fd >= 0) close(r->fd);
  r->dir = NULL;
  r->fd = -1;
}

}  // namespace plat
