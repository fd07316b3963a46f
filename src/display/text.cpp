// Stand-in until the text renderer lands: ASCII through the atlas's twin cells.
#include "display/text.h"

#include <string.h>

#include "app/context.h"
#include "display/restore.h"
#include "platform/platform.h"

int GlyphIndex(unsigned lead, unsigned trail) {
  (void)lead;
  (void)trail;
  return 0;
}

unsigned SingleByteTwin(unsigned char b) {
  (void)b;
  return 0;
}

void DrawText(int x, int y, const char* text) {
  plat::Trace("text\t%d\t%d\t%s", x, y, text);
  (void)strlen(text);
}
