// The clipboard, and the paste that copies or moves its source into the
// current folder. A paste never overwrites, never follows a link at the
// destination, and never leaves a file that looks complete but is not: the
// bytes go to a temporary name first and get their numbered name only after
// they are all on the card.
#include "filer/paste.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/context.h"
#include "display/messages.h"
#include "display/texts.h"
#include "display/restore.h"
#include "display/sjis.h"
#include "display/status_line.h"
#include "display/text.h"
#include "filer/operations_menu.h"
#include "platform/platform.h"

namespace {

// The extension field: the dot, at most 8 more bytes, the terminator.
const int kExtField = 10;
const int kBarCells = 30;
const Uint32 kResultDelay = 2500;
// Large blocks: the card and the page cache are both fastest this way.
const size_t kCopyBlock = 1 << 20;
char g_copyBlock[kCopyBlock] __attribute__((aligned(4096)));
const long long kKernelBlock = 64 << 20;

const char* const kArrowLine = texts::PasteArrowLine;

struct PasteNames {
  char dirPart[kPathBuf];  // the source's folder with its trailing '/'
  char stem[kPathBuf];
  char ext[kExtField];
  char dest[kPathBuf];
  char temp[kPathBuf];
};
PasteNames g_names;

int RowY(int anchor, int row) { return BlockRowY(anchor, row); }

// The extension starts at the last dot that is not the base name's first
// byte. One that does not fit the field stays part of the stem, so the
// counter then goes at the very end ("notes.longextension[0]").
void SplitSource(const char* path, PasteNames* n) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != NULL ? slash + 1 : path;
  size_t dirLen = static_cast<size_t>(base - path);
  memcpy(n->dirPart, path, dirLen);
  n->dirPart[dirLen] = '\0';
  const char* dot = strrchr(base, '.');
  if (dot == base || (dot != NULL && strlen(dot) >= static_cast<size_t>(kExtField))) dot = NULL;
  size_t stemLen = dot != NULL ? static_cast<size_t>(dot - base) : strlen(base);
  memcpy(n->stem, base, stemLen);
  n->stem[stemLen] = '\0';
  snprintf(n->ext, sizeof n->ext, "%s", dot != NULL ? dot : "");
}

// Anything at all under the name counts, a dangling link or an unreadable
// file as much as a folder.
bool NameTaken(const char* path) {
  struct stat st;
  return plat::Lstat(path, &st) == 0;
}

// The first free name of stem + ext, then stem[0] + ext, stem[1] + ext ...
// in the folder prefix. False when that name would be longer than a list
// slot keeps: the file could never be listed, so never reached again. Each
// candidate is at least as long as the one before, so the first one too
// long ends the search.
bool ChooseDestination(PasteNames* n, const char* prefix) {
  int len = snprintf(n->dest, sizeof n->dest, "%s%s%s", prefix, n->stem, n->ext);
  if (len < 0 || len > kSlotPathMax) return false;
  for (int counter = 0; NameTaken(n->dest); ++counter) {
    if (counter < 0) return false;
    len = snprintf(n->dest, sizeof n->dest, "%s%s[%d]%s", prefix, n->stem, counter, n->ext);
    if (len < 0 || len > kSlotPathMax) return false;
  }
  return true;
}

