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
// otherwise recurse until the path buffer runs out.
struct Ancestors {
  FolderId ids[kDepthMax];
  int count;
};

// Every folder searched so far, whatever path led there: links that fan out
// (a folder holding two links to the next, and so on) would otherwise have
// the same folders searched once per path, 2^N times for N levels. An open
// hash table; kept below three quarters full.
const int kSeenSlots = 8192;
const int kSeenMax = kSeenSlots / 4 * 3;

struct SeenFolders {
  FolderId ids[kSeenSlots];
  bool used[kSeenSlots];
  int count;
};

unsigned SeenHash(const FolderId& id) {
  unsigned long long k = static_cast<unsigned long long>(id.ino) ^ (static_cast<unsigned long long>(id.dev) << 40);
  k *= 0x9E3779B97F4A7C15ULL;
  return static_cast<unsigned>(k >> 51);  // the top 13 bits: one of 8192 slots
}

bool Seen(const SeenFolders* seen, const FolderId& id) {
  unsigned i = SeenHash(id);
  while (seen->used[i]) {
    if (seen->ids[i].dev == id.dev && seen->ids[i].ino == id.ino) return true;
    i = (i + 1) & (kSeenSlots - 1);
  }
  return false;
}

// Records the folder; false when it was searched before. Once the table is
// full nothing more is recorded (see Scan).
bool FirstVisit(SeenFolders* seen, const FolderId& id) {
  if (Seen(seen, id)) return false;
  if (seen->count >= kSeenMax) return true;
  unsigned i = SeenHash(id);
  while (seen->used[i]) i = (i + 1) & (kSeenSlots - 1);
  seen->used[i] = true;
  seen->ids[i] = id;
  ++seen->count;
  return true;
}

struct ScanState {
  Ancestors up;
  SeenFolders seen;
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

// path holds len bytes, the folder to search.
void Scan(char* path, size_t len, ScanState* state) {
  Ancestors* up = &state->up;
  DIR* dir = plat::OpenDir(path);
  if (dir == NULL) return;
  struct stat self;
  if (fstat(dirfd(dir), &self) != 0 || up->count >= kDepthMax) {
    closedir(dir);
    return;
  }
  FolderId id;
  id.dev = self.st_dev;
  id.ino = self.st_ino;
  bool first = FirstVisit(&state->seen, id);
  for (int i = 0; first && i < up->count; ++i) {
    if (up->ids[i].dev == id.dev && up->ids[i].ino == id.ino) first = false;
  }
  if (!first) {
    closedir(dir);
    return;
  }
  up->ids[up->count] = id;
  ++up->count;

  // Bytes left in the buffer behind the folder's path and its '/': for a
  // name and its terminator.
  const size_t room = static_cast<size_t>(kPathBuf) - len - 1;
  while (!ListFull()) {
    dirent* e = readdir(dir);
    if (e == NULL) break;
    const char* name = e->d_name;
    // "." and "..", without two calls for every entry.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // The name is copied behind the path and measured in the same pass; one
    // whose terminator does not fit the buffer is passed over.
    char* to = path + len + 1;
    size_t n = 0;
    while (n < room && (to[n] = name[n]) != '\0') ++n;
    if (n == room) continue;
    path[len] = '/';

    // The kind from readdir saves a stat per entry where the file system
    // gives it; links are followed with stat, unknown kinds looked at first.
    bool isDir;
    bool isLink = e->d_type == DT_LNK;
    FolderId target;  // of a link: what it leads to
    target.dev = 0;
    target.ino = 0;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_REG) {
      isDir = false;
    } else {
      struct stat st;
      if (e->d_type == DT_UNKNOWN) {
        if (plat::Lstat(path, &st) != 0) continue;
        isLink = S_ISLNK(st.st_mode);
        if (isLink && plat::Stat(path, &st) != 0) continue;
      } else if (plat::Stat(path, &st) != 0) {
        continue;  // cannot be examined (a dangling link): cannot be run either
      }
      isDir = S_ISDIR(st.st_mode);
      target.dev = st.st_dev;
      target.ino = st.st_ino;
    }
    // With the table of searched folders full, a folder could be reached
    // through links once per path again: links to folders are then left
    // alone, and the real folders, each reached one way only, still searched.
    if (isDir && isLink && state->seen.count >= kSeenMax) continue;
    // A link to a folder searched before is passed over without opening it.
    if (isDir && isLink && Seen(&state->seen, target)) continue;
    if (isDir) {
      Scan(path, len + 1 + n, state);
    } else if (IsProgramName(name, n)) {
      AddProgram(path, len + 1 + n);
    }
  }
  closedir(dir);
  --up->count;
}

}  // namespace

void ScanPrograms(char* path) {
  static ScanState state;  // about 140 KB: kept off the stack
  state.up.count = 0;
  memset(state.seen.used, 0, sizeof state.seen.used);
  state.seen.count = 0;
  Scan(path, strlen(path), &state);
}
