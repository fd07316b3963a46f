// Stand-in until the editor lands: always a cancel.
#include "filer/text_entry.h"

#include <string.h>

void EditName(int anchor, char* buf, int language) {
  (void)anchor, (void)language;
  memset(buf, 0, kNameBuf);
  buf[0] = '/';
}
