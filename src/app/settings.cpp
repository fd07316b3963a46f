#include "app/settings.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"

void LoadSettings(int* language, int* mode, int* skin) {
  *language = 0;
  *mode = 0;
  *skin = 0;
  FILE* f = fopen(kSettingsFile, "rb");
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
  FILE* old = fopen(kSettingsFile, "rb");
  if (old != NULL) {
    heldCount = fread(held, 1, sizeof held, old);
    fclose(old);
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
  // Written beside the file and renamed over it, so a power cut while saving
  // leaves the old settings or the new ones, never an empty file.
  static const char* const kTemp = "zentora.sav.new";
  FILE* f = fopen(kTemp, "wb");
  if (f == NULL) return;
  bool ok = fwrite(bytes, 1, 3, f) == 3;
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(kTemp, kSettingsFile) != 0) {
    remove(kTemp);
    return;
  }
  plat::Trace("save\t%d\t%d\t%d", bytes[0], bytes[1], bytes[2]);
  plat::Sync();
}
