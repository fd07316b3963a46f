// The program and skin name tests on any names: a tree made of the input's
// names (one a line; '/' makes folders, a leading '@' a link back to the
// folder's parent) is scanned for programs and for skins.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/context.h"
#include "fuzz_support.h"
#include "launcher/program_scan.h"
#include "display/skins.h"
#include "platform/platform.h"

namespace {

// Makes dir/name (host paths): folders for every '/', a file (or a link) last.
void MakeEntry(const char* dir, const char* name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  for (char* p = path + strlen(dir) + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(path, 0755);
    *p = '/';
  }
  char* base = strrchr(path, '/') + 1;
  if (*base == '\0') return;
  if (*base == '@' && base[1] != '\0') {
    memmove(base, base + 1, strlen(base));
    if (symlink("..", path) != 0) return;
    return;
  }
  fuzz::WriteFile(path, "x", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 1 || size > 4000) return 0;
  char sd[512], skin[512];
  snprintf(sd, sizeof sd, "%s/mnt/sd", fuzz::RootDir());
  snprintf(skin, sizeof skin, "%s/skin", fuzz::RunDir());
  fuzz::Clear(fuzz::RootDir());
  fuzz::Clear(fuzz::RunDir());
  char mnt[512];
  snprintf(mnt, sizeof mnt, "%s/mnt", fuzz::RootDir());
  mkdir(mnt, 0755);
  mkdir(sd, 0755);
  mkdir(skin, 0755);

  char* text = static_cast<char*>(malloc(size));
  memcpy(text, data + 1, size - 1);
  text[size - 1] = '\0';
  int lines = 0;
  for (char* line = strtok(text, "\n"); line != nullptr && lines < 64; line = strtok(nullptr, "\n"), ++lines) {
    if (strstr(line, "..") != nullptr || line[0] == '/') continue;
    MakeEntry(sd, line);
    if (strchr(line, '/') == nullptr) MakeEntry(skin, line);
  }
  free(text);

  char scan[kPathBuf] = "/mnt/sd";
  App.FileScanCount = 0;
  ScanPrograms(scan);
  if (App.FileScanCount < 0 || App.FileScanCount > kProgramMax) abort();
  for (int i = 0; i < App.FileScanCount; ++i) {
    const char* p = App.FileScanTable[i];
    size_t n = strnlen(p, kSlot);
    if (n > static_cast<size_t>(kSlotPathMax) || n < 12 || strncmp(p, "/mnt/sd/", 8) != 0) abort();
    if (strcmp(p + n - 4, ".gpe") != 0 && strcmp(p + n - 4, ".gpu") != 0) abort();
    struct stat st;
    if (plat::Stat(p, &st) != 0 || S_ISDIR(st.st_mode)) abort();
  }

  int index = data[0] < 60 ? data[0] : 99;
  int got = ChooseSkin(index);
  if (got < 0 || got > kSkinMax) abort();
  return 0;
}
