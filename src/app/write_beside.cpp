/*
 * A save's new bytes go to a sibling file that is renamed over the target; MayRewrite is the check
 * made beforehand.
 */
#include "app/write_beside.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

bool WriteBeside(const char* path, const unsigned char* bytes, int n, const struct stat* old, bool linked) {
  char temp[PATH_MAX + 8];
  int len = snprintf(temp, sizeof temp, "%s.new", path);
  // A path too long for the buffer is refused rather than cut, which would name another file.
  if (len < 0 || len >= static_cast<int>(sizeof temp)) return false;
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY;
  int fd = open(temp, flags, 0666);
  if (fd < 0 && errno == EEXIST && !linked) {
    struct stat st;
    // Only a regular file left under the new name is removed; a link or any other node keeps the
    // open failing.
    if (lstat(temp, &st) == 0 && S_ISREG(st.st_mode) && unlink(temp) == 0) fd = open(temp, flags, 0666);
  }
  if (fd < 0) return false;
  if (old != NULL) {
    // Only root may give a file away, and a FAT card keeps neither: a
    // failure here costs nothing but the attributes.
    int ignored = fchown(fd, old->st_uid, old->st_gid);
    ignored = fchmod(fd, old->st_mode & 0777);
    (void)ignored;
  }
  bool ok = true;
  for (int done = 0; ok && done < n;) {
    ssize_t w = write(fd, bytes + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin.
    ok = w > 0;
    if (ok) done += static_cast<int>(w);
  }
  // Synced before the rename, so path never names bytes that were not written.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp, path) == 0) return true;
  unlink(temp);
  return false;
}

bool MayRewrite(const char* path, const struct stat* st) {
  if ((st->st_mode & 0222) == 0) return false;
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}
