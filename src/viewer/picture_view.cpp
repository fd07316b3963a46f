#include "viewer/picture_view.h"

#include <string.h>
#include <strings.h>

bool IsPictureName(const char* path) {
  const char* dot = strrchr(path, '.');
  if (dot == NULL || strchr(dot, '/') != NULL) return false;
  static const char* const kExt[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
  for (unsigned i = 0; i < sizeof kExt / sizeof kExt[0]; ++i)
    if (strcasecmp(dot, kExt[i]) == 0) return true;
  return false;
}

// Not drawn yet: the picture view comes next.
void ViewPicture(const char*) {}
