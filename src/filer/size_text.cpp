// The size column of the filer: decimal kilobytes, then megabytes and
// gigabytes with one tenth, the tenth cut and never rounded. Sizes are 64-bit,
// so files of 2 GB and more show their true size.
#include "filer/size_text.h"

#include <stdio.h>

void FormatSizeText(long long size, char* out) {
  if (size < 0) size = 0;
  long long kb = size / 1000;
  if (kb == 0 && size != 0) kb = 1;
  if (kb <= 1000) {
    snprintf(out, 32, "%5lldKB", kb);
    return;
  }
  long long mb = kb / 1000;
  if (mb <= 1000) {
    snprintf(out, 32, "%3lld.%1lldMB", mb, (kb % 1000) / 100);
    return;
  }
  snprintf(out, 32, "%3lld.%1lldGB", mb / 1000, (mb % 1000) / 100);
}
