#include "viewer/picture_folder.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "viewer/picture_view.h"

namespace {

bool IsFolder(const char* dir, const struct dirent* e) {
#ifdef DT_DIR
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
#endif
  char full[kPathBuf];
  if (snprintf(full, sizeof full, "%s/%s", dir, e->d_name) >= static_cast<int>(sizeof full)) return false;
  struct stat st;
  return plat::Stat(full, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void FindPictureNeighbours(const char* path, PictureNeighbours* out) {
  out->previous[0] = '\0';
  out->next[0] = '\0';
  out->index = 1;
  out->count = 1;
  char dir[kPathBuf];
  snprintf(dir, sizeof dir, "%s", path);
  char* slash = strrchr(dir, '/');
  const char* name = strrchr(path, '/') != NULL ? strrchr(path, '/') + 1 : path;
  if (slash == NULL) {
    strcpy(dir, ".");
  } else if (slash == dir) {
    dir[1] = '\0';  // the root: "/"
  } else {
    *slash = '\0';
  }
  // "/" + name would give "//name": the root's entries are joined without.
  const char* joint = strcmp(dir, "/") == 0 ? "" : "/";
  DIR* d = plat::OpenDir(dir);
  if (d == NULL) return;
  int before = 0, total = 0;
  bool seen = false;
  char previousName[kPathBuf] = "", nextName[kPathBuf] = "";
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' || !IsPictureName(n)) continue;
    int order = strcmp(n, name);
    if (order == 0) {
      seen = true;
      ++total;
      continue;
    }
    if (IsFolder(dir, e)) continue;
    char full[kPathBuf];
    if (snprintf(full, sizeof full, "%s%s%s", dir, joint, n) >= static_cast<int>(sizeof full)) continue;
    ++total;
    if (order < 0) {
      ++before;
      if (previousName[0] == '\0' || strcmp(n, previousName) > 0) {
        snprintf(previousName, sizeof previousName, "%s", n);
        snprintf(out->previous, sizeof out->previous, "%s", full);
      }
    } else if (nextName[0] == '\0' || strcmp(n, nextName) < 0) {
      snprintf(nextName, sizeof nextName, "%s", n);
      snprintf(out->next, sizeof out->next, "%s", full);
    }
  }
  closedir(d);
  out->index = before + 1;
  out->count = seen ? total : total + 1;
}
