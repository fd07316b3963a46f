// The viewer's search on its own, for counting ARM instructions a byte
// under qemu-arm: BYTES of English text (no hit) searched for TERM, through
// the viewer's 32 KB window over memory. SEARCH 0 (the peer) makes the same
// text and term without searching; SEARCH 2 writes the term (ASCII) at the
// text's very end and searches to that first hit, a progress call between
// pieces as the viewer makes them.
//   search_bench BYTES TERM ENCODING SEARCH
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "viewer/half_font.h"
#include "viewer/text_search.h"

// The glyph atlas is not drawn here: every double-byte code has a glyph,
// and no half-width glyphs are loaded (the layout's widths do not matter to
// a search).
int GlyphIndex(unsigned, unsigned) { return 1; }
bool g_halfLoaded = false;
short g_halfSlot[kHalfKeys];

// The viewer's progress call looks at the clock and the buttons; here a
// count stands for it.
static long pieces;
static bool Progress(long long, void*) {
  ++pieces;
  return true;
}

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  size_t n = static_cast<size_t>(atol(argv[1]));
  std::vector<unsigned char> text(n + 1);
  const char* line = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
  const size_t length = strlen(line);
  for (size_t i = 0; i < n; i += length) memcpy(&text[i], line, n - i < length ? n - i : length);
  int mode = atoi(argv[4]);
  size_t termLength = strlen(argv[2]);
  if (mode == 2 && termLength <= n) memcpy(&text[n - termLength], argv[2], termLength);
  static unsigned char window[32768];
  TextSource src;
  if (!OpenSource(&src, -1, text.data(), static_cast<long long>(n), window, sizeof window)) return 1;
  src.encoding = atoi(argv[3]);
  SearchTerm t;
  if (!MakeTerm(argv[2], src.encoding, &t)) return 1;
  long long hit = mode != 0 ? SearchForward(&src, &t, 0, Progress, NULL) : kSearchNotFound;
  printf("%lld\n", hit);
  if (mode == 2) return hit == static_cast<long long>(n - termLength) ? 0 : 1;
  return hit == kSearchNotFound ? 0 : 1;
}
