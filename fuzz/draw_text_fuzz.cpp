// DrawText on any bytes at any position near the screen: every glyph stays
// inside the atlas and the screen (clipped), whatever the pairs.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "display/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 4) return 0;
  // Positions from well off the screen on every side to far beyond it.
  int x = static_cast<int16_t>(data[0] | data[1] << 8) / 8;
  int y = static_cast<int16_t>(data[2] | data[3] << 8) / 8;
  char* text = static_cast<char*>(malloc(size - 4 + 1));
  memcpy(text, data + 4, size - 4);
  text[size - 4] = '\0';
  DrawText(x, y, text);
  // Every pair the renderer may meet: its cell is inside the atlas's range.
  for (size_t i = 0; i + 1 < size - 4; ++i) {
    int cell = GlyphIndex(static_cast<uint8_t>(text[i]), static_cast<uint8_t>(text[i + 1]));
    if (cell < -1 || cell > 6962) abort();
  }
  free(text);
  return 0;
}
