#include "app/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/regular_file.h"
#include "app/write_beside.h"
#include "platform/platform.h"

namespace {

// The plain rewrite, for when no new file can be made (a full card, a folder
// under the new file's name): the three bytes go over the old ones, which
// needs no free block, and anything after them is cut.
bool WriteInPlace(const char* path, const unsigned char* bytes) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ok = ok && pwrite(fd, bytes, 3, 0) == 3;
  ok = ok && (st.st_size <= 3 || ftruncate(fd, 3) == 0);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok;
}

}  // namespace

void LoadSettings(int* language, int* mode, int* skin) {
  *language = 0;
  *mode = 0;
  *skin = 0;
  FILE* f = OpenRegularFile(kSettingsFile);
  if (f == NULL) return;
  int l = fgetc(f);
  int m = fgetc(f);
  int s = fgetc(f);
  fclose(f);
  // Compared as unsigned, so a short file's -1 counts as too large.
  *language = static_cast<unsigned>(l) > 1 ? 0 : l;
  *mode = static_cast<unsigned>(m) > 1 ? 0 : m;
  *skin = static_cast<unsigned>(s) > 49 ? 0 : s;
}

void SaveSettings(int language, int mode, int skin) {
  // What the file holds now (up to one byte more than a whole record).
  unsigned char held[4];
  size_t heldCount = 0;
  FILE* f = OpenRegularFile(kSettingsFile);
  if (f != NULL) {
    heldCount = fread(held, 1, sizeof held, f);
    fclose(f);
    // Keep the stored skin; a file too short for one gives what the third
    // read gave there: EOF.
    if (skin == SkinAny) skin = heldCount >= 3 ? held[2] : EOF;
  }
  unsigned char bytes[3] = {static_cast<unsigned char>(language), static_cast<unsigned char>(mode),
                            static_cast<unsigned char>(skin)};
  // Every start saves; a file that already holds these three bytes needs no
  // writing, flushing and syncing (on the card those are the dear part).
  if (heldCount == 3 && memcmp(held, bytes, 3) == 0) {
    plat::Trace("save\t%d\t%d\t%d", bytes[0], bytes[1], bytes[2]);
    return;
  }
  // A settings file that is a link stays one: the file it names is written.
  // A link to a file not yet there is written through, which creates it.
  char target[PATH_MAX];
  const char* path = kSettingsFile;
  struct stat st;
  if (lstat(kSettingsFile, &st) == 0 && S_ISLNK(st.st_mode)) {
    path = realpath(kSettingsFile, target) != NULL ? target : NULL;
  }
  // A file that cannot be examined is left as it is.
  const char* file = path != NULL ? path : kSettingsFile;
  struct stat old;
  bool exists = stat(file, &old) == 0;
  if (!exists && errno != ENOENT) return;
  // A link to a FIFO, a socket or a device is not followed: renaming the new
  // file over its target would replace that node (/dev/null, as root). The
  // settings then hold for this run only.
  if (exists && path != kSettingsFile && !S_ISREG(old.st_mode)) return;
  if (exists && S_ISREG(old.st_mode) && !MayRewrite(file, &old)) return;
  const struct stat* keep = exists && S_ISREG(old.st_mode) ? &old : NULL;
  bool saved = path != NULL && WriteBeside(path, bytes, 3, keep, path != kSettingsFile);
  if (!saved) saved = WriteInPlace(file, bytes);
  if (!saved) return;
  plat::Trace("save\t%d\t%d\t%d", bytes[0], bytes[1], bytes[2]);
  plat::Sync();
}