// A hidden name beside the destination, created exclusively so it can be
// neither an existing file nor a link planted there.
int CreateTemp(PasteNames* n) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int len = snprintf(n->temp, sizeof n->temp, "%s.zentora-paste-%d-%d.tmp", App.DirPrefix,
                       static_cast<int>(getpid()), attempt);
    if (len < 0 || len >= kPathBuf) return -1;
    // Read as well: its bytes may be compared with what its name shows.
    int fd = plat::Open(n->temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const char* p, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

bool AllZero(const char* p, size_t len) {
  return len > 0 && p[0] == 0 && memcmp(p, p + 1, len - 1) == 0;
}

void DrawSizeLine(int anchor, const char* sourceDisplay, long long size) {
  long long kb = size / 1000;
  if (size > 0 && kb == 0) kb = 1;
  char line[kPathBuf + 32];
  snprintf(line, sizeof line, "%s %lldKB", sourceDisplay, kb);
  DrawText(30, RowY(anchor, 1), line);
}


// The failure of a paste: the source and the clipboard are as they were.
// The rows naming source and destination stay, so the user sees what could
// not be copied or moved.
void ShowPasteFailure(int anchor, int message) {
  RestoreRow(RowY(anchor, 3));
  for (int row = 6; row <= 8; ++row) RestoreRow(RowY(anchor, row));
  DrawText(30, RowY(anchor, 3), Message(App.Language, message));
  plat::Flip(App.ScreenSurface);
  plat::Delay(kResultDelay);
  DrawStatusLine(App.Language, App.ModelFlags, App.PageIndex + 1, App.LastPage + 1, App.EntryCount - 1,
                 App.ModeLabels[App.ClipboardMode]);
}

// A failed copy changed nothing.
void ShowCantCopy(int anchor) { ShowPasteFailure(anchor, MsgCantCopy); }

// The progress bar of a byte-at-a-time copy: cell n (1-based) appears right
// after byte 1 + (n - 1) * (step + 1), step being size / 30, and never more
// than 30 cells.
struct Bar {
  long long step;
  long long nextAt;  // byte count after which the next cell appears
  int cells;
  int y;
};

// Draws the cell that the byte count has reached, if it reached one.
void ShowProgress(Bar* bar, long long done) {
  if (bar->cells < kBarCells && done == bar->nextAt) {
    ++bar->cells;
    DrawText(10 * bar->cells, bar->y, "*");
    plat::Flip(App.ScreenSurface);
    bar->nextAt += bar->step + 1;
  }
}

// Puts len bytes at the end of out: p, or zeros when p is null. Zero runs
// become holes. The pieces end exactly where the byte loop would draw a
// cell, so each cell appears after the same byte count.
bool Append(int out, const char* p, long long len, long long* done, Bar* bar, bool* endsInHole) {
  while (len > 0) {
    long long piece = len;
    if (bar->cells < kBarCells && bar->nextAt - *done <= piece) piece = bar->nextAt - *done;
    if (p == NULL || AllZero(p, static_cast<size_t>(piece))) {
      if (lseek(out, static_cast<off_t>(piece), SEEK_CUR) < 0) return false;
      *endsInHole = true;
    } else {
      if (!WriteAll(out, p, static_cast<size_t>(piece))) return false;
      *endsInHole = false;
    }
    if (p != NULL) p += piece;
    len -= piece;
    *done += piece;
    ShowProgress(bar, *done);
  }
  return true;
}

// Lets the kernel copy up to len bytes (to the next cell at most) from in's
// position to out's. Returns the count, 0 at the end of the source, -1 on
// an error; *unsupported tells where this way of copying does not exist.
long long KernelCopy(int in, int out, long long len, const Bar* bar, long long done, bool* unsupported) {
  *unsupported = false;
  if (bar->cells < kBarCells && bar->nextAt - done < len) len = bar->nextAt - done;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 27))
  for (;;) {
    ssize_t got = copy_file_range(in, NULL, out, NULL, static_cast<size_t>(len), 0);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    *unsupported =
        errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS || errno == EPERM;
    return -1;
  }
#else
  (void)in, (void)out;
  *unsupported = true;
  return -1;
#endif
}

