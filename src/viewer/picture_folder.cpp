/*
 * Classifies names by extension. For a console path, it finds the files of the same kind beside it
 * in one pass over its folder. FindNeighbours splits the path into folder and name, and reads
 * entries through plat::OpenDir. It skips dot names, other kinds and folders, and joins each match
 * into a full path. The folder is read afresh on each call.
 */
#include "viewer/picture_folder.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "platform/platform.h"

namespace {

bool IsFolder(const char* dir, const struct dirent* e) {
#ifdef DT_DIR
  if (e->d_type == DT_DIR) return true;
  // DT_DIR alone proves a folder; only a link or an unknown type needs a stat, which follows the
  // link.
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
#endif
  char full[kPathBuf];
  if (snprintf(full, sizeof full, "%s/%s", dir, e->d_name) >= static_cast<int>(sizeof full)) return false;
  struct stat st;
  return plat::Stat(full, &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasExtension(const char* path, const char* const* ext, int count) {
  const char* dot = strrchr(path, '.');
  // A dot inside a folder name, as in "a.b/c", is no extension.
  if (dot == NULL || strchr(dot, '/') != NULL) return false;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(dot, ext[i]) == 0) return true;
  return false;
}

bool OfKind(const char* name, int kind) { return kind == kBrowseTexts ? IsTextName(name) : IsPictureName(name); }

}  // namespace

bool IsPictureName(const char* path) {
  static const char* const kExt[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
  return HasExtension(path, kExt, sizeof kExt / sizeof kExt[0]);
}

bool IsTextName(const char* path) {
  static const char* const kExt[] = {".txt", ".log", ".ini", ".cfg", ".md"};
  return HasExtension(path, kExt, sizeof kExt / sizeof kExt[0]);
}

void FindNeighbours(const char* path, int kind, PictureNeighbours* out) {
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
  // One pass in the folder's own order: the last match before the file is
  // its previous, the first after it its next.
  int before = 0, total = 0;
  bool seen = false;
  while (struct dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // Only the first entry equal to the name is the file itself; it is counted in neither before
    // nor total.
    if (!seen && strcmp(n, name) == 0) {
      seen = true;
      continue;
    }
    if (n[0] == '.' || !OfKind(n, kind)) continue;
    if (IsFolder(dir, e)) continue;
    char full[kPathBuf];
    if (snprintf(full, sizeof full, "%s%s%s", dir, joint, n) >= static_cast<int>(sizeof full)) continue;
    ++total;
    if (!seen) {
      ++before;
      // Overwritten at each match, so the last match before the file remains.
      memcpy(out->previous, full, sizeof full);
    } else if (out->next[0] == '\0') {
      memcpy(out->next, full, sizeof full);
    }
  }
  closedir(d);
  // With a.jpg, b.jpg, the file, c.jpg: before is 2 and total 3, so index 3 of count 4; a file not
  // found takes index total + 1.
  out->index = seen ? before + 1 : total + 1;
  out->count = total + 1;
}

void FindPictureNeighbours(const char* path, PictureNeighbours* out) { FindNeighbours(path, kBrowsePictures, out); }
