// Program discovery: every .gpe and .gpu file below a directory, depth first
// in the order the directories hand out their entries.
#include "launcher/program_scan.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include "app/context.h"
#include "platform/platform.h"

namespace {

// Every level adds at least "/x" to a path of at most kPathBuf bytes, so the
// folders on one path never outnumber this.
const int kDepthMax = kPathBuf / 2 + 1;

struct FolderId {
  dev_t dev;
  ino_t ino;
};

// The folders on the path being scanned: a link back to one of them would
// otherwise recurse until the path buffer runs out, and with two such links
// the walk would grow exponentially before that.
struct Ancestors {
  FolderId ids[kDepthMax];
  int count;
};

bool IsProgramName(const char* name, size_t n) {
  if (n < 4) return false;
  const char* ext = name + n - 4;
  return memcmp(ext, ".gpe", 4) == 0 || memcmp(ext, ".gpu", 4) == 0;
}

bool ListFull() { return App.FileScanCount >= kProgramMax; }

void AddProgram(const char* path, size_t n) {
  // A path that does not fit a slot is skipped, never cut: a cut path would
  // name another file, or none.
  if (n > static_cast<size_t>(kSlotPathMax)) return;
  memcpy(App.FileScanTable[App.FileScanCount], path, n + 1);
  ++App.FileScanCount;
}

void Scan(char* path, Ancestors* up) {
  DIR* dir = plat::OpenDir(path);
  if (dir == NULL) return;
  struct stat self;
  if (fstat(dirfd(dir), &self) != 0 || up->count >= kDepthMax) {
    closedir(dir);
    return;
  }
  for (int i = 0; i < up->count; ++i) {
    if (up->ids[i].dev == self.st_dev && up->ids[i].ino == self.st_ino) {
      closedir(dir);
      return;
    }
  }
  up->ids[up->count].dev = self.st_dev;
  up->ids[up->count].ino = self.st_ino;
  ++up->count;

  const size_t len = strlen(path);
  while (!ListFull()) {
    dirent* e = readdir(dir);
    if (e == NULL) break;
    const char* name = e->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    const size_t n = strlen(name);
    if (len + 1 + n + 1 > static_cast<size_t>(kPathBuf)) continue;  // does not fit the buffer
    path[len] = '/';
    memcpy(path + len + 1, name, n + 1);

    // The kind from readdir saves a stat per entry where the file system
    // gives it; links and unknown kinds are followed with stat.
    bool isDir;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_REG) {
      isDir = false;
    } else {
      struct stat st;
      // An entry that cannot be examined (a dangling link) cannot be run either.
      if (plat::Stat(path, &st) != 0) continue;
      isDir = S_ISDIR(st.st_mode);
    }
    if (isDir) {
      Scan(path, up);
    } else if (IsProgramName(name, n)) {
      AddProgram(path, len + 1 + n);
    }
  }
  closedir(dir);
  --up->count;
}

}  // namespace

void ScanPrograms(char* path) {
  static Ancestors up;  // about 4 KB: kept off the stack of the deep recursion's caller
  up.count = 0;
  Scan(path, &up);
}