// Where the next data of in starts at or after done, in *dataAt: the end
// of the file when only a hole is left. Where holes cannot be asked for
// (a C library or a kernel older than SEEK_DATA, Linux 3.1) *holesKnown
// becomes false and everything is read from then on.
bool FindData(int in, long long done, long long* dataAt, bool* holesKnown) {
  *dataAt = done;
#ifdef SEEK_DATA
  if (!*holesKnown) return true;
  off_t data = lseek(in, static_cast<off_t>(done), SEEK_DATA);
  if (data >= 0) {
    if (data > static_cast<off_t>(done)) *dataAt = static_cast<long long>(data);
    return true;
  }
  if (errno == ENXIO) {
    // Nothing but a hole up to the end of the file.
    struct stat st;
    if (fstat(in, &st) != 0) return false;
    *dataAt = static_cast<long long>(st.st_size);
    return true;
  }
#else
  (void)in;
#endif
  *holesKnown = false;
  return true;
}

// Gives out its full length when it ends in a hole. Where the file system
// will not make a file longer (FAT on Linux 2.4 answers EPERM; FAT keeps no
// holes anyway) the zeros are written.
bool GiveLength(int out, long long length) {
  if (ftruncate(out, static_cast<off_t>(length)) == 0) return true;
  struct stat st;
  if (fstat(out, &st) != 0 || static_cast<long long>(st.st_size) > length) return false;
  long long at = static_cast<long long>(st.st_size);
  if (lseek(out, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  memset(g_copyBlock, 0, kCopyBlock);
  while (at < length) {
    long long n = length - at;
    if (n > static_cast<long long>(kCopyBlock)) n = static_cast<long long>(kCopyBlock);
    if (!WriteAll(out, g_copyBlock, static_cast<size_t>(n))) return false;
    at += n;
  }
  return true;
}

// Copies everything from in to out in large blocks, inside the kernel
// where it can, else through a buffer; holes of the source are passed over
// without reading them. False on any read or write error.
bool CopyBytes(int in, int out, Bar* bar) {
  long long done = 0;
  bool endsInHole = false;
  bool kernel = true;
  bool holesKnown = true;
  for (;;) {
    long long holeEnd = done;
    if (!FindData(in, done, &holeEnd, &holesKnown)) return false;
    if (holeEnd > done) {
      if (!Append(out, NULL, holeEnd - done, &done, bar, &endsInHole)) return false;
    }
    if (lseek(in, static_cast<off_t>(done), SEEK_SET) < 0) return false;
    if (kernel) {
      bool unsupported = false;
      long long got = KernelCopy(in, out, kKernelBlock, bar, done, &unsupported);
      if (got < 0 && !unsupported) return false;
      // Not supported here, or an end that read() should confirm (some
      // file systems report 0 where they cannot copy): the buffer from now on.
      if (got <= 0) {
        kernel = false;
        continue;
      }
      done += got;
      endsInHole = false;
      ShowProgress(bar, done);
      continue;
    }
    ssize_t got = read(in, g_copyBlock, kCopyBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!Append(out, g_copyBlock, static_cast<long long>(got), &done, bar, &endsInHole)) return false;
  }
  // A hole at the end has no bytes to give the file its length.
  if (endsInHole && !GiveLength(out, done)) return false;
  return true;
}

// Opens the source for reading. Only a regular file is copied: a folder or a
// device put in its place since COPY is refused, a FIFO is never waited on.
int OpenSource(const char* path, long long* size) {
  int fd = plat::Open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *size = static_cast<long long>(st.st_size);
  return fd;
}

// What a file is: which file (device, inode) and, to tell that it was not
// written meanwhile, its size and its modification and change times. The
// change time cannot be set back by any program, so a rewrite of the same
// size whose modification time was put back (touch -r, a tool that keeps
// times) still shows.
struct FileIdentity {
  dev_t dev;
  ino_t ino;
  long long size;
  time_t mtime;
  long mtimeNsec;  // 0 where the C library keeps no nanoseconds
  time_t ctime;
  long ctimeNsec;
};
FileIdentity g_source;   // the source, as opened
FileIdentity g_written;  // the copy, as written and flushed
FileIdentity g_named;    // the copy as its final name shows it

void FillIdentity(const struct stat& st, FileIdentity* id) {
  id->dev = st.st_dev;
  id->ino = st.st_ino;
  id->size = static_cast<long long>(st.st_size);
  id->mtime = st.st_mtime;
  id->ctime = st.st_ctime;
#ifdef _STATBUF_ST_NSEC
  id->mtimeNsec = st.st_mtim.tv_nsec;
  id->ctimeNsec = st.st_ctim.tv_nsec;
#else
  id->mtimeNsec = 0;
  id->ctimeNsec = 0;
#endif
}

bool IdentityOf(int fd, FileIdentity* id) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  FillIdentity(st, id);
  return true;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size;
}

bool Unchanged(const FileIdentity& a, const FileIdentity& b) {
  return SameFile(a, b) && a.mtime == b.mtime && a.mtimeNsec == b.mtimeNsec && a.ctime == b.ctime &&
         a.ctimeNsec == b.ctimeNsec;
}

// Whether the name holds that very file (device, inode, size); with whole
// set, also unwritten since (both times).
bool NameHolds(const char* path, const FileIdentity& id, bool whole) {
  struct stat st;
  if (plat::Lstat(path, &st) != 0) return false;
  FileIdentity now;
  FillIdentity(st, &now);
  return whole ? Unchanged(now, id) : SameFile(now, id);
}

// The file read from, as it is now, against what it was when opened: any
// write to it meanwhile (even one that put its times back) means the copy
// may hold some old and some new bytes.
bool ReadFileUnchanged(int in, const FileIdentity& opened) {
  FileIdentity now;
  return IdentityOf(in, &now) && Unchanged(now, opened);
}

// A witness of change that does not depend on the clock's grain (FAT keeps
// times in 2 seconds, some mounts in whole seconds): a read lease on the
// source. Any open of it for writing, or a truncate, breaks the lease; the
// kernel then signals SIGIO, and the handler gives the lease up at once so
// the writer is not held (the kernel would hold it up to 45 s), and notes
// that the source changed.
volatile sig_atomic_t g_leaseBroken = 0;
volatile int g_leaseFd = -1;
struct sigaction g_oldSigio;

void OnLeaseBreak(int) {
  g_leaseBroken = 1;
#ifdef F_SETLEASE
  if (g_leaseFd >= 0) fcntl(g_leaseFd, F_SETLEASE, F_UNLCK);
#endif
}

enum LeaseTaken {
  kLeased,
  kNoLease,       // a file system or kernel without leases, a file of another owner
  kWriterHolds    // another program has the file open for writing
};

LeaseTaken TakeLease(int fd) {
  g_leaseBroken = 0;
#ifdef F_SETLEASE
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnLeaseBreak;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (sigaction(SIGIO, &sa, &g_oldSigio) != 0) return kNoLease;
  g_leaseFd = fd;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return kLeased;
  // A read lease is refused with EAGAIN exactly when the file is open for
  // writing: whatever that program writes may come after any check.
  bool writer = errno == EAGAIN;
  g_leaseFd = -1;
  sigaction(SIGIO, &g_oldSigio, NULL);
  return writer ? kWriterHolds : kNoLease;
#else
  (void)fd;
  return kNoLease;
#endif
}

// The lease still ours and never broken: nothing has opened the file for
// writing since it was taken. A break under way already reads as given up,
// before its signal is handled.
bool LeaseIntact(int fd) {
#ifdef F_GETLEASE
  return !g_leaseBroken && fcntl(fd, F_GETLEASE) == F_RDLCK;
#else
  (void)fd;
  return false;
#endif
}

// The lease is given up before the handler goes: no break can come after.
void DropLease(int fd) {
#ifdef F_SETLEASE
  fcntl(fd, F_SETLEASE, F_UNLCK);
  g_leaseFd = -1;
  sigaction(SIGIO, &g_oldSigio, NULL);
#else
  (void)fd;
#endif
}

// Whether two open files hold the same bytes from the start, read through
// the copy buffer's halves. A read error counts as a difference.
bool SameBytes(int a, int b, long long size) {
  const size_t half = kCopyBlock / 2;
  char* x = g_copyBlock;
  char* y = g_copyBlock + half;
  long long at = 0;
  while (at < size) {
    size_t want = size - at < static_cast<long long>(half) ? static_cast<size_t>(size - at) : half;
    ssize_t n = pread(a, x, want, at);
    if (n <= 0) return false;
    ssize_t m = pread(b, y, static_cast<size_t>(n), at);
    if (m != n || memcmp(x, y, static_cast<size_t>(n)) != 0) return false;
    at += n;
  }
  char extra;
  return pread(a, &extra, 1, size) == 0 && pread(b, &extra, 1, size) == 0;
}

// After the fsync: does the card hold as many bytes as the source had? A
// file system that drops bytes without an error (a FAT image cut at 4 GiB)
// shows it here, before the copy gets its name or the source goes.
bool WrittenSizeMatches(int out, long long sourceSize) {
  struct stat st;
  return fstat(out, &st) == 0 && static_cast<long long>(st.st_size) == sourceSize;
}

bool EnoughSpace(long long size) {
  struct statvfs vfs;
  // When the file system cannot tell, the checked writes still catch a full card.
  if (plat::Statvfs(App.DirPrefix, &vfs) != 0) return true;
  unsigned long long freeBytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return freeBytes >= static_cast<unsigned long long>(size);
}

// FAT (vfat and msdos alike) keeps a file of at most 4 GiB - 1 bytes: a
// larger one is refused before the first byte, as one too large for the
// free space is, instead of failing (or being killed by SIGXFSZ) at 4 GiB.
const long kFatMagic = 0x4d44;
const long long kFatLargestFile = 0xFFFFFFFFLL;

bool FitsFileSystem(long long size) {
  struct statfs fs;
  if (plat::Statfs(App.DirPrefix, &fs) != 0) return true;
  return static_cast<long>(fs.f_type) != kFatMagic || size <= kFatLargestFile;
}

// How a paste ended.
enum PasteEnd {
  kPasteDone,
  kPasteFailed,         // nothing changed: the copy, if any, is gone again
  kPasteSourceChanged,  // the source was written, replaced or removed meanwhile: copy gone
  kPasteNotNamed,       // the final name does not hold the copy: nothing more touched
  kPasteSourceKept      // a move whose source could not be deleted: both stay
};

// Removes the copy under its final name, but only while that name still
// holds the very file written: anything else there is not ours.
void RemoveCopy(const FileIdentity& named) {
  if (NameHolds(g_names.dest, named, false)) plat::Unlink(g_names.dest);
}

// Where the name does not show the inode written (file systems that number
// each path of a file apart, as FUSE does by default): the name holds the
// copy when the temporary name is gone and the name's file, on the same
// device, has exactly the bytes written. Its identity as the name shows it
// is kept in g_named, for removing it again.
bool NameHoldsBytes(const char* path, int out, long long size) {
  struct stat st;
  if (plat::Lstat(g_names.temp, &st) == 0 || errno != ENOENT) return false;
  int fd = plat::Open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == g_written.dev &&
              static_cast<long long>(st.st_size) == size && SameBytes(out, fd, size);
  close(fd);
  return same && plat::Lstat(path, &st) == 0 && (FillIdentity(st, &g_named), true);
}

// Everything after the screen shows what will happen, up to the copy under
// its final name. The copy's descriptor stays open until its name is
// checked, so the file system keeps the same inode for it (FAT numbers an
// inode anew each time it is read from the card).
PasteEnd CopyToDestination(int anchor, int in, long long size, bool move) {
  if (!EnoughSpace(size) || !FitsFileSystem(size)) return kPasteFailed;
  int out = CreateTemp(&g_names);
  if (out < 0) return kPasteFailed;

  for (int row = 6; row <= 8; ++row) RestoreRow(RowY(anchor, row));
  DrawText(0, RowY(anchor, 7), "[");
  DrawText(310, RowY(anchor, 7), "]");
  Bar bar = {size / kBarCells, 1, 0, RowY(anchor, 7)};
  bool ok = CopyBytes(in, out, &bar);
  FileIdentity& written = g_written;
  if (ok) {
    RestoreRow(RowY(anchor, 7));
    DrawText(10, RowY(anchor, 7), Message(App.Language, MsgPleaseWait));
    plat::Flip(App.ScreenSurface);
    // Its final permissions before it has its name: owner rwx, others read.
    // FAT cards cannot keep them, which is no reason to fail.
    (void)fchmod(out, 0744);
    ok = fsync(out) == 0;
    if (ok) ok = WrittenSizeMatches(out, size) && IdentityOf(out, &written);
  }
  if (!ok) {
    close(out);
    plat::Unlink(g_names.temp);
    return kPasteFailed;
  }
  // A source written while it was read leaves a copy of neither version;
  // a move's source saved over or removed is no longer what was copied.
  if (g_leaseBroken || !ReadFileUnchanged(in, g_source) || (move && !NameHolds(App.ClipboardPath, g_source, true))) {
    close(out);
    plat::Unlink(g_names.temp);
    return kPasteSourceChanged;
  }
  if (plat::RenameNoReplace(g_names.temp, g_names.dest) != 0) {
    close(out);
    plat::Unlink(g_names.temp);
    return kPasteFailed;
  }
  // A file system may say a rename was done that was not: the copy is then
  // not where the source's delete would rely on it.
  g_named = written;
  if (!NameHolds(g_names.dest, written, false) && !NameHoldsBytes(g_names.dest, out, size)) {
    close(out);
    return kPasteNotNamed;
  }
  if (close(out) != 0) {
    RemoveCopy(g_named);
    return kPasteFailed;
  }
  // Still unwritten now that the copy has its name: else it goes again.
  if (g_leaseBroken || !ReadFileUnchanged(in, g_source)) {
    RemoveCopy(g_named);
    return kPasteSourceChanged;
  }
  return kPasteDone;
}

// A hidden name beside the source (the same folder, so the same device) to
// take the source's name away before the last check. False when none is free.
bool PutAside(const char* path, char* aside) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int len = snprintf(aside, kPathBuf, "%s.zentora-move-%d-%d.tmp", g_names.dirPart, static_cast<int>(getpid()),
                       attempt);
    if (len < 0 || len >= kPathBuf) return false;
    if (plat::RenameNoReplace(path, aside) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The aside name holds the source: the same file, not written since by its
// modification time (the rename itself changed its change time).
bool AsideHolds(const char* aside) {
  struct stat st;
  if (plat::Lstat(aside, &st) != 0) return false;
  FileIdentity now;
  FillIdentity(st, &now);
  return SameFile(now, g_source) && now.mtime == g_source.mtime && now.mtimeNsec == g_source.mtimeNsec;
}

// The last step of a move, once the copy has its name. The source's name is
// taken away first, so no program can open it by that name any more; then it
// is checked once more and deleted only while it is the very file copied,
// unwritten since it was opened: its lease unbroken or, where it had none,
// its bytes the same as the copy's (its times alone cannot tell a rewrite
// within the same second on a coarse clock). A source that fails the check
// gets its name back, and the copy goes.
PasteEnd DeleteMovedSource(const char* path, int in, bool leased, long long size) {
  // The copy reaches the card before the only other copy goes.
  plat::Sync();
  if (g_leaseBroken || !NameHolds(path, g_source, true)) {
    RemoveCopy(g_named);
    return kPasteSourceChanged;
  }
  char aside[kPathBuf];
  if (!PutAside(path, aside)) return kPasteSourceKept;
  bool same = AsideHolds(aside);
  if (same && leased) {
    same = LeaseIntact(in);
  } else if (same) {
    int copy = plat::Open(g_names.dest, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    same = copy >= 0 && SameBytes(in, copy, size);
    if (copy >= 0) close(copy);
  }
  if (same && plat::Unlink(aside) == 0) return kPasteDone;
  // Back under its own name; should another file have taken that name
  // meanwhile, the source stays under the hidden one, whole.
  plat::RenameNoReplace(aside, path);
  if (!same) {
    RemoveCopy(g_named);
    return kPasteSourceChanged;
  }
  return kPasteSourceKept;
}

}  // namespace

bool ChoosePasteName(const char* prefix, const char* source, char* dest) {
  static PasteNames names;
  SplitSource(source, &names);
  bool ok = ChooseDestination(&names, prefix);
  memcpy(dest, names.dest, kPathBuf);
  return ok;
}

void SetClipboard(const char* path, int mode) {
  snprintf(App.ClipboardPath, sizeof App.ClipboardPath, "%s", path);
  App.ClipboardMode = mode;
}

void Paste(int anchor) {
  if (App.ClipboardMode != kClipCopy && App.ClipboardMode != kClipMove) return;
  const bool move = App.ClipboardMode == kClipMove;
  for (int row = 0; row <= 5; ++row) RestoreRow(RowY(anchor, row));
  SplitSource(App.ClipboardPath, &g_names);
  for (int row = 0; row <= 5; ++row) RestoreRow(RowY(anchor, row));

  if (move && strcmp(App.DirPrefix, g_names.dirPart) == 0) {
    DrawText(30, RowY(anchor, 3), Message(App.Language, MsgCantMove));
    plat::Flip(App.ScreenSurface);
    plat::Delay(kResultDelay);
    return;
  }
  if (!ChooseDestination(&g_names, App.DirPrefix)) {
    ShowPasteFailure(anchor, move ? MsgCantMove : MsgCantCopy);
    return;
  }

  long long size = 0;
  int in = OpenSource(App.ClipboardPath, &size);
  if (in >= 0 && !IdentityOf(in, &g_source)) {
    close(in);
    in = -1;
  }
  if (in < 0) {
    ShowCantCopy(anchor);
    return;
  }

  char display[kPathBuf];
  Utf8ToSjis(App.ClipboardPath, display);
  DrawSizeLine(anchor, display, size);
  Utf8ToSjis(g_names.dest, display);
  DrawText(30, RowY(anchor, 4), display);
  char arrow[kMessageBytes + 16];
  snprintf(arrow, sizeof arrow, kArrowLine, Message(App.Language, move ? MsgNowMoving : MsgNowCopying));
  DrawText(30, RowY(anchor, 3), arrow);
  RestoreRow(228);
  DrawPageLine(App.Language, App.PageIndex + 1, App.LastPage + 1, App.EntryCount - 1, App.ModeLabels[2]);
  plat::Flip(App.ScreenSurface);

  // The source stays open to the end, so its identity is the same file's
  // at every check (FAT would number it anew once it left the cache).
  // Held from before the first byte is read to after the source is gone.
  const LeaseTaken lease = TakeLease(in);
  const bool leased = lease == kLeased;
  // Open for writing elsewhere: a move could lose what that program writes
  // after the last check. Nothing is copied.
  if (move && lease == kWriterHolds) {
    close(in);
    ShowPasteFailure(anchor, MsgCantMove);
    return;
  }
  PasteEnd end = CopyToDestination(anchor, in, size, move);
  if (end == kPasteDone && move) end = DeleteMovedSource(App.ClipboardPath, in, leased, size);
  if (leased) DropLease(in);
  close(in);
  if (end == kPasteFailed) {
    ShowCantCopy(anchor);
    return;
  }
  plat::Sync();
  plat::Sync();
  if (end != kPasteDone) {
    // The source and the clipboard stay: the move (or copy) is not done.
    ShowPasteFailure(anchor, move ? MsgCantMove : MsgCantCopy);
    return;
  }
  if (move) App.ClipboardMode = kClipEmpty;
  plat::Delay(kResultDelay);
}
