// The glyph atlas loader on any file as ./font.dat: refused with a reason, or
// loaded; then glyphs from its first and last rows are drawn and idle calls
// decode the rest, which always ends (a damaged row stops it), never reading
// or writing outside the file's bytes or the atlas.
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "app/context.h"
#include "display/font_atlas.h"
#include "display/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  SDL_Surface* shipped = App.FontAtlas;
  App.FontAtlas = NULL;
  if (!fuzz::WriteFile("font.dat", data, size)) abort();
  if (LoadFontAtlas()) {
    if (App.FontAtlas == NULL) abort();
    DrawText(0, 0, "A\x82\xa0\x88\x9f\xea\xa4");
    int calls = 0;
    while (DecodeSomeAtlasRows()) {
      if (++calls > 70000) abort();  // never spins
    }
    if (AtlasRowsReady(App.FontAtlas) != INT_MAX) abort();
    FreeFontAtlas();
  } else if (App.FontAtlas != NULL) {
    abort();
  }
  App.FontAtlas = shipped;
  return 0;
}
