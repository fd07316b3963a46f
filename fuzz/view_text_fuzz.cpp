// The viewer's text decoding and wrapping on any bytes: the encoding found
// from a window of any size, every screen line advancing, fitting the screen
// and holding only glyphs the atlas draws, the lines ending exactly at the end
// of the text, and the index of line starts giving back every line's start;
// with the half-width glyphs of data/halfwidth.dat or without them, lines
// wrapped or not, as the input's length picks.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "display/text.h"
#include "viewer/half_font.h"
#include "viewer/text_layout.h"

namespace {

const std::vector<unsigned char>& ShippedHalfFont() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream f(ZENTORA_DATA_DIR "/halfwidth.dat", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the window: refills inside units and lines.
  size_t cap = 4 + data[0] % 61;
  const unsigned char* text = data + 1;
  long long n = static_cast<long long>(size - 1);
  std::vector<unsigned char> window(cap);
  TextSource src;
  if ((size & 1) != 0) {
    if (!LoadHalfFontBytes(ShippedHalfFont().data(), ShippedHalfFont().size())) abort();
  } else {
    DropHalfFont();
  }
  if (!OpenSource(&src, -1, text, n, window.data(), cap)) abort();
  const int lineWidth = (size & 2) != 0 ? kWideLineWidth : kLineWidth;
  src.lineWidth = lineWidth;
  if (src.start != 0 && src.start != 2 && src.start != 3) abort();
  // Every other input is read in an encoding chosen by hand, as VOL+ does.
  int chosen = data[0] / 61;
  if (chosen > 0 && (chosen - 1) * 2 + (data[0] & 1) < kEncodings) {
    int e = (chosen - 1) * 2 + (data[0] & 1);
    if (e != kEncodingUndecided) src.encoding = e;
  }
  static LineIndex index;
  IndexReset(&index, src.start);
  std::vector<long long> starts;
  long long off = src.start;
  ViewLine line;
  while (off < n) {
    starts.push_back(off);
    IndexNote(&index, starts.size() - 1, off);
    long long next = LayoutLine(&src, off, &line);
    if (next <= off || next > n) abort();
    if (line.count < 0 || line.count > kLineGlyphs) abort();
    int lastX = -1;
    for (int i = 0; i < line.count; ++i) {
      unsigned c = line.code[i];
      int width = GlyphWidth(c);
      if (width != (HasHalfGlyph(c) ? kHalfStep : c < 0x100 ? 10 : 12)) abort();
      if (line.x[i] <= lastX || line.x[i] + width > lineWidth) abort();
      lastX = line.x[i];
      bool drawn = c < 0x100 ? SingleByteTwin(static_cast<unsigned char>(c)) != 0
                   : c < kHalfKeys ? HasHalfGlyph(c) : GlyphIndex(c >> 8, c & 0xFF) >= 0;
      if (!drawn) abort();
    }
    off = next;
  }
  if (off != n) abort();
  // Every line from its nearest indexed line, as Up and Left find them.
  for (size_t k = 0; k < starts.size(); ++k) {
    unsigned long at;
    long long o;
    IndexNearest(&index, k, &at, &o);
    if (at > k) abort();
    for (; at < k; ++at) o = LayoutLine(&src, o, NULL);
    if (o != starts[k]) abort();
  }
  return 0;
}
