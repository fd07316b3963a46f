// The scan of a generated folder: every entry that fits a slot is listed
// once, as a full path under the prefix, folders (and links to folders)
// first, no more than the tables hold, and nothing else.
//
// Input: byte 0 the length of the folder's name (0: the root "/"), byte 1
// how many plain folders to add, byte 2 how many plain files to add (both
// scaled to pass the tables' limits), then lines: a kind letter and a name
// (d folder, l link to a folder, x link to nothing, anything else a file).
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "app/context.h"
#include "filer/directory_scan.h"
#include "fuzz_support.h"

namespace {

bool Usable(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

void Make(const std::string& host, char kind) {
  switch (kind) {
    case 'd': mkdir(host.c_str(), 0755); break;
    case 'l': if (symlink(".", host.c_str()) != 0) return; break;
    case 'x': if (symlink("nowhere", host.c_str()) != 0) return; break;
    default: fuzz::WriteFile(host.c_str(), "x", 1); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 3 || size > 4000) return 0;
  fuzz::Clear(fuzz::RootDir());
  const size_t folderLen = data[0] % 130;
  const int dirs = data[1] % 80;
  const int files = data[2] < 200 ? data[2] % 40 : 500 + data[2] % 40;

  std::string current = "/";
  if (folderLen > 0) current += std::string(folderLen, 'f');
  const std::string prefix = folderLen > 0 ? current + "/" : "/";
  const std::string host = std::string(fuzz::RootDir()) + (folderLen > 0 ? current : "");
  if (folderLen > 0) mkdir(host.c_str(), 0755);

  std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  for (size_t start = 0, n = 0; start < text.size() && n < 64; ++n) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    start = nl + 1;
    if (line.size() < 2 || !Usable(line.substr(1))) continue;
    Make(host + "/" + line.substr(1), line[0]);
  }
  for (int i = 0; i < dirs; ++i) Make(host + "/d" + std::to_string(i), 'd');
  for (int i = 0; i < files; ++i) Make(host + "/f" + std::to_string(i), 'f');

  snprintf(App.CurrentPath, sizeof App.CurrentPath, "%s", current.c_str());
  BuildEntryTable();

  const int d = App.DirScanCount, f = App.FileScanCount;
  if (d < 0 || d > kDirScanMax || f < 0 || f > kFileScanMax || App.EntryCount != 1 + d + f) abort();
  if (prefix != App.DirPrefix) abort();
  // The parent entry: the root's is the root itself.
  if (strcmp(App.EntryTable[0], "/") != 0 || App.EntryKinds[0] != 0) abort();

  std::set<std::string> listed;
  for (int i = 1; i < App.EntryCount; ++i) {
    const char* p = App.EntryTable[i];
    size_t n = strnlen(p, kSlot);
    if (n > static_cast<size_t>(kSlotPathMax) || n <= prefix.size()) abort();
    if (strncmp(p, prefix.c_str(), prefix.size()) != 0) abort();
    std::string name(p + prefix.size());
    if (!Usable(name)) abort();
    if (!listed.insert(name).second) abort();
    if (App.EntryKinds[i] != (i <= d ? 0 : 1)) abort();
    struct stat st;
    bool isDir = stat((host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (isDir != (App.EntryKinds[i] == 0)) abort();
  }

  // Everything that fits is listed, unless its table was full.
  DIR* dir = opendir(folderLen > 0 ? host.c_str() : fuzz::RootDir());
  if (dir == nullptr) abort();
  for (struct dirent* e; (e = readdir(dir)) != nullptr;) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (prefix.size() + name.size() > static_cast<size_t>(kSlotPathMax)) {
      if (listed.count(name) != 0) abort();
      continue;
    }
    struct stat st;
    bool isDir = stat((host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    bool full = isDir ? d == kDirScanMax : f == kFileScanMax;
    if (listed.count(name) == 0 && !full) abort();
  }
  closedir(dir);
  return 0;
}
