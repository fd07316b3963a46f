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
// otherwise recurse until the path buffer runs out. Their ids are known
// only in a careful scan; the count is the depth in both.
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

// The entries of the folders open on the path, one buffer a level for the
// first levels (a program lies a few levels down): no allocation and no call
// per entry. Deeper folders are read through readdir.
const int kBufferedLevels = 8;
const int kEntryBufBytes = 4096;

// Without links, each folder is reached by one path only, and knowing the
// folders needs a stat of each, a good part of a folder's cost. So a scan
// first goes without; a link to a folder, or more folders than the table of
// searched ones holds (folders mounted into their own subfolders could fan
// out as links do), makes it start again with them known (careful).
struct ScanState {
  Ancestors up;
  SeenFolders seen;
  bool careful;
  bool again;   // start again, carefully
  int opened;   // folders opened while not careful
  unsigned long long entries[kBufferedLevels][kEntryBufBytes / sizeof(unsigned long long)];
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

// Careful: whether the open folder is one not searched before and not on
// the path to it, which is then recorded as both.
bool KnownAsNew(int fd, ScanState* state) {
  struct stat self;
  if (fstat(fd, &self) != 0) return false;
  FolderId id;
  id.dev = self.st_dev;
  id.ino = self.st_ino;
  Ancestors* up = &state->up;
  bool first = FirstVisit(&state->seen, id);
  for (int i = 0; first && i < up->count; ++i) {
    if (up->ids[i].dev == id.dev && up->ids[i].ino == id.ino) first = false;
  }
  if (first) up->ids[up->count] = id;
  return first;
}

// path holds len bytes, the folder to search.
void Scan(char* path, size_t len, ScanState* state) {
  Ancestors* up = &state->up;
  if (up->count >= kDepthMax || state->again) return;
  plat::FolderReader dir;
  const bool buffered = up->count < kBufferedLevels;
  if (!plat::OpenFolder(path, len, &dir, buffered ? state->entries[up->count] : NULL, buffered ? kEntryBufBytes : 0)) {
    return;
  }
  if (!state->careful && ++state->opened > kSeenMax) state->again = true;
  if (state->again || (state->careful && !KnownAsNew(plat::FolderFd(&dir), state))) {
    plat::CloseFolder(&dir);
    return;
  }
  ++up->count;

  // Bytes left in the buffer behind the folder's path and its '/': for a
  // name and its terminator.
  const size_t room = static_cast<size_t>(kPathBuf) - len - 1;
  while (!ListFull() && !state->again) {
    unsigned char type;
    size_t n;
    const char* name = plat::NextInFolder(&dir, &type, &n);
    if (name == NULL) break;
    // A name whose terminator does not fit the buffer is passed over, and a
    // plain file that is no program needs nothing more.
    if (n >= room || (type == DT_REG && !IsProgramName(name, n))) continue;
    memcpy(path + len + 1, name, n + 1);
    path[len] = '/';

    // The kind from readdir saves a stat per entry where the file system
    // gives it; links are followed with stat, unknown kinds looked at first.
    bool isDir;
    bool isLink = type == DT_LNK;
    FolderId target;  // of a link: what it leads to
    target.dev = 0;
    target.ino = 0;
    if (type == DT_DIR) {
      isDir = true;
    } else if (type == DT_REG) {
      isDir = false;
    } else {
      struct stat st;
      if (type == DT_UNKNOWN) {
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
    if (isDir && isLink && !state->careful) {
      state->again = true;
      break;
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
  plat::CloseFolder(&dir);
  --up->count;
}

}  // namespace

void ScanPrograms(char* path) {
  static ScanState state;  // about 170 KB: kept off the stack
  const size_t len = strlen(path);
  const int listed = App.FileScanCount;
  state.up.count = 0;
  state.careful = false;
  state.again = false;
  state.opened = 0;
  Scan(path, len, &state);
  if (!state.again) return;
  // What was found so far is found again, in the same order.
  App.FileScanCount = listed;
  path[len] = '\0';
  state.up.count = 0;
  state.careful = true;
  state.again = false;
  memset(state.seen.used, 0, sizeof state.seen.used);
  state.seen.count = 0;
  Scan(path, len, &state);
}
