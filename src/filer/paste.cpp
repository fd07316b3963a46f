// Stand-in until the paste lands.
#include "filer/paste.h"

#include <stdio.h>

#include "app/context.h"

void SetClipboard(const char* path, int mode) {
  snprintf(App.ClipboardPath, sizeof App.ClipboardPath, "%s", path);
  App.ClipboardMode = mode;
}
void Paste(int anchor) { (void)anchor; }
