// The viewer's search on its own, for counting ARM instructions a byte
// under qemu-arm: BYTES of English text (no hit) searched for TERM, through
// the viewer's 32 KB window over memory. SEARCH 0 (the peer) makes the same
// text and term without searching.
//   search_bench BYTES TERM ENCODING SEARCH
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "viewer/text_search.h"

// The glyph atlas is not drawn here: every double-byte code has a glyph.
int GlyphIndex(unsigned, unsigned) { return 1; }

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  size_t n = static_cast<size_t>(atol(argv[1]));
  std::vector<unsigned char> text(n + 1);
  const char* line = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
  const size_t length = strlen(line);
  for (size_t i = 0; i < n; i += length) memcpy(&text[i], line, n - i < length ? n - i : length);
  static unsigned char window[32768];
  TextSource src;
  if (!OpenSource(&src, -1, text.data(), static_cast<long long>(n), window, sizeof window)) return 1;
  src.encoding = atoi(argv[3]);
  SearchTerm t;
  if (!MakeTerm(argv[2], src.encoding, &t)) return 1;
  long long hit = atoi(argv[4]) != 0 ? SearchForward(&src, &t, 0, NULL, NULL) : kSearchNotFound;
  printf("%lld\n", hit);
  return hit == kSearchNotFound ? 0 : 1;
}
