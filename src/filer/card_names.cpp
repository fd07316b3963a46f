// The card is FAT wherever the filer writes on the console (SD card and
// internal memory), and a name made elsewhere would later not copy there:
// RENAME and MAKE DIR take only names the card keeps as they are.
#include "filer/card_names.h"

#include <string.h>

bool CardRefusesName(const char* name) {
  size_t len = strlen(name);
  if (len == 0) return false;
  if (name[len - 1] == '.' || name[len - 1] == ' ') return true;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || strchr("\"*:<>?\\|", c) != NULL) return true;
  }
  return false;
}
