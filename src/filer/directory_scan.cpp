// Reading the current directory into the entry table: the parent entry, then
// the subdirectories, then everything else, each in the order the file system
// returns them, all as full paths.
#include "filer/directory_scan.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include "app/context.h"
#include "platform/platform.h"

namespace {

// The kind of the entry whose full path is in path: true for a directory.
// The kernel usually says so in d_type for nothing; a symbolic link (which is
// followed, so a link to a directory lists as one) or a file system that
// leaves d_type unknown needs the stat. An entry whose status cannot be read,
// such as a dangling link, counts as a file.
bool IsDirectory(const char* path, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st;
  if (plat::Stat(path, &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

}  // namespace

void DirectoryScan(char* path) {
  size_t len = strlen(path);
  if (len + 2 > static_cast<size_t>(kPathBuf)) return;
  // A directory that cannot be opened adds nothing: the list keeps only what
  // the caller put there (the parent entry).
  DIR* dir = plat::OpenDir(path);
  if (dir == NULL) return;
  // The names go right after the directory's '/', which the root already ends with.
  size_t base = len == 1 ? 1 : len + 1;
  bool examined = false;
  struct dirent* ent;
  while ((ent = readdir(dir)) != NULL) {
    const char* name = ent->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    size_t nameLen = strlen(name);
    // Paths that do not fit a slot are never listed, so they are not even
    // examined (nor written past the work buffer).
    if (base + nameLen > static_cast<size_t>(kSlotPathMax)) continue;
    path[len] = '/';
    memcpy(path + base, name, nameLen + 1);
    examined = true;
    if (IsDirectory(path, ent->d_type)) {
      memcpy(App.DirScanTable[App.DirScanCount], path, base + nameLen + 1);
      if (App.DirScanCount < kDirScanMax) ++App.DirScanCount;
    } else {
      memcpy(App.FileScanTable[App.FileScanCount], path, base + nameLen + 1);
      if (App.FileScanCount < kFileScanMax) ++App.FileScanCount;
    }
  }
  closedir(dir);
  // Without an entry the buffer still holds the directory itself.
  if (!examined) path[len] = '\0';
}

void BuildEntryTable() {
  App.DirScanCount = 0;
  App.FileScanCount = 0;
  const char* cur = App.CurrentPath;
  size_t n = strlen(cur);
  if (n <= 1) {
    memcpy(App.DirPrefix, cur, n + 1);
  } else {
    memcpy(App.DirPrefix, cur, n);
    App.DirPrefix[n] = '/';
    App.DirPrefix[n + 1] = '\0';
  }

  // The parent: everything before the last '/' that is not the final byte;
  // the root when that is the first byte or there is none.
  long slash = -1;
  for (long i = static_cast<long>(n) - 2; i >= 0; --i) {
    if (cur[i] == '/') {
      slash = i;
      break;
    }
  }
  char* parent = App.EntryTable[0];
  if (slash <= 0) {
    parent[0] = '/';
    parent[1] = '\0';
  } else {
    // CurrentPath always comes from a slot or a storage root, but a parent
    // that does not fit a slot is cut rather than written past it.
    size_t keep = static_cast<size_t>(slash) < kSlotPathMax ? static_cast<size_t>(slash) : kSlotPathMax;
    memcpy(parent, cur, keep);
    parent[keep] = '\0';
  }
  App.EntryKinds[0] = 0;

  char work[kPathBuf];
  memcpy(work, cur, n + 1 <= sizeof work ? n + 1 : sizeof work);
  work[sizeof work - 1] = '\0';
  DirectoryScan(work);

  int e = 1;
  for (int i = 0; i < App.DirScanCount; ++i, ++e) {
    memcpy(App.EntryTable[e], App.DirScanTable[i], kSlot);
    App.EntryKinds[e] = 0;
  }
  for (int i = 0; i < App.FileScanCount; ++i, ++e) {
    memcpy(App.EntryTable[e], App.FileScanTable[i], kSlot);
    App.EntryKinds[e] = 1;
  }
  App.EntryCount = e;
}
